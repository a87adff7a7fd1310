// Builds the ASiC-E approval package of a pain.001 file: the file, an approval data document and
// a manifest with the SHA-256 digests of both. No signature is added.
#pragma once

#include <memory>
#include <string>

#include "sorvalen/buffers.h"

namespace sorvalen {

class cNetsAsic {
 public:
  std::string m_error;
  // True when the archive was written into a new binary buffer put into retFileBD.
  bool GetAsic(const StringBuffer& paymentfileSB, const std::string& paymentfilename,
               const std::string& ssn, const std::string& authReference,
               const std::string& authDateTime, std::shared_ptr<BinaryBuffer>& retFileBD) noexcept;
};

}  // namespace sorvalen
