/*
 * Converts between serial day numbers (whole days plus the time as a fraction), calendar parts and
 * text. FromYmd builds a serial through DaysFromCivil, and Split takes it apart again through
 * CivilFromDays for the accessors and formatters. A DateValue may instead hold raw text, which
 * AsDate parses only on request. ParseDateText validates strictly before calling FromYmd, which
 * itself rolls months and days over. Now and Today read the system clock unless SetFixedNow has
 * stored a value, shared by all threads under a mutex.
 */
#include "sorvalen/date_value.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <vector>

namespace sorvalen {
namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day is the last day of its year and does not shift the
  // months after it.
  y -= m <= 2;
  // Rounds down for negative years too, which keeps yoe within 0-399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the year from 1 March: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 146097 is the number of days in 400 years; 719468 is the distance from 1 March of year 0 to
  // 1970-01-01.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based year; the last line moves January and
// February into the next calendar year.
void CivilFromDays(long long z, int& y, int& m, int& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long yy = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Serial 0 is therefore 30 December 1899, the date Split falls back to.
constexpr long long kEpochOffset = 25569;  // 1970-01-01 as a serial day number

struct Parts {
  int y, mo, d, h, mi, s;
};

// Serial numbers of 1 January 100 and of the day after 31 December 9999.
constexpr double kMinSerial = -657434.0;
constexpr double kMaxSerial = 2958466.0;

// A serial outside the years 100-9999 (or not finite) has no calendar date: its parts are
// those of day 0.
Parts Split(double serial) {
  if (!std::isfinite(serial) || serial < kMinSerial || serial >= kMaxSerial) serial = 0.0;
  // Floor, not truncation, so that the fraction counts forward from midnight before day 0 as well,
  // matching how FromYmd adds the time.
  double day = std::floor(serial);
  long long secs = std::llround((serial - day) * 86400.0);
  long long z = static_cast<long long>(day) - kEpochOffset;
  // Rounding to whole seconds can reach a full day: serial 1.999999 gives 86400 seconds and
  // becomes midnight of day 2.
  if (secs >= 86400) secs -= 86400, ++z;
  Parts p{};
  CivilFromDays(z, p.y, p.mo, p.d);
  p.h = static_cast<int>(secs / 3600);
  p.mi = static_cast<int>(secs / 60 % 60);
  p.s = static_cast<int>(secs % 60);
  return p;
}

// Guards g_fixed_now; held only while the value is copied or replaced.
std::mutex g_clock_mutex;
std::optional<DateValue> g_fixed_now;

bool AllDigits(std::string_view s) {
  // An empty part counts as malformed, which rejects "1..2024" and "12:".
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Checks neither digits nor overflow: callers run AllDigits first and limit the length to four.
int ToInt(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

bool ValidYmd(int y, int m, int d) {
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int dim = kDays[m - 1];
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) dim = 29;
  return d <= dim;
}

// "HH:MM" or "HH:MM:SS"; false when malformed.
bool ParseTime(std::string_view t, int& h, int& mi, int& s) {
  h = mi = s = 0;
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last part is stored too.
  for (std::size_t i = 0; i <= t.size(); ++i) {
    if (i == t.size() || t[i] == ':') {
      parts.push_back(t.substr(start, i - start));
      start = i + 1;
    }
  }
  if (parts.size() < 2 || parts.size() > 3) return false;
  for (auto p : parts)
    if (!AllDigits(p) || p.size() > 2) return false;
  h = ToInt(parts[0]);
  mi = ToInt(parts[1]);
  s = parts.size() == 3 ? ToInt(parts[2]) : 0;
  return h < 24 && mi < 60 && s < 60;
}

}  // namespace

DateValue DateValue::FromSerial(double serial) {
  DateValue v;
  v.kind_ = Kind::kDate;
  v.serial_ = serial;
  return v;
}

DateValue DateValue::FromYmd(int year, int month, int day, int hour, int minute, int second) {
  // Widened so that extreme int arguments do not overflow in the month arithmetic.
  long long y = year, m = month;
  // Month roll-over: month 13 is January of the next year, month 0 December of the previous.
  long long m0 = m - 1;
  // Rounds down for negative months: month 0 gives m0 = -1, so one year back, and the next line
  // turns -1 into 11, December.
  y += (m0 >= 0 ? m0 / 12 : -((11 - m0) / 12));
  m0 = ((m0 % 12) + 12) % 12;
  // The day is added to the first of the month, so day 0 is the last day of the month before and
  // day 32 runs into the next.
  long long days =
      DaysFromCivil(y, static_cast<unsigned>(m0 + 1), 1) + (static_cast<long long>(day) - 1);
  double serial =
      static_cast<double>(days + kEpochOffset) + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
  return FromSerial(serial);
}

DateValue DateValue::FromText(std::string text) {
  DateValue v;
  v.kind_ = Kind::kText;
  v.text_ = std::move(text);
  return v;
}

// Text is parsed anew at each call; unset values and unreadable text both give nullopt.
std::optional<DateValue> DateValue::AsDate() const {
  switch (kind_) {
    case Kind::kDate:
      return *this;
    case Kind::kText:
      return ParseDateText(text_);
    default:
      return std::nullopt;
  }
}

int DateValue::Year() const { return Split(Serial()).y; }
int DateValue::Month() const { return Split(Serial()).mo; }
int DateValue::Day() const { return Split(Serial()).d; }
int DateValue::Hour() const { return Split(Serial()).h; }
int DateValue::Minute() const { return Split(Serial()).mi; }
int DateValue::Second() const { return Split(Serial()).s; }

// Gives the day only, dropping the time; text comes back unchanged.
std::string DateValue::ToString() const {
  if (kind_ == Kind::kText) return text_;
  if (kind_ == Kind::kUnset) return {};
  Parts p = Split(serial_);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", p.d, p.mo, p.y);
  return buf;
}

std::string DateValue::ToIso() const {
  if (kind_ == Kind::kText) return text_;
  if (kind_ == Kind::kUnset) return {};
  Parts p = Split(serial_);
  char buf[48];
  // The time is left out at midnight, judged after Split has rounded to whole seconds.
  if (p.h == 0 && p.mi == 0 && p.s == 0)
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", p.y, p.mo, p.d);
  else
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.y, p.mo, p.d, p.h, p.mi, p.s);
  return buf;
}

std::optional<DateValue> ParseDateText(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  if (text.empty() || text.size() > 40) return std::nullopt;
  // Optional time after a blank or "T".
  int h = 0, mi = 0, s = 0;
  std::string_view date = text;
  auto cut = text.find_first_of(" T");
  if (cut != std::string_view::npos) {
    // The time starts right after the first blank or "T", so a second blank makes it malformed.
    if (!ParseTime(text.substr(cut + 1), h, mi, s)) return std::nullopt;
    date = text.substr(0, cut);
  }
  std::vector<std::string_view> parts;
  char sep = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= date.size(); ++i) {
    if (i == date.size() || date[i] == '.' || date[i] == '/' || date[i] == '-') {
      if (i < date.size()) {
        // The first separator found binds the rest: "1.2/2024" is refused.
        if (sep && date[i] != sep) return std::nullopt;
        sep = date[i];
      }
      parts.push_back(date.substr(start, i - start));
      start = i + 1;
    }
  }
  for (auto p : parts)
    if (!AllDigits(p)) return std::nullopt;
  int y = 0, m = 0, d = 0;
  // A four-digit first part is what tells year-first from day-first order.
  if (parts.size() == 3 && parts[0].size() == 4) {  // yyyy-mm-dd
    if (parts[1].size() > 2 || parts[2].size() > 2) return std::nullopt;
    y = ToInt(parts[0]), m = ToInt(parts[1]), d = ToInt(parts[2]);
  } else if (parts.size() == 3 || parts.size() == 2) {  // d.m.yyyy, d.m.yy, d.m
    if (parts[0].size() > 2 || parts[1].size() > 2) return std::nullopt;
    d = ToInt(parts[0]), m = ToInt(parts[1]);
    if (parts.size() == 3) {
      if (parts[2].size() == 4) {
        y = ToInt(parts[2]);
      } else if (parts[2].size() == 2) {
        int yy = ToInt(parts[2]);
        // Two-digit years cover 1930 to 2029: "29" is 2029, "30" is 1930.
        y = yy <= 29 ? 2000 + yy : 1900 + yy;
      } else {
        return std::nullopt;
      }
    } else {
      // Follows a fixed clock as well, and "29.2" is valid only when the current year is a leap
      // year.
      y = Today().Year();
    }
  } else {
    return std::nullopt;
  }
  // Must come before FromYmd, which would turn 31 February into a day in March.
  if (!ValidYmd(y, m, d)) return std::nullopt;
  return DateValue::FromYmd(y, m, d, h, mi, s);
}

// Passing nullopt returns to the system clock.
void SetFixedNow(std::optional<DateValue> now) {
  std::lock_guard lock(g_clock_mutex);
  g_fixed_now = std::move(now);
}

DateValue Now() {
  {
    std::lock_guard lock(g_clock_mutex);
    if (g_fixed_now) return *g_fixed_now;
  }
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // tm counts years from 1900 and months from 0.
  return DateValue::FromYmd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                            tm.tm_sec);
}

DateValue Today() { return DateValue::FromSerial(std::floor(Now().Serial())); }

}  // namespace sorvalen
