// sorvalen write --format F --type T [--iso-version V] [--out DIR] [--stdout] INPUT.json
#include <CLI/CLI.hpp>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "common/messages.h"
#include "json/input.h"

namespace sorvalen::cli {
namespace {

struct WriteOptions {
  std::string format;
  std::string type;
  std::string iso_version;
  CLI::Option* iso_version_given = nullptr;  // absent: the input's ISOVersion setting, if any
  std::string out = ".";
  bool to_stdout = false;
  bool check = false;
  std::string input;
};

int RunWrite(const WriteOptions& o) {
  const std::int16_t format = ParseFormatCode(o.format);
  const std::int16_t type = ParseTypeCode(o.type);
  std::optional<std::int16_t> iso_version;
  if (o.iso_version_given->count() > 0) iso_version = ParseIsoVersion(o.iso_version, format, type);
  Paymentfile file;
  Collection<Payment> payments;
  LoadWriteInput(ReadJsonFile(o.input), file, payments);
  if (iso_version) file.ISOVersion = *iso_version;
  if (o.check) {
    // Every finding on standard error; any error refuses the write.
    bool refused = false;
    for (const Finding& f : file.CheckPayments(payments, format, type)) {
      const bool error = f.severity == Severity::kError;
      refused = refused || error;
      PrintError(std::string(error ? msg::kCliFindingError : msg::kReadWarning) + FindingText(f));
    }
    if (refused) return kExitFailure;
  }
#ifdef __GLIBC__
  // The JSON tree is freed: its pages go back to the system before the file is built, so that
  // the payments and the file's text are what the command holds at its peak, not the tree too.
  malloc_trim(0);
#endif
  if (o.to_stdout) {
    // The flat formats are refused by the library itself (exit 1 with its text).
    StringBuffer xml;
    if (!file.WritePaymentfileSB(format, type, payments, o.out, xml)) return Failure(file.m_error);
    std::fwrite(xml.GetAsString().data(), 1, xml.GetAsString().size(), stdout);
    return kExitOk;
  }
  std::string written;
  if (!file.WritePaymentfile(format, type, payments, o.out, written)) return Failure(file.m_error);
  Json result = Json::object();
  result["file"] = written;
  result["HeadSequencenr"] = file.HeadSequencenr;
  result["TelepayTransSequence"] = file.TelepayTransSequence;
  PrintJson(result);
  return kExitOk;
}

}  // namespace

void AddWriteCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<WriteOptions>();
  CLI::App* sub = app.add_subcommand("write", "Write a payment file from settings and payments");
  sub->add_option("--format", o->format, "bbs, telepay, iso20022 (or 1, 2, 3)")
      ->required()
      ->type_name("F");
  sub->add_option("--type", o->type,
                  "wages, foreign, domestic, cancel-message, cancel-payments (or 1, 2, 3, 98, 99)")
      ->required()
      ->type_name("T");
  o->iso_version_given =
      sub->add_option("--iso-version", o->iso_version,
                      "ISO 20022 version: 03 or 09 for pain.001, 01 or 08 for camt.055 (default: "
                      "03 and 01, or the input's ISOVersion setting)")
          ->type_name("V");
  sub->add_option("--out", o->out, "Folder to write into (default: the current folder)")
      ->type_name("DIR");
  sub->add_flag("--stdout", o->to_stdout, "Print the XML text instead of writing a file");
  sub->add_flag("--check", o->check,
                "Check the payments first (as sorvalen check --format --type does) and write "
                "nothing when an error is found");
  sub->add_option("input", o->input, "{\"settings\": {...}, \"payments\": [...]}; - for stdin")
      ->required()
      ->type_name("INPUT.json");
  sub->callback([o, &chosen] { chosen = [o] { return RunWrite(*o); }; });
}

}  // namespace sorvalen::cli
