// sorvalen codes status|cancellation|reason CODE
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "common/iso_codes.h"

namespace sorvalen::cli {
namespace {

struct CodesOptions {
  std::string table;
  std::string code;
};

// The text as the library gives it (status and cancellation texts hold "\r\n" between name and
// definition); an unknown code prints an empty line.
int RunCodes(const CodesOptions& o) {
  std::string text;
  if (o.table == "status")
    text = StatusCodeText(o.code);
  else if (o.table == "cancellation")
    text = CancellationStatusText(o.code);
  else
    text = ReasonCodeText(o.code);
  std::cout << text << '\n' << std::flush;
  return kExitOk;
}

}  // namespace

void AddCodesCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<CodesOptions>();
  CLI::App* sub =
      app.add_subcommand("codes", "Print the text of an ISO 20022 status or reason code");
  sub->add_option("table", o->table, "status, cancellation or reason")
      ->required()
      ->check(CLI::IsMember({"status", "cancellation", "reason"}))
      ->type_name("TABLE");
  sub->add_option("code", o->code, "The four-letter code")->required()->type_name("CODE");
  sub->callback([o, &chosen] { chosen = [o] { return RunCodes(*o); }; });
}

}  // namespace sorvalen::cli
