// The structure shared by the camt.054 credit and debit readers (every version read):
// notifications, entries, transaction details and structured remittance. Private to iso20022/in,
// but for the split by account, which finds notifications and their accounts as the readers do.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/xml_query.h"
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
EntryValues ReadEntry(XNode entry);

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
  // Calls visit(tx) for each "TxDtls" below each "NtryDtls" below entry, in document order.
  template <class Visit>
  void ForEachTransaction(const Entry& entry, Visit&& visit) const {
    for (const Entry& details : index_.Below(entry, kDetails)) {
      for (const Entry& tx : index_.Below(details, kTransaction)) visit(tx.node);
    }
  }

 private:
  enum Name : std::size_t { kNotification, kEntry, kDetails, kTransaction };
  XNode document_;
  ElementIndex index_;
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
