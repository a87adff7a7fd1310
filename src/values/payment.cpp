/*
 * Gives payments pooled storage and works out their provision code, rate factor and sub-payments.
 * The code is stored, either set directly or derived from the amounts, and RateFactor uses it to
 * decide whether the provision is taken out of Amount before dividing.
 */
#include "sorvalen/payment.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "values/slab_pool.h"

namespace sorvalen {
namespace {
// Never destroyed: a payment may be released by a host's own static destructors.
SlabPool& PaymentPool() {
  static SlabPool* const pool = new SlabPool(sizeof(Payment));
  return *pool;
}
}  // namespace

void* Payment::operator new(std::size_t size) {
  // Other sizes, such as a larger derived class, use the global operator; delete must apply the
  // same size test, or memory would return to the wrong allocator.
  return size == sizeof(Payment) ? PaymentPool().Allocate() : ::operator new(size);
}

void* Payment::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (...) {
    return nullptr;
  }
}

void Payment::operator delete(void* p, std::size_t size) noexcept {
  if (size == sizeof(Payment))
    PaymentPool().Free(p);
  else
    ::operator delete(p);
}

double Payment::Provision() const { return provision_.ToDouble(); }
void Payment::SetProvision(double value) { provision_ = Currency::FromDouble(value); }

std::int16_t Payment::ProvisionCode() {
  // 0 means not set yet; reading it stores the default 3.
  if (provision_code_ == 0) provision_code_ = 3;
  return provision_code_;
}

void Payment::SetProvisionCode(std::int16_t v) {
  if (v > 0) {
    provision_code_ = std::min<std::int16_t>(v, 3);
  } else {
    // Uses the amounts, rate and provision as they stand now, so they must be set before this
    // call.
    provision_code_ =
        DeriveProvisionCode(CurrencyAmount, Currency::FromDouble(currencyRate), Amount, provision_);
  }
}

double Payment::RateFactor() {
  // Avoids dividing by zero.
  if (CurrencyAmount == Currency()) return 0.0;
  std::string code = CurrencyCode;
  auto not_blank = [](unsigned char c) { return !std::isspace(c); };
  code.erase(code.begin(), std::find_if(code.begin(), code.end(), not_blank));
  code.erase(std::find_if(code.rbegin(), code.rend(), not_blank).base(), code.end());
  std::transform(code.begin(), code.end(), code.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (code.empty() || code == "nok") return 1.0;
  const double a = Amount.ToDouble(), p = provision_.ToDouble(), c = CurrencyAmount.ToDouble();
  const std::int16_t k = ProvisionCode();
  if (k == 1 || k == 2) return a / c;
  return (a - p) / c;
}

Collection<Payment>& Payment::SubPayments() {
  // The collection is created on first use.
  if (!sub_payments_) sub_payments_.reset(std::make_unique<Collection<Payment>>());
  return *sub_payments_;
}

Payment& Payment::AddSubPayment(Currency amount) {
  AmountDetails += amount;
  auto sub = std::make_unique<Payment>();
  sub->Amount = amount;
  return SubPayments().Adopt(std::move(sub));
}

std::int16_t DeriveProvisionCode(Currency c, Currency r, Currency a, Currency p) {
  // A zero rate counts as 1.
  if (r == Currency()) r = Currency::FromInt(1);
  Currency u = c * r + p - a;
  Currency w = c * r - a;
  if (p.Abs() > Currency::FromInt(1)) {
    // Scales down a rate quoted for several units: c 100, r 1000, p 10, a 1010 reaches r 10 after
    // two steps, where u is 0.
    for (int i = 0; i < 10; ++i) {
      if (u.Abs() <= Currency::FromInt(10) * p.Abs()) break;
      r = r / Currency::FromInt(10);
      u = c * r + p - a;
      w = c * r - a;
    }
  }
  // Picks the closer fit. With c 100, r 10, p 10, an a of 1010 gives u 0, w -10 and code 3; an a
  // of 1000 gives u 10, w 0 and code 1. Ties give 3.
  return u.Abs() > w.Abs() ? 1 : 3;
}

}  // namespace sorvalen
