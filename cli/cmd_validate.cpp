// sorvalen validate FILE [--schema XSD]
#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "common/messages.h"
#include "common/schema_validation.h"

namespace sorvalen::cli {
namespace {

struct ValidateOptions {
  std::string file;
  std::string schema;
};

// The file is read here (an unreadable file is a usage error) and checked as the text its bytes
// are in their declared encoding, as `read` takes them. A relative --schema names a file from the
// current folder; without it the pain.001.001.03 schema comes from the schema folder search.
int RunValidate(const ValidateOptions& o) {
  std::string reason;
  const std::optional<std::string> xml = ReadXmlText(o.file, &reason);
  if (!xml) return Failure(std::string(msg::kLoadXmlFailed) + reason);
  std::string xsd = std::string(msg::kSchemaFileName);
  if (!o.schema.empty()) xsd = std::filesystem::absolute(o.schema).lexically_normal().string();
  cXML validator;
  if (!validator.Validate("", *xml, xsd)) return Failure(validator.m_error);
  std::puts("valid");
  return kExitOk;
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
