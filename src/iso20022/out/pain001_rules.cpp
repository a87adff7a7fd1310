/*
 * Holds the naming and text rules that the pain.001 and camt.055 writers share. Both build block
 * identifiers from the same parts through BlockIdentifier, so a cancellation can name a block sent
 * earlier; changing the date, cutting or salary rules here alters both messages. Dates and
 * sub-types that cannot be read throw RuntimeError, which the writers' FormatData turns into
 * m_error.
 */
#include "iso20022/out/pain001_rules.h"

#include <cstdio>

#include "common/errors.h"
#include "common/messages.h"
#include "platform/blanks.h"
#include "common/subroutines.h"

namespace sorvalen::iso_out {

std::string_view PainMessageName(IsoVersion version) {
  return version == IsoVersion::k2009 ? "pain.001.001.03" : "pain.001.001.09";
}

std::string_view CamtMessageName(IsoVersion version) {
  return version == IsoVersion::k2009 ? "camt.055.001.01" : "camt.055.001.08";
}

std::string MessageNamespace(std::string_view message_name) {
  return "urn:iso:std:iso:20022:tech:xsd:" + std::string(message_name);
}

// Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 characters pass through
// untouched.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string RemoveSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// Takes an optional sign, at least one digit and, after a point or comma, at least one more:
// "-12,50" passes, while "12.", ".5", "1 000" and empty text do not.
bool IsNumberText(std::string_view text) {
  std::string t(TrimWhiteSpace(text));
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++digits;
  if (digits == 0) return false;
  if (i < t.size() && (t[i] == '.' || t[i] == ',')) {
    ++i;
    std::size_t fraction = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i, ++fraction;
    if (fraction == 0) return false;
  }
  return i == t.size();
}

std::string CutAt(std::string text, std::string_view marker) {
  auto at = text.find(marker);
  if (at != std::string::npos) text.resize(at);
  return text;
}

std::string BlockIdentifier(std::string_view head, std::string_view account, std::string_view date,
                            std::string_view last) {
  // Filled from %4 down: a part holding a lower placeholder gets it filled too (an account
  // "A%1" takes the head).
  std::string id = FillPlaceholders("%1+%2+%3+%4", {head, account, date, last});
  // Cut to 35 characters, counting UTF-8 code points.
  std::size_t chars = 0;
  for (std::size_t i = 0; i < id.size(); ++i) {
    // Continuation bytes (10xxxxxx) belong to the character before them and are not counted.
    if ((static_cast<unsigned char>(id[i]) & 0xC0) == 0x80) continue;
    if (chars == 35) {
      // Here i is the first byte of the 36th character, so the cut never splits one.
      id.resize(i);
      break;
    }
    ++chars;
  }
  return id;
}

// Missing and unreadable dates throw different messages. Month and day are padded to two digits: 5
// March 2024 gives "2024-03-05".
std::string IsoDate(const DateValue& value) {
  if (value.IsUnset()) throw RuntimeError(msg::kPaymentdateMissing);
  std::optional<DateValue> date = value.AsDate();
  if (!date) throw RuntimeError(std::string(msg::kPaymentdateNotDate) + value.Text());
  char text[16];
  std::snprintf(text, sizeof text, "%d-%02d-%02d", date->Year(), date->Month(), date->Day());
  return text;
}

std::string PlainDateText(const DateValue& value) { return value.ToString(); }

std::string CreationTime() {
  // The clock is read once, so all parts belong to the same moment even at midnight.
  DateValue now = Now();
  char text[32];
  std::snprintf(text, sizeof text, "%d-%02d-%02dT%02d:%02d:%02d", now.Year(), now.Month(),
                now.Day(), now.Hour(), now.Minute(), now.Second());
  return text;
}

bool IsSalarySubtype(std::string_view remitsubtype) {
  std::optional<Currency> value = Currency::Parse(remitsubtype);
  if (!value)
    throw RuntimeError(std::string(msg::kRemitsubtypeNotNumeric) + std::string(remitsubtype));
  // Compared as an amount, not as text, so only the value 1 means salary; other numbers go to the
  // SUPP block.
  return *value == Currency::FromInt(1);
}

}  // namespace sorvalen::iso_out
