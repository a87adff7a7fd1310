// sorvalen hash FILE
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli_support.h"
#include "commands.h"
#include "common/messages.h"

namespace sorvalen::cli {
namespace {

struct HashOptions {
  std::string file;
};

int RunHash(const HashOptions& o) {
  // Passing nullptr gives up the reason for a failed load, so whatever kept the text from loading
  // ends in the one fixed message below.
  std::optional<std::string> text = ReadXmlText(o.file, nullptr);
  if (!text) return Failure(msg::kCantLoadPaymentfileSB);
  const StringBuffer xml(std::move(*text));
  Paymentfile file;
  const std::string digest = file.GetHashOfFile(xml);
  // An empty digest is the sign of failure; the message is then in m_error of the same
  // Paymentfile.
  if (digest.empty()) return Failure(file.m_error);
  std::cout << digest << '\n' << std::flush;
  return kExitOk;
}

}  // namespace

void AddHashCommand(CLI::App& app, CommandBody& chosen) {
  auto o = std::make_shared<HashOptions>();
  CLI::App* sub =
      app.add_subcommand("hash", "Print the Base64 SHA-256 digest of an XML file's text");
  sub->add_option("file", o->file, "The XML file")->required()->type_name("FILE");
  // The body shares ownership of the options, since it runs after this function has returned.
  sub->callback([o, &chosen] { chosen = [o] { return RunHash(*o); }; });
}

}  // namespace sorvalen::cli
