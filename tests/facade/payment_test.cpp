/*
 * Checks how a Payment turns its stored fields into totals, rates and provision codes. Adding a
 * sub-payment updates AmountDetails but leaves Amount alone. Reading or setting the provision code
 * can change what is stored, so the order of calls within a test matters.
 */
#include <gtest/gtest.h>

#include "sorvalen/payment.h"

namespace sorvalen {
namespace {

Currency C(const char* s) { return *Currency::Parse(s); }

TEST(PaymentTest, AddSubPaymentSumsIntoAmountDetails) {
  Payment p;
  p.AddSubPayment(C("100"));
  p.AddSubPayment(C("100"));
  EXPECT_EQ(p.SubPayments().Count(), 2u);
  EXPECT_EQ(p.SubPayments().Item(1).Amount, C("100"));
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
  // (1150 - 50) / 100 = 11: the provision is taken off before dividing.
  EXPECT_DOUBLE_EQ(p.RateFactor(), 11.0);
  for (const char* nok : {" NOK ", "nOk", "", "  "}) {
    p.CurrencyCode = nok;
    EXPECT_EQ(p.RateFactor(), 1.0) << nok;
  }
}

TEST(PaymentTest, ProvisionCodeReadAndWriteRules) {
  Payment p;
  EXPECT_EQ(p.StoredProvisionCode(), 0);
  // This read also stores its answer: the 0 seen above becomes 3.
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
  const DeriveCase cases[] = {{"rate_11_amount_1100", 11, "1100", 1},
                              {"rate_11_amount_1150", 11, "1150", 3},
                              {"rate_per_100_brought_down", 1100, "1150", 3}};
  for (const auto& c : cases) {
    Payment p;
    p.CurrencyAmount = C("100");
    p.currencyRate = c.rate;
    p.Amount = C(c.amount);
    p.SetProvision(50);
    // Setting 0 derives the code from the fields set above. At rate 11, 100 becomes 1100: amount
    // 1100 gives 1, while 1150, which also holds the 50 provision, gives 3.
    p.SetProvisionCode(0);
    EXPECT_EQ(p.StoredProvisionCode(), c.want) << c.name;
  }
}

TEST(PaymentTest, PlainPropertiesReadBack) {
  Payment p;
  p.Address2 = "Storgata 2";
  p.BBStransnr = "0000042";
  Payment copy = p;
  EXPECT_EQ(copy.Address2, "Storgata 2");
  EXPECT_EQ(copy.BBStransnr, "0000042");
  EXPECT_EQ(copy.Name, "");
}

}  // namespace
}  // namespace sorvalen
