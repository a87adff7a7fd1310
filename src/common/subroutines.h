// Free helper routines shared by every writer and reader: fixed-width fields, forgiving
// conversions of text to amounts, integers and dates, placeholder templates, ISO dates, file
// name helpers and the keyed text table helpers.
//
// None of them throws: a conversion that fails gives 0, an empty text, nothing or the stated
// default. Every routine is re-entrant except ParseDateLoose, whose remembered date is kept per
// thread.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "common/fixed_width.h"
#include "platform/text_table.h"
#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"
#include "sorvalen/payment.h"

namespace sorvalen {

// A value of any of the kinds the conversions accept: nothing, text, integer, real, amount or
// date value.
class Value {
 public:
  using Storage =
      std::variant<std::monostate, std::string, std::int64_t, double, Currency, DateValue>;

  Value() = default;
  Value(std::string text) : v_(std::move(text)) {}
  Value(std::string_view text) : v_(std::string(text)) {}
  Value(const char* text) : v_(std::string(text ? text : "")) {}
  Value(int i) : v_(std::int64_t{i}) {}
  Value(long i) : v_(std::int64_t{i}) {}
  Value(long long i) : v_(std::int64_t{i}) {}
  Value(unsigned int i) : v_(std::int64_t{i}) {}
  Value(unsigned long i) : Value(static_cast<unsigned long long>(i)) {}
  Value(unsigned long long i) {
    if (i <= static_cast<unsigned long long>(INT64_MAX))
      v_ = static_cast<std::int64_t>(i);
    else
      v_ = static_cast<double>(i);
  }
  Value(double d) : v_(d) {}
  Value(Currency c) : v_(c) {}
  Value(DateValue d) : v_(std::move(d)) {}

  const Storage& get() const { return v_; }
  // Nothing: never given a value (a DateValue that is unset counts as nothing too).
  bool IsNothing() const;
  // The value as text: integers in decimal, reals in their shortest form with ".", amounts as
  // Currency::ToString, dates as dd.mm.yyyy; nothing gives empty.
  std::string ToText() const;

 private:
  Storage v_;
};

// Fixed-width field: CR and LF removed; a text of width or more characters keeps its first
// width characters (whatever the alignment); a shorter one is followed (alignment 2) or
// preceded (any other alignment) by copies of the first character of fill.
std::string PadField(std::string_view text, std::int16_t width, std::int16_t alignment,
                     std::string_view fill);
// SubField(text, start, length, trim) is declared in common/fixed_width.h.

// The value as an amount, halves to even at 4 decimals; text uses the locale's decimal
// separator, blanks around and a sign. Unreadable or out of range: 0.
Currency AmountOrZero(const Value& value);
// The value rounded to a whole number, halves to even; text read as AmountOrZero reads it.
// Unreadable or outside -32768..32767: 0.
std::int16_t IntegerOrZero(const Value& value);
// prefix + text, or empty when text is empty.
std::string PrefixIfNotEmpty(std::string_view text, std::string_view prefix);
// "\n" (backslash, n) becomes CR LF; %1, %2, ... become the values (index 0 for %1), the
// highest placeholder first. Only placeholders found in the template as given are replaced.
std::string FillPlaceholders(std::string_view tmpl, std::span<const Value> values);
std::string FillPlaceholders(std::string_view tmpl, std::initializer_list<Value> values);
// "yyyy-mm-dd" (year not padded). A value that is not a date reads as day 0: 1899-12-30; a
// text value is read as a date first.
std::string FormatIsoDate(const DateValue& date);
// Six characters yymmdd (yy <= 90 is 20yy, else 19yy; month and day roll over); "000000", six
// blanks and any other length give nothing.
std::optional<DateValue> DateFromYYMMDD(std::string_view text);
// As DateFromYYMMDD with ddmmyy.
std::optional<DateValue> DateFromDDMMYY(std::string_view text);
// The value as a date; unreadable gives 1 January 1900, nothing gives day 0.
DateValue DateOrDefault(const Value& value);
// Lenient reading of a date typed by a user: a full date is remembered (per thread) and
// returned; a bare day number 1-2 digits long takes month and year from the remembered date
// (or the current month); anything else gives default_value.
Value ParseDateLoose(const Value& value, const Value& default_value);
// ISO 20022 date-time to "yyyymmdd hh:mm:ss" (an offset other than Z is kept).
std::string IsoDateTimeToText(std::string_view text);
// The decimal separator of the calling thread's locale (LC_NUMERIC).
std::string LocaleDecimalSeparator();
// True when a sub-payment has a negative Amount; false otherwise and on any failure.
bool HasNegativeSubPayment(const Payment& payment) noexcept;
// An amount as a flat record's amount field holds it: the magnitude in hundredths, halves away
// from zero. Throws std::overflow_error out of range.
std::int64_t MagnitudeInHundredths(Currency amount);
// The amount of a transfer made of sub-payment lines, as the lines are written: the magnitude
// of the sum of each line's MagnitudeInHundredths, negative for a credit note. A total written
// from it always equals its lines. Throws RuntimeError("amount too large for the field") when
// the sum leaves 64 bits.
std::int64_t LinesInHundredths(const Collection<Payment>& lines);
// path with a final "/"; empty gives "/".
std::string EnsureTrailingBackslash(std::string_view path);
// Inserts suffix before the extension of the last path component; with replace_counter, a
// trailing counter of as many characters as the suffix is replaced. The folder part is never
// touched.
std::string InsertFileNameSuffix(std::string_view name, std::string_view suffix,
                                 bool replace_counter);
// The cell of row `record` in the column named key (row 1 holds the names); default_value when
// there is no such column or the cell is empty.
std::string LookupTableValue(std::string_view key, int record, const TextTable& table,
                             std::string_view default_value);
// Writes value into row `record` of the column named key; with create, a missing column is
// added after the last one. Without a column nothing is written.
void StoreTableValue(std::string_view key, int record, TextTable& table, std::string value,
                     bool create);

// The remembered date of ParseDateLoose on this thread (dd.mm.yyyy or empty); for tests.
std::string& RememberedLooseDate();

}  // namespace sorvalen
