// The codes a write takes: the payment format (the family of the file) and the payment type.
// Paymentfile offers them as its own members (Paymentfile::kTelepay, Paymentfile::kDomestic).
#pragma once

#include <cstdint>

namespace sorvalen {

enum PaymentFormat : std::int16_t { kBBS = 1, kTelepay = 2, kIso20022 = 3 };

// 98 and 99 cancel payments sent earlier in an ISO 20022 message: the whole message, or the
// payments given.
enum PaymentType : std::int16_t {
  kWages = 1,
  kForeign = 2,
  kDomestic = 3,
  kCancelMessage = 98,
  kCancelPayments = 99
};

}  // namespace sorvalen
