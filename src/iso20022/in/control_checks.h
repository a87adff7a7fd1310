// The control data of received ISO 20022 messages checked while they are read: amounts and
// dates that cannot be read, batch entries and transaction summaries of camt.054, the counts per
// status of pain.002. Every finding is placed at an element: its line and its path. Private to
// iso20022/in.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/findings.h"
#include "platform/received_xml.h"
#include "sorvalen/currency.h"

namespace sorvalen::iso_in {

// The place of element: the line of its start tag and its path from the root.
FindingPlace XmlPlace(XNode element);

// The amount of element, or nothing (and an amount-unreadable finding) when its text is not a
// plain decimal number; a missing Ccy gives a currency-missing finding. Nothing, without a
// finding, for no element.
std::optional<Currency> CheckedAmount(FindingList& findings, XNode element);
// An ISO date ("2024-03-15", a date-time after it allowed) of element; a date-unreadable
// finding when it is none. Nothing for no element.
void CheckDate(FindingList& findings, XNode element);
// A control count or sum read as a number: nothing (and a control-unreadable finding when the
// element is there) when it is none.
std::optional<Currency> ControlNumber(FindingList& findings, XNode element);

// Amounts added up per currency and per direction, for comparing with a control sum.
class AmountTally {
 public:
  // amount in currency (its Ccy text); debit: booked as a debit (CdtDbtInd "DBIT").
  void Add(Currency amount, std::string_view currency, bool debit);
  std::size_t count() const { return count_; }
  // The amounts were not all in one currency (a missing currency counts as none).
  bool mixed() const { return mixed_; }
  const std::string& currency() const { return currency_; }
  // Whether total is the sum of the amounts (credits and debits alike) or the net of credits
  // less debits (its sign aside).
  bool Matches(Currency total) const;
  // "3 amounts, sum 9.5" for a finding's text.
  std::string Describe() const;

 private:
  std::size_t count_ = 0;
  Currency credits_, debits_;
  std::string currency_;
  bool has_currency_ = false;
  bool mixed_ = false;
};

// A batch entry ("NtryDtls/Btch": NbOfTxs, TtlAmt) against the transactions of its entry
// details, tallied.
void CheckBatch(FindingList& findings, XNode batch, const AmountTally& transactions);
// A notification's "TxsSummry" (TtlNtries, TtlCdtNtries, TtlDbtNtries: NbOfNtries, Sum)
// against its entries: all, credits, debits.
void CheckSummary(FindingList& findings, XNode summary, const AmountTally& all,
                  const AmountTally& credits, const AmountTally& debits);

// The transaction statuses a pain.002 lists below a group or payment block, counted by status.
class StatusTally {
 public:
  void Add(std::string_view status);
  std::size_t total() const { return total_; }
  std::size_t Of(std::string_view status) const;

 private:
  std::vector<std::pair<std::string, std::size_t>> counts_;  // a handful of statuses
  std::size_t total_ = 0;
};
// A pain.002 original group or payment block ("OrgnlNbOfTxs", "OrgnlCtrlSum", each
// "NbOfTxsPerSts" with "DtldNbOfTxs", "DtldSts", "DtldCtrlSum"): the counts (sums) per status
// against the original count (sum), and each against the statuses listed. A report may list
// only some transactions: fewer listed than counted is no finding, more is.
// per_status names the per-status element ("NbOfTxsPerCxlSts" in camt.029).
void CheckStatusCounts(FindingList& findings, XNode group, const StatusTally& listed,
                       std::string_view per_status = "NbOfTxsPerSts");

// A pain.001 group header or payment block ("NbOfTxs", "CtrlSum" when given) against the
// transactions below it: their count and the sum of their instructed amounts (currencies
// aside, as the message's control sum adds them). sum is nothing when an amount could not be
// read (not compared); beyond tells that the sum left the amount range (it differs).
void CheckInitiationCounts(FindingList& findings, XNode holder, std::size_t transactions,
                           std::optional<Currency> sum, bool beyond);

// "DBIT" (blanks aside).
bool IsDebit(XNode indicator);

}  // namespace sorvalen::iso_in
