#include "iso20022/in/camt054_common.h"

#include <array>

#include "iso20022/in/reader_support.h"
#include "iso20022/in/versions.h"
#include "platform/blanks.h"

namespace sorvalen::iso_in {
namespace {

constexpr std::size_t kNationalAccountLength = 11;
constexpr std::size_t kBookingDateLength = 10;

// The paths read below each "RmtInf/Strd". From version 12 on the referred document's amounts are
// no longer elements of their own but a list of amounts each with its type code.
enum RemittancePath : std::size_t { kCreditNote, kDuePayable, kRemitted, kCreditorRef, kTyped };
constexpr std::array<VersionedPath, 5> kRemittancePaths{{
    {"RfrdDocAmt/CdtNoteAmt"},
    {"RfrdDocAmt/DuePyblAmt"},
    {"RfrdDocAmt/RmtdAmt"},
    {"CdtrRefInf/Ref"},
    {"RfrdDocAmt/RmtAmtAndTp", /*all=*/true},
}};
constexpr int kTypedAmountsSince = 12;
// The version that gave each transaction an amount of its own.
constexpr int kOwnAmountSince = 3;

// The type codes (ExternalDocumentAmountType1Code) of the amounts that were elements of their own
// before version 12.
struct TypedAmount {
  RemittancePath field;
  std::string_view code;
};
constexpr TypedAmount kAmountTypes[] = {
    {kCreditNote, "CREA"},
    {kDuePayable, "DUAM"},
    {kRemitted, "RAMA"},
};

// A document amount and its currency: the credit note (negative), else the due payable amount,
// else the remitted amount, else the transaction amount.
struct DocumentAmount {
  Currency amount;
  std::string currency;
};

// The amount element of field: its own element, or (typed) the "Amt" of the first typed amount
// with the field's code. A typed amount of an unknown type counts as remitted.
XNode AmountElement(const PathQuery& strd, RemittancePath field, bool typed) {
  if (!typed) return strd.First(field);
  XNode untyped;
  for (XNode amount : strd.All(kTyped)) {
    const std::string code(TrimWhiteSpace(GetPathText(amount, "Tp/Cd", false, /*anchored=*/true)));
    bool known = false;
    for (const TypedAmount& t : kAmountTypes) {
      if (t.code != code) continue;
      known = true;
      if (t.field == field) return SelectPathNode(amount, "Amt", /*anchored=*/true);
    }
    if (!known && !untyped) untyped = SelectPathNode(amount, "Amt", /*anchored=*/true);
  }
  return field == kRemitted ? untyped : XNode();
}

DocumentAmount ReadDocumentAmount(const PathQuery& strd, XNode tx_amount, bool typed) {
  const XNode credit_note = AmountElement(strd, kCreditNote, typed);
  DocumentAmount doc{-AmountOf(credit_note), CurrencyOf(credit_note)};
  if (doc.amount != Currency()) return doc;
  for (RemittancePath path : {kDuePayable, kRemitted}) {
    const XNode element = AmountElement(strd, path, typed);
    doc = {AmountOf(element), CurrencyOf(element)};
    if (doc.amount != Currency()) return doc;
  }
  return {AmountOf(tx_amount), CurrencyOf(tx_amount)};
}

bool IsNokOrBlank(std::string_view code) {
  return Lower(TrimWhiteSpace(code)) == "nok" || IsWhiteSpace(code);
}

}  // namespace

constexpr std::string_view kIndexNames[] = {"Ntfctn", "Ntry", "NtryDtls",
                                            "TxDtls", "Btch", "TxsSummry"};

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

EntryValues ReadEntry(XNode entry, FindingList& findings) {
  EntryValues values;
  values.code = GetPathText(entry, "BkTxCd/Prtry/Cd", false, /*anchored=*/true);
  const XNode booking_date = SelectPathNode(entry, "BookgDt/Dt");
  CheckDate(findings, booking_date);
  values.booking_date =
      DateValue::FromText(FirstCharacters(ElementText(booking_date), kBookingDateLength));
  values.bank_ref = GetPathText(entry, "AcctSvcrRef");
  return values;
}

NotificationControl::NotificationControl(FindingList& findings, const NotificationIndex& index,
                                         const NotificationIndex::Entry& notification)
    : findings_(findings), index_(index), summary_(index.Summary(notification)) {}

void NotificationControl::AddEntry(XNode entry) {
  if (!summary_) return;
  const XNode amount_element = SelectPathNode(entry, "Amt", /*anchored=*/true);
  const Currency amount = CheckedAmount(findings_, amount_element).value_or(Currency());
  const std::string currency = CurrencyOf(amount_element);
  const bool debit = IsDebit(SelectPathNode(entry, "CdtDbtInd", /*anchored=*/true));
  entries_.Add(amount, currency, debit);
  (debit ? debits_ : credits_).Add(amount, currency, debit);
}

void NotificationControl::BeginDetails(const NotificationIndex::Entry& details) {
  batch_ = index_.Batch(details);
  batch_tally_ = AmountTally();
}

void NotificationControl::AddTransaction(XNode tx, XNode amount_element) {
  const std::optional<Currency> amount = CheckedAmount(findings_, amount_element);
  if (!batch_) return;
  batch_tally_.Add(amount.value_or(Currency()), CurrencyOf(amount_element),
                   IsDebit(SelectPathNode(tx, "CdtDbtInd", /*anchored=*/true)));
}

void NotificationControl::EndDetails() {
  if (batch_) CheckBatch(findings_, batch_, batch_tally_);
  batch_ = XNode();
}

void NotificationControl::Finish() {
  if (summary_) CheckSummary(findings_, summary_, entries_, credits_, debits_);
}

XNode TransactionAmount(XNode tx, XNode tx_amount, int version) {
  if (tx_amount || version < kOwnAmountSince) return tx_amount;
  return SelectPathNode(tx, "Amt", /*anchored=*/true);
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

RemittanceReader::RemittanceReader(int version)
    : query_(SpecsAt(kRemittancePaths, version)), typed_(version >= kTypedAmountsSince) {}

Payment& RemittanceReader::Add(Payment& payment, XNode strd, XNode tx_amount) {
  query_.Run(strd);
  DocumentAmount doc = ReadDocumentAmount(query_, tx_amount, typed_);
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
