// sorvalen split FILE
#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "common/messages.h"

namespace sorvalen::cli {
namespace {

struct SplitOptions {
  std::string file;
  bool strict = false;
};

// Prints the paths of the parts written, in order. A part the library could not write is
// reported on standard error after the list (exit 1).
int RunSplit(const SplitOptions& o) {
  ReadInputBytes(o.file);  // a file that cannot be opened is a usage error
  Paymentfile file;
  file.Setfilename(o.file);
  if (!file.IsTelepay() && !file.IsBBS() && !file.IsISO20022()) return UnknownKind(file);
  Collection<Paymentfile> parts = file.SplitFile();
  Json paths = Json::array();
  for (const Paymentfile& part : parts) paths.push_back(part.filename());
  PrintJson(paths);
  if (file.m_error.rfind(msg::kSplitFilePrefix, 0) == 0) return Failure(file.m_error);
  return ReportFindings(file, o.strict);
}

}  // namespace

void AddSplitCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<SplitOptions>();
  CLI::App* sub = app.add_subcommand("split", "Split a received file into one file per account");
  sub->add_option("file", o->file, "The file")->required()->type_name("FILE");
  sub->add_flag("--strict", o->strict, "Exit 1 when the reading found anything wrong");
  sub->callback([o, &chosen] { chosen = [o] { return RunSplit(*o); }; });
}

}  // namespace sorvalen::cli
