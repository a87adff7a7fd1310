/*
 * Checks that payments turn into JSON and back with exact text, values and error messages. Reading
 * goes from ParseJson to PaymentFromJson, writing from PaymentToJson to DumpJson, and a round trip
 * joins the two. WritePaymentsJson, which writes to a stream without building a Json value, is
 * held to the same text as the DumpJson path. Several tests fix an order of work: a given
 * AmountDetails and ProvisionCode take effect after the properties they depend on, wherever they
 * stand in the text. Errors are compared by their whole message, since it carries the path to the
 * faulty property.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "json/input.h"
#include "json/output.h"
#include "json/parse.h"

namespace sorvalen::cli {
namespace {

using ::testing::HasSubstr;

// Both steps report bad input as JsonInputError, so malformed text and a wrong property can be
// tested through this one call.
Payment Parsed(const std::string& text) { return PaymentFromJson(ParseJson(text)); }
std::string Dumped(const Payment& p) { return DumpJson(PaymentToJson(p)); }

// Unset properties are left out, not written as null or zero.
TEST(PaymentJsonOut, NewPaymentIsEmptyObject) {
  Payment p;
  EXPECT_EQ(Dumped(p), "{}");
  p.SubPayments();  // an empty collection is not listed either
  EXPECT_EQ(Dumped(p), "{}");
}

// The fields are set in almost the reverse of the expected order, so output that followed the
// order of setting would fail.
TEST(PaymentJsonOut, KeysFollowThePropertyTablesWhateverTheSettingOrder) {
  Payment p;
  p.OrgItemID = "item";
  p.IsKidMismatch = true;
  p.paymentdate = DateValue::FromYmd(2024, 3, 15, 10, 20, 30);
  p.paymenttype = 3;
  p.KID = "12345";
  p.SetProvision(12.5);
  p.currencyRate = 10.25;
  // Raw values count ten-thousandths: 1000000 is 100, 12345000 is 1234.5 and -2500 is -0.25. The
  // output drops trailing zeros.
  p.CurrencyAmount = Currency::FromRaw(1000000);
  p.Amount = Currency::FromRaw(12345000);
  p.Giro = "12345678903";
  p.Name = "Ærlig Østby Åsen";
  // AddSubPayment returns the stored sub-payment, so a field set on the result shows in the
  // output. It also adds the amount to the parent's AmountDetails, which is where the expected
  // -0.25 comes from; the parent's Amount stays as it was.
  p.AddSubPayment(Currency::FromRaw(-2500)).InvoiceNumber = "77";
  EXPECT_EQ(Dumped(p), R"({
  "Name": "Ærlig Østby Åsen",
  "Giro": "12345678903",
  "Amount": "1234.5",
  "AmountDetails": "-0.25",
  "CurrencyAmount": "100",
  "currencyRate": 10.25,
  "Provision": 12.5,
  "KID": "12345",
  "paymentdate": "2024-03-15T10:20:30",
  "paymenttype": 3,
  "IsKidMismatch": true,
  "OrgItemID": "item",
  "SubPayments": [
    {
      "Amount": "-0.25",
      "InvoiceNumber": "77"
    }
  ]
})");
}

TEST(PaymentJsonOut, DateFormsAndTextDates) {
  Payment p;
  p.paymentdate = DateValue::FromYmd(2024, 3, 15);
  EXPECT_EQ(PaymentToJson(p)["paymentdate"], "2024-03-15");
  p.paymentdate = DateValue::FromText("");  // a text value, even empty, is not unset
  EXPECT_EQ(PaymentToJson(p)["paymentdate"], "");
  // Text that reads like a date is still written as given, not turned into ISO form.
  p.paymentdate = DateValue::FromText("15.03.2024");
  EXPECT_EQ(PaymentToJson(p)["paymentdate"], "15.03.2024");
}

// The order of the steps matters: RateFactor() changes the payment by storing a code, so the
// export of the untouched payment has to be checked before it is called.
TEST(PaymentJsonOut, ProvisionCodeOnlyWhenStoredAndNeverRateFactor) {
  Payment p;
  p.CurrencyCode = "EUR";
  p.CurrencyAmount = Currency::FromInt(100);
  Json out = PaymentToJson(p);
  EXPECT_FALSE(out.contains("ProvisionCode"));
  EXPECT_FALSE(out.contains("RateFactor"));
  EXPECT_EQ(p.StoredProvisionCode(), 0) << "the export must not run the read rule";

  p.RateFactor();  // reads the code through its rule, which stores 3
  EXPECT_EQ(PaymentToJson(p)["ProvisionCode"], 3);
  p.SetProvisionCode(2);
  EXPECT_EQ(PaymentToJson(p)["ProvisionCode"], 2);
}

// A null pointer and an empty collection stay distinct in the output: null against [].
TEST(PaymentJsonOut, CollectionIsNullWhenAbsent) {
  EXPECT_TRUE(PaymentsToJson(nullptr).is_null());
  Collection<Payment> c;
  EXPECT_EQ(DumpJson(PaymentsToJson(&c)), "[]");
  // Add returns the element held by the collection, so the name set after adding is exported.
  c.Add(Payment()).Name = "A";
  EXPECT_EQ(PaymentsToJson(&c).dump(), R"([{"Name":"A"}])");
}

// The byte 0xff occurs in no valid UTF-8. Only the absence of an exception is fixed here, not what
// is written in its place.
TEST(PaymentJsonOut, InvalidUtf8IsReplacedNotThrown) {
  Payment p;
  p.Name = std::string("A\xff", 2);
  EXPECT_NO_THROW(Dumped(p));
}

// The command writes payments straight from the records; the text must be DumpJson's.
TEST(PaymentJsonOut, WrittenPaymentsAreTheDumpedJson) {
  // indent is the number of spaces already in front of the line on which the list starts: 0 at the
  // top, 2 for a value inside one object.
  auto written = [](const Collection<Payment>* payments, int indent) {
    std::ostringstream out;
    WritePaymentsJson(out, payments, indent);
    return out.str();
  };
  EXPECT_EQ(written(nullptr, 0), "null");
  Collection<Payment> c;
  EXPECT_EQ(written(&c, 0), "[]");

  c.Emplace();  // nothing set: {}
  Payment& p = c.Emplace();
  // The strings from here to Bankname exercise escaping and UTF-8 checking. This one has quotes, a
  // backslash and control characters; City has sequences of two, three and four bytes.
  p.Name = "Quote \" and \\ back\tslash\x01\x1f\x7f";
  p.City = "TROMS\xc3\x98 \xe2\x82\xac \xf0\x9f\x98\x80";
  // Three ways to break a sequence: a byte that can never occur, a lead byte followed by a space,
  // and a sequence cut off by the end of the string.
  p.Address = "bad \xff\xc3 utf-8\xe2\x82";
  // The next three look well formed but are not allowed: an overlong zero, the surrogate U+D800,
  // and U+110000, one past the last code point.
  p.Address2 = "overlong \xc0\x80";
  p.PostalCode = "surrogate \xed\xa0\x80";
  p.Country = "beyond \xf4\x90\x80\x80";
  // The valid neighbours of those limits, U+D7FF, U+10FFFF, U+0800 and U+0080, which must pass
  // unchanged.
  p.Bankname = "edges \xed\x9f\xbf \xf4\x8f\xbf\xbf \xe0\xa0\x80 \xc2\x80\r\n\b\f";
  p.Amount = Currency::FromRaw(-123456);
  p.currencyRate = 11.5;
  p.SetProvision(1e-5);
  p.SetProvisionCode(2);
  p.paymenttype = -7;
  p.IsMerged = true;
  p.paymentdate = DateValue::FromYmd(2024, 3, 15, 0, 0, 0);
  Payment& sub = p.AddSubPayment(Currency::FromInt(5));
  sub.KID = "123";
  sub.AddSubPayment(Currency::FromInt(1));  // sub-payments nest
  sub.AddSubPayment(Currency()).currencyRate = 1e21;
  c.Emplace().KID = "last";
  // Comparing with DumpJson instead of a literal means both paths must agree on escapes,
  // replacements, number forms and nesting, whatever they choose.
  EXPECT_EQ(written(&c, 0), DumpJson(PaymentsToJson(&c)));

  // Inside an object, as the command prints it.
  Json wrapper;
  wrapper["before"] = 1;
  wrapper["payments"] = PaymentsToJson(&c);
  // The first line gets no indent because it follows the key; the later ones are shifted by two
  // spaces to line up with it.
  EXPECT_EQ("{\n  \"before\": 1,\n  \"payments\": " + written(&c, 2) + "\n}", DumpJson(wrapper));
}

// The text must already be in output form, with table order, two-space indents and no trailing
// zeros, or the comparison fails. The amounts include both ends of a 64-bit count of
// ten-thousandths, and -32768 is the smallest 16-bit integer. AmountDetails has to be listed:
// reading sums the sub-payments, 100 + 200 = 300, so the output would have the line even if the
// input did not.
TEST(PaymentJsonRoundTrip, EveryKindOfPropertySurvives) {
  const std::string text = R"({
  "Name": "Kari Nordmann",
  "Address": "Gate 1",
  "countrycode": "NO",
  "OrgNumber": "987654321",
  "GiroPaidFrom": "12345678903",
  "IBAN": "NO9386011117947",
  "BankLandkode": "SE",
  "Amount": "-0.0001",
  "AmountDetails": "300",
  "OrgAmount": "922337203685477.5807",
  "CurrencyAmount": "-922337203685477.5808",
  "CurrencyCode": "EUR",
  "currencyRate": 11.123456789,
  "Provision": 50.1234,
  "ProvisionCode": 2,
  "InvoiceNumber": "0",
  "message": "tab\tand\r\nbreak",
  "BankRef": "ref",
  "paymentdate": "2024-02-29",
  "paymenttype": -32768,
  "Wageperiod": "2024-01",
  "IsPaymentIn": true,
  "IsMerged": true,
  "ISOErrorReason": "The user’s rights",
  "SubPayments": [
    {
      "Amount": "100",
      "AmountDetails": "1",
      "KID": "1",
      "SubPayments": [
        {
          "Amount": "1"
        }
      ]
    },
    {
      "Amount": "200"
    }
  ]
})";
  // Output keeps the table order and every value as given; reading it back changes nothing.
  Payment p = Parsed(text);
  EXPECT_EQ(Dumped(p), text);
  // Item counts from one, unlike the paths in error messages, which count from zero.
  EXPECT_EQ(p.SubPayments().Item(1).SubPayments().Item(1).Amount, Currency::FromInt(1));
  EXPECT_EQ(p.paymentdate, DateValue::FromYmd(2024, 2, 29));
  EXPECT_EQ(p.StoredProvisionCode(), 2);
}

TEST(PaymentJsonIn, SubPaymentsAddToAmountDetailsAndExplicitValueWins) {
  // One amount is a JSON number and the other a string; both are read alike and add up to 200.
  Payment p = Parsed(R"({"Amount": "5", "SubPayments": [{"Amount": 100}, {"Amount": "100"}]})");
  EXPECT_EQ(p.Amount, Currency::FromInt(5));
  EXPECT_EQ(p.AmountDetails, Currency::FromInt(200));
  ASSERT_EQ(p.SubPayments().Count(), 2u);
  EXPECT_EQ(p.SubPayments().Item(2).Amount, Currency::FromInt(100));

  // AmountDetails before SubPayments in the text is still applied after them.
  p = Parsed(R"({"AmountDetails": "7", "SubPayments": [{"Amount": 100}]})");
  // The given 7 replaces the 100 summed from the sub-payment; it is not added to it.
  EXPECT_EQ(p.AmountDetails, Currency::FromInt(7));
}

// The amounts tell the results apart. 100 at a rate of 11 is 1100, equal to the first Amount, and
// gives code 1; the second Amount, 1150, is higher by exactly the Provision of 50 and gives 3. A
// code applied before the amounts were read could not make that difference.
TEST(PaymentJsonIn, ProvisionCodeIsAppliedLast) {
  // Written first in the text, the code of 0 is still derived from the amounts given after it.
  Payment p = Parsed(
      R"({"ProvisionCode": 0, "CurrencyAmount": "100", "currencyRate": 11, "Amount": "1100",
          "Provision": 50})");
  EXPECT_EQ(p.StoredProvisionCode(), 1);
  p = Parsed(
      R"({"ProvisionCode": 0, "CurrencyAmount": "100", "currencyRate": 11, "Amount": "1150",
          "Provision": 50})");
  EXPECT_EQ(p.StoredProvisionCode(), 3);
  // A given code is not always kept: 7 ends up as 3, while the round trip above keeps 2.
  EXPECT_EQ(Parsed(R"({"ProvisionCode": 7})").StoredProvisionCode(), 3);
}

TEST(PaymentJsonIn, MoneyIsReadFromTheDigits) {
  struct Case {
    const char* json;
    const char* amount;
  };
  // In ten-thousandths, 0.00005 is 0.5 and goes to the even 0, while 0.00015 is 1.5 and goes to
  // the even 2, or 0.0002. Going through a double could land on either side of the half, hence the
  // reading from digits.
  const Case cases[] = {
      {"1234.5", "1234.5"},
      {"\"1234.50\"", "1234.5"},
      {"0.1", "0.1"},
      {"-0.25", "-0.25"},
      {"1.5e2", "150"},
      {"15E-1", "1.5"},
      {"1e-4", "0.0001"},
      {"0.00005", "0"},                                  // a half rounds to even
      {"0.00015", "0.0002"},                             // likewise
      {"922337203685477.5807", "922337203685477.5807"},  // beyond a double's precision
      {"12345678901234", "12345678901234"},
      {"null", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Payment p = Parsed(std::string(R"({"Amount": )") + c.json + "}");
    EXPECT_EQ(p.Amount.ToString(), c.amount);
  }
}

TEST(PaymentJsonIn, DatesAndTexts) {
  struct Case {
    const char* json;
    DateValue::Kind kind;
    const char* iso;
  };
  // A string becomes a date only if it has the ISO form and exists on the calendar and clock.
  // Anything else, such as 30 February or hour 24, is kept as text and raises no error. A midnight
  // time is dropped from the ISO form.
  const Case cases[] = {
      {R"("2024-03-15")", DateValue::Kind::kDate, "2024-03-15"},
      {R"("2024-03-15T23:59:59")", DateValue::Kind::kDate, "2024-03-15T23:59:59"},
      {R"("2024-03-15T00:00:00")", DateValue::Kind::kDate, "2024-03-15"},
      {R"("15.03.2024")", DateValue::Kind::kText, "15.03.2024"},
      {R"("2024-02-30")", DateValue::Kind::kText, "2024-02-30"},
      {R"("2024-03-15T24:00:00")", DateValue::Kind::kText, "2024-03-15T24:00:00"},
      {R"("")", DateValue::Kind::kText, ""},
      {"null", DateValue::Kind::kUnset, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    Payment p = Parsed(std::string(R"({"paymentdate": )") + c.json + "}");
    // The kind is needed as well: empty text and an unset date both give an empty ISO string.
    EXPECT_EQ(p.paymentdate.kind(), c.kind);
    EXPECT_EQ(p.paymentdate.ToIso(), c.iso);
  }
}

// A null has the same effect as leaving the key out, for a property of any kind, whereas an empty
// string sets a date to text.
TEST(PaymentJsonIn, NullLeavesEveryKindUnset) {
  Payment p = Parsed(
      R"({"Name": null, "Amount": null, "currencyRate": null, "paymenttype": null,
          "IsMerged": null, "Provision": null, "ProvisionCode": null, "SubPayments": null})");
  EXPECT_EQ(Dumped(p), "{}");
  EXPECT_EQ(p.StoredProvisionCode(), 0);
}

struct ErrorCase {
  const char* name;
  const char* json;
  const char* message;  // the whole text of the error
};

class PaymentJsonErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(PaymentJsonErrors, UsageErrorNamesThePropertyAndType) {
  const ErrorCase& c = GetParam();
  // Caught by hand because the message is compared. An exception of another type is not caught
  // here and fails the test.
  try {
    Parsed(c.json);
    FAIL() << "no error for " << c.json;
  } catch (const JsonInputError& e) {
    EXPECT_EQ(std::string(e.what()), c.message);
  }
}

// Limits are tested from just outside: 32768 is one above the largest 16-bit integer. 1e300 fits a
// double but no amount, while 1e400 does not fit a double and so has its own message. In
// sub_sum_overflows each amount fits alone, but their sum of 1800000000000000 passes the maximum
// of 922337203685477.5807, so the error names the second one. The malformed cases include the JSON
// library's own wording and may need new text when that library changes.
const ErrorCase kErrorCases[] = {
    {"unknown_property", R"({"Nmae": "x"})", "unknown property: Nmae"},
    {"unknown_nested", R"({"SubPayments": [{"Amount": 1, "Kid": "1"}]})",
     "unknown property: SubPayments[0].Kid"},
    {"rate_factor_read_only", R"({"RateFactor": 1})", "RateFactor: read-only property"},
    {"text_as_number", R"({"Name": 5})", "Name: expected a string"},
    {"amount_as_bool", R"({"Amount": true})",
     "Amount: expected an amount (a decimal string or a number)"},
    {"amount_not_decimal", R"({"Amount": "12,5"})",
     "Amount: expected an amount (a decimal string or a number)"},
    {"amount_twenty_digits", R"({"Amount": 99999999999999999999})",
     "Amount: value out of range, expected an amount (a decimal string or a number)"},
    {"amount_twenty_digit_string", R"({"OrgAmount": "12345678901234567890"})",
     "OrgAmount: value out of range, expected an amount (a decimal string or a number)"},
    {"amount_big_exponent", R"({"Amount": 1e300})",
     "Amount: value out of range, expected an amount (a decimal string or a number)"},
    {"number_beyond_double", R"({"Amount": 1e400})", "Amount: number out of range: 1e400"},
    {"nested_number_beyond_double", R"({"SubPayments": [{"KID": "1"}, {"Amount": -1e400}]})",
     "SubPayments[1].Amount: number out of range: -1e400"},
    {"sub_sum_overflows", R"({"SubPayments": [{"Amount": "900000000000000"},
                                              {"Amount": "900000000000000"}]})",
     "SubPayments[1].Amount: value out of range, expected an amount (a decimal string or a "
     "number)"},
    {"real_as_string", R"({"currencyRate": "11"})", "currencyRate: expected a number"},
    {"provision_too_large", R"({"Provision": 1e300})",
     "Provision: value out of range, expected a number"},
    {"int16_too_large", R"({"paymenttype": 32768})",
     "paymenttype: value out of range, expected a 16-bit integer"},
    {"int16_fraction", R"({"paymenttype": 1.5})", "paymenttype: expected a 16-bit integer"},
    {"int16_huge", R"({"ProvisionCode": 123456789012345678901234})",
     "ProvisionCode: value out of range, expected a 16-bit integer"},
    {"flag_as_number", R"({"IsMerged": 1})", "IsMerged: expected true or false"},
    {"date_as_number", R"({"paymentdate": 20240315})",
     "paymentdate: expected a date string or null"},
    {"sub_payments_object", R"({"SubPayments": {}})", "SubPayments: expected an array"},
    {"sub_payment_not_object", R"({"SubPayments": [1]})", "SubPayments[0]: expected an object"},
    {"payment_not_object", R"([])", "(payment): expected an object"},
    {"duplicate_key", R"({"Name": "a", "Name": "b"})", "Name: duplicate property"},
    {"malformed", R"({"Name": )",
     "malformed JSON: parse error at line 1, column 10: syntax error while parsing value - "
     "unexpected end of input; expected '[', '{', or a literal"},
    {"empty_text", "",
     "malformed JSON: parse error at line 1, column 1: syntax error while "
     "parsing value - unexpected end of input; expected '[', '{', or a literal"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PaymentJsonErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PaymentJsonIn, DeepNestingIsRefusedWithoutRecursion) {
  // A parser that recursed per bracket could run out of stack here, so the limit must act during
  // parsing. The text is also unclosed; the second case is the one that proves the reason by its
  // message.
  std::string deep(100000, '[');
  EXPECT_THROW(ParseJson(deep), JsonInputError);
  std::string nested = "{}";
  // Each round adds an object and an array, so 40 rounds around the inner object make 81 levels,
  // over the limit of 64. The text is otherwise valid, which leaves depth as the only cause.
  for (int i = 0; i < 40; ++i) nested = R"({"SubPayments": [)" + nested + "]}";
  try {
    ParseJson(nested);
    FAIL() << "no error";
  } catch (const JsonInputError& e) {
    EXPECT_THAT(e.what(), HasSubstr("nested deeper than 64 levels"));
  }
}

TEST(PaymentJsonIn, PaymentsFromJsonNamesTheEntry) {
  // A null Json reads as an empty collection, so the null written for an absent collection does
  // not come back as absent.
  EXPECT_EQ(PaymentsFromJson(Json()).Count(), 0u);
  try {
    // The first entry is valid, so index 1 in the message shows that the position is really
    // tracked.
    PaymentsFromJson(ParseJson(R"([{"Name": "a"}, {"Giro": 1}])"));
    FAIL() << "no error";
  } catch (const JsonInputError& e) {
    EXPECT_STREQ(e.what(), "payments[1].Giro: expected a string");
  }
}

// 2000 is a leap year because it divides by 400; 1900 divides by 100 but not by 400. The form is
// strict: two-digit months, a T before the time, and seconds present.
TEST(PaymentJsonIn, IsoDateTimeForms) {
  EXPECT_TRUE(ParseIsoDateTime("2000-02-29"));
  EXPECT_FALSE(ParseIsoDateTime("1900-02-29"));
  EXPECT_FALSE(ParseIsoDateTime("2024-3-15"));
  EXPECT_FALSE(ParseIsoDateTime("2024-03-15 10:00:00"));
  EXPECT_FALSE(ParseIsoDateTime("2024-03-15T10:00"));
  EXPECT_EQ(ParseIsoDateTime("2024-03-15T10:20:30")->ToIso(), "2024-03-15T10:20:30");
}

}  // namespace
}  // namespace sorvalen::cli
