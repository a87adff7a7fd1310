// Placeholder until the BBS writer and reader land; replaced by writer.cpp and reader.cpp.
#include "bbs/cbbs.h"

namespace sorvalen {
std::optional<TextTable> cBBS::FormatData(Collection<Payment>&, std::int16_t) {
  m_error = "FormatData: not implemented";
  return std::nullopt;
}
std::optional<Collection<Payment>> cBBS::EnumPayments(const std::string&) { return std::nullopt; }
std::optional<Collection<Payment>> cBBS::EnumPaymentsSB(const StringBuffer&) { return std::nullopt; }
}  // namespace sorvalen
