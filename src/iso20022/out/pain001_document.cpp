// pain.001 (.03 and .09): document frame, group header and payment information blocks.
#include <string>
#include <unordered_map>

#include "common/errors.h"
#include "common/messages.h"
#include "common/schema_validation.h"
#include "iso20022/out/pain001_rules.h"
#include "iso20022/out/pain001_writer.h"
#include "platform/blanks.h"
#include "sorvalen/payment_codes.h"

namespace sorvalen {

using namespace iso_out;

namespace {

// A keyed text table cell: row 1 names the columns; default when the column is missing or the
// cell empty.
std::string LookupTableValue(std::string_view key, std::size_t record, const TextTable& table,
                             std::string_view fallback) {
  // Column 0 means that no column has this name, so GetCell is called only for one that was found.
  std::size_t column = table.FindColumn(key);
  std::string value = column ? table.GetCell(column, record) : std::string();
  // Only a truly empty cell takes the fallback. A cell of blanks is returned as it is, which is
  // why BuildDebtor tests the result for white space again.
  return value.empty() ? std::string(fallback) : value;
}

// The head of every block identifier: msgid cut at " ORGNO:", then at " orgno:".
std::string IdentifierHead(const std::string& msgid) {
  // The order of the two cuts does not matter, since the text ends at whichever marker comes
  // first: "M7 orgno:9" gives "M7". BuildBatchCancellation in camt.055 cuts OrgMsgId the same way
  // and has to stay in step.
  return CutAt(CutAt(msgid, " ORGNO:"), " orgno:");
}

}  // namespace

// The document is written as it is built, one transaction at a time: only its text is held,
// never the tree of a whole message.
std::optional<XmlTree> cISO20022::FormatData(Collection<Payment>& payments,
                                             std::int16_t paymenttype) noexcept {
  // An unknown type returns before anything is touched, so m_error keeps its earlier text.
  if (paymenttype != kWages && paymenttype != kForeign && paymenttype != kDomestic)
    return std::nullopt;
  XmlElement document("Document");
  XmlElement header;
  // Failures up to and including the group header get the prefix and keep the earlier m_error
  // behind them; failures in the second try block replace m_error altogether.
  try {
    // IsForeignPayment reads this flag while the blocks are written, so it must be set before
    // them.
    foreign_message_ = paymenttype == kForeign;
    address_.Clear();
    address_.LoadFromText(CompanyAddress);
    document.AddAttribute("xmlns:xs", "http://www.w3.org/2001/XMLSchema");
    document.AddAttribute("xmlns", MessageNamespace(PainMessageName(ISOVersion)));
    header = BuildGroupHeader(payments);
  } catch (...) {
    try {
      m_error = std::string(msg::kFormatdataPrefix) + CurrentExceptionText() + "\r\n" + m_error;
    } catch (...) {
    }
    return std::nullopt;
  }
  try {
    XmlTextWriter out;
    out.ExpectAdds(payments.Count());
    // Document and CstmrCdtTrfInitn are left open for the blocks that follow, and are still open
    // when Finish is called; each PmtInf is closed by the method that opened it.
    out.Open(document);
    out.Open(XmlElement("CstmrCdtTrfInitn"));
    out.Add(header);
    if (paymenttype == kWages) {
      WriteWageBlocks(out, payments);
    } else {
      WriteTransferBlocks(out, payments);
    }
    // Finish is called on the writer as an rvalue, so out is not to be used after this.
    XmlTree doc = std::move(out).Finish();
    if (!ValidateDocument(doc)) return std::nullopt;
    return doc;
  } catch (...) {
    try {
      m_error = CurrentExceptionText();
    } catch (...) {
    }
    return std::nullopt;
  }
}

void cISO20022::WriteTransferBlocks(XmlTextWriter& out, const Collection<Payment>& payments) {
  // The blocks hold pointers into payments, so the collection must not change until all of them
  // are written.
  for (const Payments& block : RegisterBatchKey(payments)) WriteTransferBatch(out, block);
}

void cISO20022::WriteWageBlocks(XmlTextWriter& out, const Collection<Payment>& payments) {
  // Every sub-type is read before any block is built: one that is not numeric fails the whole
  // message, whichever block it would go to.
  Payments salary, other;
  for (const Payment& p : payments)
    (IsSalarySubtype(p.Remitsubtype) ? salary : other).push_back(&p);
  // Salary goes first whatever the order in the collection; within each group the payments keep
  // their order.
  WriteWageBatch(out, salary, true);
  WriteWageBatch(out, other, false);
}

bool cISO20022::ValidateDocument(const XmlTree& doc) {
  cXML validator;
  validator.SchemaDir = SchemaDir;
  if (validator.Validate("", doc.Render(), std::string(PainMessageName(ISOVersion)) + ".xsd"))
    return true;
  m_error = validator.m_error;
  return false;
}

XmlElement cISO20022::BuildGroupHeader(const Collection<Payment>& payments) const {
  XmlElement hdr("GrpHdr");
  hdr.AddChild("MsgId", msgid);
  hdr.AddChild("CreDtTm", CreationTime());
  // Sub-payments are not counted. Each payment becomes one transaction in either block writer, so
  // this agrees with the number written.
  hdr.AddChild("NbOfTxs", std::to_string(payments.Count()));
  hdr.Attach(BuildInitiatingParty());
  return hdr;
}

XmlElement cISO20022::BuildInitiatingParty() const {
  XmlElement pty("InitgPty");
  pty.AddChild("Nm", Companyname);
  XmlElement& org = pty.AddChild("Id").AddChild("OrgId");
  {
    XmlElement& othr = org.AddChild("Othr");
    othr.AddChild("Id", IsWhiteSpace(InitgPtyId) ? OrgNumber : InitgPtyId);
    othr.AddChild("SchmeNm").AddChild("Cd", "CUST");
  }
  if (!IsWhiteSpace(Division)) {
    XmlElement& othr = org.AddChild("Othr");
    othr.AddChild("Id", Division);
    othr.AddChild("SchmeNm").AddChild("Cd", "BANK");
  }
  return pty;
}

// Groups the payments by (GiroPaidFrom, ISO date of paymentdate, CurrencyCode), compared
// exactly; blocks in the order of each key's first occurrence, payments in collection order.
std::vector<cISO20022::Payments> cISO20022::RegisterBatchKey(
    const Collection<Payment>& payments) const {
  std::vector<Payments> blocks;
  std::unordered_map<std::string, std::size_t> row_of_key;
  for (const Payment& p : payments) {
    std::string key = p.GiroPaidFrom;
    // The NUL characters keep the parts apart: without them account "12" with "3..." and account
    // "1" with "23..." could form the same key.
    key.append(1, '\0').append(IsoDate(p.paymentdate)).append(1, '\0').append(p.CurrencyCode);
    // blocks.size() is the row a new key will get; for a known key emplace changes nothing and
    // returns the existing row. Keys A, B, A thus go to rows 0, 1, 0.
    auto [it, added] = row_of_key.emplace(std::move(key), blocks.size());
    if (added) blocks.emplace_back();
    blocks[it->second].push_back(&p);
  }
  return blocks;
}

void cISO20022::WriteTransferBatch(XmlTextWriter& out, const Payments& block) const {
  // RegisterBatchKey adds a block only together with a payment, so front() exists. All payments of
  // a block share account, date and currency, so the first can speak for them.
  const Payment& first = *block.front();
  const std::string date = IsoDate(first.paymentdate);
  XmlElement inf("PmtInf");
  inf.AddChild("PmtInfId", BlockIdentifier(IdentifierHead(msgid), first.GiroPaidFrom, date,
                                           first.CurrencyCode));
  inf.AddChild("PmtMtd", "TRF");
  inf.AddChild("BtchBookg", BatchBooking ? "true" : "false");
  // The control sum must add up the same amounts as the transactions carry, so the choice between
  // foreign and domestic follows the payment; the shared currency makes the first payment's answer
  // hold for the block.
  inf.AddChild("CtrlSum", AmountText(IsForeignPayment(first) ? ForeignBatchSum(block)
                                                             : DomesticBatchSum(block)));
  inf.AddChild("PmtTpInf").AddChild("InstrPrty", "NORM");
  inf.Attach(BuildRequestedExecutionDate(date));
  inf.Attach(BuildDebtor());
  inf.Attach(BuildDebtorAccount(first));
  inf.Attach(BuildDebtorAgent(first));
  out.Open(inf);
  for (const Payment* p : block) out.Add(BuildTransaction(*p));
  out.Close();
}

void cISO20022::WriteWageBatch(XmlTextWriter& out, const Payments& block, bool salary) const {
  // A message may have only salaries or none; an empty group writes no PmtInf, and front() below
  // needs at least one payment.
  if (block.empty()) return;
  const Payment& first = *block.front();
  const char* category = salary ? "SALA" : "SUPP";
  XmlElement inf("PmtInf");
  // The identifier takes the plain date text, while the execution date below is in ISO form. The
  // camt.055 writer rebuilds this identifier, so a change here must be made there too.
  inf.AddChild("PmtInfId", BlockIdentifier(IdentifierHead(msgid), first.GiroPaidFrom,
                                           PlainDateText(first.paymentdate), category));
  inf.AddChild("PmtMtd", "TRF");
  inf.AddChild("BtchBookg", "true");
  inf.AddChild("PmtTpInf").AddChild("CtgyPurp").AddChild("Cd", category);
  inf.Attach(BuildRequestedExecutionDate(IsoDate(first.paymentdate)));
  inf.Attach(BuildDebtor());
  inf.Attach(BuildDebtorAccount(first));
  inf.Attach(BuildDebtorAgent(first));
  out.Open(inf);
  for (const Payment* p : block) {
    const Collection<Payment>* subs = p->SubPaymentsIfAny();
    // Throwing halfway leaves no partial message behind: the writer is local to FormatData, which
    // catches this and returns nothing.
    if (subs == nullptr || subs->empty())
      throw RuntimeError(std::string(msg::kWageWithoutSubPayments) + p->Reference);
    // The KID of the first sub-payment decides the form for the whole payment.
    out.Add(subs->Item(1).KID.empty() ? BuildWageTransaction(*p) : BuildTransaction(*p));
  }
  out.Close();
}

// .03: the date itself; .09: a choice of date or date and time, of which the date is written.
XmlElement cISO20022::BuildRequestedExecutionDate(const std::string& iso_date) const {
  if (ISOVersion == IsoVersion::k2009) return XmlElement("ReqdExctnDt", iso_date);
  XmlElement date("ReqdExctnDt");
  date.AddChild("Dt", iso_date);
  return date;
}

XmlElement cISO20022::BuildDebtor() const {
  XmlElement dbtr("Dbtr");
  dbtr.AddChild("Nm", Companyname);
  {
    XmlElement& adr = dbtr.AddChild("PstlAdr");
    std::string street = LookupTableValue("adresse", 2, address_, "");
    adr.AddChild("StrtNm", IsWhiteSpace(street) ? std::string("Adress missing") : street);
    std::string postcode = LookupTableValue("postnr", 2, address_, "");
    adr.AddChild("PstCd", IsWhiteSpace(postcode) ? std::string("0") : postcode);
    adr.AddChild("TwnNm", LookupTableValue("poststed", 2, address_, ""));
    // The fallback covers a missing or empty cell; a cell of blanks becomes empty only after
    // trimming, hence the second test. " se " gives "SE".
    std::string country = Upper(TrimWhiteSpace(LookupTableValue("landkode", 2, address_, "NO")));
    adr.AddChild("Ctry", country.empty() ? std::string("NO") : country);
  }
  XmlElement& org = dbtr.AddChild("Id").AddChild("OrgId");
  {
    XmlElement& othr = org.AddChild("Othr");
    othr.AddChild("Id", IsWhiteSpace(DbtrId) ? OrgNumber : DbtrId);
    // Without a Division the company's own identifier is marked BANK. With one, it is marked CUST
    // and the Division, added below, takes BANK.
    othr.AddChild("SchmeNm").AddChild("Cd", IsWhiteSpace(Division) ? "BANK" : "CUST");
  }
  if (!IsWhiteSpace(Division)) {
    XmlElement& othr = org.AddChild("Othr");
    othr.AddChild("Id", Division);
    othr.AddChild("SchmeNm").AddChild("Cd", "BANK");
  }
  return dbtr;
}

XmlElement cISO20022::BuildDebtorAccount(const Payment& first) const {
  XmlElement acct("DbtrAcct");
  XmlElement& othr = acct.AddChild("Id").AddChild("Othr");
  othr.AddChild("Id", first.GiroPaidFrom);
  othr.AddChild("SchmeNm").AddChild("Cd", "BBAN");
  std::string currency(TrimWhiteSpace(first.GiroPaidFromCurrency));
  acct.AddChild("Ccy", currency.empty() ? std::string("NOK") : currency);
  return acct;
}

XmlElement cISO20022::BuildDebtorAgent(const Payment& first) const {
  XmlElement agt("DbtrAgt");
  // Spaces are removed because a BIC may be typed in groups; the element's name depends on the
  // message version.
  agt.AddChild("FinInstnId").AddChild(BicElement(), RemoveSpaces(first.GiroPaidFromBIC));
  return agt;
}

const char* cISO20022::BicElement() const {
  return ISOVersion == IsoVersion::k2009 ? "BIC" : "BICFI";
}

bool cISO20022::IsForeignPayment(const Payment& payment) const {
  // In a foreign message every payment counts as foreign, even one in NOK. Otherwise the currency
  // decides, ignoring case and outer blanks: "Nok" and an empty code are domestic, "EUR" is
  // foreign.
  if (foreign_message_) return true;
  std::string code = Lower(TrimWhiteSpace(payment.CurrencyCode));
  return !code.empty() && code != "nok";
}

// Sub-payments, when there are any, take the place of the payment's own amount and keep their
// signs: 100 and -30 give 70.
Currency cISO20022::ForeignAmount(const Payment& payment) {
  const Collection<Payment>* subs = payment.SubPaymentsIfAny();
  if (subs == nullptr || subs->empty()) return payment.CurrencyAmount;
  Currency sum;
  for (const Payment& sub : *subs) sum += sub.CurrencyAmount;
  return sum;
}

Currency cISO20022::DomesticBatchSum(const Payments& block) {
  Currency sum;
  for (const Payment* p : block) sum += p->AmountDetails.Abs();  // as InstdAmt is written
  return sum;
}

Currency cISO20022::ForeignBatchSum(const Payments& block) {
  Currency sum;
  // The sign is dropped after each payment is netted, not for each sub-payment: one payment of 100
  // and -30 and another of -20 give 70 + 20 = 90.
  for (const Payment* p : block) sum += ForeignAmount(*p).Abs();  // as InstdAmt is written
  return sum;
}

}  // namespace sorvalen
