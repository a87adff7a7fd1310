// sorvalen check FILE [--strict]: a received file read and its control data checked; prints its
// kind, identity, totals per account and currency, and every finding, as one JSON object.
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli_support.h"
#include "commands.h"

namespace sorvalen::cli {
namespace {

struct CheckOptions {
  std::string file;
  bool strict = false;
};

int RunCheck(const CheckOptions& o) {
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
  sub->add_option("file", o->file, "The file; - reads standard input")
      ->required()
      ->type_name("FILE");
  sub->add_flag("--strict", o->strict, "Count warnings as errors");
  sub->callback([o, &chosen] { chosen = [o] { return RunCheck(*o); }; });
}

}  // namespace sorvalen::cli
