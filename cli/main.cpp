// The sorvalen command: turns JSON into library calls and results back into JSON.
// Exit status: 0 success, 1 the library reported a failure, 2 a usage error.
#include <libxml/xmlerror.h>

#include <CLI/CLI.hpp>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <exception>
#include <iostream>
#include <new>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "common/messages.h"
#include "help.h"
#include "json/json.h"
#include "json/parse.h"
#include "sorvalen/date_value.h"

namespace {
void DropLibxmlMessage(void*, const char*, ...) {}
void DropLibxmlError(void*, xmlErrorPtr) {}
}  // namespace

int main(int argc, char** argv) {
  using namespace sorvalen::cli;
  // The library says why anything failed, in the one error line; libxml2 never prints on its own
  // (a message it gives outside any parse the library runs, out of memory among them).
  xmlSetGenericErrorFunc(nullptr, DropLibxmlMessage);
  xmlSetStructuredErrorFunc(nullptr, DropLibxmlError);
#ifdef __GLIBC__
  // A parsed document is millions of small blocks, freed together after the reading. Freed
  // small blocks are merged with their neighbours at once (still in cache) instead of being held
  // back and merged in one late pass over all of them.
  mallopt(M_MXFAST, 0);
#endif

  CLI::App app{"Sorvalen: Norwegian bank payment files (BBS, Telepay, ISO 20022).", "sorvalen"};
  app.formatter(MakeManPageFormatter());  // before the subcommands, which take it over
  app.set_version_flag("--version", "sorvalen " SORVALEN_VERSION);
  // Options of the main command (--now) are accepted after the subcommand as well.
  app.fallthrough();
  app.require_subcommand(1);
  std::string now_text;
  CLI::Option* now =
      app.add_option("--now", now_text, "Local date and time the library uses as today and now")
          ->type_name("YYYY-MM-DDTHH:MM:SS");

  CommandBody chosen;
  AddWriteCommand(app, chosen);
  AddReadCommand(app, chosen);
  AddSumCommand(app, chosen);
  AddSplitCommand(app, chosen);
  AddValidateCommand(app, chosen);
  AddHashCommand(app, chosen);
  AddAsicCommand(app, chosen);
  AddCodesCommand(app, chosen);
  AddCheckCommand(app, chosen);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);
    if (app.get_subcommands().empty() && !app.remaining().empty()) {
      const std::string first = app.remaining().front();
      PrintError(std::string(first.rfind('-', 0) == 0 ? sorvalen::msg::kCliUnknownOption
                                                      : sorvalen::msg::kCliUnknownCommand) +
                 first);
      return kExitUsage;
    }
    PrintError(e.what());
    return kExitUsage;
  }

  try {
    if (now->count() > 0) {
      auto moment = ParseIsoDateTime(now_text);
      if (!moment) throw UsageError(std::string(sorvalen::msg::kCliBadNow) + now_text);
      sorvalen::SetFixedNow(*moment);
    }
    if (!chosen) return kExitUsage;
    return chosen();
  } catch (const UsageError& e) {
    PrintError(e.what());
    return kExitUsage;
  } catch (const JsonInputError& e) {
    PrintError(e.what());
    return kExitUsage;
  } catch (const std::bad_alloc&) {
    PrintError(sorvalen::msg::kOutOfMemory);
    return kExitFailure;
  } catch (const std::exception& e) {
    PrintError(e.what());
    return kExitFailure;
  } catch (...) {
    PrintError("unknown error");
    return kExitFailure;
  }
}
