// Placeholder until the write path lands (paymentfile_write.cpp).
#include "sorvalen/paymentfile.h"

namespace sorvalen {
// Fails for any input: the parameters are unnamed, so payments and the caller's file name stay as
// they were.
bool Paymentfile::WritePaymentfile(std::int16_t, std::int16_t, Collection<Payment>&, const std::string&,
                                   std::string&) noexcept {
  m_error = "WritePaymentfile: not implemented";
  return false;
}
// Sets the same text as WritePaymentfile, so m_error alone does not tell which of the three was
// called.
bool Paymentfile::WritePaymentfileSB(std::int16_t, std::int16_t, Collection<Payment>&, const std::string&,
                                     StringBuffer&) noexcept {
  m_error = "WritePaymentfile: not implemented";
  return false;
}
// The caller's buffer keeps whatever it held before the call.
bool Paymentfile::WritePaymentfileBD(std::int16_t, std::int16_t, Collection<Payment>&, const std::string&,
                                     BinaryBuffer&) noexcept {
  m_error = "WritePaymentfile: not implemented";
  return false;
}
}  // namespace sorvalen
