// sorvalen sum FILE [--giro ACCOUNT] [--in-currency]
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "common/messages.h"

namespace sorvalen::cli {
namespace {

struct SumOptions {
  std::string file;
  std::string giro;
  bool in_currency = false;
  bool strict = false;
};

int RunSum(const SumOptions& o) {
  ReadInputBytes(o.file);  // a file that cannot be opened is a usage error
  Paymentfile file;
  file.Setfilename(o.file);
  // Asked before summing, so that a file of no known kind gets its own message instead of a total.
  if (!file.IsTelepay() && !file.IsBBS() && !file.IsISO20022()) return UnknownKind(file);
  const Currency sum = file.GetFileSum(o.giro, o.in_currency);
  // rfind with position 0 tests the start of m_error only. A text with another beginning does not
  // stop the total from being printed.
  if (file.m_error.rfind(msg::kFileSumPrefix, 0) == 0) return Failure(file.m_error);
  std::cout << sum.ToString() << '\n' << std::flush;
  // The total is already out when the findings are reported, so with --strict a caller can get
  // both an amount and exit status 1.
  return ReportFindings(file, o.strict);
}

}  // namespace

void AddSumCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<SumOptions>();
  CLI::App* sub = app.add_subcommand("sum", "Print the total of a received file");
  sub->add_option("file", o->file, "The file")->required()->type_name("FILE");
  sub->add_option("--giro", o->giro, "Only the payments of this account")->type_name("ACCOUNT");
  sub->add_flag("--in-currency", o->in_currency, "Add the amounts in the payment currency");
  sub->add_flag("--strict", o->strict, "Exit 1 when the reading found anything wrong");
  // chosen is held by reference and must outlive the parsing; o is shared into the body.
  sub->callback([o, &chosen] { chosen = [o] { return RunSum(*o); }; });
}

}  // namespace sorvalen::cli
