// `sorvalen hash` and `sorvalen asic` as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "asic/zip_read.h"
#include "cli/cli_run.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

// A cut-down payment file, used as the valid input by the tests below.
constexpr const char* kPain001 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\"><CstmrCdtTrfInitn>"
    "<GrpHdr><MsgId>CLI-1</MsgId><InitgPty><Id><OrgId><Othr><Id>999888777</Id><SchmeNm><Cd>CUST"
    "</Cd></SchmeNm></Othr></OrgId></Id></InitgPty></GrpHdr><PmtInf><DbtrAcct><Id><Othr><Id>"
    "12345678903</Id></Othr></Id></DbtrAcct></PmtInf></CstmrCdtTrfInitn></Document>\n";

// Runs both commands on the same file and expects the digest printed by the first inside the
// archive written by the second.
TEST(AsicCliTest, HashEqualsTheManifestDigestOfTheArchive) {
  const std::string dir = test::TempDir("asic_cli");
  test::WriteFileBytes(dir + "/p.xml", kPain001);
  const auto hash = test::RunSorvalen("hash '" + dir + "/p.xml'");
  ASSERT_EQ(hash.status, 0) << hash.err;
  // Stops here on a wrong length, before the digest is cut out of the output.
  ASSERT_EQ(hash.out.size(), 45u);  // 44 Base64 characters and a line break
  const std::string digest = hash.out.substr(0, 44);

  // The paths are put in single quotes because the arguments are written as shell text.
  const auto asic = test::RunSorvalen(
      "--now 2024-03-15T10:00:00 asic --name pain.xml --ssn "
      "01017012345 --auth-ref R-1 --auth-time T --out '" +
      dir + "/p.asice' '" + dir + "/p.xml'");
  ASSERT_EQ(asic.status, 0) << asic.err;
  EXPECT_EQ(asic.out, "");
  const auto entries = test::ReadZip(test::ReadFileBytes(dir + "/p.asice"));
  // Must hold before the entries are indexed below.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "pain.xml");
  // Searching for the digest together with its element shows that it stands as the whole value,
  // not as part of a longer one.
  EXPECT_NE(entries[2].bytes.find("<ns2:DigestValue>" + digest + "</ns2:DigestValue>"),
            std::string::npos);
  EXPECT_NE(entries[1].bytes.find("<Identification>01017012345</Identification>"),
            std::string::npos);
}

// One failing command line with the exit status and the exact error text it must give.
struct CliFailure {
  const char* name;
  const char* args;  // {dir} is the test folder
  int status;
  const char* err;
};
// Status 1 marks refused content or names, 2 a missing option or a file that cannot be opened. In
// the ssn case the shell's printf reads \377 as one octal escape and 70 as plain digits; byte 255
// does not occur in UTF-8.
const CliFailure kFailures[] = {
    {"hash_not_xml", "hash '{dir}/bad.xml'", 1, "sorvalen: Cant load paymentfileSB\n"},
    {"hash_missing_file", "hash '{dir}/none.xml'", 2,
     "sorvalen: cannot open {dir}/none.xml: No such file or directory\n"},
    {"asic_not_xml", "asic --name p.xml --ssn 1 --auth-ref R --out '{dir}/o.asice' '{dir}/bad.xml'",
     1, "sorvalen: Cant load paymentfileSB\n"},
    {"asic_name_climbs_out",
     "asic --name ../p.xml --ssn 1 --auth-ref R --out '{dir}/o.asice' '{dir}/p.xml'", 1,
     "sorvalen: Cannot add to the archive: entry name not allowed (absolute, \\, NUL or ..): "
     "../p.xml\n"},
    // Bytes approval data cannot carry as text are refused, not dropped from it.
    {"asic_ssn_not_utf8",
     "asic --name p.xml --ssn \"$(printf '0101\\37770')\" --auth-ref R --out '{dir}/o.asice' "
     "'{dir}/p.xml'",
     1, "sorvalen: not UTF-8 text: ssn\n"},
    {"asic_auth_ref_control_character",
     "asic --name p.xml --ssn 1 --auth-ref \"$(printf 'R\\001')\" --out '{dir}/o.asice' "
     "'{dir}/p.xml'",
     1, "sorvalen: not UTF-8 text: authReference\n"},
    {"asic_name_in_package_folder",
     "asic --name Meta-Inf/p.xml --ssn 1 --auth-ref R --out '{dir}/o.asice' '{dir}/p.xml'", 1,
     "sorvalen: Cannot add to the archive: entry name reserved for the package: Meta-Inf/p.xml\n"},
    {"asic_without_name", "asic --ssn 1 --auth-ref R --out '{dir}/o.asice' '{dir}/p.xml'", 2,
     "sorvalen: --name is required\n"},
    {"asic_out_unwritable",
     "asic --name p.xml --ssn 1 --auth-ref R --out '{dir}/no/o.asice' '{dir}/p.xml'", 2,
     "sorvalen: cannot open {dir}/no/o.asice: No such file or directory\n"},
};
class AsicCliFailureTest : public ::testing::TestWithParam<CliFailure> {};

// Replaces every {dir}. The search resumes at the start of the inserted text, so dir must not
// contain {dir} itself, or the loop would not end.
std::string Fill(std::string text, const std::string& dir) {
  for (auto at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at))
    text.replace(at, 5, dir);
  return text;
}

TEST_P(AsicCliFailureTest, ExitStatusAndOneErrorLine) {
  // A folder named after the case keeps the cases from seeing each other's files.
  const std::string dir = test::TempDir(std::string("asic_cli_") + GetParam().name);
  test::WriteFileBytes(dir + "/p.xml", kPain001);
  // Both inputs are written for every case; none.xml and the folder "no" are left out on purpose,
  // since two cases need them absent.
  test::WriteFileBytes(dir + "/bad.xml", "not xml");
  const auto r = test::RunSorvalen(Fill(GetParam().args, dir));
  EXPECT_EQ(r.status, GetParam().status);
  // The expected text is filled in too, because some messages quote the path.
  EXPECT_EQ(r.err, Fill(GetParam().err, dir));
  EXPECT_EQ(r.out, "");
  // A refused asic run must not leave an archive at the requested place.
  EXPECT_FALSE(std::filesystem::exists(dir + "/o.asice"));
}
// The case name becomes the test's suffix, so names must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AsicCliFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvalen
