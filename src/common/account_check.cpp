/*
 * Tests bank identifiers given as text and answers yes or no, keeping nothing between calls.
 * IsNorwegianAccount and IsValidBic check the form first, then hand over to Mod11Valid and
 * IsCountryCode. IsValidIban normalises its input before testing and takes its countries from the
 * length table, not from IsCountryCode.
 */
#include "common/account_check.h"

#include <cstddef>
#include <string>

namespace sorvalen {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }

// ISO 3166-1 alpha-2, officially assigned codes, two letters each.
constexpr std::string_view kCountries =
    "ADAEAFAGAIALAMAOAQARASATAUAWAXAZBABBBDBEBFBGBHBIBJBLBMBNBOBQBRBSBTBVBWBYBZCACCCDCFCGCHCI"
    "CKCLCMCNCOCRCUCVCWCXCYCZDEDJDKDMDODZECEEEGEHERESETFIFJFKFMFOFRGAGBGDGEGFGGGHGIGLGMGNGPGQ"
    "GRGSGTGUGWGYHKHMHNHRHTHUIDIEILIMINIOIQIRISITJEJMJOJPKEKGKHKIKMKNKPKRKWKYKZLALBLCLILKLRLS"
    "LTLULVLYMAMCMDMEMFMGMHMKMLMMMNMOMPMQMRMSMTMUMVMWMXMYMZNANCNENFNGNINLNONPNRNUNZOMPAPEPFPG"
    "PHPKPLPMPNPRPSPTPWPYQARERORSRURWSASBSCSDSESGSHSISJSKSLSMSNSOSRSSSTSVSXSYSZTCTDTFTGTHTJTK"
    "TLTMTNTOTRTTTVTWTZUAUGUMUSUYUZVAVCVEVGVIVNVUWFWSYEYTZAZMZW";

// The length of an IBAN by its country (the IBAN registry); 0 for a country without IBANs.
struct IbanLength {
  char country[3];
  std::size_t length;
};
// XK has a length here but is not in kCountries, so an IBAN may start with it while IsCountryCode
// refuses it.
constexpr IbanLength kIbanLengths[] = {
    {"AD", 24}, {"AE", 23}, {"AL", 28}, {"AT", 20}, {"AZ", 28}, {"BA", 20}, {"BE", 16},
    {"BG", 22}, {"BH", 22}, {"BI", 27}, {"BR", 29}, {"BY", 28}, {"CH", 21}, {"CR", 22},
    {"CY", 28}, {"CZ", 24}, {"DE", 22}, {"DJ", 27}, {"DK", 18}, {"DO", 28}, {"EE", 20},
    {"EG", 29}, {"ES", 24}, {"FI", 18}, {"FK", 18}, {"FO", 18}, {"FR", 27}, {"GB", 22},
    {"GE", 22}, {"GI", 23}, {"GL", 18}, {"GR", 27}, {"GT", 28}, {"HR", 21}, {"HU", 28},
    {"IE", 22}, {"IL", 23}, {"IQ", 23}, {"IS", 26}, {"IT", 27}, {"JO", 30}, {"KW", 30},
    {"KZ", 20}, {"LB", 28}, {"LC", 32}, {"LI", 21}, {"LT", 20}, {"LU", 20}, {"LV", 21},
    {"LY", 25}, {"MC", 27}, {"MD", 24}, {"ME", 22}, {"MK", 19}, {"MN", 20}, {"MR", 27},
    {"MT", 31}, {"MU", 30}, {"NI", 28}, {"NL", 18}, {"NO", 15}, {"OM", 23}, {"PK", 24},
    {"PL", 28}, {"PS", 29}, {"PT", 25}, {"QA", 29}, {"RO", 24}, {"RS", 22}, {"RU", 33},
    {"SA", 24}, {"SC", 31}, {"SD", 18}, {"SE", 24}, {"SI", 19}, {"SK", 24}, {"SM", 27},
    {"SO", 23}, {"ST", 25}, {"SV", 28}, {"TL", 23}, {"TN", 24}, {"TR", 26}, {"UA", 29},
    {"VA", 22}, {"VG", 24}, {"XK", 20}, {"YE", 30}};

std::size_t IbanLengthOf(std::string_view country) {
  for (const IbanLength& l : kIbanLengths)
    if (country == l.country) return l.length;
  return 0;
}

}  // namespace

bool Mod10Valid(std::string_view digits) {
  // Without this an empty text would sum to 0 and pass.
  if (digits.size() < 2) return false;
  int sum = 0;
  bool twice = false;  // the check digit itself counts once
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (!IsDigit(*it)) return false;
    int d = *it - '0';
    if (twice) {
      d *= 2;
      // Equals adding the digits of the product: 7 doubled is 14, and 14 - 9 = 1 + 4. The text 18
      // passes with 8 + 2 = 10.
      if (d > 9) d -= 9;
    }
    sum += d;
    twice = !twice;
  }
  return sum % 10 == 0;
}

bool Mod11Valid(std::string_view digits) {
  if (digits.size() < 2) return false;
  const char check = digits.back();
  if (!IsDigit(check) && check != '-') return false;
  int sum = 0;
  int weight = 2;
  // The test decrements i before the body runs, so the first index is the one left of the check
  // character and the last is 0.
  for (std::size_t i = digits.size() - 1; i-- > 0;) {
    if (!IsDigit(digits[i])) return false;
    sum += (digits[i] - '0') * weight;
    weight = weight == 7 ? 2 : weight + 1;
  }
  // rest runs from 1 to 11. For 19 the sum is 2 and rest is 9, a match; for 6- the sum is 12, so
  // rest is 10 and the dash is required.
  const int rest = 11 - sum % 11;
  if (rest == 10) return check == '-';
  return check == '0' + (rest == 11 ? 0 : rest);
}

bool IsNorwegianAccount(std::string_view text) {
  if (text.size() != 11) return false;
  // Mod11Valid alone would accept a dash in the last place.
  for (const char c : text)
    if (!IsDigit(c)) return false;
  return Mod11Valid(text);
}

bool IsValidIban(std::string_view text) {
  std::string iban;
  for (const char c : text) {
    if (c == ' ') continue;
    iban += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  }
  if (iban.size() < 5 || !IsUpper(iban[0]) || !IsUpper(iban[1]) || !IsDigit(iban[2]) ||
      !IsDigit(iban[3]))
    return false;
  // An unknown country yields 0, which no text of five or more characters can match.
  if (iban.size() != IbanLengthOf(std::string_view(iban).substr(0, 2))) return false;
  // The first four characters moved to the end, letters as 10 to 35, taken mod 97.
  int rest = 0;
  const std::string moved = iban.substr(4) + iban.substr(0, 4);
  for (const char c : moved) {
    if (IsDigit(c)) {
      rest = (rest * 10 + (c - '0')) % 97;
    } else if (IsUpper(c)) {
      // A letter fills two decimal digits, hence 100. Reducing at each step keeps the value within
      // an int, which the whole number would overflow. NO9386011117947 is taken as 86011117947,
      // 23, 24, 93 and leaves 1.
      rest = (rest * 100 + (c - 'A' + 10)) % 97;
    } else {
      return false;
    }
  }
  return rest == 1;
}

bool IsValidBic(std::string_view text) {
  if (text.size() != 8 && text.size() != 11) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i < 4 ? !IsUpper(c) : !(IsUpper(c) || IsDigit(c))) return false;
  }
  return IsCountryCode(text.substr(4, 2));
}

bool IsCountryCode(std::string_view code) {
  if (code.size() != 2) return false;
  // Steps by whole codes; a plain search would also find DA, which straddles AD and AE.
  for (std::size_t i = 0; i + 1 < kCountries.size(); i += 2)
    if (kCountries.substr(i, 2) == code) return true;
  return false;
}

}  // namespace sorvalen
