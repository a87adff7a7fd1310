/*
 * Checks a fixed-point money value held as an int64 count of ten-thousandths, so 1.5 is raw 15000.
 * The table tests pass text through Parse and ToString and compare raw counts, which shows
 * rounding as an exact integer. The other tests cover two rounding rules, halves to even for
 * conversion, arithmetic and RoundedTo but halves away from zero for minor units, and the
 * exceptions thrown when a result leaves the int64 range.
 */
#include "sorvalen/currency.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>
#include <string>

namespace sorvalen {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(CurrencyTest, Parse) {
  struct Case {
    const char* text;
    char sep;
    // Empty means Parse must reject the text, whether for its form or for its range.
    std::optional<std::int64_t> want_raw;
  };
  // Surrounding blanks, a leading plus and a missing digit group on one side of the separator are
  // accepted, but at least one digit is required. Digits past the fourth decimal are rounded:
  // 2.345678 is 23456.78 units and becomes 23457.
  const Case cases[] = {
      {"0", '.', 0},
      {" 1234.5 ", '.', 12345000},
      {"-0.0001", '.', -1},
      {"+7", '.', 70000},
      {"7.", '.', 70000},
      {".25", '.', 2500},
      {"1,5", ',', 15000},
      {"1,5", '.', std::nullopt},
      {"0.00005", '.', 0},  // half: to even (0)
      {"0.00015", '.', 2},  // half: to even (2)
      {"0.00025", '.', 2},
      {"0.000250000000000000000000001", '.', 3},  // just above a half, beyond 18 digits
      {"-0.00015", '.', -2},
      {"2.345678", '.', 23457},
      {"922337203685477.5807", '.', kMax},
      {"-922337203685477.5808", '.', kMin},
      {"922337203685477.5808", '.', std::nullopt},
      {"99999999999999999999999", '.', std::nullopt},
      {"", '.', std::nullopt},
      {"-", '.', std::nullopt},
      {".", '.', std::nullopt},
      {"1 000", '.', std::nullopt},
      {"1e3", '.', std::nullopt},
      {"--1", '.', std::nullopt},
      {"0x10", '.', std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = Currency::Parse(c.text, c.sep);
    if (c.want_raw) {
      // Ends the test on a failed parse, because the next line dereferences got.
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(got->raw(), *c.want_raw) << c.text;
    } else {
      EXPECT_FALSE(got) << c.text;
    }
  }
}

TEST(CurrencyTest, ToStringAndBack) {
  struct Case {
    std::int64_t raw;
    const char* text;
  };
  const Case cases[] = {{0, "0"},
                        {12345000, "1234.5"},
                        {-2500, "-0.25"},
                        {1, "0.0001"},
                        {1000000, "100"},
                        {kMax, "922337203685477.5807"},
                        {kMin, "-922337203685477.5808"}};
  for (const auto& c : cases) {
    EXPECT_EQ(Currency::FromRaw(c.raw).ToString(), c.text);
    EXPECT_EQ(Currency::Parse(c.text)->raw(), c.raw);
  }
}

TEST(CurrencyTest, RoundingHalvesToEven) {
  EXPECT_EQ(Currency::FromDouble(0.12345).raw(), 1234);  // decimal 0.12345, not its binary
  EXPECT_EQ(Currency::FromDouble(0.12355).raw(), 1236);
  EXPECT_EQ(Currency::FromDouble(-2.5).raw(), -25000);
  EXPECT_EQ(Currency::FromDouble(1e-300).raw(), 0);
  EXPECT_EQ(Currency::FromDouble(5e-324).raw(), 0);
  // 2.5 lies halfway between 2 and 3 and goes to the even 2, while 3.5 on the next line goes to 4.
  EXPECT_EQ(Currency::FromRaw(25000).RoundedTo(0).raw(), 20000);
  EXPECT_EQ(Currency::FromRaw(35000).RoundedTo(0).raw(), 40000);
  EXPECT_EQ(Currency::FromRaw(-25000).RoundedTo(0).raw(), -20000);
  EXPECT_EQ(Currency::FromRaw(12350).RoundedTo(2).raw(), 12400);
  EXPECT_EQ(Currency::FromRaw(12250).RoundedTo(2).raw(), 12200);
  // Minor units round halves away from zero.
  EXPECT_EQ(Currency::FromRaw(12250).ToMinorUnits(2), 123);
  EXPECT_EQ(Currency::FromRaw(-12250).ToMinorUnits(2), -123);
  EXPECT_EQ(Currency::FromRaw(12249).ToMinorUnits(2), 122);
  // Four minor digits match the stored scale, so even the largest value comes through unchanged.
  EXPECT_EQ(Currency::FromRaw(kMax).ToMinorUnits(4), kMax);
  // Division: 1 / 3 and 2 / 3 at 4 decimals; 0.0001 / 2 is a half, to even.
  auto one = Currency::FromInt(1), two = Currency::FromInt(2), three = Currency::FromInt(3);
  EXPECT_EQ((one / three).raw(), 3333);
  EXPECT_EQ((two / three).raw(), 6667);
  EXPECT_EQ((Currency::FromRaw(1) / two).raw(), 0);
  EXPECT_EQ((Currency::FromRaw(3) / two).raw(), 2);
  EXPECT_EQ((Currency::FromRaw(-3) / two).raw(), -2);
  EXPECT_EQ((Currency::FromRaw(15000) * Currency::FromRaw(1)).raw(), 2);  // 0.00015 -> 0.0002
}

TEST(CurrencyTest, OverflowThrows) {
  auto max = Currency::FromRaw(kMax), min = Currency::FromRaw(kMin);
  auto tiny = Currency::FromRaw(1);
  EXPECT_THROW(max + tiny, std::overflow_error);
  EXPECT_THROW(min - tiny, std::overflow_error);
  // The int64 range reaches one unit further below zero than above it, so the lowest value has no
  // positive counterpart.
  EXPECT_THROW(-min, std::overflow_error);
  EXPECT_THROW(min.Abs(), std::overflow_error);
  EXPECT_THROW(max * Currency::FromInt(2), std::overflow_error);
  EXPECT_THROW(max / Currency::FromRaw(5000), std::overflow_error);
  // The argument itself fits in int64, but scaling it by 10000 gives about ten times kMax.
  EXPECT_THROW(Currency::FromInt(kMax / 1000), std::overflow_error);
  EXPECT_THROW(Currency::FromDouble(1e15), std::overflow_error);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::quiet_NaN()), std::overflow_error);
  EXPECT_THROW(Currency::FromDouble(std::numeric_limits<double>::infinity()), std::overflow_error);
  EXPECT_THROW(tiny / Currency(), std::domain_error);
  EXPECT_NO_THROW(max + min);
  // The raw product, kMax times 10000, exceeds 64 bits before it is scaled back, so overflow must
  // be judged on the final result.
  EXPECT_EQ((max * Currency::FromInt(1)).raw(), kMax);
}

}  // namespace
}  // namespace sorvalen
