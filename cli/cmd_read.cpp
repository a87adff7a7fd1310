// sorvalen read FILE   (FILE "-": standard input, handed over as the binary buffer input)
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli_support.h"
#include "commands.h"

namespace sorvalen::cli {
namespace {

struct ReadOptions {
  std::string file;
};

int RunRead(const ReadOptions& o) {
  static_cast<void>(o);
  return NotImplemented();
}

}  // namespace

void AddReadCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<ReadOptions>();
  CLI::App* sub = app.add_subcommand("read", "Read a received file and print its payments");
  sub->add_option("file", o->file, "The file; - reads standard input")
      ->required()
      ->type_name("FILE");
  sub->callback([o, &chosen] { chosen = [o] { return RunRead(*o); }; });
}

}  // namespace sorvalen::cli
