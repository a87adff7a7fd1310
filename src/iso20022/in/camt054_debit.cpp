// camt.054 debit notification (versions 02 to 12): the bank's receipt for payments made from the
// company's accounts. One payment per "TxDtls"; the notification's account is the account paid from
// (GiroPaidFrom) until a transaction names its own debtor account.
#include <algorithm>
#include <array>
#include <memory>

#include "common/errors.h"
#include "common/messages.h"
#include "common/xml_query.h"
#include "iso20022/in/camt054_common.h"
#include "iso20022/in/reader_support.h"
#include "iso20022/in/readers.h"
#include "iso20022/in/versions.h"
#include "platform/blanks.h"

namespace sorvalen {
namespace {

// The paths read below each "TxDtls", answered in one walk of the transaction.
enum TxPath : std::size_t {
  kCreditorAccount,
  kDebtorAccount,
  kCreditorName,
  kTxAmount,
  kEndToEndId,
  kPaymentInfoId,
  kInstructedAmount,
  kInstructedRate,
  kTxRate,
  kChargeType,
  kCharges,
  kStructured,
};
// Version 3 put each charge into a record ("Chrgs/Rcrd"); version 7 put the parties' names into
// a party wrapper ("Cdtr/Pty", beside "Cdtr/Agt").
constexpr std::array<iso_in::VersionedPath, 12> kTransactionPaths{{
    {"RltdPties/CdtrAcct/Id/Othr/Id"},
    {"RltdPties/DbtrAcct/Id/Othr/Id"},
    {"RltdPties/Cdtr/Nm", false, 7, "RltdPties/Cdtr/Pty/Nm"},
    {"AmtDtls/TxAmt/Amt"},
    {"Refs/EndToEndId"},
    {"Refs/PmtInfId"},
    {"AmtDtls/InstdAmt/Amt"},
    {"AmtDtls/InstdAmt/CcyXchg/XchgRate"},
    {"AmtDtls/TxAmt/CcyXchg/XchgRate"},
    {"Chrgs/Tp/Prtry/Id", false, 3, "Chrgs/Rcrd/Tp/Prtry/Id"},
    {"Chrgs/Amt", false, 3, "Chrgs/Rcrd/Amt"},
    {"RmtInf/Strd", /*all=*/true},
}};

// Charges of this type are not the payer's and leave Provision at 0.
constexpr Currency kIgnoredChargeType = Currency::FromRaw(2 * Currency::kScale);

// Account-servicer entries of the CAMT domain (family ACCB) carry no payment.
bool IsAccountServicingEntry(XNode entry) {
  return GetPathText(entry, "BkTxCd/Domn/Cd") == "CAMT" &&
         GetPathText(entry, "BkTxCd/Domn/Fmly/Cd") == "ACCB";
}

}  // namespace

int DecimalPlaces(Currency x) {
  const std::string text = x.ToString();
  const auto dot = text.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

Currency AmountAfterCharges(Currency rate, Currency amount, Currency currency_amount,
                            Currency charges) {
  if (currency_amount == Currency()) return amount;  // no ratio to compare the rate with
  const int d = std::max(DecimalPlaces(rate), DecimalPlaces(amount));
  const Currency net = amount - charges;
  const Currency x1 = iso_in::RoundedQuotient(amount, currency_amount, d);
  const Currency x2 = iso_in::RoundedQuotient(amount, currency_amount, d + 2);
  const Currency y1 = iso_in::RoundedQuotient(net, currency_amount, d);
  const Currency y2 = iso_in::RoundedQuotient(net, currency_amount, d + 2);
  const Currency r = rate.RoundedTo(d);
  const Currency r_per_100 = r / Currency::FromInt(100);
  if (r == x1 || r_per_100 == x2) return amount;  // booked without the charges
  if (r == y1 || r_per_100 == y2) return net;     // booked with the charges included
  return amount;
}

void cISOcamt54out::AddGiroSource(const std::string& account) {
  iso_in::AddUnique(GiroSourceList, account);
}

void cISOcamt54out::Read(XNode document, const PaymentSink& emit) {
  using namespace iso_in;
  bool go_on = true;
  const int version = ReadVersion(document, IsoMessage::kCamt054);
  PathQuery q(SpecsAt(kTransactionPaths, version));
  RemittanceReader remittance(version);
  const NotificationIndex index(document);
  for (const NotificationIndex::Entry& n : index.Notifications()) {
    if (!go_on) return;
    XNode notification = n.node;
    std::string account = NotificationAccount(notification);
    if (!account.empty()) AddGiroSource(account);
    OrgNumber = GetPathText(notification, "Acct/Ownr/Id/OrgId/Othr/Id");
    NotificationControl control(findings, index, n);
    for (const NotificationIndex::Entry& e : index.Entries(n)) {
      if (!go_on) return;
      XNode entry = e.node;
      control.AddEntry(entry);
      if (IsAccountServicingEntry(entry)) continue;
      const EntryValues ev = ReadEntry(entry, findings);
      for (const NotificationIndex::Entry& details : index.Details(e)) {
        control.BeginDetails(details);
        for (const NotificationIndex::Entry& t : index.Transactions(details)) {
          if (!go_on) return;
          XNode tx = t.node;
          q.Run(tx);
          auto owned = std::make_unique<Payment>();
          Payment& p = *owned;
          p.Giro = q.Text(kCreditorAccount);
          // A debtor account becomes the current account for the rest of the notification.
          if (std::string debtor = q.Text(kDebtorAccount); !debtor.empty()) {
            account = std::move(debtor);
            AddGiroSource(account);
          }
          p.GiroPaidFrom = account;
          p.OrgNumber = OrgNumber;
          p.Name = NameOrCode(tx, q.First(kCreditorName), ev.code);
          p.paymentdate = ev.booking_date;
          const XNode tx_amount = TransactionAmount(tx, q.First(kTxAmount), version);
          control.AddTransaction(tx, tx_amount);
          p.Amount = AmountOf(tx_amount);
          p.Reference = TransactionReference(q.First(kEndToEndId), q.First(kPaymentInfoId));
          p.BankRef = ev.bank_ref;

          CheckedAmount(findings, q.First(kInstructedAmount));
          CheckedAmount(findings, q.First(kCharges));
          const Currency instructed = AmountOf(q.First(kInstructedAmount));
          std::string currency = CurrencyOf(q.First(kInstructedAmount));
          Currency rate = AmountOf(q.First(kInstructedRate));
          if (rate == Currency() && instructed != Currency()) rate = AmountOf(q.First(kTxRate));
          // Case-sensitive on purpose: an upper-case NOK is taken over like any other currency.
          Currency rate_set;
          if (!IsWhiteSpace(currency) && TrimWhiteSpace(currency) != "nok") {
            p.CurrencyCode = std::move(currency);
            p.CurrencyAmount = instructed;
            p.currencyRate = rate.ToDouble();
            rate_set = rate;
          }

          const Currency charge_type = AmountOf(q.First(kChargeType));
          const Currency charges = AmountOf(q.First(kCharges));
          if (charge_type != kIgnoredChargeType && charges != Currency()) {
            const std::string charge_currency = Lower(CurrencyOf(q.First(kCharges)));
            const bool in_nok = charge_currency == "nok" || charge_currency.empty();
            p.SetProvision((in_nok ? charges : charges * rate).ToDouble());
          }

          for (XNode strd : q.All(kStructured)) remittance.Add(p, strd, tx_amount);
          if (p.ProvisionAmount() != Currency()) {
            p.Amount =
                AmountAfterCharges(rate_set, p.Amount, p.CurrencyAmount, p.ProvisionAmount());
          }
          go_on = emit(std::move(owned));
        }
        control.EndDetails();
      }
    }
    control.Finish();
  }
}

}  // namespace sorvalen
