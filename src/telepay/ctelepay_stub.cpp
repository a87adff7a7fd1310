// Placeholder until the Telepay writer lands.
#include "telepay/ctelepay.h"

namespace sorvalen {
std::optional<TextTable> cTelepay::FormatData(Collection<Payment>&, std::int16_t) {
  m_error = "FormatData: not implemented";
  return std::nullopt;
}
}  // namespace sorvalen
