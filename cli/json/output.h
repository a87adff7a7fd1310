// Payments in their JSON form, as the command prints them and the golden tests compare them.
// Output lists only the properties that differ from a new Payment's, in the order of the
// property table, then SubPayments. Money is a string in plain decimal form; reals and integers
// are numbers; dates are "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" (a text date value is its text).
#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

#include "json/json.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen::cli {

Json PaymentToJson(const Payment& payment);
// An array of payment objects; null when there is no collection.
Json PaymentsToJson(const Collection<Payment>* payments);
// UTF-8 text with two-space indentation (invalid UTF-8 in a text is replaced, never thrown on).
std::string DumpJson(const Json& value);
// The text DumpJson gives for PaymentsToJson(payments) when the array stands at `indent` spaces
// of indentation (0: the whole document), byte for byte, written to out in blocks as it goes,
// without building the JSON value.
void WritePaymentsJson(std::ostream& out, const Collection<Payment>* payments, int indent = 0);

// The same array written a payment at a time, for payments that are never held together:
// Add each in order, then Finish; the text is WritePaymentsJson's for the same payments.
class PaymentsJsonStream {
 public:
  PaymentsJsonStream(std::ostream& out, int indent);
  ~PaymentsJsonStream();
  PaymentsJsonStream(const PaymentsJsonStream&) = delete;
  PaymentsJsonStream& operator=(const PaymentsJsonStream&) = delete;

  void Add(const Payment& payment);
  // Closes the array ("[]" when nothing was added) and writes out what is buffered.
  void Finish();

 private:
  struct Writer;
  std::unique_ptr<Writer> writer_;
  int indent_;
  std::size_t count_ = 0;
};

}  // namespace sorvalen::cli
