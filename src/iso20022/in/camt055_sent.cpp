// camt.055 customer payment cancellation request, versions 01 to 08, read back: the request this
// system writes (iso20022/out/camt055.cpp) gives back the payments it was written from, as far
// as the request carries them (docs/read-back.md).
//
// A cancellation of single payments names each original block by the identifier the pain.001
// writer gave it: "<message id>+<debtor account>+<date>+<currency or SALA/SUPP>", cut to 35
// characters. An identifier that splits into those four parts gives the payment's debtor
// account, date and currency (or its wage kind) back; one that was cut or is someone else's
// gives nothing.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "common/xml_query.h"
#include "iso20022/in/control_checks.h"
#include "iso20022/in/reader_support.h"
#include "iso20022/in/readers.h"
#include "platform/blanks.h"
#include "sorvalen/payment_codes.h"

namespace sorvalen {
namespace {

// The writer cuts a block identifier to this many characters (the schema's Max35Text).
constexpr std::size_t kIdentifierLength = 35;

std::string Text(XNode context, std::string_view path) {
  return std::string(TrimWhiteSpace(GetPathText(context, path, false, /*anchored=*/true)));
}

int Digits(std::string_view text) {
  if (text.empty()) return -1;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

// "2024-03-15" (a transfer block) or "15.03.2024" (a wage block); nothing else.
std::optional<DateValue> BlockDate(std::string_view text, bool& wages) {
  int y = -1, m = -1, d = -1;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    y = Digits(text.substr(0, 4)), m = Digits(text.substr(5, 2)), d = Digits(text.substr(8, 2));
    wages = false;
  } else if (text.size() == 10 && text[2] == '.' && text[5] == '.') {
    d = Digits(text.substr(0, 2)), m = Digits(text.substr(3, 2)), y = Digits(text.substr(6, 4));
    wages = true;
  }
  if (y <= 0 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const DateValue date = DateValue::FromYmd(y, m, d);
  if (!date.IsDate() || date.Day() != d) return std::nullopt;
  return date;
}

// What a block identifier tells of its payments (see the head of the file).
void ReadBlockIdentifier(std::string_view id, Payment& p) {
  if (id.size() >= kIdentifierLength) return;  // possibly cut
  const std::size_t p3 = id.rfind('+');
  if (p3 == std::string_view::npos || p3 == 0) return;
  const std::size_t p2 = id.rfind('+', p3 - 1);
  if (p2 == std::string_view::npos || p2 == 0) return;
  const std::size_t p1 = id.rfind('+', p2 - 1);
  if (p1 == std::string_view::npos) return;
  // last, date, account
  const std::string_view parts[3] = {id.substr(p3 + 1), id.substr(p2 + 1, p3 - p2 - 1),
                                     id.substr(p1 + 1, p2 - p1 - 1)};
  bool wages = false;
  const std::optional<DateValue> date = BlockDate(parts[1], wages);
  if (!date || parts[2].empty()) return;
  p.GiroPaidFrom = parts[2];
  p.paymentdate = *date;
  if (wages) {
    if (parts[0] != "SALA" && parts[0] != "SUPP") return;
    p.paymenttype = kWages;
    if (parts[0] == "SALA") p.Remitsubtype.assign(1, '1');  // a salary block
  } else {
    p.CurrencyCode = parts[0];
  }
}

}  // namespace

void cISOcamt055sent::Read(XNode document, const PaymentSink& emit) {
  const XNode root = SelectPathNode(document, "Document/CstmrPmtCxlReq", /*anchored=*/true);
  if (!root) return;
  const XNode assignment = SelectPathNode(root, "Assgnmt", /*anchored=*/true);
  OrgNumber = Text(assignment, "Assgnr/Pty/Id/OrgId/Othr/Id");
  iso_in::CheckDate(findings, SelectPathNode(assignment, "CreDtTm", /*anchored=*/true));
  for (XNode group : SelectPathNodes(root, "Undrlyg/OrgnlGrpInfAndCxl", /*anchored=*/true)) {
    auto owned = std::make_unique<Payment>();
    owned->OrgMsgId = Text(group, "OrgnlMsgId");
    if (!emit(std::move(owned))) return;
  }
  for (XNode block : SelectPathNodes(root, "Undrlyg/OrgnlPmtInfAndCxl", /*anchored=*/true)) {
    const std::string id = Text(block, "OrgnlPmtInfId");
    const std::string message = Text(block, "OrgnlGrpInf/OrgnlMsgId");
    for (XNode tx : SelectPathNodes(block, "TxInf", /*anchored=*/true)) {
      auto owned = std::make_unique<Payment>();
      Payment& p = *owned;
      p.OrgMsgId = message;
      p.OrgBatchID = Text(tx, "OrgnlEndToEndId");
      ReadBlockIdentifier(id, p);
      if (!p.GiroPaidFrom.empty()) iso_in::AddUnique(GiroSourceList, p.GiroPaidFrom);
      if (!emit(std::move(owned))) return;
    }
  }
}

}  // namespace sorvalen
