// The readers of the files this system sends, fed with arbitrary bytes: through the facade's
// binary buffer input (detection, enumeration, streaming, Check with its schema check), then each
// reader directly on the same input in its outgoing mode: cTelepay and cBBS with ReadOutgoing,
// cISOpain001sent and cISOcamt055sent. The invariants: no exception escapes, no sanitizer report,
// streaming gives, payment for payment, what the enumeration keeps, and every finding is
// well-formed and inside the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bbs/bbs_file.h"
#include "findings_check.h"
#include "iso20022/in/readers.h"
#include "json/output.h"
#include "platform/codec.h"
#include "sorvalen/paymentfile.h"
#include "telepay/telepay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvalen;
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  Paymentfile pf;
  pf.SetfileBD(std::make_shared<BinaryBuffer>(bytes));
  (void)pf.IsOutgoing(), (void)pf.IsTelepay(), (void)pf.IsBBS(), (void)pf.IsISO20022();
  (void)pf.ISOMsgID(), (void)pf.ISOCreDtTm();
  const Collection<Payment>* kept = pf.payments();
  if (kept) {
    for (const Payment& p : *kept) (void)p.Amount.ToString(), (void)p.paymentdate.ToIso();
  }
  (void)pf.ListOfPaymentGiros(), (void)pf.OrgNumber();

  Paymentfile streamed;
  streamed.SetfileBD(std::make_shared<BinaryBuffer>(bytes));
  std::size_t seen = 0;
  const bool read = streamed.VisitPayments([&](Payment& p) {
    if (!kept || seen >= kept->Count()) std::abort();
    ++seen;
    if (cli::DumpJson(cli::PaymentToJson(p)) != cli::DumpJson(cli::PaymentToJson(kept->Item(seen))))
      std::abort();
    return true;
  });
  if (read != (kept != nullptr) || (kept && seen != kept->Count())) std::abort();
  if (streamed.IsOutgoing() != pf.IsOutgoing()) std::abort();
  fuzz::CheckFindings(pf.Findings(), bytes);
  const FileCheck check = pf.Check();
  fuzz::CheckFindings(check.findings, bytes);
  if (check.sha256.size() != 64) std::abort();

  // The outgoing modes of the flat readers, whatever the first line says.
  const StringBuffer text(Latin1ToUtf8(bytes));
  cTelepay telepay;
  telepay.ReadOutgoing = true;
  (void)telepay.EnumPaymentsSB(text);
  fuzz::CheckFindings(telepay.findings.all(), bytes);
  cBBS bbs;
  bbs.ReadOutgoing = true;
  (void)bbs.EnumPaymentsSB(text);
  fuzz::CheckFindings(bbs.findings.all(), bytes);

  // The XML readers, whatever the root's namespace (a document of any message is read as theirs).
  const StringBuffer xml(bytes);
  cISOpain001sent pain001;
  (void)pain001.EnumPaymentsSB(xml);
  cISOcamt055sent camt055;
  (void)camt055.EnumPaymentsSB(xml);
  return 0;
}
