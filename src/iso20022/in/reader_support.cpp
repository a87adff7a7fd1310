/*
 * Parses received XML, cuts and maps its text, and calculates with fixed-point amounts. MulDiv and
 * RoundedQuotient widen raw values to 128 bits, divide through DivHalfEven and narrow through
 * FromRawChecked, so a result out of range throws instead of wrapping. The functions here keep no
 * state between calls.
 */
#include "iso20022/in/reader_support.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "common/subroutines.h"
#include "common/xml_query.h"

namespace sorvalen::iso_in {
namespace {

__extension__ typedef __int128 i128;

// n / d rounded to the nearest integer, halves to even (d != 0).
i128 DivHalfEven(i128 n, i128 d) {
  if (d < 0) n = -n, d = -d;
  i128 q = n / d, r = n % d;
  if (r < 0) r = -r;
  const i128 twice = 2 * r;
  // Division truncates toward zero, so rounding steps away from zero by the sign of n; q may be 0
  // and carry none. Example: -7 / 2 gives q = -3, a tie on an odd q, so -4; 5 / 2 stays 2.
  if (twice > d || (twice == d && q % 2 != 0)) q += (n < 0) ? -1 : 1;
  return q;
}

Currency FromRawChecked(i128 raw) {
  if (raw > INT64_MAX || raw < INT64_MIN) throw std::overflow_error("Overflow");
  return Currency::FromRaw(static_cast<std::int64_t>(raw));
}

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::shared_ptr<const ReceivedXml> LoadDocument(const std::string& filename) {
  return ReceivedXml::ParseFile(filename);
}

std::shared_ptr<const ReceivedXml> LoadDocument(const StringBuffer& sb) {
  return ReceivedXml::Parse(sb.GetAsString(), nullptr, XmlInput::kUtf8Text);
}

Currency AmountOf(XNode element) { return AmountOrZero(ElementText(element, /*decimal=*/true)); }

std::string CurrencyOf(XNode element) { return ElementAttribute(element, "Ccy"); }

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string FirstCharacters(std::string_view text, std::size_t n) {
  std::size_t pos = 0, count = 0;
  while (pos < text.size()) {
    if (!IsContinuationByte(text[pos])) {
      // Stopping only at the next character's first byte keeps the continuation bytes of the nth
      // one.
      if (count == n) break;
      ++count;
    }
    ++pos;
  }
  return std::string(text.substr(0, pos));
}

std::string LastCharacters(std::string_view text, std::size_t n) {
  std::size_t pos = text.size(), count = 0;
  while (pos > 0 && count < n) {
    --pos;
    // Walking backwards, a character counts once its first byte is reached, so the cut falls
    // before it.
    if (!IsContinuationByte(text[pos])) ++count;
  }
  return std::string(text.substr(pos));
}

void AddUnique(Collection<std::string>& list, const std::string& account) {
  list.Add(account, account);  // a duplicate key leaves the list unchanged
}

Currency MulDiv(Currency amount, Currency numerator, Currency denominator) {
  if (denominator.raw() == 0) throw std::domain_error("Division by zero");
  // (a / S) * (n / S) / (d / S) = a * n / (d * S): the raw result is a * n / d.
  return FromRawChecked(DivHalfEven(i128(amount.raw()) * numerator.raw(), denominator.raw()));
}

Currency RoundedQuotient(Currency n, Currency d, int decimals) {
  if (d.raw() == 0) throw std::domain_error("Division by zero");
  i128 scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  // n / d in units of 10^-decimals.
  const i128 q = DivHalfEven(i128(n.raw()) * scale, d.raw());
  if (decimals <= 4) {
    i128 up = 1;
    for (int i = decimals; i < 4; ++i) up *= 10;
    return FromRawChecked(q * up);
  }
  i128 down = 1;
  for (int i = 4; i < decimals; ++i) down *= 10;
  // This second rounding can shift a result: 1.49 / 10000 to 5 decimals gives q = 15, then 15 / 10
  // ties to 2 (0.0002), though 0.000149 rounded once gives 0.0001.
  return FromRawChecked(DivHalfEven(q, down));
}

}  // namespace sorvalen::iso_in
