// camt.054.001.02 credit notification: money received on the company's accounts. One payment per
// "TxDtls"; the notification's account is the account credited (Giro).
#include "common/errors.h"
#include "common/messages.h"
#include "common/xml_query.h"
#include "iso20022/in/camt054_common.h"
#include "iso20022/in/reader_support.h"
#include "iso20022/in/readers.h"

namespace sorvalen {
namespace {

constexpr iso_in::TextField kTransactionFields[] = {
    {"RltdPties/DbtrAcct/Id/Othr/Id", &Payment::GiroPaidFrom},
};

}  // namespace

std::optional<Collection<Payment>> cISOcamt54in::EnumPayments(
    const std::string& filename) noexcept {
  return Guarded(m_error, msg::kReadCreditNotificationPrefix,
                 [&]() -> std::optional<Collection<Payment>> {
                   XmlDocPtr doc = iso_in::LoadDocument(filename);
                   if (!doc) return std::nullopt;
                   return ReadCreditNotification(DocNode(doc.get()));
                 });
}

std::optional<Collection<Payment>> cISOcamt54in::EnumPaymentsDoc(const xmlDoc* doc) noexcept {
  return Guarded(m_error, msg::kReadCreditNotificationPrefix, [&]() -> std::optional<Collection<Payment>> {
    if (doc == nullptr) return std::nullopt;
    return ReadCreditNotification(DocNode(doc));
  });
}

std::optional<Collection<Payment>> cISOcamt54in::EnumPaymentsSB(const StringBuffer& sb) noexcept {
  return Guarded(m_error, msg::kReadCreditNotificationPrefix,
                 [&]() -> std::optional<Collection<Payment>> {
                   XmlDocPtr doc = iso_in::LoadDocument(sb);
                   if (!doc) return std::nullopt;
                   return ReadCreditNotification(DocNode(doc.get()));
                 });
}

void cISOcamt54in::AddGiroSource(const std::string& account) {
  iso_in::AddUnique(GiroSourceList, account);
}

Collection<Payment> cISOcamt54in::ReadCreditNotification(const xmlNode* document) {
  using namespace iso_in;
  Collection<Payment> payments;
  for (const xmlNode* notification : SelectPathNodes(document, kNotificationPath)) {
    const std::string account = NotificationAccount(notification);
    if (!account.empty()) AddGiroSource(account);
    OrgNumber = GetPathText(notification, "Acct/Ownr/Id/OrgId/Othr/Id");
    for (const xmlNode* entry : SelectPathNodes(notification, "Ntry")) {
      const EntryValues ev = ReadEntry(entry);
      ForEachTransaction(entry, [&](const xmlNode* tx) {
        Payment p;
        ApplyTextFields(tx, kTransactionFields, p);
        p.Giro = account;
        p.Name = NameOrCode(tx, "RltdPties/Dbtr/Nm", ev.code);
        p.paymentdate = ev.booking_date;
        p.Amount = ReadAmount(tx, "AmtDtls/TxAmt/Amt");
        p.Reference = TransactionReference(tx);
        p.BankRef = ev.bank_ref;

        const Currency instructed = ReadAmount(tx, "AmtDtls/InstdAmt/Amt");
        const std::string currency = ReadCurrency(tx, "AmtDtls/InstdAmt/Amt");
        const Currency rate = ReadAmount(tx, "AmtDtls/TxAmt/CcyXchg/XchgRate");
        if (!IsBlank(currency) && Lower(currency) != "nok") {
          p.CurrencyCode = currency;
          p.CurrencyAmount = instructed;
          p.currencyRate = rate.ToDouble();
        }

        const Currency charges = ReadAmount(tx, "Chrgs/Amt");
        if (charges != Currency()) {
          const std::string charge_currency = Lower(ReadCurrency(tx, "Chrgs/Amt"));
          const bool in_nok = charge_currency == "nok" || charge_currency.empty();
          p.SetProvision((in_nok ? charges : charges * rate).ToDouble());
        }

        for (const xmlNode* line : SelectPathNodes(tx, "RmtInf/Ustrd")) {
          p.TextTilGiro += NodeText(line);
          p.TextTilGiro += '.';
        }
        for (const xmlNode* strd : SelectPathNodes(tx, "RmtInf/Strd")) {
          AddRemittanceSubPayment(p, strd, tx).KID = GetPathText(strd, "CdtrRefInf/Ref");
        }
        if (p.KID.empty() && p.SubPaymentsIfAny() && !p.SubPaymentsIfAny()->empty()) {
          p.KID = p.SubPaymentsIfAny()->Item(1).KID;
        }
        if (p.ProvisionAmount() != Currency()) p.Amount = p.Amount - p.ProvisionAmount();
        payments.Add(std::move(p));
      });
    }
  }
  return payments;
}

}  // namespace sorvalen
