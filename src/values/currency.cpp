/*
 * Does exact money arithmetic on a 64-bit count of ten-thousandths. Sums, products and quotients
 * are formed in 128 bits, rounded where needed, and narrowed by Checked, which throws
 * std::overflow_error instead of wrapping. Text and doubles share one path: FromDouble prints the
 * value and hands it to Parse, which reports bad or oversized text as nullopt. Rounding is half to
 * even, except in ToMinorUnits, where halves go away from zero.
 */
#include "sorvalen/currency.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sorvalen {
namespace {

__extension__ typedef __int128 i128;
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

std::int64_t Checked(i128 v) {
  if (v > kMax || v < kMin) throw std::overflow_error("Overflow");
  return static_cast<std::int64_t>(v);
}

// n / d rounded to the nearest integer, halves to even (d != 0).
i128 DivHalfEven(i128 n, i128 d) {
  // Moving the sign to n lets the tests below assume a positive divisor; operator/ can pass a
  // negative one.
  if (d < 0) n = -n, d = -d;
  i128 q = n / d, r = n % d;
  if (r < 0) r = -r;
  i128 twice = 2 * r;
  // Division truncates toward zero, so a correction moves away from zero. The sign comes from n
  // because q may be 0. 5/2 stays 2, 7/2 becomes 4.
  if (twice > d || (twice == d && (q % 2 != 0))) q += (n < 0) ? -1 : 1;
  return q;
}

// n / d rounded to the nearest integer, halves away from zero (d > 0).
i128 DivHalfAway(i128 n, i128 d) {
  i128 q = n / d, r = n % d;
  if (r < 0) r = -r;
  if (2 * r >= d) q += (n < 0) ? -1 : 1;
  return q;
}

constexpr std::int64_t kPow10[] = {1, 10, 100, 1000, 10000};

}  // namespace

Currency Currency::FromInt(std::int64_t units) { return FromRaw(Checked(i128(units) * kScale)); }

Currency Currency::FromDouble(double value) {
  // The limit lies just under the largest amount 64 bits can hold, about 9.223e14.
  if (!std::isfinite(value) || std::fabs(value) >= 9.2e14) throw std::overflow_error("Overflow");
  // The shortest decimal text that reads back as the same double, then exact decimal rounding:
  // 0.12345 rounds as the decimal it was written as, not as its binary neighbour.
  // Fixed notation of a tiny value runs to hundreds of digits (5e-324 has 324 decimals).
  char buf[512];
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (res.ec != std::errc()) throw std::overflow_error("Overflow");
  auto parsed = Parse(std::string_view(buf, res.ptr - buf));
  if (!parsed) throw std::overflow_error("Overflow");
  return *parsed;
}

std::optional<Currency> Currency::Parse(std::string_view text, char separator) {
  std::size_t i = 0, n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (n > i && (text[n - 1] == ' ' || text[n - 1] == '\t')) --n;
  bool neg = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) neg = text[i++] == '-';
  i128 units = 0;
  bool any = false;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    units = units * 10 + (text[i++] - '0');
    any = true;
    // Checked at each digit, so a long run of digits cannot overflow the 128-bit value either.
    if (units > i128(kMax)) return std::nullopt;
  }
  i128 frac = 0;  // fraction in units of 10^-4
  int digits = 0;
  i128 rest_num = 0, rest_den = 1;  // digits beyond the fourth, as a fraction of 10^-4
  if (i < n && text[i] == separator) {
    ++i;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      any = true;
      if (digits < 4) {
        frac = frac * 10 + (text[i] - '0');
      } else if (rest_den < i128(1000000000000000000LL)) {
        // Up to 18 digits past the fourth are kept exactly; later ones matter only if these make
        // exactly a half.
        rest_num = rest_num * 10 + (text[i] - '0');
        rest_den *= 10;
      } else if (text[i] != '0' && rest_num * 2 == rest_den) {
        rest_num = rest_num * 10 + 1, rest_den *= 10;  // beyond precision: just above a half
      }
      ++digits;
      ++i;
    }
  }
  // "5." and ".5" pass; a lone separator, a lone sign or trailing characters fail.
  if (!any || i != n) return std::nullopt;
  for (int d = digits; d < 4; ++d) frac *= 10;
  i128 raw = units * kScale + frac;
  // "0.12345" gives 1234 and a tie, and stays 1234 because that is even; "0.12355" becomes 1236.
  // The sign is applied afterwards, so negative amounts round alike.
  if (rest_num * 2 > rest_den || (rest_num * 2 == rest_den && raw % 2 != 0)) raw += 1;
  if (neg) raw = -raw;
  if (raw > kMax || raw < kMin) return std::nullopt;
  return FromRaw(static_cast<std::int64_t>(raw));
}

double Currency::ToDouble() const { return static_cast<double>(raw_) / kScale; }

std::string Currency::ToString() const {
  // Widened first, because the smallest 64-bit value has no positive counterpart in 64 bits.
  i128 v = raw_;
  bool neg = v < 0;
  if (neg) v = -v;
  auto units = static_cast<unsigned long long>(v / kScale);
  auto frac = static_cast<int>(v % kScale);
  std::string out = neg ? "-" : "";
  out += std::to_string(units);
  if (frac != 0) {
    std::string f = std::to_string(frac);
    // Leading zeros must be restored before trailing ones go: 0.05 has frac 500, padded to "0500",
    // cut to "05".
    f.insert(0, 4 - f.size(), '0');
    while (!f.empty() && f.back() == '0') f.pop_back();
    out += '.' + f;
  }
  return out;
}

std::int64_t Currency::ToMinorUnits(int decimals) const {
  if (decimals < 0 || decimals > 4) throw std::invalid_argument("decimals");
  // With two decimals 0.125 is 1250 / 100, giving 13; RoundedTo gives 0.12 for the same amount.
  return Checked(DivHalfAway(raw_, kPow10[4 - decimals]));
}

Currency Currency::RoundedTo(int decimals) const {
  if (decimals < 0 || decimals > 4) throw std::invalid_argument("decimals");
  i128 step = kPow10[4 - decimals];
  return FromRaw(Checked(DivHalfEven(raw_, step) * step));
}

Currency Currency::Abs() const { return raw_ < 0 ? -*this : *this; }
Currency Currency::operator-() const { return FromRaw(Checked(-i128(raw_))); }
Currency Currency::operator+(Currency o) const { return FromRaw(Checked(i128(raw_) + o.raw_)); }
Currency Currency::operator-(Currency o) const { return FromRaw(Checked(i128(raw_) - o.raw_)); }
Currency Currency::operator*(Currency o) const {
  // The product carries the scale twice, so one factor is divided out; operator/ multiplies by it
  // beforehand for the same reason.
  return FromRaw(Checked(DivHalfEven(i128(raw_) * o.raw_, kScale)));
}
Currency Currency::operator/(Currency o) const {
  if (o.raw_ == 0) throw std::domain_error("Division by zero");
  return FromRaw(Checked(DivHalfEven(i128(raw_) * kScale, o.raw_)));
}

}  // namespace sorvalen
