// `sorvalen --help` and `sorvalen <command> --help` as manual pages: NAME, SYNOPSIS,
// DESCRIPTION, (COMMANDS,) OPTIONS, EXIT STATUS, EXAMPLES. The options come from the command's
// own option table, the other sections from the texts in help.cpp.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace sorvalen::cli {

class ManPageFormatter : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override;
};

// Set on the main command before its subcommands are added (they take it over).
std::shared_ptr<CLI::FormatterBase> MakeManPageFormatter();

}  // namespace sorvalen::cli
