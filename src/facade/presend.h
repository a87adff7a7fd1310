// The check of payments before a file is written (paymentfile_presend.cpp) and the one piece of
// the write half it reuses.
#pragma once

#include <cstdint>
#include <string>

#include "sorvalen/collection.h"
#include "sorvalen/payment.h"
#include "sorvalen/paymentfile.h"

namespace sorvalen::facade {

// Runs the writer of the family and type on payments as a write would (the same settings, the
// same refusals) without writing anything: empty when it gives a file (a flat one with no lines
// included), else its reason as m_error would hold it. payments may be changed as a write
// changes them: hand in a copy.
std::string WriterRefusal(const Paymentfile& settings, const std::string& org_number,
                          std::int16_t paymentformat, std::int16_t paymenttype,
                          Collection<Payment>& payments) noexcept;

}  // namespace sorvalen::facade
