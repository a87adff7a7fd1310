// The check digits and forms a bank checks on receipt: KID (MOD10, MOD11 with "-"), Norwegian
// accounts, IBAN (length by country, mod 97), BIC and country codes.
#include "common/account_check.h"

#include <gtest/gtest.h>

#include <string>

namespace sorvalen {
namespace {

// Pairs a check function with a text and the verdict it must give; one parameterised test runs the
// table, so a new rule or edge case needs only a new row. The functions share one signature, which
// lets KID, account, IBAN, BIC and country checks stand in the same table.
struct IdCase {
  const char* name;
  bool (*test)(std::string_view);
  const char* text;
  bool valid;
};

// MOD11 weighs the digits 2, 3, 4 and so on from the right. 1000 gives 5 and 11 - 5 = 6, so
// "10006" is right. 1009 gives 18 + 5 = 23, remainder 1, check value 10, written as "-". 1003
// gives 11, remainder 0, written as 0. An account cannot hold the dash. Blanks and lower case are
// accepted in an IBAN, while dots in an account and a lower-case country code are not.
const IdCase kIds[] = {
    {"mod10_right", Mod10Valid, "1234567890128", true},
    {"mod10_wrong", Mod10Valid, "1234567890123", false},
    {"mod10_letter", Mod10Valid, "12345A", false},
    {"mod10_one_digit", Mod10Valid, "0", false},
    {"mod11_right", Mod11Valid, "10006", true},
    {"mod11_dash_for_ten", Mod11Valid, "1009-", true},
    {"mod11_digit_where_dash", Mod11Valid, "10090", false},
    {"mod11_dash_where_digit", Mod11Valid, "10006-", false},
    {"mod11_zero_for_eleven", Mod11Valid, "10030", true},
    {"mod11_eleven_is_no_digit", Mod11Valid, "10031", false},
    {"account_right", IsNorwegianAccount, "15032080119", true},
    {"account_check_digit", IsNorwegianAccount, "15032080118", false},
    {"account_ten_digits", IsNorwegianAccount, "1503208011", false},
    {"account_with_dots", IsNorwegianAccount, "1503.20.80119", false},
    {"account_needing_dash", IsNorwegianAccount, "1009-", false},
    {"iban_de", IsValidIban, "DE89 3704 0044 0532 0130 00", true},
    {"iban_lower_case", IsValidIban, "de89370400440532013000", true},
    {"iban_no", IsValidIban, "NO9386011117947", true},
    {"iban_check_digits", IsValidIban, "DE89370400440532013001", false},
    {"iban_short_for_its_country", IsValidIban, "NO938601111794", false},
    {"iban_unknown_country", IsValidIban, "XX89370400440532013000", false},
    {"iban_digits_only", IsValidIban, "000123456782", false},
    {"bic_8", IsValidBic, "DNBANOKK", true},
    {"bic_11", IsValidBic, "COBADEFFXXX", true},
    {"bic_10", IsValidBic, "COBADEFFXX", false},
    {"bic_unknown_country", IsValidBic, "COBAXXFF", false},
    {"bic_digit_in_bank_code", IsValidBic, "C0BADEFF", false},
    {"country_no", IsCountryCode, "NO", true},
    {"country_lower_case", IsCountryCode, "no", false},
    {"country_unassigned", IsCountryCode, "XX", false},
};

class Identifier : public ::testing::TestWithParam<IdCase> {};

TEST_P(Identifier, ValidOrNot) {
  const IdCase& c = GetParam();
  EXPECT_EQ(c.test(c.text), c.valid) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, Identifier, ::testing::ValuesIn(kIds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sorvalen
