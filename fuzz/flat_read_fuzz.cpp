// Detection and the flat-file readers fed with arbitrary bytes through the facade's binary
// buffer input, then the BBS and Telepay readers directly on the same text. The invariants: no
// exception escapes, no sanitizer report, every query answers, and streaming the payments
// (VisitPayments) gives, payment for payment, what the enumeration keeps; every finding is
// well-formed, inside the input, and the same for both readings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "bbs/bbs_file.h"
#include "findings_check.h"
#include "json/output.h"
#include "platform/codec.h"
#include "sorvalen/paymentfile.h"
#include "telepay/telepay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvalen;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  Paymentfile pf;
  pf.SetfileBD(std::make_shared<BinaryBuffer>(bytes));
  (void)pf.IsTelepay(), (void)pf.IsBBS(), (void)pf.IsISO20022(), (void)pf.IsReceipt();
  (void)pf.IsOcr(), (void)pf.IsReceptionReturn(), (void)pf.IsCancelationReturn();
  (void)pf.ISOMsgID(), (void)pf.ISOCreDtTm(), (void)pf.ISOGrpSts(), (void)pf.BBSshipmentid();
  if (Collection<Payment>* payments = pf.payments()) {
    for (Payment& p : *payments) (void)p.Amount.ToString(), (void)p.paymentdate.ToIso();
  }
  (void)pf.ListOfPaymentGiros(), (void)pf.HasMultiplePaymentGiros(), (void)pf.AvtaleGiroData();
  (void)pf.OrgNumber(), (void)pf.GetReceptionStatus();

  Paymentfile streamed;
  streamed.SetfileBD(std::make_shared<BinaryBuffer>(bytes));
  std::size_t seen = 0;
  const Collection<Payment>* kept = pf.payments();
  const bool read = streamed.VisitPayments([&](Payment& p) {
    if (!kept || seen >= kept->Count()) std::abort();
    ++seen;
    if (cli::DumpJson(cli::PaymentToJson(p)) != cli::DumpJson(cli::PaymentToJson(kept->Item(seen))))
      std::abort();
    return true;
  });
  if (read != (kept != nullptr) || (kept && seen != kept->Count())) std::abort();
  if (kept && streamed.OrgNumber() != pf.OrgNumber()) std::abort();
  // The text the flat readers see: one character per byte.
  const std::vector<Finding> found = pf.Findings();
  fuzz::CheckFindings(found, bytes);
  if (read) fuzz::CheckSameFindings(found, streamed.Findings());
  const FileCheck check = pf.Check();
  fuzz::CheckFindings(check.findings, bytes);
  if (check.sha256.size() != 64) std::abort();

  // The readers themselves, whatever the first line says.
  const StringBuffer text(Latin1ToUtf8(bytes));
  cBBS bbs;
  (void)bbs.EnumPaymentsSB(text);
  fuzz::CheckFindings(bbs.findings.all(), bytes);
  cTelepay telepay;
  (void)telepay.EnumPaymentsSB(text);
  fuzz::CheckFindings(telepay.findings.all(), bytes);
  if (size >= 2) {
    Payment p;
    const auto type = static_cast<std::int16_t>(data[0] % 25);
    (void)telepay.InterpretBetfor(type, text.GetAsString().substr(1), p);
  }
  return 0;
}
