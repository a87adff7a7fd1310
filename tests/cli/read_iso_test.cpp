// `sorvalen read` on received ISO 20022 files: the detected kind, and the payments, accounts and
// owner id equal to what the reader gives (the expected JSON of the reader goldens). The same file
// on standard input (the binary buffer input) reads the same.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "json/json.h"
#include "support/paths.h"

namespace sorvalen::test {
namespace {

namespace fs = std::filesystem;
using cli::Json;

// One row of the suite below. `name` becomes the suffix of the generated test's name, so it must
// be unique and hold only letters, digits and underscores.
struct ReadCase {
  const char* name;
  bool sample;           // in ../shared/samples (else tests/data/iso20022/in)
  const char* file;      // relative to that folder
  const char* expected;  // tests/data/iso20022/in/<expected>.expected.json
  const char* kind;      // the one kind flag besides IsISO20022
};

// A sample row takes its input from the samples folder, but its expected JSON still comes from
// tests/data/iso20022/in, under samples/ there. A fixture row finds both in that one folder.
constexpr ReadCase kCases[] = {
    {"credit_sample", true, "camt054/tryton-camt.054.001.02.xml", "samples/tryton-camt.054.001.02",
     "IsOcr"},
    {"debit_sample", true, "camt054/genkgo-camt054.v2.xml", "samples/genkgo-camt054.v2",
     "IsReceipt"},
    {"status_sample", true, "pain002/iso20022js-nordea-pain_002_v3_txn_reject.xml",
     "samples/iso20022js-nordea-pain_002_v3_txn_reject", "IsReceptionReturn"},
    {"status_sample_blocks", true,
     "pain002/corporatejs-pain002-4-accepted-and-rejected-payments.xml",
     "samples/corporatejs-pain002-4-accepted-and-rejected-payments", "IsReceptionReturn"},
    {"group_reject_sample", true, "pain002/iso20022js-nordea-pain_002_v3_group_reject.xml",
     "samples/iso20022js-nordea-pain_002_v3_group_reject", "IsReceptionReturn"},
    {"credit_fixture", false, "camt054_credit_cases.xml", "camt054_credit_cases", "IsOcr"},
    {"debit_fixture", false, "camt054_debit_cases.xml", "camt054_debit_cases", "IsReceipt"},
    {"status_fixture", false, "pain002_statuses.xml", "pain002_statuses", "IsReceptionReturn"},
    {"resolution_fixture", false, "camt029_resolution.xml", "camt029_resolution",
     "IsCancelationReturn"},
};

class ReadIsoCliTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadIsoCliTest, PrintsWhatTheReaderGives) {
  const ReadCase& c = GetParam();
  const fs::path own = fs::path(SourceDir()) / "tests/data/iso20022/in";
  // Kept to the sample rows, so the fixture rows do not depend on the samples folder.
  if (c.sample) SORVALEN_REQUIRE_SAMPLES();
  const std::string file = ((c.sample ? fs::path(SamplesDir()) : own) / c.file).string();
  const Json expected =
      Json::parse(ReadFileBytes((own / (std::string(c.expected) + ".expected.json")).string()));

  // Both passes compare with the same expected JSON, which is how the file and standard input are
  // shown to read alike.
  for (bool from_stdin : {false, true}) {
    SCOPED_TRACE(from_stdin ? "standard input" : "file name");
    const CliRun run =
        from_stdin ? RunSorvalen("read -", file) : RunSorvalen("read '" + file + "'");
    // A failed run ends the test here, before its output is parsed as JSON; if the named file
    // fails, standard input is not tried.
    ASSERT_EQ(run.status, 0) << run.err;
    const Json out = Json::parse(run.out);
    for (const char* flag :
         {"IsTelepay", "IsBBS", "IsReceipt", "IsOcr", "IsReceptionReturn", "IsCancelationReturn"}) {
      // Tests the false flags as well as the true one: for credit_sample IsOcr must be true and
      // the other five false. The std::string makes this a comparison of text, not of two
      // pointers.
      EXPECT_EQ(out["kind"][flag].get<bool>(), std::string(flag) == c.kind) << flag;
    }
    EXPECT_TRUE(out["kind"]["IsISO20022"].get<bool>());
    EXPECT_EQ(out["payments"], expected["payments"]);
    EXPECT_EQ(out["OrgNumber"], expected["OrgNumber"]);
    // An empty account list in the expected JSON corresponds to null in the command's output, so
    // it is turned into null before comparing; [] and null are not equal.
    const Json giros = expected["GiroSourceList"].empty() ? Json() : expected["GiroSourceList"];
    EXPECT_EQ(out["ListOfPaymentGiros"], giros);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadIsoCliTest, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvalen::test
