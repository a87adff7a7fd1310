#include "iso20022/in/camt054_common.h"

#include "iso20022/in/reader_support.h"

namespace sorvalen::iso_in {
namespace {

constexpr std::size_t kNationalAccountLength = 11;
constexpr std::size_t kBookingDateLength = 10;

// A document amount and its currency: the credit note (negative), else the due payable amount,
// else the remitted amount, else the transaction amount.
struct DocumentAmount {
  Currency amount;
  std::string currency;
};

DocumentAmount ReadDocumentAmount(const xmlNode* strd, const xmlNode* tx) {
  DocumentAmount doc{-ReadAmount(strd, "RfrdDocAmt/CdtNoteAmt"),
                     ReadCurrency(strd, "RfrdDocAmt/CdtNoteAmt")};
  if (doc.amount != Currency()) return doc;
  for (std::string_view path : {"RfrdDocAmt/DuePyblAmt", "RfrdDocAmt/RmtdAmt"}) {
    doc = {ReadAmount(strd, path), ReadCurrency(strd, path)};
    if (doc.amount != Currency()) return doc;
  }
  return {ReadAmount(tx, "AmtDtls/TxAmt/Amt"), ReadCurrency(tx, "AmtDtls/TxAmt/Amt")};
}

bool IsNokOrBlank(std::string_view code) { return Lower(Trimmed(code)) == "nok" || IsBlank(code); }

}  // namespace

std::string NotificationAccount(const xmlNode* notification) {
  std::string account = GetPathText(notification, "Acct/Id/Othr/Id", false, /*anchored=*/true);
  if (account.empty()) {
    account = LastCharacters(GetPathText(notification, "Acct/Id/IBAN", false, /*anchored=*/true),
                             kNationalAccountLength);
  }
  return account;
}

EntryValues ReadEntry(const xmlNode* entry) {
  EntryValues values;
  values.code = GetPathText(entry, "BkTxCd/Prtry/Cd", false, /*anchored=*/true);
  values.booking_date =
      DateValue::FromText(FirstCharacters(GetPathText(entry, "BookgDt/Dt"), kBookingDateLength));
  values.bank_ref = GetPathText(entry, "AcctSvcrRef");
  return values;
}

std::string NameOrCode(const xmlNode* tx, std::string_view name_path,
                       const std::string& entry_code) {
  std::string name = GetPathText(tx, name_path);
  if (name.empty()) name = GetPathText(tx, "BkTxCd/Prtry/Cd", false, /*anchored=*/true);
  if (name.empty()) name = entry_code;
  return name;
}

std::string TransactionReference(const xmlNode* tx) {
  std::string reference = GetPathText(tx, "Refs/EndToEndId");
  if (reference.empty()) reference = GetPathText(tx, "Refs/PmtInfId");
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

Payment& AddRemittanceSubPayment(Payment& payment, const xmlNode* strd, const xmlNode* tx) {
  DocumentAmount doc = ReadDocumentAmount(strd, tx);
  const bool foreign = !IsBlank(doc.currency) && Lower(doc.currency) != "nok";
  const Currency currency_amount = doc.amount;
  if (foreign) doc.amount = ConvertByRateFactor(payment, doc.amount);
  Payment& sub = payment.AddSubPayment(doc.amount);
  if (foreign) {
    sub.CurrencyAmount = currency_amount;
    sub.CurrencyCode = doc.currency;
  }
  return sub;
}

}  // namespace sorvalen::iso_in
