/*
 * Holds a test's output against a stored file and decides what a difference leads to. The name
 * check comes first, so a misnamed test fails even when its output matches. Equal bytes succeed
 * without any write; a difference either replaces the golden file or saves the output in the build
 * tree and fails with a diff command.
 */
#include "support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/paths.h"

namespace fs = std::filesystem;

namespace sorvalen::test {
namespace {

// The running test's full name, "Suite.Name" (with the parameter part of a parameterised test).
std::string CurrentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test the name is empty, and MatchesGolden then fails its name check.
  if (info == nullptr) return {};
  return std::string(info->test_suite_name()) + "." + info->name();
}

// Where the actual output of a golden file goes: the file's path below the source tree, under
// <build>/golden-actual (a golden file elsewhere keeps only its name).
fs::path ActualPath(const fs::path& golden) {
  fs::path relative = golden.lexically_relative(SourceDir());
  // A path outside the source tree starts with "..", which would lead out of golden-actual when
  // joined below.
  if (relative.empty() || *relative.begin() == "..") relative = golden.filename();
  return fs::path(BinaryDir()) / "golden-actual" / relative;
}

std::string Side(std::string_view encoding, const std::string& path) {
  if (encoding.empty()) return path;
  // Process substitution: the printed command needs a shell such as bash.
  return "<(iconv -f " + std::string(encoding) + " " + path + ")";
}

}  // namespace

bool UpdatingGolden() {
  const char* update = std::getenv("SORVALEN_UPDATE_GOLDEN");
  return update != nullptr && std::string_view(update) == "1";
}

::testing::AssertionResult MatchesGolden(const std::string& golden_path, std::string_view actual,
                                         std::string_view encoding) {
  const std::string test_name = CurrentTestName();
  if (test_name.find("Golden") == std::string::npos) {
    return ::testing::AssertionFailure()
           << test_name << " compares the golden file " << golden_path
           << " but has no \"Golden\" in its name, so scripts/update-golden.sh would miss it";
  }
  std::error_code ec;
  const bool exists = fs::is_regular_file(golden_path, ec);
  // ReadFileBytes throws on a file it cannot open, so a missing golden file has to count as a
  // difference before any read.
  const bool same = exists && ReadFileBytes(golden_path) == actual;
  if (same) return ::testing::AssertionSuccess();
  if (UpdatingGolden()) {
    fs::create_directories(fs::path(golden_path).parent_path(), ec);
    WriteFileBytes(golden_path, std::string(actual));
    return ::testing::AssertionSuccess() << "rewrote " << golden_path;
  }
  const fs::path actual_path = ActualPath(golden_path);
  fs::create_directories(actual_path.parent_path(), ec);
  WriteFileBytes(actual_path.string(), std::string(actual));
  return ::testing::AssertionFailure()
         << (exists ? "output differs from " : "missing golden file ") << golden_path
         << "\n  see: diff -u " << Side(encoding, golden_path) << " "
         << Side(encoding, actual_path.string())
         << "\n  refresh every golden file with scripts/update-golden.sh (SORVALEN_UPDATE_GOLDEN=1)"
            " and review the diff";
}

}  // namespace sorvalen::test
