// Where tests find things: the source tree, the build tree, the command, and the real samples
// and schemas beside the project (../shared), which may be absent.
#pragma once

#include <string>

namespace sorvalen::test {

std::string SourceDir();
std::string BinaryDir();
std::string CliPath();
// ../shared/samples and ../shared/schemas (or $SORVALEN_SHARED_DIR/...); empty when absent.
std::string SamplesDir();
std::string SchemasDir();
// A fresh empty folder under the build tree for one test.
std::string TempDir(const std::string& name);
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// True when the run must have ../shared (SORVALEN_REQUIRE_SHARED is set and not "0", as .ci/run
// sets it): a missing folder then fails the tests that need it instead of skipping them.
bool SharedRequired();

}  // namespace sorvalen::test

// Skips the running test when the real samples (schemas) are absent; fails it when they are
// required.
#define SORVALEN_REQUIRE_SHARED_SUB(dir, what)                                \
  do {                                                                        \
    if ((dir).empty()) {                                                      \
      if (::sorvalen::test::SharedRequired()) FAIL() << "no " what " folder"; \
      GTEST_SKIP() << "no " what " folder";                                   \
    }                                                                         \
  } while (0)
#define SORVALEN_REQUIRE_SAMPLES() \
  SORVALEN_REQUIRE_SHARED_SUB(::sorvalen::test::SamplesDir(), "samples")
#define SORVALEN_REQUIRE_SCHEMAS() \
  SORVALEN_REQUIRE_SHARED_SUB(::sorvalen::test::SchemasDir(), "schemas")
