// Check digits and forms of the identifiers a bank checks on receipt: KID, Norwegian account
// numbers, IBAN, BIC and ISO 3166 country codes. Each test takes the text as given (no blanks
// removed unless it says so).
#pragma once

#include <string_view>

namespace sorvalen {

// MOD10 (Luhn): the last digit checks the others, weights 2, 1, 2, ... from the right. Digits
// only.
bool Mod10Valid(std::string_view digits);
// MOD11: weights 2, 3, 4, 5, 6, 7, 2, 3, ... from the right over all but the last character;
// check digit 11 - (sum mod 11), 0 for 11, and "-" for 10. The last character may be "-".
bool Mod11Valid(std::string_view digits);
// A Norwegian account number: exactly 11 digits whose last is the MOD11 check digit (an
// account that would need "-" does not exist).
bool IsNorwegianAccount(std::string_view text);
// An IBAN with its blanks removed: two letters of a country whose length is known, two check
// digits, letters and digits to that length, and mod-97 of the rearranged number equal to 1.
bool IsValidIban(std::string_view text);
// A BIC: 8 or 11 letters and digits, letters in 1-4 and a known country code in 5-6.
bool IsValidBic(std::string_view text);
// Two upper-case letters assigned as an ISO 3166-1 alpha-2 country code.
bool IsCountryCode(std::string_view code);

}  // namespace sorvalen
