// A written batch, returned by the bank ("AH202"), reads back into the same payments: the
// writer's and the reader's positions agree.
#include <gtest/gtest.h>

#include "sorvalen/buffers.h"
#include "telepay_test_util.h"

namespace sorvalen::test {
namespace {

// The fixture's fixed clock makes the written batch independent of the day the test runs. The
// payment dates used below, 20 March and 2 April 2024, both lie after its "today" of 15 March.
class TelepayRoundTripTest : public FixedClockTest {};

// The batch's lines as a return file: header positions 4-5 read "02", lines end in CR LF.
std::string AsReturnFile(const TextTable& lines) {
  std::string text;
  for (std::size_t i = 1; i <= lines.RowCount(); ++i) {
    std::string line = lines.GetCell(1, i);
    if ((i - 1) % 4 == 0) line.replace(3, 2, "02");
    text += line + "\r\n";
  }
  return text;
}

TEST_F(TelepayRoundTripTest, DomesticBatchReadsBack) {
  cTelepay writer = StandardWriter();
  writer.OrgNumber = "987654321";
  Collection<Payment> payments;
  Payment& p = payments.Add(Payment{});
  p.GiroPaidFrom = "12345678903";
  p.Giro = "98765432109";
  p.Name = "Ærlig Øystein Åsen";
  p.Address = "Storgata 1";
  p.Address2 = "Postboks 7";
  p.PostalCode = "0150";
  p.City = "OSLO";
  p.paymentdate = DateValue::FromYmd(2024, 3, 20);
  // The payment's own Amount is never set. The 1184.5 expected after reading has to come from the
  // two sub-payments: 1234.5 - 50.
  Payment& a = p.AddSubPayment(Amount("1234.5"));
  a.KID = "1234567890123";
  a.Reference = "R1";
  Payment& b = p.AddSubPayment(Amount("-50"));
  b.KID = "55555";
  auto lines = writer.FormatData(payments, 3);
  ASSERT_TRUE(lines) << writer.m_error;

  // A fresh reader, so that each value checked below comes from the file and not from the writer's
  // state.
  cTelepay reader;
  auto read = reader.EnumPaymentsSB(StringBuffer(AsReturnFile(*lines)));
  ASSERT_TRUE(read);
  ASSERT_EQ(read->Count(), 1u);
  // The nine digits set on the writer come back left-padded with zeros to the field's eleven.
  EXPECT_EQ(reader.OrgNumber, "00987654321");
  const Payment& got = read->Item(1);
  EXPECT_EQ(got.Name, "Ærlig Øystein Åsen");
  // The two address fields come back as one text, joined by CR LF.
  EXPECT_EQ(got.Address, "Storgata 1\r\nPostboks 7");
  EXPECT_EQ(got.PostalCode, "0150");
  EXPECT_EQ(got.City, "OSLO");
  EXPECT_EQ(got.Giro, "98765432109");
  EXPECT_EQ(got.GiroPaidFrom, "12345678903");
  EXPECT_EQ(got.Amount, Amount("1184.5"));
  const Collection<Payment>* subs = got.SubPaymentsIfAny();
  ASSERT_TRUE(subs);
  ASSERT_EQ(subs->Count(), 2u);
  EXPECT_EQ(subs->Item(1).KID, "1234567890123");
  EXPECT_EQ(subs->Item(1).Amount, Amount("1234.5"));
  // The writer fills the reference to 30 characters with zeros on the left, and the reader keeps
  // them: 28 zeros and "R1".
  EXPECT_EQ(subs->Item(1).Reference, std::string(28, '0') + "R1");
  EXPECT_EQ(subs->Item(2).Amount, Amount("-50"));
}

TEST_F(TelepayRoundTripTest, ForeignBatchReadsBack) {
  cTelepay writer = StandardWriter();
  Collection<Payment> payments;
  Payment& p = payments.Add(Payment{});
  p.GiroPaidFrom = "12345678903";
  p.paymentdate = DateValue::FromYmd(2024, 4, 2);
  p.CurrencyCode = "USD";
  p.IBAN = "DE89370400440532013000";
  p.Name = "Ærø Handel";
  p.Address = "Hauptstraße 1";
  p.PostalCode = "10115";
  p.City = "Berlin";
  p.countrycode = "DE";
  // Amount is zero and only the currency amount is given, so the 1300 checked below can come only
  // from the digits put into BETFOR01.
  Payment& s = p.AddSubPayment(Amount("0"));
  s.CurrencyAmount = Amount("120.5");
  s.message = "Rechnung 7";
  auto lines = writer.FormatData(payments, 2);
  ASSERT_TRUE(lines) << writer.m_error;

  // The bank fills the amounts debited and transferred in BETFOR01 (215-246).
  std::string b01 = RecordAt(*lines, 1);
  // Offset 214 is position 215. Two fields of 16 digits with two implied decimals go in: 130000 is
  // 1300.00 and 12050 is 120.50. The length stays 320, as the split below needs.
  b01.replace(214, 32,
              "0000000000130000"
              "0000000000012050");
  for (std::size_t i = 0; i < 4; ++i) lines->SetCell(1, 5 + i, b01.substr(80 * i, 80));
  const std::string text = AsReturnFile(*lines);

  cTelepay reader;
  auto read = reader.EnumPaymentsSB(StringBuffer(text));
  ASSERT_TRUE(read);

  ASSERT_EQ(read->Count(), 1u);
  const Payment& got = read->Item(1);
  EXPECT_EQ(got.CurrencyCode, "USD");
  EXPECT_EQ(got.paymentdate, DateValue::FromYmd(2024, 4, 2));
  EXPECT_EQ(got.Giro, "DE89370400440532013000");
  EXPECT_EQ(got.Name, "Ærø Handel");
  // Unlike the domestic payment, the postal code and city come back as the last line of the
  // address.
  EXPECT_EQ(got.Address, "Hauptstraße 1\r\n10115 Berlin");
  EXPECT_EQ(got.countrycode, "DE");
  EXPECT_EQ(got.Amount, Amount("1300"));
  EXPECT_EQ(got.CurrencyAmount, Amount("120.5"));
  ASSERT_TRUE(got.SubPaymentsIfAny());
  ASSERT_EQ(got.SubPaymentsIfAny()->Count(), 1u);
  EXPECT_EQ(got.SubPaymentsIfAny()->Item(1).CurrencyAmount, Amount("120.5"));
  EXPECT_EQ(got.SubPaymentsIfAny()->Item(1).message, "Rechnung 7");
}

}  // namespace
}  // namespace sorvalen::test
