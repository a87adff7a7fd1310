// The structure shared by the camt.054.001.02 credit and debit readers: notifications, entries,
// transaction details and structured remittance. Private to iso20022/in.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <string_view>

#include "common/xml_query.h"
#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"
#include "sorvalen/payment.h"

namespace sorvalen::iso_in {

inline constexpr std::string_view kNotificationPath = "Document/BkToCstmrDbtCdtNtfctn/Ntfctn";

// The account of a notification: "Acct/Id/Othr/Id" (child steps), else the last 11 characters of
// "Acct/Id/IBAN" (child steps, the national account number of a Norwegian IBAN).
std::string NotificationAccount(const xmlNode* notification);

// What every transaction of an entry takes from the entry. Read once per entry, so that an entry
// with many transaction details is searched once, not once per transaction.
struct EntryValues {
  std::string code;        // "BkTxCd/Prtry/Cd", child steps
  DateValue booking_date;  // first 10 characters of "BookgDt/Dt" as a text value ("" when missing)
  std::string bank_ref;    // first "AcctSvcrRef" below the entry
};
EntryValues ReadEntry(const xmlNode* entry);

// Calls visit(tx) for each "TxDtls" below each "NtryDtls" below entry, in document order.
template <class Visit>
void ForEachTransaction(const xmlNode* entry, Visit&& visit) {
  for (const xmlNode* details : SelectPathNodes(entry, "NtryDtls")) {
    for (const xmlNode* tx : SelectPathNodes(details, "TxDtls")) visit(tx);
  }
}

// The counterparty name at name_path below tx; else the transaction's own "BkTxCd/Prtry/Cd" (child
// steps); else the entry code.
std::string NameOrCode(const xmlNode* tx, std::string_view name_path,
                       const std::string& entry_code);
// "Refs/EndToEndId", else "Refs/PmtInfId".
std::string TransactionReference(const xmlNode* tx);

// amount converted with the payment's RateFactor as it stands (the evaluation stores ProvisionCode
// 3 when unset, as RateFactor's read rule does), exactly and rounded once to 4 decimals.
Currency ConvertByRateFactor(Payment& payment, Currency amount);

// One sub-payment for a structured remittance element "RmtInf/Strd" of transaction tx: a credit
// note counts negative, else the due payable or remitted amount, else the transaction amount;
// a foreign document amount is converted by RateFactor and kept as the sub-payment's
// CurrencyAmount. Returns the sub-payment.
Payment& AddRemittanceSubPayment(Payment& payment, const xmlNode* strd, const xmlNode* tx);

}  // namespace sorvalen::iso_in
