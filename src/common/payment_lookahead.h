// Memory lookahead for the flat writers. A payment is a chain of allocations (the payment, its
// sub-payment collection, the sub-payments, their longer texts), and the writers read a few
// fields spread over each. With many payments nothing of the next one is in cache, and every
// link of the chain waits for the one before. PaymentLookahead starts those loads a few payments
// ahead, one link per payment, so they arrive while earlier payments are written. It only
// prefetches: what the writer reads and writes is unchanged.
#pragma once

#include <cstddef>
#include <string>

#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen {

class PaymentLookahead {
 public:
  // Before the first payment is written: its sub-payments are under way, and the two after
  // it as far as their place in the chain.
  explicit PaymentLookahead(const Collection<Payment>& payments)
      : end_(payments.end()), own_(payments.begin()), collection_(own_), sub_(own_) {
    for (int k = 0; k < 3 && own_ != end_; ++k) Own(*own_++);
    for (int k = 0; k < 2 && collection_ != end_; ++k) Collection(*collection_++);
    if (sub_ != end_) Subs(*sub_++);
  }

  // Called once per payment, before it is written: the payment three ahead, the collection
  // of the one two ahead, the sub-payments of the next.
  void Next() {
    if (own_ != end_) Own(*own_), ++own_;
    if (collection_ != end_) Collection(*collection_), ++collection_;
    if (sub_ != end_) Subs(*sub_), ++sub_;
  }

 private:
  using Iter = Collection<Payment>::const_iterator;

  static void Line(const void* p) { __builtin_prefetch(p, 0, 3); }
  static void Text(const std::string& s) {
    Line(&s);
    if (s.size() > 15) Line(s.data());  // beyond the string's own bytes
  }

  // The fields of a payment the writers read (the sub-payment collection's pointer is the
  // payment's last member).
  static void Own(const Payment& p) {
    Line(&p.Name), Line(&p.Address2), Line(&p.City), Line(&p.countrycode), Line(&p.Giro);
    Line(&p.GiroPaidFrom), Line(&p.AmountDetails), Line(&p.KID), Line(&p.Reference);
    Line(&p.ClientReference), Line(&p.paymentdate);
    Line(reinterpret_cast<const char*>(&p + 1) - 1);
  }
  // The fields of a sub-payment the writers read.
  static void SubFields(const Payment& s) {
    Line(&s.CustomerNo), Line(&s.Amount), Line(&s.KID), Line(&s.InvoiceNumber);
    Line(&s.Reference), Line(&s.TextTilGiro), Line(&s.IsMerged);
  }
  // The sub-payment collection, once the payment's own fields are in; the payment's name.
  static void Collection(const Payment& p) {
    if (const auto* subs = p.SubPaymentsIfAny()) Line(subs);
    if (p.Name.size() > 15) Line(p.Name.data());
  }
  // The sub-payments, once the collection is in.
  static void Subs(const Payment& p) {
    const auto* subs = p.SubPaymentsIfAny();
    if (subs == nullptr) return;
    std::size_t n = 0;
    for (const Payment& sub : *subs) {
      if (++n > 8) break;
      SubFields(sub);
      Text(sub.TextTilGiro);
    }
  }

  Iter end_, own_, collection_, sub_;
};

}  // namespace sorvalen
