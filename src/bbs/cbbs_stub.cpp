// Placeholder until the BBS writer lands; replaced by writer.cpp.
#include "bbs/cbbs.h"

namespace sorvalen {
std::optional<TextTable> cBBS::FormatData(Collection<Payment>&, std::int16_t) {
  m_error = "FormatData: not implemented";
  return std::nullopt;
}
}  // namespace sorvalen
