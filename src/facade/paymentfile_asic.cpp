// The digest of a payment file and the pass-through to the approval package builder.
#include "asic/asic_package.h"
#include "common/errors.h"
#include "common/messages.h"
#include "sorvalen/nets_asic.h"
#include "sorvalen/paymentfile.h"

namespace sorvalen {

std::string Paymentfile::GetHashOfFile(const StringBuffer& xmldoc) noexcept {
  return Guarded(m_error, msg::kHashPrefix, [&] {
    std::optional<std::string> digest = asic::HashOfXmlText(xmldoc.GetAsString());
    if (!digest) {
      m_error = std::string(msg::kCantLoadPaymentfileSB);
      return std::string();
    }
    return std::move(*digest);
  });
}

bool Paymentfile::GetNetsAsicPackage(const StringBuffer& xmldoc, const std::string& paymentfilename,
                                     const std::string& ssn, const std::string& authReference,
                                     const std::string& authDateTime,
                                     std::shared_ptr<BinaryBuffer>& retBD) noexcept {
  return Guarded(m_error, msg::kAsicPrefix, [&] {
    cNetsAsic asic;
    const bool ok = asic.GetAsic(xmldoc, paymentfilename, ssn, authReference, authDateTime, retBD);
    // A text the builder left on a successful call ("Cant Load xml for approval") stays there.
    if (!ok) m_error = asic.m_error;
    return ok;
  });
}

}  // namespace sorvalen
