// `sorvalen write --format iso20022` in both message versions, run as a user runs it: every ISO
// 20022 example input written in each version is valid against that version's schema and equals
// its expected file byte for byte (tests/data/iso20022/out/<example>.<type>.<message>.expected.xml;
// SORVALEN_UPDATE_GOLDEN=1 rewrites them, review the diff). Then the ways --iso-version and the
// ISOVersion setting are refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "cli/cli_run.h"
#include "json/parse.h"
#include "iso20022/iso_out_fixture.h"
#include "support/paths.h"
#include "support/xml_assert.h"

namespace sorvalen::test {
namespace {

namespace fs = std::filesystem;

// A fixed clock: the message header holds a creation time, so with the real time the output could
// not equal a stored file byte for byte. The trailing blank lets the command follow directly.
const std::string kNow = "--now 2024-03-05T10:15:00 ";

// The single quotes keep a path with blanks in it together as one argument of the command line.
std::string Example(const std::string& name) {
  return "'" + SourceDir() + "/examples/" + name + ".json'";
}

class IsoWriteCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SORVALEN_REQUIRE_SCHEMAS();
    // The environment belongs to the whole test process, so TearDown removes the variable again
    // and later tests do not inherit it. The last argument, 1, replaces a value that was already
    // set.
    setenv("SORVALEN_SCHEMA_DIR", SchemasDir().c_str(), 1);
  }
  void TearDown() override { unsetenv("SORVALEN_SCHEMA_DIR"); }
};

// Each ISO 20022 example with the payment types it is written for.
struct ExampleCase {
  const char* example;
  const char* type;
  // Chooses the message name from the version row: true takes camt, false takes pain.
  bool cancellation;
};
// An example may stand here once per payment type, as iso-foreign and cancel do, so the pair of
// example and type must be unique: both are part of the expected file's name.
constexpr ExampleCase kExamples[] = {
    {"iso-domestic", "domestic", false}, {"iso-foreign", "foreign", false},
    {"iso-foreign", "domestic", false},  {"iso-wages", "wages", false},
    {"cancel", "cancel-message", true},  {"cancel", "cancel-payments", true},
};

// Six rows in two versions make twelve runs. An ASSERT ends the whole loop at the first run that
// fails to write, while the EXPECT checks let the remaining combinations go on.
TEST_F(IsoWriteCliTest, EveryExampleInEveryVersionIsValidAndAsExpected) {
  const fs::path data = fs::path(SourceDir()) / "tests" / "data" / "iso20022" / "out";
  const std::string actual = TempDir("iso-write-golden");
  for (const ExampleCase& c : kExamples) {
    for (const IsoVersionCase& v : kIsoVersions) {
      const std::string message = c.cancellation ? v.camt : v.pain;
      // The option takes just the last two characters of the message name: "pain.001.001.03" gives
      // "03" and "camt.055.001.08" gives "08". A cancellation therefore gets the camt number, not
      // the pain one.
      const std::string option = message.substr(message.size() - 2);  // "03", "08", ...
      const std::string what = std::string(c.example) + " " + c.type + " " + message;
      const std::string args = std::string("write --format iso20022 --type ") + c.type +
                               " --stdout " + Example(c.example);
      CliRun r = RunSorvalen(kNow + args + " --iso-version " + option);
      ASSERT_EQ(r.status, 0) << what << ": " << r.err;
      EXPECT_TRUE(r.err.empty()) << what;
      EXPECT_TRUE(ValidatesAgainst(r.out, SchemasDir() + "/" + message + ".xsd")) << what;
      EXPECT_NE(r.out.find("xmlns=\"" + Namespace(message.c_str()) + "\""), std::string::npos)
          << what;
      // The same command without --iso-version must give the same bytes, which fixes the default
      // for payments and cancellations alike.
      if (v.version == iso_out::IsoVersion::k2009) {
        CliRun by_default = RunSorvalen(kNow + args);
        EXPECT_EQ(by_default.status, 0) << what;
        EXPECT_EQ(by_default.out, r.out) << what << ": the default is the 2009 version";
      }

      const fs::path expected =
          data / (std::string(c.example) + "." + c.type + "." + message + ".expected.xml");
      // The file is rewritten before it is read back below, so the comparison passes in this mode;
      // the status, schema and namespace checks have already run on the same output.
      if (std::getenv("SORVALEN_UPDATE_GOLDEN")) {
        fs::create_directories(data);
        WriteFileBytes(expected.string(), r.out);
      }
      // A missing expected file counts as empty, so a new example fails with its output saved
      // instead of stopping at the read.
      const std::string want = fs::exists(expected) ? ReadFileBytes(expected.string()) : "";
      if (r.out != want) {
        // The output is kept under the expected file's own name, so the two paths in the failure
        // text can be handed to diff as they stand.
        const std::string got = actual + "/" + expected.filename().string();
        WriteFileBytes(got, r.out);
        ADD_FAILURE() << what << " differs: diff '" << expected.string() << "' '" << got << "'";
      }
    }
  }
}

// A new ISO 20022 example (one that sets msgid) is written in both versions above.
TEST_F(IsoWriteCliTest, TheTableCoversEveryIsoExample) {
  // A set, because the table names some examples twice; only the example name is compared, not the
  // types it is written for.
  std::set<std::string> covered;
  for (const ExampleCase& c : kExamples) covered.insert(c.example);
  for (const auto& entry : fs::directory_iterator(fs::path(SourceDir()) / "examples")) {
    if (entry.path().extension() != ".json") continue;
    const cli::Json input = cli::ParseJson(ReadFileBytes(entry.path().string()));
    const auto settings = input.find("settings");
    // The msgid setting is what marks an example as ISO 20022; inputs without it, or without
    // settings at all, are passed over.
    if (settings == input.end() || !settings->contains("msgid")) continue;
    EXPECT_TRUE(covered.count(entry.path().stem().string())) << entry.path();
  }
}

// The ISOVersion setting of the input chooses the version; --iso-version overrides it.
TEST_F(IsoWriteCliTest, SettingAndOverride) {
  const std::string dir = TempDir("iso-write-setting");
  std::string input = ReadFileBytes(SourceDir() + "/examples/cancel.json");
  // The searched text is 13 characters long, so the insertion lands right after the opening brace.
  // It must occur in the example spelled exactly so, and the inserted text ends in a comma, so the
  // settings must already hold a member.
  input.replace(input.find("\"settings\": {") + 13, 0, "\"ISOVersion\": 9, ");
  WriteFileBytes(dir + "/in.json", input);
  const std::string args =
      kNow + "write --format iso20022 --type 99 --stdout '" + dir + "/in.json'";

  CliRun r = RunSorvalen(args);
  ASSERT_EQ(r.status, 0) << r.err;
  // The version shows in two places that must move together: the namespace of the cancellation
  // itself, and the name of the payment message it refers to. Setting 9 pairs camt.055.001.08 with
  // pain.001.001.09.
  EXPECT_TRUE(HasText(r.out, "OrgnlPmtInfAndCxl/OrgnlGrpInf/OrgnlMsgNmId", "pain.001.001.09"));
  EXPECT_NE(r.out.find(Namespace("camt.055.001.08")), std::string::npos);

  // The input still says 9, so getting the 01 and 03 pair proves that the option wins over the
  // setting.
  r = RunSorvalen(args + " --iso-version 01");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(HasText(r.out, "OrgnlPmtInfAndCxl/OrgnlGrpInf/OrgnlMsgNmId", "pain.001.001.03"));
  EXPECT_NE(r.out.find(Namespace("camt.055.001.01")), std::string::npos);
}

struct RefusalCase {
  const char* name;
  const char* args;      // after "write", before the input
  const char* example;   // the input
  const char* settings;  // added at the start of the input's settings; empty: none
  int status;
  const char* err;  // exact standard error
};
// Status 2 stands for a bad option or a setting of the wrong type, status 1 for a well-formed
// setting that the writer itself turns down. An empty option value is refused like an unknown one
// and is not taken as a missing option, so its message ends right after "got ".
const RefusalCase kRefusals[] = {
    {"payment_version_for_a_cancellation",
     "--format iso20022 --type cancel-payments --iso-version 09", "cancel", "", 2,
     "sorvalen: --iso-version: camt.055 is written as 01 or 08, got 09\n"},
    {"cancellation_version_for_payments", "--format 3 --type domestic --iso-version 08",
     "iso-domestic", "", 2, "sorvalen: --iso-version: pain.001 is written as 03 or 09, got 08\n"},
    {"unknown_version", "--format iso20022 --type wages --iso-version 2019", "iso-wages", "", 2,
     "sorvalen: --iso-version: pain.001 is written as 03 or 09, got 2019\n"},
    {"empty_version", "--format iso20022 --type wages --iso-version ''", "iso-wages", "", 2,
     "sorvalen: --iso-version: pain.001 is written as 03 or 09, got \n"},
    {"flat_format", "--format telepay --type domestic --iso-version 09", "telepay-domestic", "", 2,
     "sorvalen: --iso-version: only for --format iso20022\n"},
    {"setting_out_of_range", "--format iso20022 --type domestic", "iso-domestic",
     "\"ISOVersion\": 8, ", 1,
     "sorvalen: WritePaymentfile: ISOVersion must be 3 (pain.001.001.03, camt.055.001.01) or 9 "
     "(pain.001.001.09, camt.055.001.08), not 8\n"},
    {"setting_as_text", "--format iso20022 --type domestic", "iso-domestic",
     "\"ISOVersion\": \"09\", ", 2, "sorvalen: settings.ISOVersion: expected a 16-bit integer\n"},
};

class IsoWriteCliRefusal : public ::testing::TestWithParam<RefusalCase> {
 protected:
  void SetUp() override {
    SORVALEN_REQUIRE_SCHEMAS();
    setenv("SORVALEN_SCHEMA_DIR", SchemasDir().c_str(), 1);
  }
  void TearDown() override { unsetenv("SORVALEN_SCHEMA_DIR"); }
};

// The input is stored in the output directory itself, so after the run in.json must be the only
// entry there; anything else is a file written in spite of the refusal.
TEST_P(IsoWriteCliRefusal, ExitsWithOneLineAndNoFile) {
  const RefusalCase& c = GetParam();
  const std::string dir = TempDir(std::string("iso-write-refusal-") + c.name);
  std::string input = ReadFileBytes(SourceDir() + "/examples/" + c.example + ".json");
  // An empty string leaves the example unchanged. Other text goes in right after the brace, as in
  // SettingAndOverride, and so has to end in a comma.
  if (*c.settings) input.replace(input.find("\"settings\": {") + 13, 0, c.settings);
  WriteFileBytes(dir + "/in.json", input);
  CliRun r = RunSorvalen(kNow + "write " + c.args + " --out '" + dir + "' '" + dir + "/in.json'");
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.err, c.err);
  EXPECT_TRUE(r.out.empty());
  for (const auto& entry : fs::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename(), "in.json") << "left behind: " << entry.path();
}
// The case name becomes part of the test name, where GoogleTest takes only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, IsoWriteCliRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvalen::test
