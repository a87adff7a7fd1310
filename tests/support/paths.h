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

}  // namespace sorvalen::test

// Skips the running test when the real samples are absent.
#define SORVALEN_REQUIRE_SAMPLES()                                        \
  do {                                                                    \
    if (::sorvalen::test::SamplesDir().empty()) GTEST_SKIP() << "no samples folder"; \
  } while (0)
#define SORVALEN_REQUIRE_SCHEMAS()                                        \
  do {                                                                    \
    if (::sorvalen::test::SchemasDir().empty()) GTEST_SKIP() << "no schemas folder"; \
  } while (0)
