// Every file in examples/ works as the README says: each write input is written by the command
// with no setting (the shipped schemas are found in place), and the host's status report reads.
// A file added to examples/ without a row here fails the listing test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>

#include "cli/cli_run.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunSorvalen;

struct ExampleCase {
  const char* file;     // below examples/
  const char* args;     // the command after `sorvalen --now ...`; %D output folder, %F the file
  const char* written;  // the file the write reports, below %D; empty: nothing written
  const char* out_has;  // a text standard output holds
};

const ExampleCase kExamples[] = {
    {"domestic.json", "write --format bbs --type domestic --out %D %F", "IDIRREM_01.BBS", ""},
    {"wages.json", "write --format bbs --type wages --out %D %F", "LDIRREM.BBS", ""},
    {"telepay-domestic.json", "write --format telepay --type domestic --out %D %F", "ITILTB_01.TBD",
     ""},
    {"telepay-wages.json", "write --format telepay --type wages --out %D %F", "LTILTB.TBD", ""},
    {"telepay-foreign.json", "write --format telepay --type foreign --out %D %F", "UTILTB.TBD", ""},
    {"iso-domestic.json", "write --format iso20022 --type domestic --out %D %F", "", ".xml\""},
    {"iso-wages.json", "write --format iso20022 --type wages --out %D %F", "", ".xml\""},
    {"iso-foreign.json", "write --format iso20022 --type foreign --out %D %F", "", ".xml\""},
    {"cancel.json", "write --format iso20022 --type cancel-payments --out %D %F", "", ".xml\""},
    {"host/pain002.xml", "read %F", "", "\"ISOGrpSts\""},
};
// The host program, built and run against the installed package by .ci/run: not inputs of the
// command.
const char* const kHostProgram[] = {"host/CMakeLists.txt", "host/main.cpp"};

class Examples : public ::testing::TestWithParam<ExampleCase> {};

std::string Fill(std::string text, const std::string& dir, const std::string& file) {
  for (auto [key, value] : {std::pair{"%D", "'" + dir + "'"}, std::pair{"%F", "'" + file + "'"}})
    for (auto pos = text.find(key); pos != std::string::npos; pos = text.find(key))
      text.replace(pos, 2, value);
  return text;
}

TEST_P(Examples, RunsWithNoSetting) {
  const ExampleCase& c = GetParam();
  const std::string dir = test::TempDir("examples");
  const std::string file = test::SourceDir() + "/examples/" + c.file;
  // No schema setting: a fresh build finds the schemas it ships.
  unsetenv("SORVALEN_SCHEMA_DIR");
  CliRun r = RunSorvalen("--now 2024-03-15T09:00:00 " + Fill(c.args, dir, file));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find(c.out_has), std::string::npos) << r.out;
  if (*c.written) {
    EXPECT_NE(r.out.find(dir + "/" + c.written), std::string::npos) << r.out;
    EXPECT_GT(fs::file_size(dir + "/" + c.written), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(All, Examples, ::testing::ValuesIn(kExamples), [](const auto& info) {
  std::string name = info.param.file;
  std::replace_if(
      name.begin(), name.end(),
      [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
});

TEST(Examples, EveryFileHasACase) {
  std::set<std::string> listed;
  for (const ExampleCase& c : kExamples) listed.insert(c.file);
  listed.insert(std::begin(kHostProgram), std::end(kHostProgram));
  const fs::path root = fs::path(test::SourceDir()) / "examples";
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string rel = fs::relative(entry.path(), root).string();
    EXPECT_TRUE(listed.count(rel)) << "examples/" << rel << " is run by no test: add its case";
  }
}

}  // namespace
}  // namespace sorvalen
