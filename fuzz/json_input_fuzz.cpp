// The command's JSON input: the JSON text parser, the `write` input document (settings and
// payments) and, for any other document, the payment model on its own (one object or an array).
// Whatever is accepted is written out as JSON again. Malformed input must surface as
// JsonInputError (the command's usage error), never as another exception.
// Invariant: no other exception escapes, no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "cli_support.h"
#include "facade/payment_json.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"
#include "sorvalen/paymentfile.h"

namespace {

using sorvalen::facade::Json;

void Dump(const sorvalen::Collection<sorvalen::Payment>& payments) {
  (void)sorvalen::facade::DumpJson(sorvalen::facade::PaymentsToJson(&payments));
}

void ApplyAll(const Json& input) {
  sorvalen::Paymentfile file;
  sorvalen::Collection<sorvalen::Payment> payments;
  try {
    sorvalen::cli::LoadWriteInput(input, file, payments);
    (void)file.CompanyAddress(), (void)file.OrgNumber();
    Dump(payments);
  } catch (const sorvalen::facade::JsonInputError&) {
  }
  try {
    if (input.is_array()) {
      Dump(sorvalen::facade::PaymentsFromJson(input));
    } else {
      sorvalen::Collection<sorvalen::Payment> one;
      one.Add(sorvalen::facade::PaymentFromJson(input, "payment"));
      Dump(one);
    }
  } catch (const sorvalen::facade::JsonInputError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Json input;
  try {
    input = sorvalen::facade::ParseJson(text);
  } catch (const sorvalen::facade::JsonInputError&) {
    return 0;
  }
  (void)sorvalen::facade::DumpJson(input);
  ApplyAll(input);
  return 0;
}
