// Paymentfile's write operations: file names and folders, counters handed back, and every way a
// write fails (result, exact m_error, no file left behind, counters unchanged).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/fault_hook.h"
#include "sorvalen/paymentfile.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

namespace fs = std::filesystem;

// Searching resumes after the inserted text, so a replacement that itself contains from is not
// replaced again. With to "/tmp/x", "open %D/a" becomes "open /tmp/x/a" and the search goes on at
// "/a". from must not be empty, as an empty text is found at every position and the loop would not
// end.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

// Every test starts from the same state: a fixed clock, counters 41 and 7, and one payment with a
// single sub-payment of 100. The tests compare results with these values, so changing one here
// means changing the expectations that repeat it.
class PaymentfileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The fixed time lives outside the fixture object, so TearDown has to undo it or later tests
    // in the process would inherit it.
    SetFixedNow(DateValue::FromYmd(2024, 3, 5, 10, 15, 0));
    pf.BBSCustomerid = "1234567";
    pf.BBSContractid = "123456789";
    pf.Companyname = "Sorvalen AS";
    pf.GiroFromSetting = "12345678903";
    // Starting values the tests can tell from a default: a successful BBS write must give 42 here,
    // while a failed write must still show 41 and 7.
    pf.HeadSequencenr = 41;
    pf.TelepayTransSequence = 7;
    Payment p;
    p.Name = "Ærlig Øl";
    p.Giro = "98765432101";
    p.paymentdate = DateValue::FromYmd(2024, 3, 15);
    // Add returns the stored payment and AddSubPayment the stored sub-payment, so the KID lands in
    // the collection and not in a copy. p has been moved from and is not used again.
    payments.Add(std::move(p)).AddSubPayment(*Currency::Parse("100")).KID = "12345";
  }
  void TearDown() override {
    // A fault that was armed but never reached would otherwise fire in whichever test runs next.
    fault::Reset();
    SetFixedNow(std::nullopt);
  }

  Paymentfile pf;
  Collection<Payment> payments;
};

struct NameCase {
  const char* name;
  std::int16_t paymentformat;
  bool use_prefix;
  std::int16_t paymenttype;
  const char* client_part;
  const char* want_file;
};
// The expected name is prefix, base name, client part and extension in that order. For
// telepay_domestic, payment type 3 gives "I", format 2 gives "TILTB" and ".TBD", and the client
// part "_01" goes between them: ITILTB_01.TBD. Payment type 1 gives "L" instead, and without
// UseFilePrefix the type does not show in the name.
constexpr NameCase kNameCases[] = {
    {"no_prefix", 1, false, 1, "", "DIRREM.BBS"},
    {"wage_prefix_and_client_part", 1, true, 1, "_7", "LDIRREM_7.BBS"},
    {"domestic_prefix", 1, true, 3, "", "IDIRREM.BBS"},
    {"telepay_domestic", 2, true, 3, "_01", "ITILTB_01.TBD"},
    {"telepay_no_prefix", 2, false, 1, "", "TILTB.TBD"},
};

class WriteNameTest : public PaymentfileWriteTest,
                      public ::testing::WithParamInterface<NameCase> {};

// With or without a final "/" the folder gives the same full path.
TEST_P(WriteNameTest, FileNameAndFolder) {
  const NameCase& c = GetParam();
  pf.UseFilePrefix = c.use_prefix;
  pf.UseClientSpecificFilename = c.client_part;
  const std::string dir = test::TempDir(std::string("write-name-") + c.name);
  // Both rounds write the same name in the same folder, so the second also shows that a write over
  // an existing file succeeds.
  for (const std::string& destpath : {dir, dir + "/"}) {
    std::string written;
    ASSERT_TRUE(pf.WritePaymentfile(c.paymentformat, c.paymenttype, payments, destpath, written))
        << pf.m_error;
    EXPECT_EQ(written, dir + "/" + c.want_file);
    EXPECT_TRUE(fs::is_regular_file(written));
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, WriteNameTest, ::testing::ValuesIn(kNameCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A BBS write hands back HeadSequencenr only; a failure before it leaves the old text standing
// through the later success.
TEST_F(PaymentfileWriteTest, CountersAndErrorAfterSuccess) {
  const std::string dir = test::TempDir("write-counters");
  std::string written;
  // Payment type 99 is refused for BBS before anything is written. The refusal must not use up a
  // sequence number, which is why the next write gives 42 and not 43.
  EXPECT_FALSE(pf.WritePaymentfile(1, 99, payments, dir, written));
  EXPECT_EQ(pf.m_error, "Not supported on this format");
  ASSERT_TRUE(pf.WritePaymentfile(1, 3, payments, dir, written));
  EXPECT_EQ(pf.m_error, "Not supported on this format");
  EXPECT_EQ(pf.HeadSequencenr, 42);
  EXPECT_EQ(pf.TelepayTransSequence, 7);
  // This write starts from the 42 the previous one handed back, so the counter moves on without
  // the host setting it.
  ASSERT_TRUE(pf.WritePaymentfile(1, 3, payments, dir, written));
  EXPECT_EQ(pf.HeadSequencenr, 43);
  // The file holds 80-character Windows-1252 lines ending in CR LF ("Ø" is one byte).
  const std::string bytes = test::ReadFileBytes(written);
  // Each line is 80 characters plus CR LF, 82 bytes. The payee's name has 8 characters but takes
  // 10 bytes in UTF-8, so a file left in UTF-8 would break the multiple of 82.
  EXPECT_EQ(bytes.size() % 82, 0u);
  EXPECT_NE(bytes.find("\xC6rlig \xD8l"), std::string::npos);
  // Offset 80, counted from 0, is the first byte after the 80 characters of the first line.
  EXPECT_EQ(bytes.substr(80, 2), "\r\n");
}

// A Telepay write hands back both counters.
TEST_F(PaymentfileWriteTest, TelepayCountersReadBack) {
  const std::string dir = test::TempDir("write-telepay-counters");
  std::string written;
  ASSERT_TRUE(pf.WritePaymentfile(2, 3, payments, dir, written)) << pf.m_error;
  // Only a change is required here; how far a Telepay write advances each counter is not fixed by
  // this test.
  EXPECT_NE(pf.HeadSequencenr, 41);
  EXPECT_NE(pf.TelepayTransSequence, 7);
  EXPECT_EQ(test::ReadFileBytes(written).size() % 82, 0u);
}

// Every failure of WritePaymentfile: false, the exact m_error ("%D" stands for the test's
// folder), no file at the destination, counters and retFilename untouched.
struct WriteFailureCase {
  const char* name;
  std::int16_t paymentformat;
  std::int16_t paymenttype;
  // Prepares the call; returns the destination folder.
  std::function<std::string(Paymentfile&, Collection<Payment>&, const std::string& dir)> setup;
  const char* want_error;
};

// Setup for the rows whose format and payment type alone make the write fail: nothing is changed
// and the folder itself is the destination.
std::string Plain(Paymentfile&, Collection<Payment>&, const std::string& dir) { return dir; }

// The first rows fail on the arguments or the payment, the later ones on the folder or an armed
// file fault. The texts are compared whole, so rewording a message in the library means changing
// its row. The table is const and not constexpr because std::function cannot be a compile-time
// constant.
const WriteFailureCase kWriteFailures[] = {
    {"bbs_cancellation", 1, 98, Plain, "Not supported on this format"},
    {"telepay_cancellation", 2, 99, Plain, "Not supported on this format"},
    {"unknown_format", 7, 3, Plain, "WritePaymentfile: Unknown paymentformat 7"},
    {"writer_fails_without_text", 1, 5, Plain, "WritePaymentfile: Unsupported paymenttype 5"},
    {"bbs_foreign", 1, 2, Plain, "Utenlandsremittering er ikke støttet i BBS-formatet"},
    {"record_failure", 1, 3,
     [](Paymentfile&, Collection<Payment>& p, const std::string& dir) {
       // A default DateValue counts as no date. The change reaches this row only, since the
       // fixture builds a new payment for each test.
       p.Item(1).paymentdate = DateValue();
       return dir;
     },
     "Rec30: paymentdate missing"},
    {"missing_folder", 1, 3,
     [](Paymentfile&, Collection<Payment>&, const std::string& dir) { return dir + "/missing"; },
     "WritePaymentfile: Cannot open %D/missing/DIRREM.BBS: No such file or directory"},
    {"disk_full", 1, 3,
     [](Paymentfile&, Collection<Payment>&, const std::string& dir) {
       // Without further arguments this fault is reported as a full disk, unlike the open, write
       // and close faults, which give an input/output error.
       fault::FailNext("file.sync");
       return dir;
     },
     "WritePaymentfile: Cannot write %D/DIRREM.BBS: No space left on device"},
    {"open_fails", 1, 3,
     [](Paymentfile&, Collection<Payment>&, const std::string& dir) {
       fault::FailNext("file.open");
       return dir;
     },
     "WritePaymentfile: Cannot open %D/DIRREM.BBS: Input/output error"},
    {"write_fails", 1, 3,
     [](Paymentfile&, Collection<Payment>&, const std::string& dir) {
       fault::FailNext("file.write", 1, 2);
       return dir;
     },
     "WritePaymentfile: Cannot write %D/DIRREM.BBS: Input/output error"},
    {"close_fails", 1, 3,
     [](Paymentfile&, Collection<Payment>&, const std::string& dir) {
       // By the time of the close the content has been written, yet the call must still fail and
       // remove what it wrote.
       fault::FailNext("file.close");
       return dir;
     },
     "WritePaymentfile: Cannot close %D/DIRREM.BBS: Input/output error"},
};

class WriteFailureTest : public PaymentfileWriteTest,
                         public ::testing::WithParamInterface<WriteFailureCase> {};

// setup runs last before the write, because it needs the folder and may arm a fault meant for the
// next file operation. The final check looks at dir and not destpath: in missing_folder the
// destination is dir/missing, so an empty dir also proves that the write did not create the
// folder.
TEST_P(WriteFailureTest, FailsCleanly) {
  const WriteFailureCase& c = GetParam();
  const std::string dir = test::TempDir(std::string("write-fail-") + c.name);
  const std::string destpath = c.setup(pf, payments, dir);
  // A value of its own shows that a failed write does not assign the name at all, not even an
  // empty text.
  std::string written = "untouched";
  EXPECT_FALSE(pf.WritePaymentfile(c.paymentformat, c.paymenttype, payments, destpath, written));
  EXPECT_EQ(pf.m_error, Replace(c.want_error, "%D", dir));
  EXPECT_EQ(written, "untouched");
  EXPECT_EQ(pf.HeadSequencenr, 41);
  EXPECT_EQ(pf.TelepayTransSequence, 7);
  EXPECT_TRUE(fs::is_empty(dir)) << "a file was left in " << dir;
}
INSTANTIATE_TEST_SUITE_P(Cases, WriteFailureTest, ::testing::ValuesIn(kWriteFailures),
                         [](const auto& i) { return std::string(i.param.name); });

// ISO 20022 (pain.001): saved under its name, no counters handed back; the buffers receive the
// same text; a failed save leaves no file and the save error right after the colon.
class IsoWriteTest : public PaymentfileWriteTest {
 protected:
  // The base SetUp has to run before the payment is edited, since it is what puts Item(1) into the
  // collection.
  void SetUp() override {
    SORVALEN_REQUIRE_SCHEMAS();
    PaymentfileWriteTest::SetUp();
    // The variable belongs to the whole process, so TearDown removes it. setenv copies the text,
    // so the temporary string may go away after the call.
    setenv("SORVALEN_SCHEMA_DIR", test::SchemasDir().c_str(), 1);
    pf.SetCompanyAddress("adresse\tpostnr\tpoststed\tlandkode\r\nStorgata 1\t0150\tOslo\tno");
    pf.msgid = "MSG1";
    pf.ISOInitgPtyID = "999888777";
    pf.ISODbtrId = "999888777";
    pf.SetOrgNumber("999888777");
    Payment& p = payments.Item(1);
    p.Address = "Gate 1";
    p.GiroPaidFrom = "12345678903";
    p.GiroPaidFromBIC = "DNBANOKKXXX";
    p.Reference = "E2E-1";
    p.PostalCode = "0150";
    p.City = "Oslo";
  }
  void TearDown() override {
    unsetenv("SORVALEN_SCHEMA_DIR");
    PaymentfileWriteTest::TearDown();
  }
};

// The file, the string buffer and the binary buffer come from three separate writes. They can be
// compared byte for byte because the clock stands still and msgid is fixed. The buffer calls take
// an empty destination folder.
TEST_F(IsoWriteTest, SavesAndFillsBuffers) {
  pf.UseFilePrefix = true;
  const std::string dir = test::TempDir("write-iso");
  std::string written;
  ASSERT_TRUE(pf.WritePaymentfile(3, 3, payments, dir, written)) << pf.m_error;
  EXPECT_EQ(written, dir + "/IISO20022.xml");
  EXPECT_EQ(pf.HeadSequencenr, 41);
  EXPECT_EQ(pf.TelepayTransSequence, 7);
  const std::string file = test::ReadFileBytes(written);
  // rfind with position 0 can match only at the start, so this checks that the file begins with
  // the declaration.
  EXPECT_EQ(file.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u);
  StringBuffer sb;
  BinaryBuffer bd;
  ASSERT_TRUE(pf.WritePaymentfileSB(3, 3, payments, "", sb)) << pf.m_error;
  ASSERT_TRUE(pf.WritePaymentfileBD(3, 3, payments, "", bd)) << pf.m_error;
  EXPECT_EQ(sb.GetAsString(), file);
  EXPECT_EQ(bd.bytes(), file);
}

TEST_F(IsoWriteTest, CancellationName) {
  pf.UseFilePrefix = true;
  const std::string dir = test::TempDir("write-camt055");
  // A cancellation write accepts an empty collection; only the file name matters here, where type
  // 99 gives the prefix "S".
  Collection<Payment> none;
  std::string written;
  ASSERT_TRUE(pf.WritePaymentfile(3, 99, none, dir, written)) << pf.m_error;
  EXPECT_EQ(written, dir + "/SISO_CAMT055_.xml");
}

// ISOVersion picks the message versions of both ISO writers: 0 and 3 the 2009 ones, 9 those of
// 2019; another value refuses an ISO write (file and buffers alike), while the flat formats do
// not read it.
TEST_F(IsoWriteTest, VersionSetting) {
  struct Case {
    std::int16_t setting;
    const char* pain;  // the namespace's message name; empty: refused
    const char* camt;
  } cases[] = {{0, "pain.001.001.03", "camt.055.001.01"},
               {3, "pain.001.001.03", "camt.055.001.01"},
               {9, "pain.001.001.09", "camt.055.001.08"},
               {1, "", ""},
               {-9, "", ""}};
  Collection<Payment> cancelled;
  // Add returns the stored element, so the fields set through c end up in cancelled.
  Payment& c = cancelled.Add(Payment());
  c.OrgMsgId = "MSG1";
  c.OrgBatchID = "E2E-1";
  c.paymenttype = 3;
  c.GiroPaidFrom = "12345678903";
  c.paymentdate = DateValue::FromYmd(2024, 3, 15);
  const std::string dir = test::TempDir("write-iso-version");
  for (const auto& k : cases) {
    const std::string label = std::to_string(k.setting);
    pf.ISOVersion = k.setting;
    // A successful write leaves an older text in m_error, so it is cleared to make sure a
    // refusal's text comes from this round.
    pf.m_error.clear();
    StringBuffer pain, camt;
    // Both writes run before either result is checked, so a refusal of one cannot hide what the
    // other did.
    const bool wrote_pain = pf.WritePaymentfileSB(3, 3, payments, "", pain);
    const bool wrote_camt = pf.WritePaymentfileSB(3, 99, cancelled, "", camt);
    if (!*k.pain) {
      std::string written;
      // Fails if even one of the two buffer writes went through.
      EXPECT_FALSE(wrote_pain || wrote_camt) << label;
      EXPECT_FALSE(pf.WritePaymentfile(3, 98, cancelled, dir, written)) << label;
      EXPECT_EQ(pf.m_error,
                "WritePaymentfile: ISOVersion must be 3 (pain.001.001.03, camt.055.001.01) or 9 "
                "(pain.001.001.09, camt.055.001.08), not " +
                    label);
      EXPECT_TRUE(fs::is_empty(dir)) << label;
      EXPECT_TRUE(pf.WritePaymentfile(2, 3, payments, dir, written)) << label << pf.m_error;
      // The next refused setting expects an empty folder again, so the Telepay file must go.
      fs::remove(written);
      continue;
    }
    ASSERT_TRUE(wrote_pain && wrote_camt) << label << ": " << pf.m_error;
    const std::string ns = "xmlns=\"urn:iso:std:iso:20022:tech:xsd:";
    // The closing quote is part of the search, so the namespace must end with exactly this
    // version.
    EXPECT_NE(pain.GetAsString().find(ns + k.pain + "\""), std::string::npos) << label;
    EXPECT_NE(camt.GetAsString().find(ns + k.camt + "\""), std::string::npos) << label;
    // The cancellation also names the message it cancels, and that name has to follow the same
    // setting: with 9 it is pain.001.001.09.
    EXPECT_NE(camt.GetAsString().find(std::string("<OrgnlMsgNmId>") + k.pain), std::string::npos)
        << label;
  }
}

TEST_F(IsoWriteTest, FailedSaveLeavesNoFile) {
  const std::string dir = test::TempDir("write-iso-fail");
  std::string written;
  fault::FailNext("save");
  EXPECT_FALSE(pf.WritePaymentfile(3, 3, payments, dir, written));
  EXPECT_EQ(pf.m_error,
            "WritePaymentfile:Cannot open " + dir + "/ISO20022.xml: Input/output error");
  EXPECT_TRUE(written.empty());
  EXPECT_TRUE(fs::is_empty(dir));
  // A fault fires for one operation, so the second failure is armed anew after the first write has
  // used up its own.
  fault::FailNext("file.sync");
  EXPECT_FALSE(pf.WritePaymentfile(3, 3, payments, dir, written));
  EXPECT_EQ(pf.m_error,
            "WritePaymentfile:Cannot write " + dir + "/ISO20022.xml: No space left on device");
  EXPECT_TRUE(fs::is_empty(dir));
}

// The buffer operations are for ISO 20022 only; a refusal leaves the host's buffer as it was.
struct BufferCase {
  const char* name;
  std::int16_t paymentformat;
  bool binary;
  const char* want_error;
};
// Formats 1 and 2 are known but have no buffer output, while 9 and 0 are no format at all and get
// the other message. The texts must match the library's letter for letter, spelling included.
constexpr BufferCase kBufferCases[] = {
    {"string_bbs", 1, false, "This method is onlys supported for ISO-files(xml)"},
    {"binary_telepay", 2, true, "This method is onlys supported for ISO-files(xml)"},
    {"string_unknown_format", 9, false, "WritePaymentfile: Unknown paymentformat 9"},
    {"binary_unknown_format", 0, true, "WritePaymentfile: Unknown paymentformat 0"},
};

class WriteBufferTest : public PaymentfileWriteTest,
                        public ::testing::WithParamInterface<BufferCase> {};

// Both buffers are filled although each row passes only one, so the checks after the call need not
// know which one was used.
TEST_P(WriteBufferTest, RefusesFlatFormats) {
  const BufferCase& c = GetParam();
  StringBuffer sb("keep");
  BinaryBuffer bd("keep");
  const bool ok = c.binary ? pf.WritePaymentfileBD(c.paymentformat, 3, payments, "", bd)
                           : pf.WritePaymentfileSB(c.paymentformat, 3, payments, "", sb);
  EXPECT_FALSE(ok);
  EXPECT_EQ(pf.m_error, c.want_error);
  EXPECT_EQ(sb.GetAsString(), "keep");
  EXPECT_EQ(bd.bytes(), "keep");
  EXPECT_EQ(pf.HeadSequencenr, 41);
}
INSTANTIATE_TEST_SUITE_P(Cases, WriteBufferTest, ::testing::ValuesIn(kBufferCases),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvalen
