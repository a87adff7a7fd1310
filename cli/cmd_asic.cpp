// sorvalen asic --name NAME --ssn SSN --auth-ref REF [--auth-time T] --out OUT.asice FILE
#include <CLI/CLI.hpp>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "cli_support.h"
#include "commands.h"
#include "common/messages.h"
#include "common/output_file.h"

namespace sorvalen::cli {
namespace {

struct AsicOptions {
  std::string name;
  std::string ssn;
  std::string auth_ref;
  std::string auth_time;
  std::string out;
  std::string file;
};

// Writes the archive beside OUT and moves it into place when complete (an earlier OUT stays as
// it was on failure; a symbolic link at OUT is refused). Throws UsageError when OUT cannot be
// written.
void WriteArchive(const std::string& path, const std::string& bytes) {
  OutputFile out;
  if (out.Open(path, OutputFile::Existing::kReplace) && out.Write(bytes) && out.Commit()) return;
  // The system's failures in the command's own words ("cannot open OUT: reason"); a refused
  // name or link keeps the text that says why.
  std::string error = out.m_error;
  for (const auto& [library, command] : {std::pair{msg::kCannotOpen, msg::kCliCannotOpen},
                                         std::pair{msg::kCannotWrite, msg::kCliCannotWrite},
                                         std::pair{msg::kCannotClose, msg::kCliCannotWrite}}) {
    if (error.rfind(library, 0) == 0) {
      error = std::string(command) + error.substr(library.size());
      break;
    }
  }
  throw UsageError(error);
}

int RunAsic(const AsicOptions& o) {
  std::optional<std::string> text = ReadXmlText(o.file, nullptr);
  if (!text) return Failure(msg::kCantLoadPaymentfileSB);
  const StringBuffer xml(std::move(*text));
  Paymentfile file;
  std::shared_ptr<BinaryBuffer> archive;
  if (!file.GetNetsAsicPackage(xml, o.name, o.ssn, o.auth_ref, o.auth_time, archive) || !archive) {
    return Failure(file.m_error);
  }
  WriteArchive(o.out, archive->bytes());
  return kExitOk;
}

}  // namespace

void AddAsicCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<AsicOptions>();
  CLI::App* sub =
      app.add_subcommand("asic", "Build the ASiC-E approval package of a pain.001 file");
  sub->add_option("--name", o->name, "Name of the payment file in the package")
      ->required()
      ->type_name("NAME");
  sub->add_option("--ssn", o->ssn, "National identity number of the approver")
      ->required()
      ->type_name("SSN");
  sub->add_option("--auth-ref", o->auth_ref, "BankID authentication reference")
      ->required()
      ->type_name("REF");
  sub->add_option("--auth-time", o->auth_time, "BankID authentication time")->type_name("T");
  sub->add_option("--out", o->out, "The archive to write")->required()->type_name("OUT.asice");
  sub->add_option("file", o->file, "The XML file")->required()->type_name("FILE");
  sub->callback([o, &chosen] { chosen = [o] { return RunAsic(*o); }; });
}

}  // namespace sorvalen::cli
