// Received ISO 20022 files: the facade's detection and enumeration on the bytes handed over as a
// string buffer and as a binary buffer, then each of the four readers on the same text, so that
// every reader meets every input whatever its detected kind. The input is the file itself, so
// tests/data and the samples replay as they are.
// Invariant: no exception escapes, no sanitizer report, no input hangs, and every finding is
// well-formed with its place inside the input.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "findings_check.h"
#include "iso20022/in/readers.h"
#include "sorvalen/buffers.h"
#include "sorvalen/paymentfile.h"

namespace {

void ReadThroughFacade(const std::string& text, bool as_binary) {
  sorvalen::Paymentfile file;
  if (as_binary) {
    file.SetfileBD(std::make_shared<sorvalen::BinaryBuffer>(text));
  } else {
    file.SetfileSB(std::make_shared<sorvalen::StringBuffer>(text));
  }
  (void)file.IsISO20022();
  (void)file.ISOGrpStsDesc();
  if (sorvalen::Collection<sorvalen::Payment>* payments = file.payments()) {
    for (sorvalen::Payment& p : *payments) (void)p.AmountDetails.ToString();
  }
  (void)file.HasMultiplePaymentGiros();
  sorvalen::fuzz::CheckFindings(file.Check().findings, text);
}

template <class Reader>
void ReadWith(const std::string& text) {
  Reader reader;
  auto payments = reader.EnumPaymentsSB(sorvalen::StringBuffer(text));
  sorvalen::fuzz::CheckFindings(reader.findings.all(), text);
  if (!payments) return;
  for (sorvalen::Payment& p : *payments) {
    (void)p.RateFactor();
    for (const sorvalen::Payment& sub : p.SubPayments()) (void)sub.Amount.ToString();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadThroughFacade(text, /*as_binary=*/false);
  ReadThroughFacade(text, /*as_binary=*/true);
  ReadWith<sorvalen::cISOpain002>(text);
  ReadWith<sorvalen::cISOcamt029>(text);
  ReadWith<sorvalen::cISOcamt54in>(text);
  ReadWith<sorvalen::cISOcamt54out>(text);
  return 0;
}
