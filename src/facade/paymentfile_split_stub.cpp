// Placeholder until totals and splitting land (paymentfile_split.cpp).
#include "sorvalen/paymentfile.h"

namespace sorvalen {
Currency Paymentfile::GetFileSum(const std::string&, bool) noexcept { return {}; }
Collection<Paymentfile> Paymentfile::SplitFile(const std::string&) noexcept { return {}; }
Collection<Paymentfile> Paymentfile::SplitFileObject() noexcept { return {}; }
}  // namespace sorvalen
