// Whole Telepay files, byte for byte: tests/data/telepay/<case>.input.json (settings and
// payments, the command's input shape) written through Paymentfile must equal
// <case>.expected.tbd (Windows-1252, CR LF). scripts/update-golden.sh rewrites the expected
// files; review the diff before committing them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "json/input.h"
#include "json/parse.h"
#include "sorvalen/date_value.h"
#include "sorvalen/paymentfile.h"
#include "support/golden.h"
#include "support/paths.h"

namespace sorvalen::test {
namespace {

namespace fs = std::filesystem;
using cli::Json;

// The settings a Telepay write reads.
void ApplySettings(const Json& settings, Paymentfile& file) {
  // A key that no branch knows fails the test, so a misspelt setting in an input file can't pass
  // unnoticed. FAIL returns from this function alone, and the test that called it goes on.
  for (const auto& [key, value] : settings.items()) {
    if (key == "OrgNumber")
      file.SetOrgNumber(cli::JsonText(value, key));
    else if (key == "Division")
      file.Division = cli::JsonText(value, key);
    else if (key == "Operator")
      file.Operator = cli::JsonText(value, key);
    else if (key == "GiroFromSetting")
      file.GiroFromSetting = cli::JsonText(value, key);
    else if (key == "UseClientSpecificFilename")
      file.UseClientSpecificFilename = cli::JsonText(value, key);
    else if (key == "UseFilePrefix")
      file.UseFilePrefix = cli::JsonFlag(value, key);
    else if (key == "TelepayTransSequence")
      file.TelepayTransSequence =
          static_cast<std::int32_t>(cli::JsonInteger(value, key, INT32_MIN, INT32_MAX, "int32"));
    else if (key == "HeadSequencenr")
      file.HeadSequencenr =
          static_cast<std::int32_t>(cli::JsonInteger(value, key, INT32_MIN, INT32_MAX, "int32"));
    else
      FAIL() << "setting not used by a Telepay write: " << key;
  }
}

struct GoldenCase {
  const char* name;
  std::int16_t paymenttype;
  // The name the writer has to choose itself; the test passes just a directory.
  const char* file_name;
  // Counter values expected in the Paymentfile object once the file is written.
  std::int32_t trans_after, head_after;
};

class TelepayGoldenTest : public ::testing::TestWithParam<GoldenCase> {
 protected:
  // The date is written into the records, so without a fixed clock the files would differ from day
  // to day.
  void SetUp() override { SetFixedNow(DateValue::FromYmd(2024, 3, 15, 10, 0, 0)); }
  // Lifts the fixed time again, so that it doesn't reach tests that run later.
  void TearDown() override { SetFixedNow(std::nullopt); }
};

// Runs the library in this process: settings first, then the write, then the file name, both
// counters and finally the bytes.
TEST_P(TelepayGoldenTest, FileMatchesByteForByte) {
  const GoldenCase& c = GetParam();
  const fs::path data = fs::path(SourceDir()) / "tests" / "data" / "telepay";
  const Json input =
      cli::ParseJson(ReadFileBytes((data / (std::string(c.name) + ".input.json")).string()));
  Paymentfile file;
  ApplySettings(input.at("settings"), file);
  // Not const, because formatting can change the payments, as when an empty wage account is
  // replaced by account 19.
  Collection<Payment> payments = cli::PaymentsFromJson(input.at("payments"));

  const std::string out = TempDir(std::string("telepay-golden-") + c.name);
  std::string written;
  // Receives the full path of the file in written, which is then used to check the name and to
  // read the bytes back.
  ASSERT_TRUE(file.WritePaymentfile(2, c.paymenttype, payments, out, written)) << file.m_error;
  EXPECT_EQ(fs::path(written).filename(), c.file_name);
  EXPECT_EQ(file.TelepayTransSequence, c.trans_after);
  EXPECT_EQ(file.HeadSequencenr, c.head_after);

  EXPECT_TRUE(MatchesGolden((data / (std::string(c.name) + ".expected.tbd")).string(),
                            ReadFileBytes(written), "cp1252"));
}

// The command writes the same bytes from the same input.
TEST_P(TelepayGoldenTest, CommandWritesTheSameFile) {
  const GoldenCase& c = GetParam();
  const fs::path data = fs::path(SourceDir()) / "tests" / "data" / "telepay";
  // A directory apart from the one in the first test, so neither finds the other's output.
  const std::string out = TempDir(std::string("telepay-golden-cli-") + c.name);
  // The command runs as its own process, where SetFixedNow has no effect; --now passes the same
  // moment instead. Its standard output goes to a file beside the payment file.
  const std::string command =
      "\"" + CliPath() + "\" write --now 2024-03-15T10:00:00 --format telepay" + " --type " +
      std::to_string(c.paymenttype) + " --out \"" + out + "\" \"" +
      (data / (std::string(c.name) + ".input.json")).string() + "\" > \"" + out + "/stdout.json\"";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  // Opening the file by its expected name checks the name as well.
  EXPECT_TRUE(MatchesGolden((data / (std::string(c.name) + ".expected.tbd")).string(),
                            ReadFileBytes((fs::path(out) / c.file_name).string()), "cp1252"));
  // The command reports the new counter as JSON, which is where its caller gets the start value
  // for the next file.
  const std::string printed = ReadFileBytes(out + "/stdout.json");
  EXPECT_NE(printed.find("\"TelepayTransSequence\": " + std::to_string(c.trans_after)),
            std::string::npos)
      << printed;
}

// The domestic case ends above 9999 and 999999, so its last record carries just the closing digits
// of both counters: 10014 as "0014" and 1000014 as "000014".
const GoldenCase kGoldenCases[] = {
    {"domestic", 3, "ITILTB_golden.TBD", 10014, 1000014},
    {"wages", 1, "LTILTB.TBD", 13, 13},
    {"foreign", 2, "UTILTB.TBD", 135, 4515},
};
INSTANTIATE_TEST_SUITE_P(Cases, TelepayGoldenTest, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvalen::test
