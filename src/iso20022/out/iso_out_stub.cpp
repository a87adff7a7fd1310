// Placeholder until the ISO 20022 writers land.
#include "iso20022/out/cisocamt55.h"

namespace sorvalen {
std::optional<XmlTree> cISOcamt55::FormatData(Collection<Payment>&, std::int16_t) {
  m_error = "FormatData: not implemented";
  return std::nullopt;
}
}  // namespace sorvalen
