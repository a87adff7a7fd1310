/*
 * Pins down the results of the text, number, date, file name and table helpers, mostly through
 * tables of input and expected output. Many rows are edge cases that look odd but are the expected
 * behaviour, such as halves rounded to even, day 00 of a month, or two different defaults for a
 * missing and an unreadable date. Three pieces of state reach beyond a single call: the thread's
 * numeric locale, the fixed clock and the remembered loose date. The tests that change them put
 * them back through a destructor or TearDown.
 */
#include "common/subroutines.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <string>
#include <vector>

#include "common/record_line.h"
#include "support/date_print.h"

namespace sorvalen {
namespace {

// Switches the calling thread to a locale whose decimal separator is a comma, when one is
// installed (LOCPATH is honoured); restores the previous locale at the end.
class CommaLocale {
 public:
  // Takes the first locale in the list that is installed. When none is, the thread keeps its
  // locale and ok() returns false, so the test can skip.
  CommaLocale() {
    for (const char* name :
         {"nb_NO.UTF-8", "nb_NO.utf8", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      // Only the numeric category comes from the named locale; the null base leaves the others as
      // in the C locale.
      loc_ = newlocale(LC_NUMERIC_MASK, name, static_cast<locale_t>(nullptr));
      if (loc_) break;
    }
    if (loc_) old_ = uselocale(loc_);
  }
  ~CommaLocale() {
    if (loc_) {
      // The order matters: a locale must not be freed while the thread still uses it.
      uselocale(old_);
      freelocale(loc_);
    }
  }
  bool ok() const { return loc_ != nullptr; }

 private:
  locale_t loc_ = nullptr;
  // Holds a value worth restoring only when loc_ is set.
  locale_t old_ = nullptr;
};

DateValue Ymd(int y, int m, int d) { return DateValue::FromYmd(y, m, d); }

struct PadCase {
  const char* name;
  std::string text;
  // Width counts characters, not bytes. Alignment 2 puts the text to the left; 1, and also 0, put
  // it to the right.
  std::int16_t width, alignment;
  std::string fill, want;
};

// Line breaks go before the width is applied: "A\r\nB" becomes "AB" and gets one blank to reach 3.
// Text that is too long keeps its leftmost characters under either alignment, so "ABCDEFG" in
// width 4 gives "ABCD" even when aligned right. Of a longer fill the first character is used, and
// it may take several bytes.
const PadCase kPadCases[] = {
    {"right_zero_fill", "123", 5, 1, "0", "00123"},
    {"left_blank_fill", "123", 5, 2, " ", "123  "},
    {"line_breaks_not_counted", "A\r\nB", 3, 2, " ", "AB "},
    {"long_right_aligned_keeps_leftmost", "ABCDEFG", 4, 1, "0", "ABCD"},
    {"long_left_aligned_keeps_leftmost", "ABCDEFG", 4, 2, " ", "ABCD"},
    {"other_alignment_is_right", "7", 3, 0, "0", "007"},
    {"first_character_of_fill", "7", 3, 1, "xy", "xx7"},
    {"width_counts_characters", "ÆØÅ", 5, 2, "*", "ÆØÅ**"},
    {"multibyte_fill", "1", 3, 1, "Ø", "ØØ1"},
    {"cut_between_characters", "ÆØÅ", 2, 1, " ", "ÆØ"},
    {"zero_width", "abc", 0, 1, " ", ""},
};

class PadFieldTest : public ::testing::TestWithParam<PadCase> {};
TEST_P(PadFieldTest, Pads) {
  const auto& c = GetParam();
  EXPECT_EQ(PadField(c.text, c.width, c.alignment, c.fill), c.want);
}
// The case names become test names, so they must be unique and hold just letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PadFieldTest, ::testing::ValuesIn(kPadCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(SubroutinesTest, SubField) {
  struct Case {
    std::string text;
    int start, length;
    bool trim;
    std::string want;
  };
  // Start counts characters from 1. From position 9 with length 5, "0123456789" gives "89",
  // because a field running past the end is cut there; one starting past the end is empty.
  const Case cases[] = {
      {"0123456789", 11, 1, false, ""},  {"0123456789", 9, 5, false, "89"},
      {"0123456789", 10, 1, false, "9"}, {"  ab  cd", 1, 5, true, "ab"},
      {"ÆØÅxyz", 2, 3, false, "ØÅx"},    {"abc", 1, 0, false, ""},
      {"ab cdÆØ", 3, 3, true, "cd"},  // ASCII up to the field, not after it
      {"Æb cd ef", 4, 2, false, "cd"},    // not ASCII before the field
      {"abcÆ", 3, 5, false, "cÆ"},    // the field ends past the text
      {"abcÆ", 5, 1, false, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SubField(c.text, c.start, c.length, c.trim), c.want) << c.text << " " << c.start;
    // A record read field by field gives what SubField gives, ASCII or not.
    const Field f{"f", c.start, c.start + c.length - 1};
    if (c.length > 0) {
      // View drops the blanks around a field, so it is compared with the trimmed result whatever
      // the case's own trim flag says.
      EXPECT_EQ(RecordLine(c.text).View(f), SubField(c.text, c.start, c.length, true)) << c.text;
    }
  }
}

// A record with other characters than ASCII, longer than the code points a RecordLine indexes:
// every field, before, across and past that limit and past the end, is SubField's.
TEST(SubroutinesTest, RecordLineOfManyCodePointsCutsAsSubField) {
  std::string text;
  // Gives 600 characters, 86 of them the two-byte Ø, so byte and character positions drift further
  // apart along the text. The blanks give the trimming something to do at field edges.
  for (int i = 0; i < 600; ++i) text += (i % 7 == 0) ? "Ø" : (i % 5 == 0 ? " " : "x");
  // The literal is split because "a" and "b" are hex digits and would otherwise be read as part of
  // the escape.
  std::string stray = "\x80\x80" "ab Æc";  // continuation bytes before the first character
  for (const std::string& t : {text, stray}) {
    for (int start = 1; start <= 620; start += 3) {
      for (int length : {1, 2, 11, 40}) {
        const Field f{"f", start, start + length - 1};
        // A new line object for each field makes the first read start without earlier reads; the
        // repeated read must then give the same text.
        RecordLine line(t);
        ASSERT_EQ(line.View(f), SubField(t, start, length, true)) << start << " " << length;
        ASSERT_EQ(line.View(f), SubField(t, start, length, true)) << "second read";
      }
    }
  }
}

TEST(SubroutinesTest, AmountOrZero) {
  struct Case {
    Value value;
    // The amount in ten-thousandths: -12.5 is -125000.
    std::int64_t want_raw;
  };
  // "1.12345" is 11234.5 ten-thousandths and goes to the even 11234, "1.12355" is 11235.5 and goes
  // to 11236, while "1.123451" is past the half and goes up to 11235. Text that is not entirely a
  // number gives 0, not the value of its leading digits. Dates count as their serial number, so
  // 2.5 days gives 25000.
  const Case cases[] = {
      {Value(""), 0},
      {Value(), 0},
      {Value(" -12.5 "), -125000},
      {Value("+3"), 30000},
      {Value(".5"), 5000},
      {Value("1.12345"), 11234},  // five decimals: halves to even
      {Value("1.12355"), 11236},
      {Value("1.123451"), 11235},
      {Value("abc"), 0},
      {Value("1e5"), 0},
      {Value("1,5"), 0},  // not the separator of the C locale
      {Value("1 000"), 0},
      {Value("999999999999999999"), 0},  // beyond the amount range
      {Value(7), 70000},
      {Value(0.1), 1000},
      {Value(1e300), 0},
      {Value(Currency::FromRaw(12345)), 12345},
      {Value(DateValue::FromSerial(2.5)), 25000},
      {Value(DateValue::FromText("4.25")), 42500},
      {Value(DateValue()), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AmountOrZero(c.value).raw(), c.want_raw) << c.value.ToText();
}

TEST(SubroutinesTest, IntegerOrZero) {
  struct Case {
    Value value;
    std::int16_t want;
  };
  // Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4, while "2.50001" is past the
  // half and gives 3. Results outside -32768 to 32767 give 0 instead of wrapping. Leading zeros do
  // not count towards the size, so a twenty-digit "42" is read.
  const Case cases[] = {
      {Value(2.5), 2},
      {Value(3.5), 4},
      {Value(-2.5), -2},
      {Value("2.5"), 2},
      {Value("3.5"), 4},
      {Value("2.50001"), 3},
      {Value(" 007 "), 7},
      {Value("-32768"), -32768},
      {Value("32768"), 0},
      {Value(32767), 32767},
      {Value(32768), 0},
      {Value(1e10), 0},
      {Value("x"), 0},
      {Value(""), 0},
      {Value(), 0},
      {Value(Currency::FromRaw(25000)), 2},
      {Value(Currency::FromRaw(35000)), 4},
      {Value("00000000000000000042"), 42},
  };
  for (const auto& c : cases) EXPECT_EQ(IntegerOrZero(c.value), c.want) << c.value.ToText();
}

TEST(SubroutinesTest, LocaleDecimalSeparatorFollowsThreadLocale) {
  EXPECT_EQ(LocaleDecimalSeparator(), ".");
  // Declared after the check of the default separator, because the switch takes effect at once and
  // lasts to the end of the test, also when the test is skipped.
  CommaLocale comma;
  if (!comma.ok()) GTEST_SKIP() << "no locale with a decimal comma installed";
  EXPECT_EQ(LocaleDecimalSeparator(), ",");
  // 1234.56789 is 12345678.9 ten-thousandths, rounded to 12345679. Under this locale the point is
  // no separator, so the next text gives 0.
  EXPECT_EQ(AmountOrZero(Value("1234,56789")).raw(), 12345679);
  EXPECT_EQ(AmountOrZero(Value("1234.5")).raw(), 0);
  EXPECT_EQ(IntegerOrZero(Value("3,5")), 4);
  // Amounts produced as text never follow the locale.
  EXPECT_EQ(Value(Currency::FromRaw(15000)).ToText(), "1.5");
}

TEST(SubroutinesTest, PrefixIfNotEmpty) {
  EXPECT_EQ(PrefixIfNotEmpty("x", "p:"), "p:x");
  EXPECT_EQ(PrefixIfNotEmpty("", "p:"), "");
}

TEST(SubroutinesTest, FillPlaceholders) {
  std::vector<Value> twelve;
  for (int i = 1; i <= 12; ++i) twelve.emplace_back("v" + std::to_string(i));
  // Placeholders are filled from the highest number down; otherwise "%1" would match the start of
  // "%12" and leave "v12" only by accident of the values.
  EXPECT_EQ(FillPlaceholders("%12|%1|%2", twelve), "v12|v1|v2");
  // The template holds a backslash and the letter n, two characters, which become a carriage
  // return and a line feed.
  EXPECT_EQ(FillPlaceholders("a\\nb %1", {Value(5)}), "a\r\nb 5");
  EXPECT_EQ(FillPlaceholders("%1%1", {Value()}), "");
  // Inserted text holding a lower placeholder of the template is replaced again.
  EXPECT_EQ(FillPlaceholders("%2 %1", {Value("x"), Value("%1")}), "x x");
  // A placeholder missing from the template is not replaced, even when a value brings it.
  EXPECT_EQ(FillPlaceholders("%1", {Value("%2"), Value("y")}), "%2");
  EXPECT_EQ(FillPlaceholders("/*[local-name()='%1']", {Value("MsgId")}),
            "/*[local-name()='MsgId']");
  EXPECT_EQ(FillPlaceholders("%1 %2", {Value(Ymd(2024, 3, 5)), Value(0.25)}), "05.03.2024 0.25");
}

TEST(SubroutinesTest, FormatIsoDate) {
  EXPECT_EQ(FormatIsoDate(Ymd(2024, 3, 5)), "2024-03-05");
  // An empty date counts as serial 0, which is 30 December 1899, and so does text that is no date.
  // The year is written without leading zeros, as 999 shows.
  EXPECT_EQ(FormatIsoDate(DateValue()), "1899-12-30");
  EXPECT_EQ(FormatIsoDate(Ymd(999, 1, 2)), "999-01-02");
  EXPECT_EQ(FormatIsoDate(DateValue::FromText("15.03.2024")), "2024-03-15");
  EXPECT_EQ(FormatIsoDate(DateValue::FromText("not a date")), "1899-12-30");
}

TEST(SubroutinesTest, SixDigitDates) {
  struct Case {
    const char* text;
    bool yymmdd;
    std::optional<DateValue> want;
  };
  // Years from 91 up fall in the 1900s and those up to 90 in the 2000s. Months and days out of
  // range roll over: "241301" is month 13 of 2024, so January 2025, and "240300" is the day before
  // 1 March, so 29 February 2024. Letters count as 0: "ÆØÅ123" has six characters, read as year 0,
  // month 0 and day 23, which gives 23 December 1999.
  const Case cases[] = {
      {"910101", true, Ymd(1991, 1, 1)},  {"900101", true, Ymd(2090, 1, 1)},
      {"000000", true, std::nullopt},     {"      ", true, std::nullopt},
      {"91010", true, std::nullopt},      {"9101011", true, std::nullopt},
      {"241301", true, Ymd(2025, 1, 1)},  {"240300", true, Ymd(2024, 2, 29)},
      {"240001", true, Ymd(2023, 12, 1)}, {"050324", false, Ymd(2024, 3, 5)},
      {"000000", false, std::nullopt},    {"311299", false, Ymd(1999, 12, 31)},
      {"ab0101", true, Ymd(2000, 1, 1)},  {"ÆØÅ123", true, Ymd(1999, 12, 23)},
  };
  for (const auto& c : cases) {
    auto got = c.yymmdd ? DateFromYYMMDD(c.text) : DateFromDDMMYY(c.text);
    EXPECT_EQ(got, c.want) << c.text;
  }
}

TEST(SubroutinesTest, DateOrDefault) {
  // Missing values give serial 0, while text or numbers that make no valid date give 1 January
  // 1900, so a caller can tell the two apart.
  EXPECT_EQ(DateOrDefault(Value()), DateValue::FromSerial(0));
  EXPECT_EQ(DateOrDefault(Value(DateValue())), DateValue::FromSerial(0));
  EXPECT_EQ(DateOrDefault(Value("x")), Ymd(1900, 1, 1));
  EXPECT_EQ(DateOrDefault(Value("")), Ymd(1900, 1, 1));
  EXPECT_EQ(DateOrDefault(Value("31.02.2024")), Ymd(1900, 1, 1));
  EXPECT_EQ(DateOrDefault(Value("15.03.2024")), Ymd(2024, 3, 15));
  EXPECT_EQ(DateOrDefault(Value("2024-03-15")), Ymd(2024, 3, 15));
  EXPECT_EQ(DateOrDefault(Value(45000)), Ymd(2023, 3, 15));
  EXPECT_EQ(DateOrDefault(Value(1e12)), Ymd(1900, 1, 1));
}

// The remembered date outlives a test, so both it and the clock are reset before and after each
// one; a leftover month would change what a day alone means.
class ParseDateLooseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedNow(DateValue::FromYmd(2024, 3, 20, 10, 0, 0));
    RememberedLooseDate().clear();
  }
  void TearDown() override {
    SetFixedNow(std::nullopt);
    RememberedLooseDate().clear();
  }
  // Turns the result into a date in either case: a returned default becomes a date made from the
  // text "default:0", which the tests can compare and which no accepted input yields.
  static DateValue Loose(Value v) {
    Value out = ParseDateLoose(v, Value(0));
    if (auto* d = std::get_if<DateValue>(&out.get())) return *d;
    return DateValue::FromText("default:" + out.ToText());
  }
};

// The calls depend on their order. "7" first takes March 2024 from the fixed clock, but after
// "15.02.2024" it means 7 February. "123" and "abc" give the default and leave the remembered date
// alone.
TEST_F(ParseDateLooseTest, DayAloneTakesCurrentMonthThenRememberedMonth) {
  EXPECT_EQ(Loose(Value("7")), Ymd(2024, 3, 7));
  EXPECT_EQ(RememberedLooseDate(), "07.03.2024");
  EXPECT_EQ(Loose(Value("15.02.2024")), Ymd(2024, 2, 15));
  EXPECT_EQ(RememberedLooseDate(), "15.02.2024");
  EXPECT_EQ(Loose(Value("7")), Ymd(2024, 2, 7));
  EXPECT_EQ(Loose(Value(9)), Ymd(2024, 2, 9));
  EXPECT_EQ(Loose(Value("123")), DateValue::FromText("default:0"));
  EXPECT_EQ(Loose(Value("abc")), DateValue::FromText("default:0"));
  EXPECT_EQ(RememberedLooseDate(), "09.02.2024");
}

TEST_F(ParseDateLooseTest, AcceptedForms) {
  struct Case {
    const char* text;
    DateValue want;
  };
  // The separators must agree within one date. Two-digit years give 2024 for 24 but 1930 for 30.
  // The cases share the remembered date, yet "1.5" right after the 1930 case gives 2024, so a
  // missing year does not come from that date.
  const Case cases[] = {
      {"1.5.2024", Ymd(2024, 5, 1)},
      {"01/05/24", Ymd(2024, 5, 1)},
      {"1-5-30", Ymd(1930, 5, 1)},
      {"1.5", Ymd(2024, 5, 1)},
      {"2024-05-01", Ymd(2024, 5, 1)},
      {"29.02.2023", DateValue::FromText("default:0")},
      {"1.5-2024", DateValue::FromText("default:0")},
  };
  for (const auto& c : cases) EXPECT_EQ(Loose(Value(c.text)), c.want) << c.text;
}

// Unlike "123", a two-digit day that does not exist overwrites the memory with the default, serial
// 0. The following "5" therefore lands in December 1899.
TEST_F(ParseDateLooseTest, UnreadableDayAfterRememberedDateStoresTheDefault) {
  Loose(Value("15.02.2024"));
  EXPECT_EQ(Loose(Value("32")), DateValue::FromText("default:0"));
  EXPECT_EQ(RememberedLooseDate(), "30.12.1899");
  EXPECT_EQ(Loose(Value("5")), Ymd(1899, 12, 5));
}

TEST(SubroutinesTest, IsoDateTimeToText) {
  // The text is cut at the fraction, which takes the offset with it. Without a fraction a trailing
  // Z goes, but a numeric offset stays.
  EXPECT_EQ(IsoDateTimeToText("2024-03-05T10:15:30.123+01:00"), "20240305 10:15:30");
  EXPECT_EQ(IsoDateTimeToText("2024-03-05T10:15:30Z"), "20240305 10:15:30");
  EXPECT_EQ(IsoDateTimeToText("2024-03-05T10:15:30+01:00"), "20240305 10:15:30+01:00");
  EXPECT_EQ(IsoDateTimeToText(" 2024/03/05 "), "20240305");
  EXPECT_EQ(IsoDateTimeToText(""), "");
}

TEST(SubroutinesTest, HasNegativeSubPayment) {
  Payment p;
  EXPECT_FALSE(HasNegativeSubPayment(p));
  p.AddSubPayment(Currency::FromInt(5));
  EXPECT_FALSE(HasNegativeSubPayment(p));
  // The smallest negative amount, -0.0001, is enough, even next to a positive one.
  p.AddSubPayment(Currency::FromRaw(-1));
  EXPECT_TRUE(HasNegativeSubPayment(p));
}

TEST(SubroutinesTest, EnsureTrailingBackslash) {
  // The separator added is a forward slash, and an empty path becomes the root folder.
  EXPECT_EQ(EnsureTrailingBackslash(""), "/");
  EXPECT_EQ(EnsureTrailingBackslash("a"), "a/");
  EXPECT_EQ(EnsureTrailingBackslash("a/"), "a/");
}

TEST(SubroutinesTest, InsertFileNameSuffix) {
  struct Case {
    const char* name;
    const char* suffix;
    bool replace;
    const char* want;
  };
  // With replace set, a head ending in a digit first loses as many characters as the suffix has:
  // "report_12345678903" and "_1" drop "03" to give "report_123456789_1". This keeps the name from
  // growing, but can also eat into a number, as "report_123" becoming "report_1_1" shows. A lone
  // dot at the end is dropped.
  const Case cases[] = {
      {"report.txt", "_12345678903", false, "report_12345678903.txt"},
      {"report_12345678903.txt", "_1", true, "report_123456789_1.txt"},
      {"report_123456789_1.txt", "_2", true, "report_123456789_2.txt"},
      {"report_123.txt", "_1", true, "report_1_1.txt"},
      {"report", "_1", false, "report_1"},
      {"report.", "_1", false, "report_1"},
      {"report_9.txt", "_1", false, "report_9_1.txt"},
      {"ab_1.txt", "_10", true, "ab_1_10.txt"},  // i would be 1: no cut
      {"ab.txt", "_1", true, "ab_1.txt"},        // head does not end in a digit
      // The folder part is never touched (a dot in a folder, a cut reaching into it).
      {"out.d/report", "_1", false, "out.d/report_1"},
      {"out/r1.txt", "_100", true, "out/r1_100.txt"},
      {"/tmp/in.v2/x_99", "_100", true, "/tmp/in.v2/x_99_100"},
      {"dir/", "_1", false, "dir/_1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(InsertFileNameSuffix(c.name, c.suffix, c.replace), c.want) << c.name;
}

// Row 1 holds the column names and values start at row 2. A cell is addressed by column and then
// row, both from 1.
TEST(SubroutinesTest, TableValues) {
  TextTable t;
  StoreTableValue("name", 2, t, "Ola", false);
  EXPECT_EQ(t.RowCount(), 0u);  // no column and no create: nothing written
  StoreTableValue("name", 2, t, "Ola", true);
  StoreTableValue("city", 3, t, "Oslo", true);
  StoreTableValue("name", 3, t, "Kari", true);
  EXPECT_EQ(t.GetCell(1, 1), "name");
  EXPECT_EQ(t.GetCell(2, 1), "city");
  EXPECT_EQ(t.ColumnCount(), 2u);
  EXPECT_EQ(LookupTableValue("name", 2, t, "-"), "Ola");
  EXPECT_EQ(LookupTableValue("name", 3, t, "-"), "Kari");
  EXPECT_EQ(LookupTableValue("city", 2, t, "-"), "-");  // empty cell
  EXPECT_EQ(LookupTableValue("zip", 2, t, "-"), "-");   // no such column
  EXPECT_EQ(LookupTableValue("Name", 2, t, "-"), "-");  // names compare exactly
  EXPECT_EQ(LookupTableValue("name", 99, t, ""), "");
  StoreTableValue("name", -1, t, "x", true);
  // Rows out of range are ignored in both directions, so the table keeps its heading and two value
  // rows.
  StoreTableValue("name", 40000, t, "x", true);
  EXPECT_EQ(t.RowCount(), 3u);
}

}  // namespace
}  // namespace sorvalen
