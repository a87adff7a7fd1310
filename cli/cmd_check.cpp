// sorvalen check FILE [--strict]: a received file read and its control data checked; prints its
// kind, identity, totals per account and currency, and every finding, as one JSON object.
// sorvalen check --format F --type T INPUT.json [--strict]: the payments a write would get,
// checked before writing, in the same JSON (kind and identity null, totals per paying account).
#include <CLI/CLI.hpp>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cli_support.h"
#include "commands.h"
#include "common/messages.h"
#include "json/input.h"

namespace sorvalen::cli {
namespace {

struct CheckOptions {
  std::string file;
  std::string format;
  std::string type;
  bool strict = false;
};

Json FindingsJson(const std::vector<Finding>& findings) {
  Json out = Json::array();
  for (const Finding& f : findings) out.push_back(FindingJson(f));
  return out;
}

bool Fail(const std::vector<Finding>& findings, bool strict) {
  for (const Finding& f : findings)
    if (strict || f.severity == Severity::kError) return true;
  return false;
}

// A payment in a currency other than kroner: its lines' CurrencyAmount, else its own.
Currency AmountInCurrency(const Payment& p) {
  const Collection<Payment>* subs = p.SubPaymentsIfAny();
  if (subs == nullptr || subs->Count() == 0) return p.CurrencyAmount;
  Currency sum;
  for (const Payment& sub : *subs) sum += sub.CurrencyAmount;
  return sum;
}

// The payments of a write input, checked for the format and type.
int RunPresendCheck(const CheckOptions& o) {
  if (o.type.empty()) throw UsageError(std::string(msg::kCliCheckNeedsType));
  const std::int16_t format = ParseFormatCode(o.format);
  const std::int16_t type = ParseTypeCode(o.type);
  Paymentfile file;
  Collection<Payment> payments;
  LoadWriteInput(ReadJsonFile(o.file), file, payments);
  const std::vector<Finding> findings = file.CheckPayments(payments, format, type);
  // Per paying account (the payment's, else the setting's) and currency, in order of first use.
  Json totals = Json::array();
  std::map<std::pair<std::string, std::string>, std::size_t> index;
  std::vector<std::pair<std::size_t, Currency>> sums;
  for (const Payment& p : payments) {
    std::pair<std::string, std::string> key(
        p.GiroPaidFrom.empty() ? file.GiroFromSetting : p.GiroPaidFrom,
        p.CurrencyCode.empty() ? "NOK" : p.CurrencyCode);
    auto [it, added] = index.try_emplace(key, sums.size());
    if (added) {
      sums.emplace_back(0, Currency{});
      totals.push_back({{"account", key.first}, {"currency", key.second}});
    }
    ++sums[it->second].first;
    sums[it->second].second += key.second == "NOK" ? p.AmountDetails : AmountInCurrency(p);
  }
  for (std::size_t k = 0; k < sums.size(); ++k) {
    totals[k]["count"] = sums[k].first;
    totals[k]["sum"] = sums[k].second.ToString();
  }
  Json out;
  out["kind"] = nullptr;
  out["identity"] = nullptr;
  out["totals"] = std::move(totals);
  out["findings"] = FindingsJson(findings);
  PrintJson(out);
  return Fail(findings, o.strict) ? kExitFailure : kExitOk;
}

int RunCheck(const CheckOptions& o) {
  if (!o.format.empty()) return RunPresendCheck(o);
  if (!o.type.empty()) throw UsageError(std::string(msg::kCliCheckNeedsFormat));
  Paymentfile pf;
  if (o.file == "-") {
    pf.SetfileBD(std::make_shared<BinaryBuffer>(ReadInputBytes(o.file)));
  } else {
    ReadInputBytes(o.file);  // a file that cannot be opened is a usage error
    pf.Setfilename(o.file);
  }
  Json out;
  out["kind"] = KindJson(pf);
  if (!KnownKind(pf)) return UnknownKind(pf);
  const FileCheck check = pf.Check();
  out["identity"] = {{"id", check.id}, {"created", check.created}, {"sha256", check.sha256}};
  Json totals = Json::array();
  for (const AccountTotal& t : check.totals) {
    totals.push_back({{"account", t.account},
                      {"currency", t.currency},
                      {"count", t.count},
                      {"sum", t.sum.ToString()}});
  }
  out["totals"] = std::move(totals);
  Json findings = Json::array();
  for (const Finding& f : check.findings) findings.push_back(FindingJson(f));
  out["findings"] = std::move(findings);
  PrintJson(out);
  return check.Fails(o.strict) ? kExitFailure : kExitOk;
}

}  // namespace

void AddCheckCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<CheckOptions>();
  CLI::App* sub =
      app.add_subcommand("check", "Read a received file and check its control data");
  sub->add_option("file", o->file,
                  "The file; - reads standard input. With --format and --type: the write input "
                  "{\"settings\": {...}, \"payments\": [...]}")
      ->required()
      ->type_name("FILE");
  sub->add_option("--format", o->format,
                  "Check the payments of a write input for this format before writing: bbs, "
                  "telepay, iso20022 (or 1, 2, 3)")
      ->type_name("F");
  sub->add_option("--type", o->type,
                  "With --format: wages, foreign, domestic, cancel-message, cancel-payments (or 1, "
                  "2, 3, 98, 99)")
      ->type_name("T");
  sub->add_flag("--strict", o->strict, "Count warnings as errors");
  sub->callback([o, &chosen] { chosen = [o] { return RunCheck(*o); }; });
}

}  // namespace sorvalen::cli
