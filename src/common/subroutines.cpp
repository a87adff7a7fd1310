/*
 * Converts loosely typed values and texts to amounts, 16-bit integers, dates and fixed-width
 * fields, and fills templates, file names and text table cells. A Value is taken apart by kind
 * with std::visit. Its texts go through SplitDecimal for numbers or ParseDateText for dates, and a
 * failed reading travels as an empty optional until the outer function puts the default in its
 * place. Numeric texts follow the locale's decimal separator, so the same text can read
 * differently under another LC_NUMERIC. The only state kept between calls is the date
 * ParseDateLoose remembers for each thread.
 */
#include "common/subroutines.h"

#include <langinfo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "common/errors.h"
#include "common/messages.h"
#include "platform/blanks.h"

namespace sorvalen {
namespace {

// Serial day numbers of 1 January 100 and 31 December 9999: the range a date can take.
constexpr double kMinSerial = -657434.0;
// Exclusive bound: 2958465.75 is still on the last day and passes SerialToDate, while 2958466.0 is
// refused.
constexpr double kMaxSerial = 2958466.0;

// std::to_chars ignores the locale and gives the fewest digits that read back to the same double,
// so 0.1 gives "0.1".
std::string ShortestReal(double d) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  return res.ec == std::errc() ? std::string(buf, res.ptr) : std::string();
}

// A decimal text in the locale's form: blanks around, optional sign, digits, optional
// separator and digits. Split into its parts; nothing when it is not such a text.
struct DecimalParts {
  // The views point into the text handed to SplitDecimal, so that text must outlive the parts.
  bool negative = false;
  std::string_view whole, fraction;
};

// With "," as separator, "12," and ",5" are both accepted with one part empty, while "1.234,5" is
// refused because "." is neither digit nor separator.
std::optional<DecimalParts> SplitDecimal(std::string_view text) {
  const std::string sep = LocaleDecimalSeparator();
  text = TrimSpacesAndTabs(text);
  DecimalParts p;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    p.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t i = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
  p.whole = text.substr(0, i);
  text.remove_prefix(i);
  if (!text.empty()) {
    // The separator is compared as a whole string because a locale may use more than one byte for
    // it.
    if (text.substr(0, sep.size()) != sep) return std::nullopt;
    text.remove_prefix(sep.size());
    std::size_t j = 0;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
    if (j != text.size()) return std::nullopt;
    p.fraction = text;
  }
  // Refuses an empty text, a lone sign and a lone separator, which pass all the steps above.
  if (p.whole.empty() && p.fraction.empty()) return std::nullopt;
  return p;
}

// Rebuilds the number with "." so that Currency::Parse gets one fixed form whatever the locale:
// "-12,50" is passed on as "-12.50".
std::optional<Currency> TextToAmount(std::string_view text) {
  auto p = SplitDecimal(text);
  if (!p) return std::nullopt;
  std::string plain = p->negative ? "-" : "";
  plain.append(p->whole);
  if (!p->fraction.empty()) plain.append(".").append(p->fraction);
  return Currency::Parse(plain, '.');
}

// The text rounded to a whole number, halves to even, from its exact digits.
std::optional<std::int16_t> TextToInt16(std::string_view text) {
  auto p = SplitDecimal(text);
  if (!p) return std::nullopt;
  std::string_view whole = p->whole;
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  // Leading zeros are gone by now, so more than six digits is certainly out of range; the cut also
  // keeps v below 1000000 in the loop, where long cannot overflow.
  if (whole.size() > 6) return std::nullopt;
  long v = 0;
  for (char c : whole) v = v * 10 + (c - '0');
  if (!p->fraction.empty()) {
    int first = p->fraction[0] - '0';
    bool rest = p->fraction.find_first_not_of('0', 1) != std::string_view::npos;
    // Only an exact half looks at whether v is odd: 2,5 stays 2, 3,5 becomes 4, and 2,501 becomes
    // 3 because a later digit is not zero.
    if (first > 5 || (first == 5 && (rest || v % 2 != 0))) ++v;
  }
  if (p->negative) v = -v;
  // Tested after rounding and sign, so -32768 is accepted while 32768, or 32767,5 rounded up to
  // it, is not.
  if (v < std::numeric_limits<std::int16_t>::min() || v > std::numeric_limits<std::int16_t>::max())
    return std::nullopt;
  return static_cast<std::int16_t>(v);
}

std::optional<std::int16_t> RealToInt16(double d) {
  // NaN would pass both range comparisons below and reach the cast, which is undefined for it.
  if (!std::isfinite(d)) return std::nullopt;
  double r = std::round(d);
  // std::round takes halves away from zero, so ties are redone at half size: 2.5 gives 2 *
  // round(1.25) = 2 and 3.5 gives 2 * round(1.75) = 4.
  if (std::fabs(d - std::trunc(d)) == 0.5) r = 2.0 * std::round(d / 2.0);
  if (r < -32768.0 || r > 32767.0) return std::nullopt;
  return static_cast<std::int16_t>(r);
}

std::optional<DateValue> SerialToDate(double serial) {
  if (!std::isfinite(serial) || serial < kMinSerial || serial >= kMaxSerial) return std::nullopt;
  return DateValue::FromSerial(serial);
}

// The value read as a date, as a host's date conversion would: texts day-first, numbers as
// serial day numbers, nothing as day 0.
std::optional<DateValue> ReadAsDate(const Value& value) {
  return std::visit(
      [](const auto& v) -> std::optional<DateValue> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return DateValue::FromSerial(0);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return ParseDateText(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return SerialToDate(static_cast<double>(v));
        } else if constexpr (std::is_same_v<T, double>) {
          return SerialToDate(v);
        } else if constexpr (std::is_same_v<T, Currency>) {
          return SerialToDate(v.ToDouble());
        } else {
          // An unset date value counts as nothing and gives day 0, like the empty variant; one
          // that holds text is converted by AsDate and may fail.
          if (v.IsUnset()) return DateValue::FromSerial(0);
          return v.AsDate();
        }
      },
      value.get());
}

void ReplaceAll(std::string& s, std::string_view from, std::string_view to) {
  // An empty search text is found at every position without moving pos forward, so the loop would
  // never end.
  if (from.empty()) return;
  std::string out;
  std::size_t pos = 0;
  // Searches the old string and builds a new one, so inserted text is not searched again within
  // the same call.
  for (std::size_t hit; (hit = s.find(from, pos)) != std::string::npos; pos = hit + from.size()) {
    out.append(s, pos, hit - pos);
    out.append(to);
  }
  out.append(s, pos, std::string::npos);
  s = std::move(out);
}

// The three positions are 1-based starts of two-character pairs. With 1, 3, 5 the text "240315" is
// 15 March 2024; a yy of 90 gives 2090 and 91 gives 1991.
std::optional<DateValue> DateFromSixDigits(std::string_view text, int yy_at, int mm_at, int dd_at) {
  if (Utf8Length(text) != 6 || text == "000000" || text == "      ") return std::nullopt;
  if (text.find_first_not_of("0123456789") == std::string_view::npos) {
    // Six digits (the usual case): each pair is its number.
    auto pair = [&](int at) { return (text[at - 1] - '0') * 10 + (text[at] - '0'); };
    const int yy = pair(yy_at);
    return DateValue::FromYmd(yy <= 90 ? 2000 + yy : 1900 + yy, pair(mm_at), pair(dd_at));
  }
  // Reached when some character is not a digit. Blanks around a digit are tolerated, so the pair "
  // 3" reads as 3; an unreadable pair counts as 0.
  int yy = IntegerOrZero(SubField(text, yy_at, 2, false));
  int mm = IntegerOrZero(SubField(text, mm_at, 2, false));
  int dd = IntegerOrZero(SubField(text, dd_at, 2, false));
  int year = yy <= 90 ? 2000 + yy : 1900 + yy;
  return DateValue::FromYmd(year, mm, dd);
}

}  // namespace

bool Value::IsNothing() const {
  if (std::holds_alternative<std::monostate>(v_)) return true;
  // An empty text is not nothing; apart from the empty variant only an unset date value is.
  if (auto* d = std::get_if<DateValue>(&v_)) return d->IsUnset();
  return false;
}

std::string Value::ToText() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>)
          return {};
        else if constexpr (std::is_same_v<T, std::string>)
          return v;
        else if constexpr (std::is_same_v<T, std::int64_t>)
          return std::to_string(v);
        else if constexpr (std::is_same_v<T, double>)
          return ShortestReal(v);
        else
          return v.ToString();
      },
      v_);
}

std::string PadField(std::string_view text, std::int16_t width, std::int16_t alignment,
                     std::string_view fill) {
  if (width <= 0) return {};
  // Takes a whole character rather than a byte, so a fill such as "ø" is not cut in the middle.
  std::string_view fill_char = Utf8Prefix(fill, 1);
  if (fill_char.empty()) fill_char = " ";
  const Align align = alignment == 2 ? Align::Left : Align::Right;
  if (fill_char.size() == 1) return sorvalen::PadField(text, width, align, fill_char[0]);
  // A fill of several bytes is handled here, with lengths counted in characters: "ab" at width 5
  // with fill "ø" becomes "abøøø" for alignment 2 and "øøøab" otherwise.
  std::string clean;
  for (char c : text)
    if (c != '\r' && c != '\n') clean += c;
  std::size_t len = Utf8Length(clean);
  if (len >= static_cast<std::size_t>(width)) return std::string(Utf8Prefix(clean, width));
  std::string pad;
  for (std::size_t k = len; k < static_cast<std::size_t>(width); ++k) pad.append(fill_char);
  return align == Align::Left ? clean + pad : pad + clean;
}

Currency AmountOrZero(const Value& value) {
  // Conversions may throw as well as come back empty; both end as amount 0, so a caller cannot
  // tell an unreadable value from a real zero.
  try {
    return std::visit(
        [](const auto& v) -> Currency {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            return Currency();
          } else if constexpr (std::is_same_v<T, std::string>) {
            return TextToAmount(v).value_or(Currency());
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            return Currency::FromInt(v);
          } else if constexpr (std::is_same_v<T, double>) {
            return Currency::FromDouble(v);
          } else if constexpr (std::is_same_v<T, Currency>) {
            return v;
          } else {
            if (v.IsText()) return TextToAmount(v.Text()).value_or(Currency());
            return v.IsDate() ? Currency::FromDouble(v.Serial()) : Currency();
          }
        },
        value.get());
  } catch (...) {
    return Currency();
  }
}

std::int16_t IntegerOrZero(const Value& value) {
  try {
    auto got = std::visit(
        [](const auto& v) -> std::optional<std::int16_t> {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) {
            return 0;
          } else if constexpr (std::is_same_v<T, std::string>) {
            return TextToInt16(v);
          } else if constexpr (std::is_same_v<T, std::int64_t>) {
            if (v < -32768 || v > 32767) return std::nullopt;
            return static_cast<std::int16_t>(v);
          } else if constexpr (std::is_same_v<T, double>) {
            return RealToInt16(v);
          } else if constexpr (std::is_same_v<T, Currency>) {
            // After rounding to 0 decimals the raw value is a whole multiple of kScale, so the
            // division drops nothing.
            std::int64_t units = v.RoundedTo(0).raw() / Currency::kScale;
            if (units < -32768 || units > 32767) return std::nullopt;
            return static_cast<std::int16_t>(units);
          } else {
            if (v.IsText()) return TextToInt16(v.Text());
            return v.IsDate() ? RealToInt16(v.Serial()) : std::optional<std::int16_t>(0);
          }
        },
        value.get());
    return got.value_or(0);
  } catch (...) {
    return 0;
  }
}

std::string PrefixIfNotEmpty(std::string_view text, std::string_view prefix) {
  if (text.empty()) return {};
  std::string out(prefix);
  out.append(text);
  return out;
}

std::string FillPlaceholders(std::string_view tmpl, std::span<const Value> values) {
  std::string out(tmpl);
  // Done before any value is inserted, so a backslash followed by n inside a value is left as it
  // is.
  ReplaceAll(out, "\\n", "\r\n");
  // Counts down so that %12 is filled before %1, which would otherwise match its first two
  // characters and leave the "2" behind.
  for (std::size_t i = values.size(); i-- > 0;) {
    std::string placeholder(1, '%');  // not "%" + text: g++ 12 -O3 warns falsely on that
    placeholder += std::to_string(i + 1);
    // Looks in the original template, not in out: with the template "%2" and the second value
    // "50%1", the inserted "%1" stays as text.
    if (tmpl.find(placeholder) != std::string_view::npos)
      ReplaceAll(out, placeholder, values[i].ToText());
  }
  return out;
}

std::string FillPlaceholders(std::string_view tmpl, std::initializer_list<Value> values) {
  return FillPlaceholders(tmpl, std::span<const Value>(values.begin(), values.size()));
}

std::string FormatIsoDate(const DateValue& date) {
  DateValue d = date.IsDate() ? date : date.AsDate().value_or(DateValue::FromSerial(0));
  // Month and day are formatted beforehand because Value turns integers into text without leading
  // zeros; March must come out as "03".
  char mm[8], dd[8];
  std::snprintf(mm, sizeof mm, "%02d", d.Month());
  std::snprintf(dd, sizeof dd, "%02d", d.Day());
  return FillPlaceholders("%1-%2-%3", {Value(d.Year()), Value(mm), Value(dd)});
}

std::optional<DateValue> DateFromYYMMDD(std::string_view text) {
  return DateFromSixDigits(text, 1, 3, 5);
}

std::optional<DateValue> DateFromDDMMYY(std::string_view text) {
  return DateFromSixDigits(text, 5, 3, 1);
}

DateValue DateOrDefault(const Value& value) {
  try {
    if (value.IsNothing()) return DateValue::FromSerial(0);
    // An unreadable value and a conversion that throws both fall through to 1 January 1900, which
    // keeps them apart from nothing, day 0.
    if (auto d = ReadAsDate(value)) return *d;
  } catch (...) {
  }
  return DateValue::FromYmd(1900, 1, 1);
}

// The reference is to the calling thread's own string: clearing it makes the next bare day number
// use the current month.
std::string& RememberedLooseDate() {
  thread_local std::string remembered;
  return remembered;
}

Value ParseDateLoose(const Value& value, const Value& default_value) {
  try {
    std::string& remembered = RememberedLooseDate();
    std::optional<DateValue> date = ReadAsDate(value);
    std::string s = value.ToText();
    // The length test keeps bare day numbers out: the integer 15 can also be read as a serial
    // date, but its text has two characters, so it is treated as a day.
    if (date && Utf8Length(s) >= 3) {
      remembered = date->ToString();
      return *date;
    }
    if (!SplitDecimal(s)) return default_value;
    if (Utf8Length(s) > 2) return default_value;
    // A day number alone: month and year from the remembered date, or the current ones.
    if (!remembered.empty()) {
      // The last eight characters of "15.03.2024" are ".03.2024", so day 7 becomes "7.03.2024".
      // The call below then sees a longer text and takes the full date path if it is readable.
      std::string_view tail = remembered;
      if (tail.size() > 8) tail.remove_prefix(tail.size() - 8);
      Value out = ParseDateLoose(Value(s + std::string(tail)), default_value);
      auto out_date = ReadAsDate(out);
      remembered = out_date ? out_date->ToString() : out.ToText();
      return out;
    }
    // No date remembered on this thread yet: day 7 in March 2024 is retried as "7/3/2024", and
    // that call remembers the result.
    DateValue today = Today();
    return ParseDateLoose(
        Value(s + "/" + std::to_string(today.Month()) + "/" + std::to_string(today.Year())),
        default_value);
  } catch (...) {
    return default_value;
  }
}

// "2024-03-15T10:20:30.123Z" first becomes "20240315 10:20:30.123 ", then loses everything from
// the dot on, leaving "20240315 10:20:30".
std::string IsoDateTimeToText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == 'T' || c == 'Z')
      out += ' ';
    else if (c != '-' && c != '/')
      out += c;
  }
  if (auto dot = out.find('.'); dot != std::string::npos) out.resize(dot);
  std::string_view v = out;
  while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
  while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
  return std::string(v);
}

std::string LocaleDecimalSeparator() {
  // nl_langinfo answers for the calling thread's locale (uselocale), else the global one.
  const char* radix = nl_langinfo(RADIXCHAR);
  if (!radix || !*radix) return ".";
  return radix;
}

std::int64_t MagnitudeInHundredths(Currency amount) { return amount.Abs().ToMinorUnits(2); }

std::int64_t LinesInHundredths(const Collection<Payment>& lines) {
  std::int64_t sum = 0;
  for (const Payment& line : lines) {
    // Each line is rounded before it is added, as the lines are written: two lines of 10.005 give
    // 1001 + 1001 = 2002, where rounding their sum would give 2001.
    const std::int64_t minor = MagnitudeInHundredths(line.Amount);
    if (__builtin_add_overflow(sum, line.Amount < Currency() ? -minor : minor, &sum))
      throw RuntimeError(msg::kAmountTooLarge);
  }
  return sum < 0 ? -sum : sum;
}

bool HasNegativeSubPayment(const Payment& payment) noexcept {
  try {
    const Collection<Payment>* subs = payment.SubPaymentsIfAny();
    if (!subs) return false;
    // Item counts from 1, so the loop runs up to and including Count().
    for (std::size_t i = 1; i <= subs->Count(); ++i)
      if (subs->Item(i).Amount < Currency()) return true;
  } catch (...) {
  }
  return false;
}

// The character tested and added is "/", whatever the name says; a path ending in a backslash gets
// a "/" as well.
std::string EnsureTrailingBackslash(std::string_view path) {
  std::string out(path);
  if (out.empty() || out.back() != '/') out += '/';
  return out;
}

// With replace_counter, "/out/pay001.txt" and suffix "002" give "/out/pay002.txt"; without it they
// give "/out/pay001002.txt".
std::string InsertFileNameSuffix(std::string_view name, std::string_view suffix,
                                 bool replace_counter) {
  // Only the last path component is named here: a dot or a counter cut never reaches the
  // folder part.
  std::size_t slash = name.rfind('/');
  std::string_view folder = slash == std::string_view::npos ? "" : name.substr(0, slash + 1);
  std::string_view base = name.substr(folder.size());
  std::string_view head = base, ext;
  if (std::size_t dot = base.rfind('.'); dot != std::string_view::npos) {
    head = base.substr(0, dot);
    ext = base.substr(dot + 1);
  }
  if (replace_counter && !head.empty() && head.back() >= '0' && head.back() <= '9') {
    const long head_len = static_cast<long>(Utf8Length(head));
    const long i = std::max(1L, head_len - static_cast<long>(Utf8Length(suffix)));
    // Cuts only when at least two characters remain: "a01" with suffix "02" gives i = 1, so
    // nothing is cut and the result is "a0102". An empty suffix cuts nothing either.
    if (1 < i && i < head_len) head = Utf8Prefix(head, static_cast<std::size_t>(i));
  }
  std::string out(folder);
  out.append(head).append(suffix);
  if (!ext.empty()) out.append(".").append(ext);
  return out;
}

std::string LookupTableValue(std::string_view key, int record, const TextTable& table,
                             std::string_view default_value) {
  std::size_t column = table.FindColumn(key);
  // Columns count from 1 and 0 means not found. The record test also keeps a negative number from
  // turning into a huge row in the cast below.
  if (column == 0 || record < 1) return std::string(default_value);
  const std::string& cell = table.GetCell(column, static_cast<std::size_t>(record));
  return cell.empty() ? std::string(default_value) : cell;
}

void StoreTableValue(std::string_view key, int record, TextTable& table, std::string value,
                     bool create) {
  // Tested before the column is looked up, so a refused record does not leave a new, empty column
  // behind.
  if (record < 1 || record > std::numeric_limits<std::int16_t>::max()) return;
  std::size_t column = table.FindColumn(key);
  if (column == 0 && create) {
    // The key goes into row 1, where FindColumn looks for names, so later calls with the same key
    // find this column.
    column = table.ColumnCount() + 1;
    table.SetCell(column, 1, std::string(key));
  }
  if (column != 0) table.SetCell(column, static_cast<std::size_t>(record), std::move(value));
}

}  // namespace sorvalen
