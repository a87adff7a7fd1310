// pain.002 payment status report, versions 03 to 14 (the elements read lie at the same places
// in every version; later versions add status codes). One payment per "TxInfAndSts", read only
// below payment information blocks; reasons at block or group level are not copied onto the
// transactions.
#include <memory>

#include "common/errors.h"
#include "common/iso_codes.h"
#include "common/messages.h"
#include "common/xml_query.h"
#include "iso20022/in/control_checks.h"
#include "iso20022/in/reader_support.h"
#include "iso20022/in/readers.h"

namespace sorvalen {
namespace {

constexpr std::string_view kBlockPath = "Document/CstmrPmtStsRpt/OrgnlPmtInfAndSts";
constexpr std::string_view kGroupPath = "Document/CstmrPmtStsRpt/OrgnlGrpInfAndSts";
enum IndexName : std::size_t { kBlock, kTransaction };
constexpr std::string_view kIndexNames[] = {"OrgnlPmtInfAndSts", "TxInfAndSts"};

// The paths read below each "TxInfAndSts" and below each of its reasons.
enum TxPath : std::size_t { kEndToEndId, kStatus, kReasons };
constexpr PathQuery::Spec kTransactionPaths[] = {
    {"OrgnlEndToEndId"},
    {"TxSts"},
    {"StsRsnInf", /*all=*/true},
};
enum ReasonPath : std::size_t { kCode, kInfo };
constexpr PathQuery::Spec kReasonPaths[] = {
    {"Rsn/Cd"},
    {"AddtlInf"},
};

}  // namespace

void cISOpain002::Read(XNode document, const PaymentSink& emit) {
  OrgNumber = GetPathText(document, "Document/CstmrPmtStsRpt/GrpHdr/InitgPty/Id/OrgId/Othr/Id");
  PathQuery q(kTransactionPaths), rq(kReasonPaths);
  // Blocks and transactions found in one walk of the document.
  const ElementIndex index(document, kIndexNames);
  iso_in::StatusTally report_listed;
  for (const ElementIndex::Entry& b : index.Below(index.Root(), kBlock)) {
    if (!ElementIndex::Matches(b.node, document, kBlockPath)) continue;
    XNode block = b.node;
    const std::string block_status = GetPathText(block, "PmtInfSts");
    iso_in::StatusTally listed;
    for (const ElementIndex::Entry& t : index.Below(b, kTransaction)) {
      XNode tx = t.node;
      q.Run(tx);
      auto owned = std::make_unique<Payment>();
      Payment& payment = *owned;
      payment.Reference = q.Text(kEndToEndId);
      std::string status = q.Text(kStatus);
      if (status.empty()) status = block_status;
      listed.Add(status);
      report_listed.Add(status);
      payment.ISOstatusdescription = StatusCodeText(status);
      payment.ISOstatus = std::move(status);
      // The last reason with a code wins.
      for (XNode reason : q.All(kReasons)) {
        rq.Run(reason);
        std::string code = rq.Text(kCode);
        if (code.empty()) continue;
        std::string info = rq.Text(kInfo);
        payment.ISOErrorReason = info.empty() ? ReasonCodeText(code) : std::move(info);
        payment.ISOErrorCode = std::move(code);
      }
      if (!emit(std::move(owned))) return;
    }
    iso_in::CheckStatusCounts(findings, block, listed);
  }
  iso_in::CheckStatusCounts(findings, SelectPathNode(document, kGroupPath, /*anchored=*/true),
                            report_listed);
}

}  // namespace sorvalen
