/*
 * Writes archives with ZipWriter and checks them from outside: through libzip in ReadZip, through
 * the raw local headers in LocalHeaderTimes, and through tools on the machine. Entries are added
 * in order and Write then gives either the bytes or a Failure with kind, entry and detail. Adding
 * a name reports nothing, so the name rules are tested by what Write returns. Tests that depend on
 * the time use a fixture with a fixed clock.
 */
#include "platform/zip.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <string>

#include "asic/zip_read.h"
#include "sorvalen/date_value.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

// The fixed time has an odd second, 31, so that the two-second steps of the MS-DOS time show in
// the result. TearDown releases the clock for the tests that follow.
class ZipWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFixedNow(DateValue::FromYmd(2024, 3, 15, 13, 45, 31)); }
  void TearDown() override { SetFixedNow(std::nullopt); }
};

// Builds a new writer on each call, so two archives made from it share no state. The mimetype goes
// in through AddText and is expected uncompressed, while the other three go through AddEntry and
// are expected deflated.
ZipWriter FourEntries() {
  ZipWriter z;
  z.AddEntry("pain.xml", std::string(2000, 'a') + "ÆØÅ");
  z.AddEntry("ApprovalData/ApprovalData01.xml", "<Document/>\n");
  z.AddEntry("META-INF/ASiCManifest.xml", "<ASiCManifest/>\n");
  z.AddText("mimetype", "application/vnd.etsi.asic-e+zip");
  return z;
}

TEST_F(ZipWriterTest, EntriesInOrderMimetypeStoredOthersDeflatedTimesFromClock) {
  ZipWriter::Failure error;
  auto archive = FourEntries().Write(error);
  ASSERT_TRUE(archive) << error.detail;
  auto entries = test::ReadZip(*archive);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "pain.xml");
  EXPECT_EQ(entries[1].name, "ApprovalData/ApprovalData01.xml");
  EXPECT_EQ(entries[2].name, "META-INF/ASiCManifest.xml");
  EXPECT_EQ(entries[3].name, "mimetype");
  EXPECT_EQ(entries[0].bytes, std::string(2000, 'a') + "ÆØÅ");
  EXPECT_EQ(entries[3].bytes, "application/vnd.etsi.asic-e+zip");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(entries[i].method, ZIP_CM_DEFLATE) << entries[i].name;
  EXPECT_EQ(entries[3].method, ZIP_CM_STORE);
  // 2024-03-15 13:45:31 in MS-DOS form (two-second steps).
  const std::uint16_t dos_date = ((2024 - 1980) << 9) | (3 << 5) | 15;
  // Hours sit from bit 11, minutes from bit 5 and half seconds below: 13 * 2048 + 45 * 32 + 15 =
  // 28079. The odd second is lost, so a reader sees 13:45:30.
  const std::uint16_t dos_time = (13 << 11) | (45 << 5) | (31 / 2);
  auto times = test::LocalHeaderTimes(*archive);
  // The walk moves from header to header by the sizes they state and stops at the first thing that
  // is no local header. Four results thus also show that those sizes are right.
  ASSERT_EQ(times.size(), 4u);
  for (auto [t, d] : times) {
    EXPECT_EQ(t, dos_time);
    EXPECT_EQ(d, dos_date);
  }
}

TEST_F(ZipWriterTest, SameEntriesAtSameMomentGiveSameBytes) {
  ZipWriter::Failure error;
  auto a = FourEntries().Write(error);
  auto b = FourEntries().Write(error);
  ASSERT_TRUE(a && b) << error.detail;
  EXPECT_EQ(*a, *b);
  // Three seconds later, because one would not always show: 30 and 31 both halve to 15, whereas 34
  // gives 17 and changes the header bytes.
  SetFixedNow(DateValue::FromYmd(2024, 3, 15, 13, 45, 34));
  auto c = FourEntries().Write(error);
  ASSERT_TRUE(c) << error.detail;
  EXPECT_NE(*a, *c);
}

TEST_F(ZipWriterTest, EmptyArchiveIsReadable) {
  ZipWriter::Failure error;
  auto archive = ZipWriter().Write(error);
  ASSERT_TRUE(archive) << error.detail;
  std::string problem;
  // ReadZip gives an empty list for an unreadable archive too. Only the empty problem text tells
  // the two apart.
  EXPECT_TRUE(test::ReadZip(*archive, &problem).empty());
  EXPECT_EQ(problem, "");
}

using Kind = ZipWriter::Failure::Kind;
struct BadNameCase {
  const char* name;
  // The names are string_view so that one with a NUL inside keeps its full length.
  std::string_view first;
  std::string_view second;
  Kind kind;
  std::string_view entry;
};
// For duplicates the reported entry is the second name, as it was written there. The path
// a/../../x.xml goes one step down and two up, so it ends above the root. A NUL is reported under
// the same kind as a backslash, and a device name counts in any case and with an extension, as in
// Con.xml.
constexpr BadNameCase kBadNames[] = {
    {"empty", "", "b", Kind::kEmptyName, ""},
    {"absolute", "/etc/x", "b", Kind::kAbsoluteName, "/etc/x"},
    {"backslash", "ApprovalData\\ApprovalData01.xml", "b", Kind::kBackslashName,
     "ApprovalData\\ApprovalData01.xml"},
    {"nul", std::string_view("a\0b", 3), "b", Kind::kBackslashName, std::string_view("a\0b", 3)},
    {"climbs_out", "../x.xml", "b", Kind::kClimbingName, "../x.xml"},
    {"climbs_out_deeper", "a/../../x.xml", "b", Kind::kClimbingName, "a/../../x.xml"},
    {"twice", "mimetype", "mimetype", Kind::kDuplicateName, "mimetype"},
    // Names that pass the above but unpack to another name, to no file or onto another entry.
    {"twice_but_for_case", "META-INF/a.xml", "meta-inf/A.XML", Kind::kDuplicateName,
     "meta-inf/A.XML"},
    {"dot_step", "a/./p.xml", "b", Kind::kUnsafeName, "a/./p.xml"},
    {"lone_dot", ".", "b", Kind::kUnsafeName, "."},
    {"empty_step", "a//p.xml", "b", Kind::kUnsafeName, "a//p.xml"},
    {"folder_only", "p.xml/", "b", Kind::kUnsafeName, "p.xml/"},
    {"trailing_dot", "p.xml.", "b", Kind::kUnsafeName, "p.xml."},
    {"trailing_blank", "a /p.xml", "b", Kind::kUnsafeName, "a /p.xml"},
    {"control_character", "p\x01.xml", "b", Kind::kUnsafeName, "p\x01.xml"},
    {"colon", "c:p.xml", "b", Kind::kUnsafeName, "c:p.xml"},
    {"device_name", "a/Con.xml", "b", Kind::kUnsafeName, "a/Con.xml"},
    {"device_name_numbered", "LPT1", "b", Kind::kUnsafeName, "LPT1"},
    {"not_utf8", "p\xff.xml", "b", Kind::kUnsafeName, "p\xff.xml"},
};
class ZipBadNameTest : public ::testing::TestWithParam<BadNameCase> {};

// Both names are added without complaint and the failure comes from Write, with the kind and the
// name at fault.
TEST_P(ZipBadNameTest, WriteFailsWithReason) {
  ZipWriter z;
  z.AddEntry(std::string(GetParam().first), "1");
  z.AddEntry(std::string(GetParam().second), "2");
  ZipWriter::Failure error;
  EXPECT_FALSE(z.Write(error));
  EXPECT_EQ(error.kind, GetParam().kind);
  EXPECT_EQ(error.entry, GetParam().entry);
}
INSTANTIATE_TEST_SUITE_P(Cases, ZipBadNameTest, ::testing::ValuesIn(kBadNames),
                         [](const auto& i) { return std::string(i.param.name); });

// Near misses of the rules above: dots that are not a whole step or at its end, letters outside
// ASCII in valid UTF-8, a blank inside a name, and com10, which is not one of the numbered device
// names.
TEST_F(ZipWriterTest, DotsInsideNamesAndUtf8AreFine) {
  ZipWriter z;
  z.AddEntry("a..b/..c.xml", "x");
  z.AddEntry("Betaling \xC3\x86\xC3\x98\xC3\x85 com10.xml", "y");
  ZipWriter::Failure error;
  EXPECT_TRUE(z.Write(error)) << error.detail;
}

// ZIP keeps a name's length in 16 bits, file systems a step's in 255 bytes.
TEST_F(ZipWriterTest, NamesTooLongForZipOrFileSystemsFail) {
  // Each round adds 201 bytes, so the loop ends after 327 rounds at 65727 bytes. The steps have
  // only 200 bytes each, so it is the total length that fails here, while the name of 256 bytes
  // fails as a single step.
  std::string long_name;
  while (long_name.size() <= 65535) long_name += std::string(200, 'a') + "/";
  long_name += "p.xml";
  for (const std::string& name : {std::string(256, 'a'), long_name}) {
    ZipWriter z;
    z.AddEntry(name, "x");
    ZipWriter::Failure error;
    EXPECT_FALSE(z.Write(error));
    EXPECT_EQ(error.kind, Kind::kLongName) << name.size();
  }
  ZipWriter z;
  // Exactly 255 bytes is still allowed, which fixes the limit from both sides.
  z.AddEntry(std::string(255, 'a'), "x");
  ZipWriter::Failure error;
  EXPECT_TRUE(z.Write(error)) << error.detail;
}

// Other tools read the archive: unzip and Python's zipfile (each skipped when not installed).
TEST_F(ZipWriterTest, OtherToolsListAndTestTheArchive) {
  ZipWriter::Failure error;
  auto archive = FourEntries().Write(error);
  ASSERT_TRUE(archive) << error.detail;
  const std::string dir = test::TempDir("zip_tools");
  const std::string path = dir + "/a.zip";
  test::WriteFileBytes(path, *archive);
  // A probe run decides whether the tool is there. The path is in single quotes for the shell, so
  // blanks in the temporary folder's name do no harm.
  if (std::system("unzip -v >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tq '" + path + "' >/dev/null").c_str()), 0);
  }
  if (std::system("python3 -c 1 >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("python3 -m zipfile -t '" + path + "' >/dev/null").c_str()), 0);
  }
}

}  // namespace
}  // namespace sorvalen
