// The command's JSON input: the JSON text parser, the `write` input document (settings and
// payments) and, for any other document, the payment model on its own (one object or an array).
// Whatever is accepted is written out as JSON again. Malformed input must surface as
// JsonInputError (the command's usage error), never as another exception.
// Invariant: no other exception escapes, no sanitizer report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/input.h"
#include "json/output.h"
#include "json/parse.h"
#include "sorvalen/collection.h"
#include "sorvalen/payment.h"
#include "sorvalen/paymentfile.h"

namespace {

using sorvalen::cli::Json;

void Dump(const sorvalen::Collection<sorvalen::Payment>& payments) {
  (void)sorvalen::cli::DumpJson(sorvalen::cli::PaymentsToJson(&payments));
}

void ApplyAll(const Json& input) {
  sorvalen::Paymentfile file;
  sorvalen::Collection<sorvalen::Payment> payments;
  try {
    sorvalen::cli::LoadWriteInput(input, file, payments);
    (void)file.CompanyAddress(), (void)file.OrgNumber();
    Dump(payments);
  } catch (const sorvalen::cli::JsonInputError&) {
  }
  try {
    if (input.is_array()) {
      Dump(sorvalen::cli::PaymentsFromJson(input));
    } else {
      sorvalen::Collection<sorvalen::Payment> one;
      one.Add(sorvalen::cli::PaymentFromJson(input, "payment"));
      Dump(one);
    }
  } catch (const sorvalen::cli::JsonInputError&) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Json input;
  try {
    input = sorvalen::cli::ParseJson(text);
  } catch (const sorvalen::cli::JsonInputError&) {
    return 0;
  }
  (void)sorvalen::cli::DumpJson(input);
  ApplyAll(input);
  return 0;
}
