// Detection alone: arbitrary bytes handed to the facade as its binary input, then only the kind
// flags and the header queries (no enumeration). Every query answers, whatever the bytes are.
// Invariant: no exception escapes, no sanitizer report, no input hangs.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "sorvalen/buffers.h"
#include "sorvalen/paymentfile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sorvalen::Paymentfile file;
  file.SetfileBD(std::make_shared<sorvalen::BinaryBuffer>(
      std::string(reinterpret_cast<const char*>(data), size)));
  (void)file.IsTelepay(), (void)file.IsBBS(), (void)file.IsISO20022(), (void)file.IsReceipt();
  (void)file.IsOcr(), (void)file.IsReceptionReturn(), (void)file.IsCancelationReturn();
  (void)file.ISOMsgID(), (void)file.ISOCreDtTm(), (void)file.ISOOriginalMsgId();
  (void)file.ISOGrpSts(), (void)file.ISOGrpStsDesc(), (void)file.BBSshipmentid();
  return 0;
}
