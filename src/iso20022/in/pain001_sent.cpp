// pain.001 credit transfer initiation, versions 03 to 09, read back: the message this system
// writes (iso20022/out/pain001_*.cpp) gives back the payments it was written from, as far as the
// message carries them (docs/read-back.md). The writer's stand-ins for a missing street
// ("Adress missing") and postal code ("0") read as empty.
//
// Between the versions only the execution date (a "Dt" child from 08 on) and the agents' BIC
// element ("BICFI" from 04 on) moved; both places are read in every version.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/messages.h"
#include "common/xml_query.h"
#include "iso20022/in/control_checks.h"
#include "iso20022/in/reader_support.h"
#include "iso20022/in/readers.h"
#include "platform/blanks.h"
#include "sorvalen/payment_codes.h"

namespace sorvalen {
namespace {

constexpr std::string_view kKroner = "NOK";
// What the writer puts where a payment gives no street or postal code.
constexpr std::string_view kNoStreet = "Adress missing";
constexpr std::string_view kNoPostalCode = "0";

std::string Text(XNode context, std::string_view path) {
  return std::string(TrimWhiteSpace(GetPathText(context, path, false, /*anchored=*/true)));
}

XNode Child(XNode context, std::string_view path) {
  return SelectPathNode(context, path, /*anchored=*/true);
}

// A BIC under "FinInstnId", in either element.
std::string Bic(XNode agent) {
  std::string bic = Text(agent, "FinInstnId/BICFI");
  return bic.empty() ? Text(agent, "FinInstnId/BIC") : bic;
}

// The account of an "...Acct" element: its IBAN, else its other id.
std::string Account(XNode account) {
  std::string iban = Text(account, "Id/IBAN");
  return iban.empty() ? Text(account, "Id/Othr/Id") : iban;
}

// The date of an ISO date text ("2024-03-15", a time after it allowed); the text itself as a
// text date otherwise.
DateValue IsoDateValue(const std::string& text) {
  const auto digits = [&](std::size_t from, std::size_t n) {
    int v = 0;
    for (std::size_t i = from; i < from + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      v = v * 10 + (text[i] - '0');
    }
    return v;
  };
  if (text.size() >= 10 && text[4] == '-' && text[7] == '-') {
    const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
    if (y > 0 && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
      const DateValue date = DateValue::FromYmd(y, m, d);
      if (date.IsDate() && date.Day() == d) return date;
    }
  }
  return text.empty() ? DateValue{} : DateValue::FromText(text);
}

// The requested execution date of a block: "ReqdExctnDt" (03 to 07) or its "Dt" or "DtTm"
// (08 on).
XNode ExecutionDate(XNode block) {
  for (std::string_view path : {"ReqdExctnDt/Dt", "ReqdExctnDt/DtTm", "ReqdExctnDt"})
    if (XNode n = Child(block, path)) return n;
  return {};
}

// The amounts of a block or message added up, as NbOfTxs and CtrlSum count them: no sum once
// an amount could not be read.
struct Tally {
  std::size_t count = 0;
  std::optional<Currency> sum = Currency{};
  bool beyond = false;  // the sum left the amount range

  void Add(std::optional<Currency> amount) {
    ++count;
    if (!amount) sum.reset();
    if (!sum || beyond) return;
    std::int64_t raw = 0;
    if (__builtin_add_overflow(sum->raw(), amount->raw(), &raw)) {
      beyond = true;
    } else {
      sum = Currency::FromRaw(raw);
    }
  }
};

// The signed amount of a structured remittance item: a credit note ("CdtNoteAmt") negative, else
// the amount due or remitted.
Currency ReferredAmount(FindingList& findings, XNode item) {
  if (XNode credit = Child(item, "RfrdDocAmt/CdtNoteAmt"))
    return -iso_in::CheckedAmount(findings, credit).value_or(Currency{});
  for (std::string_view path : {"RfrdDocAmt/RmtdAmt", "RfrdDocAmt/DuePyblAmt"})
    if (XNode n = Child(item, path)) return iso_in::CheckedAmount(findings, n).value_or(Currency{});
  return Currency{};
}

struct Block {
  std::string debtor_account, debtor_currency, debtor_bic;
  DateValue date;
  std::string category;  // "SALA", "SUPP": a wage block
};

void ReadTransaction(FindingList& findings, const Block& block, XNode tx, Payment& p,
                     std::optional<Currency>& instructed) {
  p.GiroPaidFrom = block.debtor_account;
  p.GiroPaidFromCurrency = block.debtor_currency;
  p.GiroPaidFromBIC = block.debtor_bic;
  p.paymentdate = block.date;
  p.Reference = Text(tx, "PmtId/EndToEndId");

  const XNode amount = Child(tx, "Amt/InstdAmt");
  instructed = iso_in::CheckedAmount(findings, amount);
  const Currency value = instructed.value_or(Currency{});
  std::string currency = iso_in::CurrencyOf(amount);
  const bool kroner = currency.empty() || currency == kKroner;
  p.CurrencyCode = currency.empty() ? std::string(kKroner) : std::move(currency);

  const XNode agent = Child(tx, "CdtrAgt");
  const XNode reporting = Child(tx, "RgltryRptg/Dtls");
  const bool wages = !block.category.empty();
  const bool foreign = !wages && (!kroner || agent || reporting);
  p.paymenttype = wages ? kWages : foreign ? kForeign : kDomestic;
  if (block.category == "SALA") p.Remitsubtype.assign(1, '1');  // a salary block
  if (agent) {
    p.SWIFTcode = Bic(agent);
    p.BankLandkode = Text(agent, "FinInstnId/PstlAdr/Ctry");
  }

  if (const XNode creditor = Child(tx, "Cdtr")) {
    p.Name = Text(creditor, "Nm");
    p.Address = Text(creditor, "PstlAdr/StrtNm");
    if (p.Address == kNoStreet) p.Address.clear();
    p.PostalCode = Text(creditor, "PstlAdr/PstCd");
    if (p.PostalCode == kNoPostalCode) p.PostalCode.clear();
    p.City = Text(creditor, "PstlAdr/TwnNm");
    p.countrycode = Text(creditor, "PstlAdr/Ctry");
  }
  if (const XNode account = Child(tx, "CdtrAcct")) {
    if (std::string iban = Text(account, "Id/IBAN"); !iban.empty()) {
      p.IBAN = std::move(iban);
    } else {
      p.Giro = Text(account, "Id/Othr/Id");
    }
  }

  // Remittance: the unstructured lines, then the structured items (the schema's order).
  const std::vector<XNode> lines = SelectPathNodes(tx, "RmtInf/Ustrd", /*anchored=*/true);
  const std::vector<XNode> items = SelectPathNodes(tx, "RmtInf/Strd", /*anchored=*/true);
  if (wages && items.empty()) {
    // A wage transaction: one line of text, the whole amount.
    const std::string text = lines.empty() ? std::string() : ElementText(lines.front());
    if (text.starts_with(msg::kWageUstrdPrefix)) {
      p.Wageperiod = text.substr(msg::kWageUstrdPrefix.size());
    } else {
      p.TextTilGiro = text;
    }
    p.AddSubPayment(value);
    p.Amount = value;
    return;
  }
  // A single item carries the whole amount; several unstructured lines carry none of their own.
  const bool single = lines.size() + items.size() == 1;
  for (XNode line : lines) {
    Payment& sub = p.AddSubPayment(single && kroner ? value : Currency{});
    (foreign ? sub.TextGiroAbroad : sub.TextTilGiro) = ElementText(line);
    if (single && !kroner) sub.CurrencyAmount = value;
  }
  for (XNode item : items) {
    const Currency referred = ReferredAmount(findings, item);
    Payment& sub = p.AddSubPayment(kroner ? referred : Currency{});
    if (!kroner) sub.CurrencyAmount = referred;
    sub.KID = Text(item, "CdtrRefInf/Ref");
    std::string number = Text(item, "RfrdDocInf/Nb");
    if (number != sub.KID) sub.InvoiceNumber = std::move(number);
  }
  if (reporting) {
    const Collection<Payment>* subs = p.SubPaymentsIfAny();
    Payment& first = subs && !subs->empty() ? p.SubPayments().Item(1) : p.AddSubPayment({});
    first.Artcode = Text(reporting, "Cd");
  }
  if (kroner) {
    p.Amount = value;
    p.AmountDetails = value;
  } else {
    p.CurrencyAmount = value;
  }
}

}  // namespace

void cISOpain001sent::Read(XNode document, const PaymentSink& emit) {
  const XNode root = SelectPathNode(document, "Document/CstmrCdtTrfInitn", /*anchored=*/true);
  if (!root) return;
  const XNode header = Child(root, "GrpHdr");
  OrgNumber = Text(header, "InitgPty/Id/OrgId/Othr/Id");
  iso_in::CheckDate(findings, Child(header, "CreDtTm"));
  Tally message;
  for (XNode b : SelectPathNodes(root, "PmtInf", /*anchored=*/true)) {
    Block block;
    const XNode debtor_account = Child(b, "DbtrAcct");
    block.debtor_account = Account(debtor_account);
    block.debtor_currency = Text(debtor_account, "Ccy");
    block.debtor_bic = Bic(Child(b, "DbtrAgt"));
    const XNode date = ExecutionDate(b);
    iso_in::CheckDate(findings, date);
    block.date = IsoDateValue(std::string(TrimWhiteSpace(ElementText(date))));
    block.category = Text(b, "PmtTpInf/CtgyPurp/Cd");
    if (block.category != "SALA" && block.category != "SUPP") block.category.clear();
    if (!block.debtor_account.empty()) iso_in::AddUnique(GiroSourceList, block.debtor_account);
    Tally tally;
    for (XNode tx : SelectPathNodes(b, "CdtTrfTxInf", /*anchored=*/true)) {
      auto owned = std::make_unique<Payment>();
      std::optional<Currency> instructed;
      ReadTransaction(findings, block, tx, *owned, instructed);
      tally.Add(instructed);
      message.Add(instructed);
      if (!emit(std::move(owned))) return;
    }
    iso_in::CheckInitiationCounts(findings, b, tally.count, tally.sum, tally.beyond);
  }
  iso_in::CheckInitiationCounts(findings, header, message.count, message.sum, message.beyond);
}

}  // namespace sorvalen
