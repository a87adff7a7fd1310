// Every way a Telepay batch is refused: the call returns nothing and m_error says why.
#include <gtest/gtest.h>

#include <functional>

#include "telepay_test_util.h"

namespace sorvalen::test {
namespace {

// A payment every record accepts; each case then breaks one thing.
Payment& AddPayment(Collection<Payment>& payments) {
  // Paymenttype 3 accepts this payment without lines, so cases that need none leave them out.
  Payment& p = payments.Add(Payment{});
  p.GiroPaidFrom = "12345678903";
  p.Giro = "98765432109";
  p.Name = "Åse Ødegård";
  p.Remitsubtype = "1";
  p.paymentdate = DateValue::FromYmd(2024, 3, 20);
  return p;
}

struct ErrorCase {
  const char* name;
  std::int16_t paymenttype;
  // Fills the empty collection for one case. The unknown types leave it empty, as the type alone
  // refuses the batch.
  std::function<void(Collection<Payment>&)> setup;
  const char* error;
};

// The amount fields hold 15 digits, so this is the smallest whole amount that no longer fits.
const Currency kHuge = Currency::FromInt(10'000'000'000'000);  // 16 digits in hundredths

// The expected text is compared whole. Its prefix names the record that refused the value, which
// shows how far the batch got before it stopped.
const ErrorCase kErrorCases[] = {
    {"unknown_type_4", 4, [](auto&) {}, "Unknown paymenttype 4"},
    {"unknown_type_0", 0, [](auto&) {}, "Unknown paymenttype 0"},
    {"unknown_type_99", 99, [](auto&) {}, "Unknown paymenttype 99"},
    {"wage_subtype_3", 1,
     [](auto& ps) {
       Payment& p = AddPayment(ps);
       p.Remitsubtype = "3";
       p.AddSubPayment(Amount("10"));
     },
     "Undefined payment subtype: 3"},
    {"wage_subtype_empty", 1,
     [](auto& ps) {
       Payment& p = AddPayment(ps);
       // The message quotes the subtype as given, so for an empty one it ends after the colon and
       // its space.
       p.Remitsubtype = "";
       p.AddSubPayment(Amount("10"));
     },
     "Undefined payment subtype: "},
    {"wage_subtype_text", 1,
     [](auto& ps) {
       Payment& p = AddPayment(ps);
       p.Remitsubtype = "KID";
       p.AddSubPayment(Amount("10"));
     },
     "Undefined payment subtype: KID"},
    {"domestic_paymentdate_unset", 3, [](auto& ps) { AddPayment(ps).paymentdate = DateValue(); },
     "BETFOR21: paymentdate missing"},
    {"domestic_paymentdate_not_a_date", 3,
     [](auto& ps) { AddPayment(ps).paymentdate = DateValue::FromText("next week"); },
     "BETFOR21: paymentdate missing"},
    {"wage_header_paymentdate_unset", 1,
     [](auto& ps) {
       Payment& p = AddPayment(ps);
       p.paymentdate = DateValue();
       // The wage header is written for the sake of its lines; without this one nothing would be
       // formatted and the missing date would go unnoticed.
       p.AddSubPayment(Amount("10"));
     },
     "BETFOR21: paymentdate missing"},
    {"foreign_paymentdate_unset", 2, [](auto& ps) { AddPayment(ps).paymentdate = DateValue(); },
     "BETFOR01: paymentdate missing"},
    {"transfer_amount_too_large", 3, [](auto& ps) { AddPayment(ps).AddSubPayment(kHuge); },
     "BETFOR21: amount too large for the field"},
    // The transfer carries the sum of its lines as written, so it is the first field too large.
    {"invoice_amount_too_large", 3,
     [](auto& ps) { AddPayment(ps).AddSubPayment(Amount("0")).Amount = kHuge; },
     "BETFOR21: amount too large for the field"},
    {"wage_header_sum_too_large", 1,
     [](auto& ps) {
       Payment& p = AddPayment(ps);
       // Half of kHuge is 15 digits in hundredths and fits by itself. Only the sum of the two
       // lines, 16 digits, is too large, so it is the shared header that refuses.
       p.AddSubPayment(kHuge / Amount("2"));
       p.AddSubPayment(kHuge / Amount("2"));
     },
     "BETFOR21: amount too large for the field"},
    {"foreign_invoice_amount_too_large", 2,
     [](auto& ps) { AddPayment(ps).AddSubPayment(Amount("1")).CurrencyAmount = -kHuge; },
     "BETFOR04: amount too large for the field"},
    {"debtor_account_too_long", 3, [](auto& ps) { AddPayment(ps).GiroPaidFrom = "1234.56.78903"; },
     "BETFOR21: account number longer than 11 characters: 1234.56.78903"},
    {"foreign_debtor_account_too_long", 2,
     [](auto& ps) { AddPayment(ps).GiroPaidFrom = "123456789012"; },
     "BETFOR01: account number longer than 11 characters: 123456789012"},
    {"creditor_account_too_long", 3, [](auto& ps) { AddPayment(ps).Giro = "  123456789012 "; },
     "BETFOR21: account number longer than 11 characters: 123456789012"},
    {"wage_account_too_long", 1,
     [](auto& ps) {
       Payment& p = AddPayment(ps);
       // Twelve digits and two dots. The account is quoted with its dots, and in the wage run it
       // is BETFOR22 that refuses it.
       p.Giro = "1111.22.333334";
       p.AddSubPayment(Amount("10"));
     },
     "BETFOR22: account number longer than 11 characters: 1111.22.333334"},
    {"payment_count_over_9999", 3,
     [](auto& ps) {
       // Each payment becomes one transfer, so the four-digit count overflows by one. It is
       // BETFOR99 that refuses, after the transfers have been formatted.
       for (int i = 0; i < 10000; ++i) AddPayment(ps);
     },
     "BETFOR99: count too large for the field"},
};

class TelepayErrorTest : public FixedClockTest, public ::testing::WithParamInterface<ErrorCase> {};

// Checks both halves of a refusal: no lines come back, and the reason is exactly the expected
// text.
TEST_P(TelepayErrorTest, RefusedWithItsReason) {
  const ErrorCase& c = GetParam();
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  c.setup(payments);
  EXPECT_FALSE(w.FormatData(payments, c.paymenttype).has_value());
  EXPECT_EQ(w.m_error, c.error);
}
INSTANTIATE_TEST_SUITE_P(Cases, TelepayErrorTest, ::testing::ValuesIn(kErrorCases),
                         [](const auto& i) { return std::string(i.param.name); });

class TelepayErrorTextTest : public FixedClockTest {};

// FormatData doesn't clear m_error when it succeeds. A caller must judge a run by the returned
// value and read m_error after a failure, or it will report an old reason.
TEST_F(TelepayErrorTextTest, EarlierErrorSurvivesALaterSuccess) {
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  EXPECT_FALSE(w.FormatData(payments, 5));
  ASSERT_TRUE(w.FormatData(payments, 3));
  EXPECT_EQ(w.m_error, "Unknown paymenttype 5");
}

// The upper limit from the accepting side: 9999 payments fill the four-digit count, and with the
// two frame records there are 10001 records, so the last one has index 10000.
TEST_F(TelepayErrorTextTest, NineThousandNineHundredNinetyNinePaymentsStillFit) {
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  for (int i = 0; i < 9999; ++i) AddPayment(payments);
  auto lines = w.FormatData(payments, 3);
  ASSERT_TRUE(lines) << w.m_error;
  EXPECT_EQ(SubField(RecordAt(*lines, 10000), 85, 4, false), "9999");
  EXPECT_EQ(SubField(RecordAt(*lines, 10000), 104, 5, false), "10001");
}

}  // namespace
}  // namespace sorvalen::test
