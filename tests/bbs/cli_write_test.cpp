// `sorvalen write` for BBS files, driven as a user would: the shipped example, the JSON it
// prints, and exit codes for refusals and broken input (never a file left behind).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/cli_run.h"
#include "support/golden.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

namespace fs = std::filesystem;
using test::CliRun;
using test::RunSorvalen;

// Runs whole `sorvalen write` commands and judges them by exit status, both output streams and
// what lies in the output folder afterwards. One test writes the shipped domestic example and
// compares the file with its golden copy; a table of refusals feeds one parameterised test, which
// runs each case in a folder of its own. kNow goes in front of each command because the records
// carry the day of writing, and it ends in a blank so that the command can follow directly.
const std::string kNow = "--now 2024-03-05T10:15:00 ";

// The single quotes keep a source path with blanks together as one argument, since RunSorvalen
// takes the command line as one string.
std::string Example(const char* name) {
  return "'" + test::SourceDir() + "/examples/" + name + "'";
}

TEST(CliWriteBbs, ExampleDomesticFileMatchesGolden) {
  const std::string dir = test::TempDir("cli-write-bbs");
  CliRun r = RunSorvalen(kNow + "write --format bbs --type domestic --out '" + dir + "' " +
                         Example("domestic.json"));
  // Fatal, because without a written file the comparisons below would only add noise.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\n  \"file\": \"" + dir + "/IDIRREM_01.BBS\",\n  \"HeadSequencenr\": 42,\n" +
                       "  \"TelepayTransSequence\": 100\n}\n");
  EXPECT_TRUE(r.err.empty());
  EXPECT_TRUE(test::MatchesGolden(test::SourceDir() + "/tests/data/bbs/example-domestic.BBS",
                                  test::ReadFileBytes(dir + "/IDIRREM_01.BBS"), "cp1252"));
}

// Exit 1 with the library's text on one line; exit 2 for input that is not a write document.
struct RefusalCase {
  // Also the test's name and part of its folder name, so it must be unique and use only letters,
  // digits and underscores.
  const char* name;
  const char* args;   // after "write", before the input
  const char* input;  // file text; empty: examples/wages.json
  int status;
  // Null when only the start of the message is fixed, as for malformed JSON.
  const char* err;  // exact standard error ("%D" is the output folder)
};
// Status separates the two stages. "31.02.2024" passes the reader as text and is refused by the
// writer at record 30, so it exits 1; "12,50" is refused by the reader, with its path in the
// document, so it exits 2.
const RefusalCase kRefusals[] = {
    {"stdout_flat_format", "--format bbs --type wages --stdout", "", 1,
     "sorvalen: This method is onlys supported for ISO-files(xml)\n"},
    {"foreign", "--format 1 --type foreign", "", 1,
     "sorvalen: Utenlandsremittering er ikke støttet i BBS-formatet\n"},
    {"cancellation", "--format bbs --type cancel-message", "", 1,
     "sorvalen: Not supported on this format\n"},
    {"unhandled_type", "--format bbs --type 4", "", 1,
     "sorvalen: WritePaymentfile: Unsupported paymenttype 4\n"},
    {"missing_folder", "--format bbs --type wages --out '%D/none'", "", 1,
     "sorvalen: WritePaymentfile: Cannot open %D/none/LDIRREM.BBS: No such file or directory\n"},
    {"impossible_date", "--format bbs --type domestic",
     R"({"payments": [{"Giro": "98765432101", "paymentdate": "31.02.2024",
                      "SubPayments": [{"Amount": "1"}]}]})",
     1, "sorvalen: Rec30: paymentdate missing\n"},
    {"truncated_json", "--format bbs --type domestic", R"({"payments": [{"Name": "Ærlig")", 2,
     nullptr},
    {"amount_not_decimal", "--format bbs --type domestic",
     R"({"payments": [{"SubPayments": [{"Amount": "12,50"}]}]})", 2,
     "sorvalen: payments[0].SubPayments[0].Amount: expected an amount (a decimal string or a "
     "number)\n"},
    {"not_an_object", "--format bbs --type domestic", "[]", 2,
     "sorvalen: (input): expected an object\n"},
};

class CliWriteRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(CliWriteRefusal, ExitsWithOneLineAndNoFile) {
  const RefusalCase& c = GetParam();
  const std::string dir = test::TempDir(std::string("cli-write-refusal-") + c.name);
  std::string input = Example("wages.json");
  if (*c.input) {
    test::WriteFileBytes(dir + "/in.json", c.input);
    input = "'" + dir + "/in.json'";
  }
  std::string args = c.args;
  // Only the first "%D" is replaced, so a case can name the folder once in its arguments and once
  // in its error.
  if (auto pos = args.find("%D"); pos != std::string::npos) args.replace(pos, 2, dir);
  // Cases without their own --out write to the folder that is searched at the end.
  if (args.find("--out") == std::string::npos) args += " --out '" + dir + "'";
  CliRun r = RunSorvalen(kNow + "write " + args + " " + input);
  EXPECT_EQ(r.status, c.status);
  if (c.err) {
    std::string want = c.err;
    if (auto pos = want.find("%D"); pos != std::string::npos) want.replace(pos, 2, dir);
    EXPECT_EQ(r.err, want);
  } else {
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(r.err.rfind("sorvalen: malformed JSON", 0), 0u) << r.err;
  }
  EXPECT_TRUE(r.out.empty());
  // An empty folder passes too: cases that read wages.json put nothing here. For missing_folder, a
  // "none" folder created by the run would fail the check.
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename(), "in.json") << "left behind: " << entry.path();
}
INSTANTIATE_TEST_SUITE_P(Cases, CliWriteRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvalen
