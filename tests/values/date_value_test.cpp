/*
 * Checks a date value that may be unset, a calendar date with a time, or free text, and the parser
 * that turns text into dates. Serial numbers count days from 1899-12-30, and that day also stands
 * in for values that have no usable date. Building from year, month and day rolls excess parts
 * over, whereas parsing text rejects them. The parser and clock tests share a fixture that fixes
 * the current time, since a date without a year takes it from the clock.
 */
#include "sorvalen/date_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/date_print.h"

namespace sorvalen {
namespace {

DateValue Ymd(int y, int m, int d) { return DateValue::FromYmd(y, m, d); }

TEST(DateValueTest, SerialEpochAndParts) {
  EXPECT_EQ(Ymd(1899, 12, 30).Serial(), 0.0);
  EXPECT_EQ(Ymd(1900, 1, 1).Serial(), 2.0);
  EXPECT_EQ(Ymd(2024, 3, 5).Serial(), 45356.0);
  DateValue noon = DateValue::FromYmd(2024, 2, 29, 12, 30, 15);
  EXPECT_EQ(noon.Year(), 2024);
  EXPECT_EQ(noon.Month(), 2);
  EXPECT_EQ(noon.Day(), 29);
  EXPECT_EQ(noon.Hour(), 12);
  EXPECT_EQ(noon.Minute(), 30);
  EXPECT_EQ(noon.Second(), 15);
  EXPECT_EQ(noon.ToIso(), "2024-02-29T12:30:15");
  // The fraction counts forward from midnight even before the epoch: -1.75 is day -2 plus 0.25,
  // hence 28 December at 06:00.
  EXPECT_EQ(DateValue::FromSerial(-1.75).ToIso(), "1899-12-28T06:00:00");
  // An unset or text value reads as day 0.
  EXPECT_EQ(DateValue().Year(), 1899);
  EXPECT_EQ(DateValue::FromText("x").Day(), 30);
}

TEST(DateValueTest, RollOver) {
  struct Case {
    int y, m, d;
    DateValue want;
  };
  // Month 0 is December of the year before and day 0 the last day of the month before. Day 99 of
  // December 2024 passes 31, 31 and 28 days, which leaves 9 March 2025.
  const Case cases[] = {
      {2024, 13, 1, Ymd(2025, 1, 1)},  {2024, 0, 1, Ymd(2023, 12, 1)},
      {2024, 3, 0, Ymd(2024, 2, 29)},  {2023, 3, 0, Ymd(2023, 2, 28)},
      {2024, 1, 32, Ymd(2024, 2, 1)},  {2024, -1, 1, Ymd(2023, 11, 1)},
      {2024, 25, 1, Ymd(2026, 1, 1)},  {2024, -12, 1, Ymd(2022, 12, 1)},
      {2024, 12, 99, Ymd(2025, 3, 9)}, {2024, 1, -30, Ymd(2023, 12, 1)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DateValue::FromYmd(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
}

TEST(DateValueTest, TextForms) {
  EXPECT_EQ(Ymd(2024, 3, 5).ToString(), "05.03.2024");
  EXPECT_EQ(Ymd(2024, 3, 5).ToIso(), "2024-03-05");
  EXPECT_EQ(DateValue().ToString(), "");
  EXPECT_EQ(DateValue().ToIso(), "");
  EXPECT_EQ(DateValue::FromText("as given").ToString(), "as given");
  EXPECT_EQ(DateValue::FromText("as given").ToIso(), "as given");
}

TEST(DateValueTest, SerialOutsideTheCalendarIsDayZero) {
  // 3e6 days falls after the year 9999 and -7e5 before the year 100; both ends of the accepted
  // range are checked below the loop.
  for (double s : {1e300, -1e300, 3e6, -7e5, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    DateValue d = DateValue::FromSerial(s);
    EXPECT_EQ(d.ToString(), "30.12.1899") << s;
    EXPECT_EQ(d.Hour(), 0) << s;
  }
  EXPECT_EQ(DateValue::FromYmd(9999, 12, 31).ToString(), "31.12.9999");
  EXPECT_EQ(DateValue::FromYmd(100, 1, 1).ToString(), "01.01.0100");
  EXPECT_NO_THROW(DateValue::FromYmd(std::numeric_limits<int>::max(),
                                     std::numeric_limits<int>::min(),
                                     std::numeric_limits<int>::min())
                      .ToString());
}

class ParseDateTextTest : public ::testing::Test {
 protected:
  // The fixed time is held outside the fixture object, so TearDown must clear it or later tests
  // would still see March 2024.
  void SetUp() override { SetFixedNow(DateValue::FromYmd(2024, 3, 20, 8, 0, 0)); }
  void TearDown() override { SetFixedNow(std::nullopt); }
};

TEST_F(ParseDateTextTest, DayFirstForms) {
  struct Case {
    const char* text;
    std::optional<DateValue> want;
  };
  // Two-digit years split between 29 and 30, giving 2029 and 1930. The year may lead only in the
  // ISO form, the separators must match, and the whole text must be consumed, so a trailing dot or
  // a zone letter fails.
  const Case cases[] = {
      {"15.03.2024", Ymd(2024, 3, 15)},
      {"5.3.2024", Ymd(2024, 3, 5)},
      {"05/03/24", Ymd(2024, 3, 5)},
      {"5-3-29", Ymd(2029, 3, 5)},
      {"5-3-30", Ymd(1930, 3, 5)},
      {"5.3", Ymd(2024, 3, 5)},
      {"2024-03-15", Ymd(2024, 3, 15)},
      {" 2024-03-15 ", Ymd(2024, 3, 15)},
      {"2024-03-15T10:15:30", DateValue::FromYmd(2024, 3, 15, 10, 15, 30)},
      {"15.03.2024 10:15", DateValue::FromYmd(2024, 3, 15, 10, 15, 0)},
      {"29.02.2024", Ymd(2024, 2, 29)},
      {"29.02.2023", std::nullopt},
      {"31.04.2024", std::nullopt},
      {"0.1.2024", std::nullopt},
      {"1.13.2024", std::nullopt},
      {"1.1.0000", std::nullopt},
      {"15.03.2024.", std::nullopt},
      {"15.03-2024", std::nullopt},
      {"15.03.202", std::nullopt},
      {"2024-3-150", std::nullopt},
      {"2024-03-15T25:00", std::nullopt},
      {"2024-03-15T10:15:30Z", std::nullopt},
      {"15", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"15.03.2024xyz", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseDateText(c.text), c.want) << c.text;
}

TEST_F(ParseDateTextTest, TextValuesReadAsDates) {
  EXPECT_EQ(DateValue::FromText("2024-03-15").AsDate(), Ymd(2024, 3, 15));
  EXPECT_EQ(DateValue::FromText("nope").AsDate(), std::nullopt);
  EXPECT_EQ(DateValue().AsDate(), std::nullopt);
  EXPECT_EQ(Ymd(2024, 1, 2).AsDate(), Ymd(2024, 1, 2));
}

TEST_F(ParseDateTextTest, ClockIsInjected) {
  EXPECT_EQ(Now(), DateValue::FromYmd(2024, 3, 20, 8, 0, 0));
  // Today drops the time of day, so it equals midnight of the fixed date.
  EXPECT_EQ(Today(), Ymd(2024, 3, 20));
  SetFixedNow(std::nullopt);
  // With the fixed time cleared the real clock answers, so only a loose lower bound can be
  // checked.
  EXPECT_GT(Today().Year(), 2000);
}

}  // namespace
}  // namespace sorvalen
