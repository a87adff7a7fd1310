// Placeholder until the ISO 20022 readers land (one .cpp per reader replaces its two lines).
#include "iso20022/in/readers.h"

namespace sorvalen {
#define STUB(Name)                                                                                 \
  std::optional<Collection<Payment>> Name::EnumPayments(const std::string&) { return std::nullopt; } \
  std::optional<Collection<Payment>> Name::EnumPaymentsSB(const StringBuffer&) { return std::nullopt; }
STUB(cISOpain002)
STUB(cISOcamt029)
STUB(cISOcamt54in)
STUB(cISOcamt54out)
#undef STUB
}  // namespace sorvalen
