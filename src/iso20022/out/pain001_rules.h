// Rules shared by the ISO 20022 writers (pain.001 and camt.055): block identifiers, dates,
// amount text and the small text tests of the message builders.
#pragma once

#include <string>
#include <string_view>

#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"

namespace sorvalen::iso_out {

inline constexpr std::string_view kBlanks = " \t\r\n";

std::string Trim(std::string_view text);
bool IsBlank(std::string_view text);
std::string Upper(std::string_view text);  // ASCII letters only
std::string Lower(std::string_view text);
std::string RemoveSpaces(std::string_view text);
// Optional blanks and sign, digits, at most one "." or "," with digits after it.
bool IsNumberText(std::string_view text);

// text cut before the first occurrence of marker (case-sensitive); unchanged without it.
std::string CutAt(std::string text, std::string_view marker);
// "%1+%2+%3+%4" filled by FillPlaceholders, cut to its first 35 characters (not bytes).
std::string BlockIdentifier(std::string_view head, std::string_view account, std::string_view date,
                            std::string_view last);

// YYYY-MM-DD of a date value (a text is read day-first or as an ISO date). Throws RuntimeError
// when the value is unset ("paymentdate missing") or no date.
std::string IsoDate(const DateValue& value);
// The plain text form: dd.mm.yyyy for a date, a text as given, empty when unset.
std::string PlainDateText(const DateValue& value);
// Current local time from the library clock: YYYY-MM-DDTHH:MM:SS.
std::string CreationTime();

// Amount text: "1234.5", "100", "-0.25".
inline std::string AmountText(Currency amount) { return amount.ToString(); }

// Remitsubtype read as a number is 1 (salary); throws RuntimeError when not numeric text.
bool IsSalarySubtype(std::string_view remitsubtype);

}  // namespace sorvalen::iso_out
