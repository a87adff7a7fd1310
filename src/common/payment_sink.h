// Where a reader hands each payment once it is complete (with its sub-payments), in file order:
// into a collection, or to a host that looks at one payment at a time and keeps none. Returning
// false stops the reading; that is no failure.
#pragma once

#include <functional>
#include <memory>

#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {

using PaymentSink = std::function<bool(std::unique_ptr<Payment>)>;

// The sink that adds each payment to payments, as it is, in order.
inline PaymentSink CollectInto(Collection<Payment>& payments) {
  return [&payments](std::unique_ptr<Payment> p) {
    payments.Adopt(std::move(p));
    return true;
  };
}

}  // namespace sorvalen
