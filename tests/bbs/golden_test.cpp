// Whole BBS files written through Paymentfile, byte for byte against tests/data/bbs/: Windows-1252
// bytes, CR LF line ends, "ÆØÅ" in names counted as one character each.
// scripts/update-golden.sh rewrites the expected files (review the diff before committing).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bbs/sample_payments.h"
#include "sorvalen/paymentfile.h"
#include "support/golden.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

struct GoldenCase {
  const char* name;
  test::BbsSample (*sample)();
  const char* file_name;  // with UseFilePrefix on
};
const GoldenCase kGoldenCases[] = {
    {"domestic", test::DomesticSample, "IDIRREM_01.BBS"},
    {"wages", test::WageSample, "LDIRREM_01.BBS"},
    {"assignments", test::AssignmentSample, "IDIRREM_01.BBS"},
};

class BbsGoldenTest : public ::testing::TestWithParam<GoldenCase> {
 protected:
  void SetUp() override { SetFixedNow(DateValue::FromYmd(2024, 3, 5, 10, 15, 0)); }
  void TearDown() override { SetFixedNow(std::nullopt); }
};

TEST_P(BbsGoldenTest, FileMatches) {
  const GoldenCase& c = GetParam();
  test::BbsSample sample = c.sample();
  Paymentfile pf;
  pf.BBSCustomerid = sample.BBSCustomerid;
  pf.BBSContractid = sample.BBSContractid;
  pf.Companyname = sample.Companyname;
  pf.GiroFromSetting = sample.GiroFromSetting;
  pf.HeadSequencenr = sample.HeadSequencenr;
  pf.UseFilePrefix = true;
  pf.UseClientSpecificFilename = "_01";
  const std::string dir = test::TempDir(std::string("bbs-golden-") + c.name);
  std::string written;
  ASSERT_TRUE(pf.WritePaymentfile(1, sample.paymenttype, sample.payments, dir, written))
      << pf.m_error;
  EXPECT_EQ(written, dir + "/" + c.file_name);
  EXPECT_EQ(pf.HeadSequencenr, 42);

  const std::string expected_path =
      test::SourceDir() + "/tests/data/bbs/" + std::string(c.name) + ".BBS";
  EXPECT_TRUE(test::MatchesGolden(expected_path, test::ReadFileBytes(written), "cp1252"));
}
INSTANTIATE_TEST_SUITE_P(Cases, BbsGoldenTest, ::testing::ValuesIn(kGoldenCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvalen
