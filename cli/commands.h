// The subcommands of the sorvalen command, one file each (cmd_<name>.cpp).
#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace sorvalen::cli {

// The chosen subcommand's body: runs once the whole command line is parsed and --now is
// applied; returns the exit status (0 success, 1 the library failed, 2 usage). It may throw
// UsageError or JsonInputError (exit 2); any other exception exits 1.
using CommandBody = std::function<int()>;

// Each adds its subcommand and options to app; when the command line selects it, `chosen`
// receives its body.
void AddWriteCommand(CLI::App& app, CommandBody& chosen);
void AddReadCommand(CLI::App& app, CommandBody& chosen);
void AddSumCommand(CLI::App& app, CommandBody& chosen);
void AddSplitCommand(CLI::App& app, CommandBody& chosen);
void AddValidateCommand(CLI::App& app, CommandBody& chosen);
void AddHashCommand(CLI::App& app, CommandBody& chosen);
void AddAsicCommand(CLI::App& app, CommandBody& chosen);
void AddCodesCommand(CLI::App& app, CommandBody& chosen);
void AddCheckCommand(CLI::App& app, CommandBody& chosen);

}  // namespace sorvalen::cli
