/*
 * Tells tests where their inputs and scratch folders are, and moves whole files in and out as
 * bytes. The source, build and command paths are macros fixed at compile time; the shared folders
 * are looked up on disk at each call.
 */
#include "support/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace sorvalen::test {
namespace {
std::string SharedSub(const char* sub) {
  std::error_code ec;
  // The variable wins only if it holds the wanted subfolder; otherwise the search falls back to
  // the folder beside the source tree, /w/shared/samples for a source tree /w/project.
  if (const char* env = std::getenv("SORVALEN_SHARED_DIR")) {
    fs::path p = fs::path(env) / sub;
    if (fs::is_directory(p, ec)) return p.string();
  }
  fs::path p = fs::path(SORVALEN_SOURCE_DIR).parent_path() / "shared" / sub;
  if (fs::is_directory(p, ec)) return p.string();
  return {};
}
}  // namespace

std::string SourceDir() { return SORVALEN_SOURCE_DIR; }
std::string BinaryDir() { return SORVALEN_BINARY_DIR; }
std::string CliPath() { return SORVALEN_CLI_PATH; }
std::string SamplesDir() { return SharedSub("samples"); }
std::string SchemasDir() { return SharedSub("schemas"); }

bool SharedRequired() {
  const char* env = std::getenv("SORVALEN_REQUIRE_SHARED");
  return env != nullptr && *env != '\0' && std::string(env) != "0";
}

std::string TempDir(const std::string& name) {
  // ctest runs every test case as its own process, in parallel: the folder carries the running
  // test's name so cases of one fixture never share it.
  std::string unique = name;
  if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info()) {
    unique += std::string("-") + info->test_suite_name() + "-" + info->name();
    // Names of parameterised tests contain slashes, which would make nested folders.
    for (char& c : unique)
      if (c == '/') c = '_';
  }
  fs::path p = fs::path(SORVALEN_BINARY_DIR) / "test-tmp" / unique;
  // Clears what an earlier run left. A second call with the same name in one test also empties the
  // folder the first call returned.
  fs::remove_all(p);
  fs::create_directories(p);
  return p.string();
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace sorvalen::test
