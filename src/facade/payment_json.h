// The JSON form of a Payment, both ways, as the command and the golden tests exchange it.
// Output lists only the properties that differ from a new Payment's, in the order of the
// property table (parties, accounts, amounts, references, dates and flags, identifiers and
// status), then SubPayments. Money is a string in plain decimal form; reals and integers are
// numbers; dates are "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" (a text date value is its text).
//
// Input problems (malformed JSON, an unknown property, a value of the wrong type or out of
// range) throw JsonInputError whose text names the property and the expected type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "sorvalen/collection.h"
#include "sorvalen/date_value.h"
#include "sorvalen/payment.h"

namespace sorvalen::facade {

// Keys keep their insertion order, so output follows the property table.
using Json = nlohmann::ordered_json;

class JsonInputError : public std::runtime_error {
 public:
  explicit JsonInputError(const std::string& what) : std::runtime_error(what) {}
};

// ---- Output ----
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

// ---- Input ----
// Parses JSON text. A number with a fraction or exponent keeps its source text, so money is
// read from the digits and never through a double. Throws JsonInputError.
Json ParseJson(std::string_view text);

// Applies an object of payment properties to payment. Plain properties first, then each
// SubPayments entry (AddSubPayment(Amount), then its other properties), then an explicit
// AmountDetails, then ProvisionCode. `where` prefixes property names in error texts
// ("payments[2]" gives "payments[2].Amount"). Throws JsonInputError.
void ApplyPaymentJson(const Json& object, Payment& payment, std::string_view where = {});
Payment PaymentFromJson(const Json& object, std::string_view where = {});
// An array of payment objects (null gives an empty collection). Throws JsonInputError.
Collection<Payment> PaymentsFromJson(const Json& array, std::string_view where = "payments");

// ---- Typed reading of one value, shared with the command's settings ----
// `name` is the property named in an error text.
std::string JsonText(const Json& value, std::string_view name);
bool JsonFlag(const Json& value, std::string_view name);
// An integer number within [min, max]; type_name names the expected type in errors.
std::int64_t JsonInteger(const Json& value, std::string_view name, std::int64_t min,
                         std::int64_t max, std::string_view type_name);
double JsonReal(const Json& value, std::string_view name);
Currency JsonAmount(const Json& value, std::string_view name);

// "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" naming a real date and time; nothing otherwise.
std::optional<DateValue> ParseIsoDateTime(std::string_view text);

}  // namespace sorvalen::facade
