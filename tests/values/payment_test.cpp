/*
 * Checks the payment record: how sub-payments add up, how the exchange rate and provision code are
 * derived, and that copies are complete and independent. The derivation tests set amounts first
 * and then read the result, because the code is worked out from the fields as they stand at that
 * moment. The copy test walks the property table of the JSON layer, fills each entry with a
 * non-default value and compares whole payments through their JSON form.
 */
#include "sorvalen/payment.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <variant>

#include "json/output.h"
#include "json/properties.h"

namespace sorvalen {
namespace {

// The text must be one that Parse accepts, since the result is dereferenced directly.
Currency C(const char* s) { return *Currency::Parse(s); }

TEST(PaymentTest, AddSubPaymentSumsIntoAmountDetails) {
  Payment p;
  p.AddSubPayment(C("100"));
  p.AddSubPayment(C("100"));
  EXPECT_EQ(p.SubPayments().Count(), 2u);
  EXPECT_EQ(p.SubPayments().Item(1).Amount, C("100"));
  // The running sum goes to AmountDetails only; Amount stays zero until it is set separately.
  EXPECT_EQ(p.AmountDetails, C("200"));
  EXPECT_EQ(p.Amount, Currency());
}

TEST(PaymentTest, RateFactor) {
  Payment p;
  p.CurrencyCode = "EUR";
  EXPECT_EQ(p.RateFactor(), 0.0);  // no currency amount
  p.Amount = C("1150");
  p.SetProvision(50);
  p.CurrencyAmount = C("100");
  // The provision is taken off before dividing: (1150 - 50) / 100 = 11.
  EXPECT_DOUBLE_EQ(p.RateFactor(), 11.0);
  for (const char* nok : {" NOK ", "nOk", "", "  "}) {
    p.CurrencyCode = nok;
    EXPECT_EQ(p.RateFactor(), 1.0) << nok;
  }
}

TEST(PaymentTest, ProvisionCodeReadAndWriteRules) {
  Payment p;
  // This must come before the first ProvisionCode call, because that read derives 3 and stores it.
  EXPECT_EQ(p.StoredProvisionCode(), 0);
  EXPECT_EQ(p.ProvisionCode(), 3);
  EXPECT_EQ(p.StoredProvisionCode(), 3);
  p.SetProvisionCode(7);
  EXPECT_EQ(p.ProvisionCode(), 3);
  p.SetProvisionCode(2);
  EXPECT_EQ(p.ProvisionCode(), 2);
}

struct DeriveCase {
  const char* name;
  double rate;
  const char* amount;
  std::int16_t want;
};

TEST(PaymentTest, DeriveProvisionCodeCases) {
  // 100 at rate 11 is 1100: an amount equal to that gives 1, and one that also contains the
  // provision of 50 gives 3. A rate of 1100 is read as per 100 units, so it counts as 11 too.
  const DeriveCase cases[] = {{"rate_11_amount_1100", 11, "1100", 1},
                              {"rate_11_amount_1150", 11, "1150", 3},
                              {"rate_per_100_brought_down", 1100, "1150", 3}};
  for (const auto& c : cases) {
    Payment p;
    p.CurrencyAmount = C("100");
    p.currencyRate = c.rate;
    p.Amount = C(c.amount);
    p.SetProvision(50);
    // Writing 0 asks for derivation on the spot, so the rate, amounts and provision have to be in
    // place already.
    p.SetProvisionCode(0);
    EXPECT_EQ(p.StoredProvisionCode(), c.want) << c.name;
  }
}

// Every property of the exchanged table set to its own value, none of them a new payment's,
// with one sub-payment.
Payment EveryPropertySet() {
  Payment p;
  std::int16_t n = 0;
  for (const cli::PaymentProperty& property : cli::kPaymentProperties) {
    ++n;
    std::visit(
        [&](auto at) {
          using A = decltype(at);
          if constexpr (std::is_same_v<A, std::string Payment::*>) {
            p.*at = std::string(property.name) + " ÆØÅ";
          } else if constexpr (std::is_same_v<A, Currency Payment::*>) {
            p.*at = Currency::FromInt(1000 + n);
          } else if constexpr (std::is_same_v<A, double Payment::*>) {
            p.*at = n + 0.25;
          } else if constexpr (std::is_same_v<A, std::int16_t Payment::*>) {
            p.*at = n;
          } else if constexpr (std::is_same_v<A, bool Payment::*>) {
            p.*at = true;
          } else if constexpr (std::is_same_v<A, DateValue Payment::*>) {
            // The remainder keeps the day between 1 and 28, so the date never rolls into April.
            p.*at = DateValue::FromYmd(2024, 3, n % 28 + 1, 10, 20, 30);
          } else if constexpr (std::is_same_v<A, cli::ProvisionAccess>) {
            p.SetProvision(n + 0.5);
          } else {
            // 2 is a code the setter keeps as given; a running number might be replaced, as 7 is
            // above.
            p.SetProvisionCode(2);
          }
        },
        property.at);
  }
  p.AddSubPayment(Currency::FromInt(7)).KID = "sub";
  return p;
}

TEST(PaymentTest, CopiesHoldEveryPropertyAndOwnTheirSubPayments) {
  const Payment original = EveryPropertySet();
  const cli::Json want = cli::PaymentToJson(original);
  for (const cli::PaymentProperty& property : cli::kPaymentProperties)
    EXPECT_TRUE(want.contains(std::string(property.name))) << property.name << " was not set";

  Payment copy = original;
  Payment assigned;
  // The target already holds a sub-payment, so the assignment must replace the list rather than
  // append to it.
  assigned.AddSubPayment(Currency::FromInt(1));
  assigned = original;
  EXPECT_EQ(cli::PaymentToJson(copy), want);
  EXPECT_EQ(cli::PaymentToJson(assigned), want);

  // A copy's sub-payments are its own: changing them leaves the original as it was.
  copy.SubPayments().Item(1).KID = "changed";
  copy.AddSubPayment(Currency::FromInt(3));
  ASSERT_NE(original.SubPaymentsIfAny(), nullptr);
  EXPECT_EQ(original.SubPaymentsIfAny()->Count(), 1u);
  EXPECT_EQ(original.SubPaymentsIfAny()->Item(1).KID, "sub");
  EXPECT_EQ(cli::PaymentToJson(assigned), want);

  // No sub-payments stay none (not an empty collection).
  const Payment plain;
  EXPECT_EQ(Payment(plain).SubPaymentsIfAny(), nullptr);
}

}  // namespace
}  // namespace sorvalen
