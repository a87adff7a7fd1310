// sorvalen split FILE
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli_support.h"
#include "commands.h"

namespace sorvalen::cli {
namespace {

struct SplitOptions {
  std::string file;
};

int RunSplit(const SplitOptions& o) {
  static_cast<void>(o);
  return NotImplemented();
}

}  // namespace

void AddSplitCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<SplitOptions>();
  CLI::App* sub = app.add_subcommand("split", "Split a received file into one file per account");
  sub->add_option("file", o->file, "The file")->required()->type_name("FILE");
  sub->callback([o, &chosen] { chosen = [o] { return RunSplit(*o); }; });
}

}  // namespace sorvalen::cli
