// Runs the built sorvalen command for the command's tests.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/paths.h"

namespace sorvalen::test {

struct CliRun {
  int status = -1;  // the exit status; 128 + signal when killed
  std::string out;
  std::string err;
};

// Runs `sorvalen ARGS` through the shell (so ARGS is shell text: quote paths) with standard
// input from stdin_path (/dev/null by default); captures both outputs.
inline CliRun RunSorvalen(const std::string& args, const std::string& stdin_path = "/dev/null") {
  // One folder per run: ctest runs the tests of this binary in parallel processes.
  static int runs = 0;
  const std::string dir =
      TempDir("cli_run_" + std::to_string(::getpid()) + "_" + std::to_string(++runs));
  const std::string out = dir + "/out", err = dir + "/err";
  const std::string cmd =
      "'" + CliPath() + "' " + args + " <'" + stdin_path + "' >'" + out + "' 2>'" + err + "'";
  const int raw = std::system(cmd.c_str());
  CliRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = ReadFileBytes(out);
  r.err = ReadFileBytes(err);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return r;
}

}  // namespace sorvalen::test
