// Money: a signed 64-bit fixed-point amount with exactly 4 decimals (value x 10 000).
// Arithmetic is checked: a result outside the range throws std::overflow_error, division by
// zero throws std::domain_error. Division and conversion round to 4 decimals, halves to even.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sorvalen {

class Currency {
 public:
  static constexpr std::int64_t kScale = 10000;

  constexpr Currency() = default;
  // Whole units; throws std::overflow_error when out of range.
  static Currency FromInt(std::int64_t units);
  // The raw value x 10 000.
  static constexpr Currency FromRaw(std::int64_t raw) {
    Currency c;
    c.raw_ = raw;
    return c;
  }
  // Rounds to 4 decimals, halves to even; throws std::overflow_error for NaN, inf or out of range.
  static Currency FromDouble(double value);
  // Plain decimal text: optional blanks, optional sign, digits, optional separator and digits,
  // optional blanks. More than 4 decimals round halves to even. Nothing when unreadable or out
  // of range.
  static std::optional<Currency> Parse(std::string_view text, char separator = '.');

  constexpr std::int64_t raw() const { return raw_; }
  double ToDouble() const;
  // "1234.5", "100", "-0.25": fraction only when non-zero, no trailing zeros, "." separator.
  std::string ToString() const;
  // The amount in units of 10^-decimals (0..4), halves away from zero: øre for 2.
  std::int64_t ToMinorUnits(int decimals) const;
  // Rounded to `decimals` (0..4), halves to even.
  Currency RoundedTo(int decimals) const;
  Currency Abs() const;

  Currency operator-() const;
  Currency operator+(Currency o) const;
  Currency operator-(Currency o) const;
  Currency operator*(Currency o) const;
  Currency operator/(Currency o) const;
  Currency& operator+=(Currency o) { return *this = *this + o; }
  Currency& operator-=(Currency o) { return *this = *this - o; }
  friend constexpr bool operator==(Currency a, Currency b) = default;
  friend constexpr auto operator<=>(Currency a, Currency b) = default;

 private:
  std::int64_t raw_ = 0;
};

}  // namespace sorvalen
