// Placeholder until the digest and the approval package land.
#include "sorvalen/nets_asic.h"
#include "sorvalen/paymentfile.h"

namespace sorvalen {
// The result is empty for every input, so equal results say nothing about equal files.
std::string Paymentfile::GetHashOfFile(const StringBuffer&) noexcept { return {}; }
bool Paymentfile::GetNetsAsicPackage(const StringBuffer&, const std::string&, const std::string&,
                                     const std::string&, const std::string&,
                                     std::shared_ptr<BinaryBuffer>&) noexcept {
  // The caller's buffer pointer stays untouched, so test the result before using it.
  return false;
}
// asic_package.cpp defines this same method, so a program can link only one of the two.
bool cNetsAsic::GetAsic(const StringBuffer&, const std::string&, const std::string&, const std::string&,
                        const std::string&, std::shared_ptr<BinaryBuffer>&) noexcept {
  return false;
}
}  // namespace sorvalen
