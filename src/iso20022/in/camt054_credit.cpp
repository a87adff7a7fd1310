// camt.054 credit notification (versions 02 to 12): money received on the company's accounts. One
// payment per "TxDtls"; the notification's account is the account credited (Giro).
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
  // Each enumerator is the index of its row in kTransactionPaths below, so kCharges (7) reads the
  // eighth row. The two lists must keep the same order and length; a row added to one alone shifts
  // what the later names read.
  kDebtorAccount,
  kDebtorName,
  kTxAmount,
  kEndToEndId,
  kPaymentInfoId,
  kInstructedAmount,
  kExchangeRate,
  kCharges,
  kUnstructured,
  kStructured,
};
// Version 3 put each charge into a record ("Chrgs/Rcrd"); version 7 put the parties' names into
// a party wrapper ("Dbtr/Pty", beside "Dbtr/Agt").
constexpr std::array<iso_in::VersionedPath, 10> kTransactionPaths{{
    {"RltdPties/DbtrAcct/Id/Othr/Id"},
    {"RltdPties/Dbtr/Nm", false, 7, "RltdPties/Dbtr/Pty/Nm"},
    {"AmtDtls/TxAmt/Amt"},
    {"Refs/EndToEndId"},
    {"Refs/PmtInfId"},
    {"AmtDtls/InstdAmt/Amt"},
    {"AmtDtls/TxAmt/CcyXchg/XchgRate"},
    {"Chrgs/Amt", false, 3, "Chrgs/Rcrd/Amt"},
    {"RmtInf/Ustrd", /*all=*/true},
    {"RmtInf/Strd", /*all=*/true},
}};

}  // namespace

void cISOcamt54in::AddGiroSource(const std::string& account) {
  iso_in::AddUnique(GiroSourceList, account);
}

// A false from emit is noticed at the top of the next notification, entry or transaction.
// Returning there leaves an open batch and the summary uncompared, as their tallies would be only
// partly filled.
void cISOcamt54in::Read(XNode document, const PaymentSink& emit) {
  using namespace iso_in;
  bool go_on = true;
  const int version = ReadVersion(document, IsoMessage::kCamt054);
  PathQuery q(SpecsAt(kTransactionPaths, version));
  RemittanceReader remittance(version);
  const NotificationIndex index(document);
  for (const NotificationIndex::Entry& n : index.Notifications()) {
    if (!go_on) return;
    XNode notification = n.node;
    const std::string account = NotificationAccount(notification);
    if (!account.empty()) AddGiroSource(account);
    // Overwritten for each notification, so during emit it holds the number of the notification
    // being read.
    OrgNumber = GetPathText(notification, "Acct/Ownr/Id/OrgId/Othr/Id");
    NotificationControl control(findings, index, n);
    for (const NotificationIndex::Entry& e : index.Entries(n)) {
      if (!go_on) return;
      XNode entry = e.node;
      // Entered before the details are read, so an entry without TxDtls, which yields no payment,
      // still counts towards the summary.
      control.AddEntry(entry);
      const EntryValues ev = ReadEntry(entry, findings);
      for (const NotificationIndex::Entry& details : index.Details(e)) {
        control.BeginDetails(details);
        for (const NotificationIndex::Entry& t : index.Transactions(details)) {
          if (!go_on) return;
          XNode tx = t.node;
          // All answers of q below belong to the transaction of this run, so it must come before
          // them.
          q.Run(tx);
          auto owned = std::make_unique<Payment>();
          Payment& p = *owned;
          p.GiroPaidFrom = q.Text(kDebtorAccount);
          p.Giro = account;
          p.Name = NameOrCode(tx, q.First(kDebtorName), ev.code);
          p.paymentdate = ev.booking_date;
          const XNode tx_amount = TransactionAmount(tx, q.First(kTxAmount), version);
          control.AddTransaction(tx, tx_amount);
          p.Amount = AmountOf(tx_amount);
          p.Reference = TransactionReference(q.First(kEndToEndId), q.First(kPaymentInfoId));
          p.BankRef = ev.bank_ref;

          // Both calls serve only to record findings; the values are read again by AmountOf. An
          // absent element records nothing.
          CheckedAmount(findings, q.First(kInstructedAmount));
          CheckedAmount(findings, q.First(kCharges));
          const Currency instructed = AmountOf(q.First(kInstructedAmount));
          std::string currency = CurrencyOf(q.First(kInstructedAmount));
          const Currency rate = AmountOf(q.First(kExchangeRate));
          // NOK in either case, or no currency, leaves the three currency fields unset. An
          // instructed 100 EUR at rate 11.5 sets them to EUR, 100 and 11.5.
          if (!IsWhiteSpace(currency) && Lower(currency) != "nok") {
            p.CurrencyCode = std::move(currency);
            p.CurrencyAmount = instructed;
            p.currencyRate = rate.ToDouble();
          }

          const Currency charges = AmountOf(q.First(kCharges));
          if (charges != Currency()) {
            const std::string charge_currency = Lower(CurrencyOf(q.First(kCharges)));
            const bool in_nok = charge_currency == "nok" || charge_currency.empty();
            // Charges in another currency are converted by the transaction's rate: 5 EUR at 11.5
            // is a provision of 57.5.
            p.SetProvision((in_nok ? charges : charges * rate).ToDouble());
          }

          for (XNode line : q.All(kUnstructured)) {
            AppendNodeText(line, p.TextTilGiro);
            p.TextTilGiro += '.';
          }
          for (XNode strd : q.All(kStructured)) {
            Payment& sub = remittance.Add(p, strd, tx_amount);
            // CreditorReference answers for the last Add, so it must be read before the next strd
            // is added.
            sub.KID = remittance.CreditorReference();
          }
          // The payment takes over the reference of a sub-payment. A transaction without Strd may
          // have no list, hence the tests for null and empty first.
          if (p.KID.empty() && p.SubPaymentsIfAny() && !p.SubPaymentsIfAny()->empty()) {
            p.KID = p.SubPaymentsIfAny()->Item(1).KID;
          }
          // An amount of 1000 with a provision of 25 is emitted as 975.
          if (p.ProvisionAmount() != Currency()) p.Amount = p.Amount - p.ProvisionAmount();
          // Ownership passes to the sink here, so p must not be used after this line.
          go_on = emit(std::move(owned));
        }
        control.EndDetails();
      }
    }
    control.Finish();
  }
}

}  // namespace sorvalen
