// Rules shared by the ISO 20022 writers (pain.001 and camt.055): block identifiers, dates,
// amount text and the small text tests of the message builders.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"

namespace sorvalen::iso_out {

// The message versions written. The 2009 ones are the default; banks send and accept the 2019
// ones today. camt.055 follows pain.001, so that a cancellation is written in the version family
// of the messages it cancels and names their version.
enum class IsoVersion {
  k2009,  // pain.001.001.03, camt.055.001.01
  k2019,  // pain.001.001.09, camt.055.001.08
};
// The message names ("pain.001.001.03"): the schema file is the name + ".xsd".
std::string_view PainMessageName(IsoVersion version);
std::string_view CamtMessageName(IsoVersion version);
// "urn:iso:std:iso:20022:tech:xsd:" + the message name.
std::string MessageNamespace(std::string_view message_name);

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

// The schema's text lengths of the elements filled from a payment (Max16Text, Max35Text, ...;
// the same in the 2009 and 2019 versions), and the head of an instruction identification.
inline constexpr std::size_t kMax16Text = 16;
inline constexpr std::size_t kMax35Text = 35;
inline constexpr std::size_t kMax70Text = 70;
inline constexpr std::size_t kMax140Text = 140;
inline constexpr std::string_view kInstrIdHead = "I:";

// Remitsubtype read as a number is 1 (salary); throws RuntimeError when not numeric text.
bool IsSalarySubtype(std::string_view remitsubtype);

}  // namespace sorvalen::iso_out
