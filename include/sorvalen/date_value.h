// A date value holds nothing (unset), a date and time, or a text exactly as assigned.
// Dates are serial day numbers: day 0 is 1899-12-30, the time of day is the fraction.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvalen {

class DateValue {
 public:
  enum class Kind { kUnset, kDate, kText };

  DateValue() = default;
  static DateValue FromSerial(double serial);
  // Month and day outside their range roll over (month 13 is January of the next year, day 0
  // the last day of the previous month, month 0 December of the previous year).
  static DateValue FromYmd(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0);
  static DateValue FromText(std::string text);

  Kind kind() const { return kind_; }
  bool IsUnset() const { return kind_ == Kind::kUnset; }
  bool IsDate() const { return kind_ == Kind::kDate; }
  bool IsText() const { return kind_ == Kind::kText; }

  // The serial number of a date; 0 (1899-12-30) for unset or text.
  double Serial() const { return kind_ == Kind::kDate ? serial_ : 0.0; }
  const std::string& Text() const { return text_; }

  // A date as itself; a text read as a date (day first: d.m.yyyy, d.m.yy, d.m with ".", "/"
  // or "-", or yyyy-mm-dd, optionally followed by a time); nothing for unset or unreadable.
  std::optional<DateValue> AsDate() const;

  // Parts of a date (of 1899-12-30 for a value that is not a date).
  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;

  // The text form: dd.mm.yyyy for a date, the text itself, or empty when unset.
  std::string ToString() const;
  // "YYYY-MM-DD", or "YYYY-MM-DDTHH:MM:SS" when the time of day is not midnight; the text itself
  // for a text value; empty when unset.
  std::string ToIso() const;

  friend bool operator==(const DateValue& a, const DateValue& b) = default;

 private:
  Kind kind_ = Kind::kUnset;
  double serial_ = 0.0;
  std::string text_;
};

// Reads a text as a date (day-first, as DateValue::AsDate does); nothing when it is no date.
std::optional<DateValue> ParseDateText(std::string_view text);

// The library's clock: "today" and "now" for every record date, sequence date and creation time.
// Unset, the system clock (local time). Set, a fixed moment (tests, the command's --now).
void SetFixedNow(std::optional<DateValue> now);
DateValue Now();
DateValue Today();

}  // namespace sorvalen
