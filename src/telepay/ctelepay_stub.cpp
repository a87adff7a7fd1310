// Placeholder until the Telepay writer and reader land.
#include "telepay/ctelepay.h"

namespace sorvalen {
std::optional<TextTable> cTelepay::FormatData(Collection<Payment>&, std::int16_t) {
  m_error = "FormatData: not implemented";
  return std::nullopt;
}
std::optional<Collection<Payment>> cTelepay::EnumPayments(const std::string&) { return std::nullopt; }
std::optional<Collection<Payment>> cTelepay::EnumPaymentsSB(const StringBuffer&) { return std::nullopt; }
void cTelepay::InterpretBetfor(std::int16_t, const std::string&, Payment&) {}
}  // namespace sorvalen
