#include "iso20022/in/camt054_common.h"

#include "iso20022/in/reader_support.h"
#include "platform/blanks.h"

namespace sorvalen::iso_in {
namespace {

constexpr std::size_t kNationalAccountLength = 11;
constexpr std::size_t kBookingDateLength = 10;

// The paths read below each "RmtInf/Strd".
enum RemittancePath : std::size_t { kCreditNote, kDuePayable, kRemitted, kCreditorRef };
constexpr PathQuery::Spec kRemittancePaths[] = {
    {"RfrdDocAmt/CdtNoteAmt"},
    {"RfrdDocAmt/DuePyblAmt"},
    {"RfrdDocAmt/RmtdAmt"},
    {"CdtrRefInf/Ref"},
};

// A document amount and its currency: the credit note (negative), else the due payable amount,
// else the remitted amount, else the transaction amount.
struct DocumentAmount {
  Currency amount;
  std::string currency;
};

DocumentAmount ReadDocumentAmount(const PathQuery& strd, XNode tx_amount) {
  DocumentAmount doc{-AmountOf(strd.First(kCreditNote)), CurrencyOf(strd.First(kCreditNote))};
  if (doc.amount != Currency()) return doc;
  for (RemittancePath path : {kDuePayable, kRemitted}) {
    doc = {AmountOf(strd.First(path)), CurrencyOf(strd.First(path))};
    if (doc.amount != Currency()) return doc;
  }
  return {AmountOf(tx_amount), CurrencyOf(tx_amount)};
}

bool IsNokOrBlank(std::string_view code) {
  return Lower(TrimWhiteSpace(code)) == "nok" || IsWhiteSpace(code);
}

}  // namespace

constexpr std::string_view kIndexNames[] = {"Ntfctn", "Ntry", "NtryDtls", "TxDtls"};

NotificationIndex::NotificationIndex(XNode document)
    : document_(document), index_(document, kIndexNames) {}

std::vector<NotificationIndex::Entry> NotificationIndex::Notifications() const {
  std::vector<Entry> notifications;
  for (const Entry& n : index_.Below(index_.Root(), kNotification)) {
    if (ElementIndex::Matches(n.node, document_, kNotificationPath)) notifications.push_back(n);
  }
  return notifications;
}

std::string NotificationAccount(XNode notification) {
  std::string account = GetPathText(notification, "Acct/Id/Othr/Id", false, /*anchored=*/true);
  if (account.empty()) {
    account = LastCharacters(GetPathText(notification, "Acct/Id/IBAN", false, /*anchored=*/true),
                             kNationalAccountLength);
  }
  return account;
}

EntryValues ReadEntry(XNode entry) {
  EntryValues values;
  values.code = GetPathText(entry, "BkTxCd/Prtry/Cd", false, /*anchored=*/true);
  values.booking_date =
      DateValue::FromText(FirstCharacters(GetPathText(entry, "BookgDt/Dt"), kBookingDateLength));
  values.bank_ref = GetPathText(entry, "AcctSvcrRef");
  return values;
}

std::string NameOrCode(XNode tx, XNode name_element, const std::string& entry_code) {
  std::string name = ElementText(name_element);
  if (name.empty()) name = GetPathText(tx, "BkTxCd/Prtry/Cd", false, /*anchored=*/true);
  if (name.empty()) name = entry_code;
  return name;
}

std::string TransactionReference(XNode end_to_end_id, XNode payment_info_id) {
  std::string reference = ElementText(end_to_end_id);
  if (reference.empty()) reference = ElementText(payment_info_id);
  return reference;
}

Currency ConvertByRateFactor(Payment& payment, Currency amount) {
  // RateFactor as a real would carry binary error into the money; it is evaluated for its read of
  // ProvisionCode and then worked out exactly from the same amounts.
  (void)payment.RateFactor();
  if (payment.CurrencyAmount == Currency()) return Currency();
  if (IsNokOrBlank(payment.CurrencyCode)) return amount;
  const std::int16_t k = payment.ProvisionCode();
  const Currency numerator =
      (k == 1 || k == 2) ? payment.Amount : payment.Amount - payment.ProvisionAmount();
  return MulDiv(amount, numerator, payment.CurrencyAmount);
}

RemittanceReader::RemittanceReader() : query_(kRemittancePaths) {}

Payment& RemittanceReader::Add(Payment& payment, XNode strd, XNode tx_amount) {
  query_.Run(strd);
  DocumentAmount doc = ReadDocumentAmount(query_, tx_amount);
  const bool foreign = !IsWhiteSpace(doc.currency) && Lower(doc.currency) != "nok";
  const Currency currency_amount = doc.amount;
  if (foreign) doc.amount = ConvertByRateFactor(payment, doc.amount);
  Payment& sub = payment.AddSubPayment(doc.amount);
  if (foreign) {
    sub.CurrencyAmount = currency_amount;
    sub.CurrencyCode = std::move(doc.currency);
  }
  return sub;
}

std::string RemittanceReader::CreditorReference() const { return query_.Text(kCreditorRef); }

}  // namespace sorvalen::iso_in
