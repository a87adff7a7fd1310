// pain.001 (.03 and .09): credit transfer transactions (CdtTrfTxInf) and everything below them.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "common/fixed_width.h"
#include "common/messages.h"
#include "iso20022/out/pain001_rules.h"
#include "iso20022/out/pain001_writer.h"
#include "platform/blanks.h"

namespace sorvalen {

using namespace iso_out;

namespace {

// Regulatory reporting texts by Artcode (trimmed, exact); anything else is goods.
constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kArtcodeTexts{{
    {"26", "Rent"},
    {"29", "Other purchase/sale of services"},
    {"31", "Interest"},
    {"35", "Dividend"},
    {"38", "Other financial returns"},
    {"41", "Purchase/sale of property and assets abroad"},
    {"43", "Direct investments in stock"},
    {"45", "Direct investments in other capital"},
    {"51", "Portfolioinvestment in stock and mutual funds"},
    {"52", "Portfolioinvestment in bonds and certificate"},
    {"53", "Portfolioinvestment in derivatives"},
    {"71", "Life insurance/pension"},
    {"79", "Other financial investments"},
    {"81", "Salary"},
}};
constexpr std::string_view kGoods = "Import/Export of goods";
// The schema's Max35Text: longer texts (Artcodes 41, 51, 52) are cut so the payment validates.
constexpr std::size_t kInfLength = kMax35Text;

// Trimming lets " 41 " find its row. That row's 43 characters are cut to "Purchase/sale of
// property and asset" (35); the fallback's 22 characters fit uncut.
std::string ArtcodeText(std::string_view artcode) {
  const std::string code(TrimWhiteSpace(artcode));
  for (const auto& [key, text] : kArtcodeTexts)
    if (code == key) return std::string(text.substr(0, kInfLength));
  return std::string(kGoods);
}

// An absent list and an empty one both give null, so callers test once. Item counts from 1.
const Payment* FirstSub(const Payment& payment) {
  const Collection<Payment>* subs = payment.SubPaymentsIfAny();
  return (subs == nullptr || subs->empty()) ? nullptr : &subs->Item(1);
}

// Decides between Strd and Ustrd in BuildRemittance. A KID is enough on its own; an invoice number
// counts unless it is blank or "0" after trimming, so " 0 " means none, while "00" is taken as a
// number.
bool IsStructured(const Payment& sub) {
  if (!sub.KID.empty()) return true;
  const std::string invoice(TrimWhiteSpace(sub.InvoiceNumber));
  return !invoice.empty() && invoice != "0";
}

}  // namespace

// Children are attached in the order the schema's sequence demands (PmtId, Amt, CdtrAgt, Cdtr,
// CdtrAcct, RgltryRptg, RmtInf); moving one makes the document fail validation. A domestic payment
// goes without the bank and the regulatory report.
XmlElement cISO20022::BuildTransaction(const Payment& payment) const {
  const bool foreign = IsForeignPayment(payment);
  XmlElement tx("CdtTrfTxInf");
  {
    XmlElement& id = tx.AddChild("PmtId");
    // Both identifiers carry the same Reference, told apart by the head "I:". The head takes two
    // characters, so a Reference of 33 already fills the 35 that the schema allows for InstrId.
    id.AddChild("InstrId", std::string(kInstrIdHead) + payment.Reference);
    id.AddChild("EndToEndId", payment.Reference);
  }
  tx.Attach(BuildInstructedAmount(payment));
  if (foreign) tx.Attach(BuildCreditorAgent(payment));
  tx.Attach(BuildCreditor(payment));
  tx.Attach(BuildCreditorAccount(payment));
  if (foreign) tx.Attach(BuildRegulatoryReporting(payment));
  tx.Attach(BuildRemittance(payment));
  return tx;
}

// Wage form of BuildTransaction, with the same schema order but no bank or regulatory report.
// InstrId is written only when Division is set, and a blank Giro leaves out CdtrAcct instead of
// writing an empty account.
XmlElement cISO20022::BuildWageTransaction(const Payment& payment) const {
  XmlElement tx("CdtTrfTxInf");
  {
    XmlElement& id = tx.AddChild("PmtId");
    if (!IsWhiteSpace(Division)) id.AddChild("InstrId", std::string(kInstrIdHead) + payment.Reference);
    id.AddChild("EndToEndId", payment.Reference);
  }
  tx.Attach(BuildInstructedAmount(payment));
  tx.Attach(BuildCreditor(payment));
  if (!IsWhiteSpace(payment.Giro)) tx.Attach(BuildCreditorAccount(payment));
  tx.Attach(BuildWageRemittance(payment));
  return tx;
}

// The amount goes out without its sign: -250.5 becomes "250.5". A foreign payment takes
// ForeignAmount and its own currency code, any other takes AmountDetails in NOK.
XmlElement cISO20022::BuildInstructedAmount(const Payment& payment) const {
  XmlElement amt("Amt");
  if (IsForeignPayment(payment)) {
    amt.AddChild("InstdAmt", AmountText(ForeignAmount(payment).Abs()))
        .AddAttribute("Ccy", payment.CurrencyCode);
  } else {
    amt.AddChild("InstdAmt", AmountText(payment.AmountDetails.Abs())).AddAttribute("Ccy", "NOK");
  }
  return amt;
}

XmlElement cISO20022::BuildCreditorAgent(const Payment& payment) const {
  XmlElement agt("CdtrAgt");
  XmlElement& fin = agt.AddChild("FinInstnId");
  // A BIC typed in groups, such as "ABCD NO 22", is joined to "ABCDNO22". BicElement picks the
  // tag, as the two message versions name it differently.
  fin.AddChild(BicElement(), RemoveSpaces(payment.SWIFTcode));
  fin.AddChild("PstlAdr").AddChild("Ctry", Upper(payment.BankLandkode));
  return agt;
}

XmlElement cISO20022::BuildCreditor(const Payment& payment) const {
  XmlElement cdtr("Cdtr");
  cdtr.AddChild("Nm", payment.Name);
  XmlElement& adr = cdtr.AddChild("PstlAdr");
  adr.AddChild("StrtNm",
               IsWhiteSpace(payment.Address) ? std::string("Adress missing") : payment.Address);
  adr.AddChild("PstCd", IsWhiteSpace(payment.PostalCode) ? std::string("0") : payment.PostalCode);
  adr.AddChild("TwnNm", payment.City);
  // A blank country or "0" counts as not given and becomes NO; "se" goes out as "SE".
  const std::string country = Lower(TrimWhiteSpace(payment.countrycode));
  adr.AddChild("Ctry",
               country.empty() || country == "0" ? std::string("NO") : Upper(payment.countrycode));
  return cdtr;
}

// The account is either an IBAN or a BBAN under Othr. Only a foreign payment looks at the IBAN
// field; a domestic one uses Giro even when an IBAN is filled in.
XmlElement cISO20022::BuildCreditorAccount(const Payment& payment) const {
  XmlElement acct("CdtrAcct");
  XmlElement& id = acct.AddChild("Id");
  const std::string iban = RemoveSpaces(payment.IBAN);
  if (IsForeignPayment(payment)) {
    // The field may hold a plain account number: "1234 56 78901" is numeric once its spaces are
    // gone and goes out as BBAN, while "NO12 3456" has letters and goes out as IBAN. A blank field
    // falls through to Giro.
    if (!IsWhiteSpace(payment.IBAN) && !IsNumberText(iban)) {
      id.AddChild("IBAN", iban);
      return acct;
    }
    XmlElement& othr = id.AddChild("Othr");
    othr.AddChild("Id", IsWhiteSpace(payment.IBAN) ? payment.Giro : iban);
    othr.AddChild("SchmeNm").AddChild("Cd", "BBAN");
    return acct;
  }
  XmlElement& othr = id.AddChild("Othr");
  othr.AddChild("Id", payment.Giro);
  othr.AddChild("SchmeNm").AddChild("Cd", "BBAN");
  return acct;
}

// One report covers the whole payment: the code comes from the first sub-payment, the amount and
// currency from the payment itself. Without sub-payments there is no code to report, hence no
// element.
std::optional<XmlElement> cISO20022::BuildRegulatoryReporting(const Payment& payment) const {
  const Payment* first = FirstSub(payment);
  if (first == nullptr) return std::nullopt;
  XmlElement rpt("RgltryRptg");
  XmlElement& dtls = rpt.AddChild("Dtls");
  dtls.AddChild("Cd", first->Artcode);
  dtls.AddChild("Amt", AmountText(ForeignAmount(payment)))
      .AddAttribute("Ccy", payment.CurrencyCode);
  dtls.AddChild("Inf", ArtcodeText(first->Artcode));
  return rpt;
}

// Each sub-payment adds one entry, in list order; with no list RmtInf stays empty. Structured
// details win over free text. For a foreign payment the free text is the first non-blank of
// TextGiroAbroad and message, then TextTilGiro.
XmlElement cISO20022::BuildRemittance(const Payment& payment) const {
  XmlElement rmt("RmtInf");
  const Collection<Payment>* subs = payment.SubPaymentsIfAny();
  if (subs == nullptr) return rmt;
  const bool foreign = IsForeignPayment(payment);
  for (const Payment& sub : *subs) {
    if (IsStructured(sub)) {
      rmt.Attach(BuildStructuredRemittance(payment, sub));
    } else if (!foreign) {
      rmt.AddChild("Ustrd", sub.TextTilGiro);
    } else if (!IsWhiteSpace(sub.TextGiroAbroad)) {
      rmt.AddChild("Ustrd", sub.TextGiroAbroad);
    } else {
      rmt.AddChild("Ustrd", IsWhiteSpace(sub.message) ? sub.TextTilGiro : sub.message);
    }
  }
  return rmt;
}

// The payment's own text replaces the standard one, which is the prefix followed by Wageperiod.
XmlElement cISO20022::BuildWageRemittance(const Payment& payment) const {
  XmlElement rmt("RmtInf");
  rmt.AddChild("Ustrd", !payment.TextTilGiro.empty()
                            ? payment.TextTilGiro
                            : std::string(msg::kWageUstrdPrefix) + payment.Wageperiod);
  return rmt;
}

// The schema fixes this order too: document, amount, creditor reference. A sub-payment known only
// by its invoice number has no CdtrRefInf.
XmlElement cISO20022::BuildStructuredRemittance(const Payment& payment, const Payment& sub) const {
  XmlElement strd("Strd");
  strd.Attach(BuildReferredDocument(sub));
  strd.Attach(BuildReferredAmount(payment, sub));
  if (!sub.KID.empty()) strd.Attach(BuildCreditorReference(sub));
  return strd;
}

// The sign of Amount picks the document type: below zero is a credit note (CREN), zero and above
// an invoice (CINV). When InvoiceNumber is blank, IsStructured has already made sure that KID is
// not empty, so Nb has a value.
XmlElement cISO20022::BuildReferredDocument(const Payment& sub) const {
  XmlElement doc("RfrdDocInf");
  doc.AddChild("Tp")
      .AddChild("CdOrPrtry")
      .AddChild("Cd", sub.Amount < Currency() ? "CREN" : "CINV");
  doc.AddChild("Nb", IsWhiteSpace(sub.InvoiceNumber) ? sub.KID : sub.InvoiceNumber);
  return doc;
}

// The sign test uses Amount even when the figure written is CurrencyAmount, which keeps the
// element in step with the type chosen in BuildReferredDocument. With Amount -100 and
// CurrencyAmount -12.5 a foreign payment gets CdtNoteAmt "12.5". An invoice is written as paid in
// full: due and remitted are equal.
XmlElement cISO20022::BuildReferredAmount(const Payment& payment, const Payment& sub) const {
  XmlElement amt("RfrdDocAmt");
  const bool foreign = IsForeignPayment(payment);
  const std::string text = AmountText((foreign ? sub.CurrencyAmount : sub.Amount).Abs());
  const std::string currency = foreign ? payment.CurrencyCode : std::string("NOK");
  if (sub.Amount < Currency()) {
    amt.AddChild("CdtNoteAmt", text).AddAttribute("Ccy", currency);
  } else {
    amt.AddChild("DuePyblAmt", text).AddAttribute("Ccy", currency);
    amt.AddChild("RmtdAmt", text).AddAttribute("Ccy", currency);
  }
  return amt;
}

// Called only for a non-empty KID. SCOR marks Ref as a structured reference, and the length check
// runs before Ref is added.
XmlElement cISO20022::BuildCreditorReference(const Payment& sub) const {
  XmlElement ref("CdtrRefInf");
  ref.AddChild("Tp").AddChild("CdOrPrtry").AddChild("Cd", "SCOR");
  CheckKidFits(sub.KID, kInfLength);  // Ref is a Max35Text too
  ref.AddChild("Ref", sub.KID);
  return ref;
}

}  // namespace sorvalen
