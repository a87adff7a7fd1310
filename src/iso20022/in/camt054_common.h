// The structure shared by the camt.054 credit and debit readers (every version read):
// notifications, entries, transaction details and structured remittance. Private to iso20022/in,
// but for the split by account, which finds notifications and their accounts as the readers do.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/findings.h"
#include "common/xml_query.h"
#include "iso20022/in/control_checks.h"
#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"
#include "sorvalen/payment.h"

namespace sorvalen::iso_in {

inline constexpr std::string_view kNotificationPath = "Document/BkToCstmrDbtCdtNtfctn/Ntfctn";

// The account of a notification: "Acct/Id/Othr/Id" (child steps), else the last 11 characters of
// "Acct/Id/IBAN" (child steps, the national account number of a Norwegian IBAN).
std::string NotificationAccount(XNode notification);

// What every transaction of an entry takes from the entry. Read once per entry, so that an entry
// with many transaction details is searched once, not once per transaction.
struct EntryValues {
  std::string code;        // "BkTxCd/Prtry/Cd", child steps
  DateValue booking_date;  // first 10 characters of "BookgDt/Dt" as a text value ("" when missing)
  std::string bank_ref;    // first "AcctSvcrRef" below the entry
};
// An unreadable booking date is added to findings.
EntryValues ReadEntry(XNode entry, FindingList& findings);

// The notifications, entries and transaction details of a document, found in one walk of it
// (an entry holding many transactions is not searched again per transaction).
class NotificationIndex {
 public:
  using Entry = ElementIndex::Entry;
  explicit NotificationIndex(XNode document);

  // The matches of kNotificationPath (not anchored) below the document, in document order.
  std::vector<Entry> Notifications() const;
  // Each "Ntry" below a notification.
  std::span<const Entry> Entries(const Entry& notification) const {
    return index_.Below(notification, kEntry);
  }
  // Each "NtryDtls" below entry, and each "TxDtls" below one of them, in document order.
  std::span<const Entry> Details(const Entry& entry) const { return index_.Below(entry, kDetails); }
  std::span<const Entry> Transactions(const Entry& details) const {
    return index_.Below(details, kTransaction);
  }
  // The batch entry ("Btch") of entry details, or no node.
  XNode Batch(const Entry& details) const { return FirstBelow(details, kBatch); }
  // The transactions summary ("TxsSummry") of a notification, or no node.
  XNode Summary(const Entry& notification) const { return FirstBelow(notification, kSummary); }

 private:
  XNode FirstBelow(const Entry& context, std::size_t name) const {
    const std::span<const Entry> found = index_.Below(context, name);
    return found.empty() ? XNode() : found.front().node;
  }
  enum Name : std::size_t { kNotification, kEntry, kDetails, kTransaction, kBatch, kSummary };
  XNode document_;
  ElementIndex index_;
};

// The control data of one notification, checked as its entries and transactions are read: each
// transaction's amount, each batch entry against its transactions, the transactions summary
// against the entries. Costs nothing more per transaction than the amount's check when the
// notification has neither batches nor a summary.
class NotificationControl {
 public:
  NotificationControl(FindingList& findings, const NotificationIndex& index,
                      const NotificationIndex::Entry& notification);
  // Every entry of the notification, also one not read for payments.
  void AddEntry(XNode entry);
  // Entry details whose transactions follow (a batch entry in them is tallied).
  void BeginDetails(const NotificationIndex::Entry& details);
  // A transaction of the details begun last and its booked amount element.
  void AddTransaction(XNode tx, XNode amount);
  void EndDetails();
  // After the last entry: the summary is compared.
  void Finish();

 private:
  FindingList& findings_;
  const NotificationIndex& index_;
  XNode summary_;
  AmountTally entries_, credits_, debits_;
  XNode batch_;
  AmountTally batch_tally_;
};

// The booked amount element of a transaction: tx_amount (the first "AmtDtls/TxAmt/Amt" below tx)
// when there is one, else, from version 03 on, the transaction's own "Amt" (a child of tx), which
// those versions require and which many banks send instead of the amount details.
XNode TransactionAmount(XNode tx, XNode tx_amount, int version);

// The counterparty name (the text of name, the first match of its path below tx); else the
// transaction's own "BkTxCd/Prtry/Cd" (child steps); else the entry code.
std::string NameOrCode(XNode tx, XNode name, const std::string& entry_code);
// The text of "Refs/EndToEndId", else of "Refs/PmtInfId" (the first matches below tx).
std::string TransactionReference(XNode end_to_end_id, XNode payment_info_id);

// amount converted with the payment's RateFactor as it stands (the evaluation stores ProvisionCode
// 3 when unset, as RateFactor's read rule does), exactly and rounded once to 4 decimals.
Currency ConvertByRateFactor(Payment& payment, Currency amount);

// Sub-payments from the structured remittance elements "RmtInf/Strd" of a transaction. One
// object serves the reading of one document (see PathQuery).
class RemittanceReader {
 public:
  // Reads the remittance as it lies in version (of camt.054).
  explicit RemittanceReader(int version);
  // One sub-payment for strd: a credit note counts negative, else the due payable or remitted
  // amount, else the transaction amount (tx_amount: the first "AmtDtls/TxAmt/Amt" below the
  // transaction, or an empty node); a foreign document amount is converted by RateFactor and kept
  // as the sub-payment's CurrencyAmount. Returns the sub-payment.
  Payment& Add(Payment& payment, XNode strd, XNode tx_amount);
  // The text of "CdtrRefInf/Ref" below the strd of the last Add.
  std::string CreditorReference() const;

 private:
  PathQuery query_;
  bool typed_;  // the document amounts are typed amounts (version 12 on)
};

}  // namespace sorvalen::iso_in
