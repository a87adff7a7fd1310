// Forced failures for tests: lets the failure branches of file, save and archive code run
// without a broken disk. Production code asks ShouldFail(name) at each point that can fail in
// the operating system; the answer is true only while a test has armed that name.
//
// Names in use: "file.open", "file.write", "file.close" (cFile and OutputFile), "file.sync"
// (OutputFile), "digest" (Sha256). Other parts add their own ("save", "zip", ...). Arming is per
// thread, so parallel tests do not disturb each other.
#pragma once

#include <string>
#include <string_view>

namespace sorvalen::fault {

// The next `count` checks of `name` on this thread fail; `skip` checks succeed before them.
void FailNext(std::string_view name, int count = 1, int skip = 0);
// Disarms every name on this thread.
void Reset();
// True when a check of `name` is armed to fail now (consumes one armed failure).
bool ShouldFail(std::string_view name);
// True when any name is armed on this thread: work that would move to other threads stays on
// this one, so that its checks see what the test armed.
bool AnyArmed();

// Arms a name for the lifetime of a scope and disarms everything when it ends.
class ScopedFailure {
 public:
  explicit ScopedFailure(std::string_view name, int count = 1, int skip = 0) {
    FailNext(name, count, skip);
  }
  ~ScopedFailure() { Reset(); }
  ScopedFailure(const ScopedFailure&) = delete;
  ScopedFailure& operator=(const ScopedFailure&) = delete;
};

}  // namespace sorvalen::fault
