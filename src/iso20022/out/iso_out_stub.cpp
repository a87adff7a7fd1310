// Placeholder until the ISO 20022 writers land.
#include "iso20022/out/ciso20022.h"
#include "iso20022/out/cisocamt55.h"

namespace sorvalen {
std::optional<XmlTree> cISO20022::FormatData(Collection<Payment>&, std::int16_t) {
  m_error = "FormatData: not implemented";
  return std::nullopt;
}
std::optional<XmlTree> cISOcamt55::FormatData(Collection<Payment>&, std::int16_t) {
  m_error = "FormatData: not implemented";
  return std::nullopt;
}
}  // namespace sorvalen
