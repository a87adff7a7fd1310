// cBBS reading: OCR giro, direct remittance and AvtaleGiro lines.
#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <utility>
#include <vector>

#include "bbs/bbs_file.h"
#include "cli/cli_run.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

// An 80-character record: `fill` everywhere, then each UTF-8 text at its 1-based character
// position.
std::string Rec(std::vector<std::pair<int, std::string>> parts, char fill = '0') {
  // One cell per character, not per byte, so a two-byte letter such as Æ takes one position and
  // the fields after it stay in place. Parts are written in the order given, and a later one
  // overwrites an earlier one where they overlap.
  std::vector<std::string> chars(80, std::string(1, fill));
  for (const auto& [pos, text] : parts) {
    std::size_t at = static_cast<std::size_t>(pos - 1);
    for (std::size_t i = 0; i < text.size(); ++at) {
      // Length in bytes of the character at i: continuation bytes have 10 as their top two bits,
      // so they are added to the byte that starts it. Æ gives 2, a digit 1.
      std::size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      // Characters beyond position 80 are dropped, so the record stays 80 characters long.
      if (at < chars.size()) chars[at] = text.substr(i, n);
      i += n;
    }
  }
  std::string line;
  for (const auto& c : chars) line += c;
  return line;
}

// An OCR record 30. sign_and_amount is 18 characters: the sign place at 32, then 17 digits of øre
// in 33 to 49. The KID field is written last, so it covers whatever runs past 49. A short txn is
// not padded on the left: "1" gives 1000000 in positions 9 to 15.
std::string Ocr30(const std::string& txn, const std::string& ddmmyy, const std::string& serial,
                  const std::string& sign_and_amount, const std::string& kid) {
  // Right-aligns the KID in positions 50 to 74. It must be at most 25 characters, since the
  // subtraction is unsigned and would wrap to a huge length.
  std::string kid_field = std::string(25 - kid.size(), ' ') + kid;
  return Rec({{1, "NY091030"},
              {9, txn},
              {16, ddmmyy},
              {27, serial},
              {32, sign_and_amount},
              {50, kid_field}});
}
// The record 31 that follows an Ocr30. Pass the same txn to both so that their numbers agree; the
// payer's account begins at 48.
std::string Ocr31(const std::string& txn, const std::string& payer) {
  return Rec({{1, "NY091031"}, {9, txn}, {48, payer}});
}
// Opens an assignment. An 11-digit account fills positions 25 to 35; shorter values, as in
// Ocr20("1", "2"), are followed by zeros and serve where the test does not look at them.
std::string Ocr20(const std::string& agreement, const std::string& account) {
  return Rec({{1, "NY090020"}, {9, agreement}, {25, account}});
}

std::string Join(const std::vector<std::string>& lines, const char* eol = "\n") {
  std::string out;
  for (const auto& l : lines) out += l + eol;
  return out;
}

// Reads from memory, with the text in UTF-8. The reader is passed in so that the caller can look
// at its lists and m_error afterwards.
std::optional<Collection<Payment>> Read(cBBS& reader, const std::string& text) {
  return reader.EnumPaymentsSB(StringBuffer(text));
}

TEST(BbsReader, OcrAssignmentWithTwoTransactions) {
  // Both line ends must give the same payments, so a "\r" may not end up in a field or be taken
  // for part of the record.
  for (const char* eol : {"\n", "\r\n"}) {
    cBBS reader;
    auto got =
        Read(reader,
             Join({Rec({{1, "NY000010"}, {9, "00008080"}}), Ocr20("001008566", "12345678903"),
                   Ocr30("0000001", "200192", "01464", "000000000000102000", "0000531"),
                   Ocr31("0000001", "99990512341"),
                   Ocr30("0000002", "311299", "01465", "-00000000000012345", "12"),
                   Ocr31("0000002", "12345678901"), Rec({{1, "NY090088"}}), Rec({{1, "NY000089"}})},
                  eol));
    ASSERT_TRUE(got) << eol;
    ASSERT_EQ(got->Count(), 2u);
    const Payment& p1 = got->Item(1);
    EXPECT_TRUE(p1.IsPaymentIn);
    // In an OCR file the account of record 20 is the receiver, Giro, and the payer comes from
    // record 31. Direct remittance has it the other way round.
    EXPECT_EQ(p1.Giro, "12345678903");
    EXPECT_EQ(p1.GiroPaidFrom, "99990512341");
    EXPECT_EQ(p1.KID, "0000531");
    EXPECT_EQ(p1.BBSlopenr, "01464");
    // The digits are øre: 102000 is 1020.
    EXPECT_EQ(p1.Amount.ToString(), "1020");
    EXPECT_EQ(p1.paymentdate, DateValue::FromYmd(1992, 1, 20));
    EXPECT_EQ(p1.OrgNumber, "001008566");
    const Payment& p2 = got->Item(2);
    EXPECT_EQ(p2.Amount.ToString(), "-123.45");  // "-" in 32 negates
    EXPECT_EQ(p2.paymentdate, DateValue::FromYmd(1999, 12, 31));
    EXPECT_EQ(p2.GiroPaidFrom, "12345678901");
    ASSERT_EQ(reader.GiroSourceList.Count(), 1u);
    EXPECT_EQ(reader.GiroSourceList.Item(1), "12345678903");
    EXPECT_EQ(reader.OrgNumber, "001008566");
    // The agreement number of record 20 ends up in three places: the payment's OrgNumber and both
    // of these reader fields.
    EXPECT_EQ(reader.BBSContractid, "001008566");
    // The 88 and 89 above are zero-filled, so their counts do not match the two transactions. That
    // must not show up in m_error.
    EXPECT_EQ(reader.m_error, "");
  }
}

// One due date: the six characters as ddmmyy, and the date expected, where DateValue{} means no
// date.
struct DateCase {
  const char* name;
  const char* field;
  DateValue want;
};

TEST(BbsReader, DueDates) {
  // Two-digit years fall in two centuries: 90 is read as 2090, while 99 is 1999 and, in the test
  // above, 92 is 1992. Day 32 of January becomes 1 February here, although an impossible date is
  // also a finding of the check command.
  const DateCase cases[] = {{"zeros_no_date", "000000", DateValue{}},
                            {"year_99_is_1999", "311299", DateValue::FromYmd(1999, 12, 31)},
                            {"year_90_is_2090", "150390", DateValue::FromYmd(2090, 3, 15)},
                            {"blanks_no_date", "      ", DateValue{}},
                            {"day_32_rolls_over", "320124", DateValue::FromYmd(2024, 2, 1)}};
  for (const auto& c : cases) {
    cBBS reader;
    auto got =
        Read(reader, Join({Ocr20("1", "2"), Ocr30("1", c.field, "1", "0000000000000000100", "1")}));
    ASSERT_TRUE(got && got->Count() == 1) << c.name;
    EXPECT_EQ(got->Item(1).paymentdate, c.want) << c.name;
  }
}

// Direct remittance in the layout the writer produces: records 30, 31 and a composite payment's
// records 50 (code 17 is a credit note).
TEST(BbsReader, DirectRemittanceWithCompositePayment) {
  cBBS reader;
  // Positions 5 and 6 hold the code, 12, 16 or 17. In the first record 31 the name runs from 16 to
  // 28, and the reference, written after it from 26, covers its tail, so the name field 16 to 25
  // holds "ÆØÅ Hansen". The second payment is composite: its record 30 has a blank KID, and the
  // two records 50 carry one each.
  auto got = Read(reader, Join({Rec({{1, "NY040020"}, {9, "000012345"}, {25, "98765432109"}}),
                                Rec({{1, "NY041230"},
                                     {9, "0000001"},
                                     {16, "150324"},
                                     {22, "12345678903"},
                                     {33, "00000000000012345"},
                                     {50, std::string(21, ' ') + "1234"}}),
                                Rec({{1, "NY041231"},
                                     {9, "0000001"},
                                     {16, "ÆØÅ Hansen AS"},
                                     {26, "0000000000000000000REF-01"}}),
                                Rec({{1, "NY041630"},
                                     {9, "0000002"},
                                     {16, "150324"},
                                     {22, "11112222333"},
                                     {33, "00000000000010000"},
                                     {50, std::string(25, ' ')}}),
                                Rec({{1, "NY041631"}, {9, "0000002"}, {16, "Kari"}}),
                                Rec({{1, "NY041650"},
                                     {9, "0000002"},
                                     {16, std::string(22, ' ') + "111"},
                                     {41, "0000000000000000000015000"}}),
                                Rec({{1, "NY041750"},
                                     {9, "0000002"},
                                     {16, std::string(22, ' ') + "222"},
                                     {41, "0000000000000000000005000"}}),
                                Rec({{1, "NY041640"}, {9, "0000002"}, {16, "Kari"}})}));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->Count(), 2u);
  const Payment& p1 = got->Item(1);
  EXPECT_FALSE(p1.IsPaymentIn);
  // Here record 20 names the payer's account and record 30, from position 22, the receiver's.
  EXPECT_EQ(p1.GiroPaidFrom, "98765432109");
  EXPECT_EQ(p1.Giro, "12345678903");
  EXPECT_EQ(p1.Amount.ToString(), "123.45");
  EXPECT_EQ(p1.KID, "1234");
  EXPECT_EQ(p1.Name, "ÆØÅ Hansen");  // ten characters, not bytes
  // Keeps its leading zeros, while the KID above loses the blanks it was padded with.
  EXPECT_EQ(p1.Reference, "0000000000000000000REF-01");
  EXPECT_EQ(p1.paymentdate, DateValue::FromYmd(2024, 3, 15));
  Payment& p2 = got->Item(2);
  ASSERT_EQ(p2.SubPayments().Count(), 2u);
  EXPECT_EQ(p2.SubPayments().Item(1).Amount, Currency::FromInt(150));
  EXPECT_EQ(p2.SubPayments().Item(1).KID, "111");
  // Code 17 turns the 5000 øre into -50.
  EXPECT_EQ(p2.SubPayments().Item(2).Amount, Currency::FromInt(-50));
  // 150 less 50 is 100, which equals the 10000 øre in the payment's own record 30.
  EXPECT_EQ(p2.AmountDetails, Currency::FromInt(100));
  EXPECT_EQ(reader.m_error, "");
}

TEST(BbsReader, RepeatedAssignmentAccountListedOnce) {
  cBBS reader;
  auto got =
      Read(reader, Join({Ocr20("000000001", "11111111111"), Ocr20("000000002", "22222222222"),
                         Ocr20("000000003", "11111111111")}));
  ASSERT_TRUE(got);
  // Assignments without transactions give an empty collection, which is still a successful read.
  EXPECT_EQ(got->Count(), 0u);
  ASSERT_EQ(reader.GiroSourceList.Count(), 2u);
  EXPECT_EQ(reader.GiroSourceList.Item(2), "22222222222");
  EXPECT_EQ(reader.BBSContractid, "000000003");  // the last assignment start record
}

TEST(BbsReader, EmptyLineEndsReading) {
  // A line holding just "\r" must count as empty too, even though the other lines here end in a
  // plain "\n".
  for (const char* blank : {"\n", "\r\n"}) {
    cBBS reader;
    const std::string text = Ocr20("1", "2") + "\n" +
                             Ocr30("1", "010124", "1", "0000000000000000100", "1") + "\n" +
                             Ocr31("1", "33333333333") + "\n" + blank +
                             Ocr30("2", "010124", "1", "0000000000000000100", "2") + "\n";
    auto got = Read(reader, text);
    ASSERT_TRUE(got);
    // Transaction 2 stands after the empty line and is not returned, though its record is well
    // formed.
    ASSERT_EQ(got->Count(), 1u);
    EXPECT_EQ(got->Item(1).GiroPaidFrom, "33333333333");
  }
}

TEST(BbsReader, AvtaleGiroLines) {
  cBBS reader;
  // Neither record is a payment. Each adds a row to AvtaleGiroData instead: the number from
  // position 34, then the character at position 16.
  auto got = Read(reader, Join({Rec({{1, "NY219470"}, {16, "1"}, {34, "0012345"}}),
                                Rec({{1, "NY219470"}, {16, "J"}, {34, "12A4567"}})}));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Count(), 0u);
  TextTable table;
  table.LoadFromText(reader.AvtaleGiroData);
  ASSERT_EQ(table.RowCount(), 2u);
  // GetCell takes the column first, then the row. The number loses its leading zeros: 0012345
  // becomes 12345.
  EXPECT_EQ(table.GetCell(1, 1), "12345");
  EXPECT_EQ(table.GetCell(2, 1), "1");
  // The whole field 12A4567 is rejected, so the cell is not the 12 before the letter.
  EXPECT_EQ(table.GetCell(1, 2), "0");  // not a number
  EXPECT_EQ(table.GetCell(2, 2), "J");
}

// Records that cannot be read are dropped with their line named; the rest is still returned.
struct BadRecordCase {
  const char* name;
  std::vector<std::string> lines;
  std::size_t payments;
  // The full m_error, compared exactly, so it also shows that no second error was added.
  const char* error;
};

TEST(BbsReader, DroppedRecordsAreNamed) {
  // The quoted amount is positions 33 to 49, without the sign place at 32. In the first case the
  // record 31 after the dropped record 30 adds no error of its own, unlike one with no record 30
  // before it. The short record has 14 characters and ends before position 33, so its amount is
  // empty and nothing follows the colon.
  const BadRecordCase cases[] = {
      {"amount_not_digits",
       {Ocr20("1", "2"), Ocr30("1", "010124", "1", "00000000000001X100", "1"), Ocr31("1", "3"),
        Ocr30("2", "010124", "1", "0000000000000000100", "2")},
       1,
       "Rec30: line 2: amount is not a number: 0000000000001X100"},
      {"record_31_before_any_30",
       {Ocr20("1", "2"), Ocr31("1", "3"), Ocr30("1", "010124", "1", "0000000000000000100", "1")},
       1,
       "Rec31: line 2: no amount item 1 (record 30) before this record"},
      {"record_50_before_any_30",
       {Rec({{1, "NY041650"}, {41, "0000000000000000000015000"}})},
       0,
       "Rec50: line 1: no amount item 1 (record 30) before this record"},
      {"short_record_30",
       {Ocr20("1", "2"), "NY091030000000"},
       0,
       "Rec30: line 2: amount is not a number: "},
  };
  for (const auto& c : cases) {
    cBBS reader;
    auto got = Read(reader, Join(c.lines));
    // A dropped record does not fail the read: the optional holds a value even when no payment is
    // left.
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->Count(), c.payments) << c.name;
    EXPECT_EQ(reader.m_error, c.error) << c.name;
  }
}

// Amount fields are digits only, whatever the locale: a decimal separator is no digit. A record
// 30 amount that is no number, or digits beyond the amount range, drops the record; a record 50
// amount that is no number is 0, one beyond the range drops the record 50.
struct AmountFieldCase {
  const char* name;
  const char* rec30_amount;  // positions 33-49
  const char* rec50_amount;  // positions 41-65
  std::size_t payments;
  // Empty when the payment is dropped, as the test then does not look at it.
  const char* amount;  // of the payment, when kept
  std::size_t subpayments;
  const char* sub_amount;  // of the sub-payment, when one
  const char* error;
};

TEST(BbsReader, AmountFieldsAreDigitsOnly) {
  // 92233720368547758 øre is the last amount whose hundredfold fits a signed 64-bit integer:
  // 9223372036854775800, against a maximum of 9223372036854775807. One øre more must be refused,
  // not wrapped. The 25 digits of a record 50 can exceed 64 bits by themselves, which the row of
  // nines covers. A comma or point in a record 50 gives 0 and leaves m_error empty.
  const AmountFieldCase cases[] = {
      {"rec30_comma", "000000000250,5000", "0000000000000000000015000", 0, "", 0, "",
       "Rec30: line 2: amount is not a number: 000000000250,5000"},
      {"rec30_point", "000000000250.5000", "0000000000000000000015000", 0, "", 0, "",
       "Rec30: line 2: amount is not a number: 000000000250.5000"},
      {"rec30_largest", "92233720368547758", "0000000000000000000015000", 1, "922337203685477.58",
       1, "150", ""},
      {"rec30_beyond_range", "92233720368547759", "0000000000000000000015000", 0, "", 0, "",
       "Rec30: line 2: amount beyond the amount range: 92233720368547759"},
      {"rec50_comma_reads_0", "00000000000015000", "0000000000000000250,50000", 1, "150", 1, "0",
       ""},
      {"rec50_point_reads_0", "00000000000015000", "0000000000000000250.50000", 1, "150", 1, "0",
       ""},
      {"rec50_largest", "00000000000015000", "0000000092233720368547758", 1, "150", 1,
       "922337203685477.58", ""},
      {"rec50_beyond_range", "00000000000015000", "0000000092233720368547759", 1, "150", 0, "",
       "Rec50: line 3: amount beyond the amount range: 0000000092233720368547759"},
      {"rec50_far_beyond_range", "00000000000015000", "9999999999999999999999999", 1, "150", 0, "",
       "Rec50: line 3: amount beyond the amount range: 9999999999999999999999999"},
  };
  // Read in a locale whose decimal separator is a comma, where one is installed.
  const locale_t norwegian = newlocale(LC_NUMERIC_MASK, "nb_NO.UTF-8", nullptr);
  // Changes the locale of this thread and keeps the old one. Where nb_NO.UTF-8 is not installed
  // newlocale returns null, and the cases run in the current locale.
  const locale_t before = norwegian ? uselocale(norwegian) : nullptr;
  for (const auto& c : cases) {
    cBBS reader;
    auto got = Read(reader, Join({Rec({{1, "NY040020"}, {25, "98765432109"}}),
                                  Rec({{1, "NY041630"},
                                       {9, "0000001"},
                                       {16, "150324"},
                                       {22, "12345678903"},
                                       {33, c.rec30_amount},
                                       {50, std::string(25, ' ')}}),
                                  Rec({{1, "NY041650"},
                                       {9, "0000001"},
                                       {16, std::string(22, ' ') + "111"},
                                       {41, c.rec50_amount}})}));
    ASSERT_TRUE(got) << c.name;
    ASSERT_EQ(got->Count(), c.payments) << c.name;
    if (c.payments == 1) {
      const Payment& p = got->Item(1);
      EXPECT_EQ(p.Amount.ToString(), c.amount) << c.name;
      const Collection<Payment>* subs = p.SubPaymentsIfAny();
      // A null pointer counts as no sub-payments, the expected state when the one record 50 was
      // dropped.
      ASSERT_EQ(subs ? subs->Count() : 0u, c.subpayments) << c.name;
      if (c.subpayments == 1) {
        EXPECT_EQ(subs->Item(1).Amount.ToString(), c.sub_amount) << c.name;
        EXPECT_EQ(subs->Item(1).KID, "111") << c.name;
      }
    }
    EXPECT_EQ(reader.m_error, c.error) << c.name;
  }
  if (norwegian) {
    // The old locale goes back first, because a locale that is still in use must not be freed.
    uselocale(before);
    freelocale(norwegian);
  }
}

// `sorvalen read`: the record with a comma in its amount is dropped and named, the other
// payment printed, exit 0.
TEST(BbsReader, CommandDropsCommaAmount) {
  const std::string dir = test::TempDir("bbs_reader_comma");
  // Two transactions, one with a comma in its amount and one of 12345 øre, so the output shows
  // both what is left out and what is kept.
  test::WriteFileBytes(
      dir + "/ocr.txt",
      Join({Ocr20("1", "12345678903"), Ocr30("1", "010124", "1", "0000000000250,5000", "1"),
            Ocr30("2", "010124", "2", "000000000000012345", "2")},
           "\r\n"));
  const auto run = test::RunSorvalen("read '" + dir + "/ocr.txt'");
  // The printed amount is the 17 characters after the sign place. The message is a warning on the
  // error output, although the finding inside it has the severity error.
  const std::string dropped =
      "sorvalen: warning: line 2, record 30: record not read: amount is not a number: "
      "000000000250,5000 [record-dropped, error]\n";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find(dropped), std::string::npos) << run.err;
  // Read with a decimal comma the field would be 250.5 øre, that is 2.505, so this number in the
  // output would mean the record got through.
  EXPECT_EQ(run.out.find("2.505"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("123.45"), std::string::npos) << run.out;
  // Every command that reads the file says what it dropped: a total without the record is
  // never given silently.
  for (const char* command : {"sum", "split"}) {
    const auto other = test::RunSorvalen(std::string(command) + " '" + dir + "/ocr.txt'");
    EXPECT_EQ(other.status, 0) << command << ": " << other.err;
    EXPECT_NE(other.err.find(dropped), std::string::npos) << command << ": " << other.err;
    // --strict turns any finding into a failure.
    const auto strict =
        test::RunSorvalen(std::string(command) + " --strict '" + dir + "/ocr.txt'");
    // The same file without --strict exits with 0 just above, so the option alone makes the
    // difference.
    EXPECT_EQ(strict.status, 1) << command;
    if (std::string(command) == "sum") {
      // The total is that of the one payment kept.
      EXPECT_EQ(other.out, "123.45\n");
    }
  }
}

// A record 31 belongs to the latest record 30 even when that one was dropped. If it fell back to
// the last payment returned, 99999999999 would appear as the payer of transaction 1.
TEST(BbsReader, FailedRecord30FillsNoReturnedPayment) {
  cBBS reader;
  auto got = Read(
      reader,
      Join({Ocr20("1", "2"), Ocr30("1", "010124", "1", "0000000000000000100", "1"),
            Ocr30("2", "010124", "1", "00000000000000X0100", "2"), Ocr31("2", "99999999999")}));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->Count(), 1u);
  EXPECT_EQ(got->Item(1).GiroPaidFrom, "");  // the record 31 went to the dropped payment
}

TEST(BbsReader, EnumPaymentsReadsLatin1File) {
  const std::string dir = test::TempDir("bbs_reader_latin1");
  const std::string path = dir + "/dirrem.txt";
  // The blanks fill the name field up to its ten characters; without them the zeros Rec fills with
  // would become part of the name.
  std::string name31 = Rec({{1, "NY041231"}, {9, "0000001"}, {16, "ÆØÅ AS    "}});
  // Swaps the six UTF-8 bytes of the three letters for three Latin-1 bytes. The record is then 80
  // bytes long, one per position, as in a real file.
  name31 = name31.replace(name31.find("ÆØÅ"), 6, "\xC6\xD8\xC5");
  test::WriteFileBytes(
      path, Join({Rec({{1, "NY040020"}, {25, "98765432109"}}),
                  Rec({{1, "NY041230"}, {16, "150324"}, {33, "00000000000000100"}}), name31},
                 "\r\n"));
  cBBS reader;
  auto got = reader.EnumPayments(path);
  ASSERT_TRUE(got && got->Count() == 1);
  // The name comes back in UTF-8, with the blanks at its end removed.
  EXPECT_EQ(got->Item(1).Name, "ÆØÅ AS");
  // A missing file is told from an empty one by the return value alone: no collection, and m_error
  // stays empty.
  EXPECT_FALSE(reader.EnumPayments(dir + "/missing.txt"));
  EXPECT_EQ(reader.m_error, "");
}

}  // namespace
}  // namespace sorvalen
