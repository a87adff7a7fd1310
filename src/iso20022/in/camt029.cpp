// camt.029 resolution of investigation, versions 03 to 13 (the elements read lie at the same
// places in every version). One payment per "TxInfAndSts" at any depth below
// each "CxlDtls"; a transaction without its own cancellation status takes the group status.
#include <memory>
#include <span>

#include "common/errors.h"
#include "common/iso_codes.h"
#include "common/messages.h"
#include "common/xml_query.h"
#include "iso20022/in/control_checks.h"
#include "iso20022/in/reader_support.h"
#include "iso20022/in/readers.h"

namespace sorvalen {
namespace {

enum IndexName : std::size_t { kDetails, kTransaction, kBlock };
constexpr std::string_view kIndexNames[] = {"CxlDtls", "TxInfAndSts", "OrgnlPmtInfAndSts"};
constexpr std::string_view kPerStatus = "NbOfTxsPerCxlSts";

// The paths read below each "TxInfAndSts".
enum TxPath : std::size_t { kEndToEndId, kStatus, kProprietary, kInfo, kCode };
constexpr PathQuery::Spec kTransactionPaths[] = {
    {"OrgnlEndToEndId"},     {"TxCxlSts"}, {"CxlStsRsnInf/Rsn/Prtry"}, {"CxlStsRsnInf/AddtlInf"},
    {"CxlStsRsnInf/Rsn/Cd"},
};

}  // namespace

void cISOcamt029::Read(XNode document, const PaymentSink& emit) {
  OrgNumber = GetPathText(document, "Document/RsltnOfInvstgtn/Assgnmt/Assgne/Pty/Id/OrgId/Othr/Id");
  const std::string group_status = GetPathText(document, "Document/RsltnOfInvstgtn/Sts/Conf");
  PathQuery q(kTransactionPaths);
  // Cancellation details and transactions found in one walk of the document.
  const ElementIndex index(document, kIndexNames);
  for (const ElementIndex::Entry& details : index.Below(index.Root(), kDetails)) {
    // The counts per cancellation status of the original group and of each original payment
    // block against the statuses listed below them.
    iso_in::StatusTally group_listed, block_listed;
    const std::span<const ElementIndex::Entry> blocks = index.Below(details, kBlock);
    std::size_t block = 0;
    const auto end_block = [&] {
      iso_in::CheckStatusCounts(findings, blocks[block].node, block_listed, kPerStatus);
      block_listed = iso_in::StatusTally();
      ++block;
    };
    for (const ElementIndex::Entry& t : index.Below(details, kTransaction)) {
      while (block < blocks.size() && blocks[block].last < t.first) end_block();
      XNode tx = t.node;
      q.Run(tx);
      auto owned = std::make_unique<Payment>();
      Payment& payment = *owned;
      payment.Reference = q.Text(kEndToEndId);
      std::string status = q.Text(kStatus);
      payment.ISOstatus = status.empty() ? group_status : std::move(status);
      payment.ISOstatusdescription = CancellationStatusText(payment.ISOstatus);
      group_listed.Add(payment.ISOstatus);
      if (block < blocks.size() && blocks[block].first < t.first)
        block_listed.Add(payment.ISOstatus);
      // A proprietary reason comes with its additional information (or the text of a standard
      // code beside it); a standard reason alone gives only its code.
      if (std::string proprietary = q.Text(kProprietary); !proprietary.empty()) {
        std::string info = q.Text(kInfo);
        payment.ISOErrorReason = info.empty() ? ReasonCodeText(q.Text(kCode)) : std::move(info);
        payment.ISOErrorCode = std::move(proprietary);
      } else if (std::string code = q.Text(kCode); !code.empty()) {
        payment.ISOErrorCode = std::move(code);
      }
      if (!emit(std::move(owned))) return;
    }
    while (block < blocks.size()) end_block();
    iso_in::CheckStatusCounts(findings,
                              SelectPathNode(details.node, "OrgnlGrpInfAndSts", /*anchored=*/true),
                              group_listed, kPerStatus);
  }
}

}  // namespace sorvalen
