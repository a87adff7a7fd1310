// sorvalen validate FILE [--schema XSD]
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli_support.h"
#include "commands.h"

namespace sorvalen::cli {
namespace {

struct ValidateOptions {
  std::string file;
  std::string schema;
};

int RunValidate(const ValidateOptions& o) {
  static_cast<void>(o);
  return NotImplemented();
}

}  // namespace

void AddValidateCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<ValidateOptions>();
  CLI::App* sub = app.add_subcommand(
      "validate", "Check an XML file against the pain.001.001.03 schema (or the one given)");
  sub->add_option("file", o->file, "The XML file")->required()->type_name("FILE");
  sub->add_option("--schema", o->schema, "The schema file to use")->type_name("XSD");
  sub->callback([o, &chosen] { chosen = [o] { return RunValidate(*o); }; });
}

}  // namespace sorvalen::cli
