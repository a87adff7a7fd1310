// Every BETFOR record kind against a literal 320-character record, compared field by field.
#include <gtest/gtest.h>

#include "telepay/layout.h"
#include "telepay_test_util.h"

namespace sorvalen::test {
namespace {

using namespace sorvalen::telepay;

// Records as the bank expects them, derived by hand from the record layouts. Today is 15 March
// 2024; the counters start at 41 and 1200.
constexpr std::string_view kWant_b00 =
    "AH200TBII0315001201                   04BETFOR0000987654321ABC        0042      "
    "0315          VERSJON002          OLA         00000000000000000000000000        "
    "                                                                                "
    "                                                                                ";
// The transfer amount is the net of the two lines: 1234.50 - 50.00 = 1184.50, written as 118450.
// The postal code "150" is filled to "0150".
constexpr std::string_view kWant_b21 =
    "AH200TBII0315001202                   04BETFOR2100987654321123456789030043      "
    "240320                               98765432109Ærlig Øystein Åsen            St"
    "orgata 1                                                  0150OSLO              "
    "        000000000000000602F 00000000011845000077000000000000          0000000000";
// With 699 the lines are structured, so the text area stays blank and the invoice number has its
// own field. The reference REF1 is filled with zeros from the left, then come the amount 123450
// and its sign D.
constexpr std::string_view kWant_b23a =
    "AH200TBII0315001203                   04BETFOR2300987654321123456789030044      "
    "                                                                                "
    "                                                                   0000000000000"
    "0000000000000REF1000000000123450DA17                 000 1001           20240131";
// -50 is written as 5000 with K for credit. This line has no reference and no invoice date: the
// reference is all zeros, the date blank.
constexpr std::string_view kWant_b23b =
    "AH200TBII0315001204                   04BETFOR2300987654321123456789030045      "
    "                                                                                "
    "                                                                   0000000000000"
    "00000000000000000000000000005000KB2                  000 1001                   ";
// After the date 0315 come one payment, 0001, and at positions 104-108 five records, 00005, with
// the frame included.
constexpr std::string_view kWant_b99 =
    "AH200TBII0315001205                   04BETFOR9900987654321           0046      "
    "0315000100000000000000000005                                                    "
    "                                                                                "
    "                                                        VERSJON3VELDORAN        ";
// The header stands for all its lines: creditor account all zeros, no name, code 604 and kind L.
// The amount 2600025 is 25000 + 1000.25.
constexpr std::string_view kWant_b21w =
    "AH200TBII0315001202                   04BETFOR2100987654321123456789030043      "
    "240325LØNNSKJØRING MARS 2024         00000000000                                "
    "                                                          0000                  "
    "        000000000000000604L 00000000260002500000000000000000          0000000000";
// Account, name and reference are found here and not in the header. The amount, 2500000, is this
// line's own.
constexpr std::string_view kWant_b22 =
    "AH200TBII0315001203                   04BETFOR2200987654321123456789030044      "
    "11112222333Kari Nordmann                 000000002500000 00000000000000000000000"
    "0000000000L1                                                                    "
    "                                                    0000                        ";
// The payment currency NOK stands before the invoice currency USD.
constexpr std::string_view kWant_b01 =
    "AH200TBIU0315001202                   04BETFOR0100987654321123456789030043      "
    "240402                              NOKUSDBENOUR                               0"
    "0000000      00000000 000000  000000000000            00000000000000000000000000"
    "000000     000000        000000000000000000000000000 0000000000000000           ";
// The bank's address, country and code. Nothing follows the bank code, so the "0" given as
// SWIFTcoderembbank leaves no trace there.
constexpr std::string_view kWant_b02 =
    "AH200TBIU0315001203                   04BETFOR0200987654321123456789030044      "
    "CHASUS33   JPMorgan Chase                     383 Madison Ave                   "
    " New York                                                                       "
    "  US021000021                                                                   ";
// Postal code and city are joined with a space into one address line, unlike in BETFOR21, where
// they are separate fields.
constexpr std::string_view kWant_b03 =
    "AH200TBIU0315001204                   04BETFOR0300987654321123456789030045      "
    "US12345678901234567890             Ærøskøbing Ålesund AS              Main St 1 "
    "                         0150 OSLO                                              "
    "               US                                                               ";
// The invoice number becomes the text "Invoice: INV-7" and TextGiroAbroad is dropped. The amount
// is the currency amount, -120.50, written as 12050 with K.
constexpr std::string_view kWant_b04 =
    "AH200TBIU0315001205                   04BETFOR0400987654321123456789030046      "
    "Invoice: INV-7                     000000000000000000000000000000000R90000000000"
    "12050K14    Consulting March                                                    "
    "                                                    K000                        ";
// The payment count is 0000, as foreign payments are not counted, but all six records are.
constexpr std::string_view kWant_b99f =
    "AH200TBIU0315001206                   04BETFOR9900987654321           0047      "
    "0315000000000000000000000006                                                    "
    "                                                                                "
    "                                                        VERSJON3VELDORAN        ";

class TelepayRecordTest : public FixedClockTest {};

// One payment with two invoices (no KID, real invoice numbers): text code 699, written as 602.
Collection<Payment> DomesticPayments() {
  // The lines differ on purpose: the first fills all the fields checked, the second is a credit
  // without date and reference. Together they show the total, both signs and the empty forms.
  Collection<Payment> payments;
  Payment& p = payments.Add(Payment{});
  p.GiroPaidFrom = "12345678903";
  p.Giro = "98765432109";
  p.Name = "Ærlig Øystein Åsen";
  p.Address = "Storgata 1";
  // Three digits, to show that the record fills the code to four.
  p.PostalCode = "150";
  p.City = "OSLO";
  p.paymentdate = DateValue::FromYmd(2024, 3, 20);
  p.ClientReference = "77";
  Payment& a = p.AddSubPayment(Amount("1234.5"));
  a.InvoiceNumber = "A17";
  a.CustomerNo = "1001";
  // Given as day.month.year text and written as 20240131.
  a.InvoiceDate = "31.01.2024";
  a.Reference = "REF1";
  Payment& b = p.AddSubPayment(Amount("-50"));
  b.InvoiceNumber = "B2";
  b.CustomerNo = "1001";
  return payments;
}

// Compares whole records, so a value that spills into a neighbouring field shows up too. The
// starting values come from StandardWriter.
TEST_F(TelepayRecordTest, DomesticBatchRecords) {
  cTelepay w = StandardWriter();
  auto payments = DomesticPayments();
  auto lines = w.FormatData(payments, 3);
  ASSERT_TRUE(lines) << w.m_error;
  // Five records of four lines: 00, 21, two 23 and 99.
  ASSERT_EQ(lines->RowCount(), 20u);
  ExpectRecordEq(kBetfor00, RecordAt(*lines, 0), kWant_b00);
  ExpectRecordEq(kBetfor21, RecordAt(*lines, 1), kWant_b21);
  ExpectRecordEq(kBetfor23, RecordAt(*lines, 2), kWant_b23a);
  ExpectRecordEq(kBetfor23, RecordAt(*lines, 3), kWant_b23b);
  ExpectRecordEq(kBetfor99, RecordAt(*lines, 4), kWant_b99);
  // The counters hold the last numbers used, ready for the next file.
  EXPECT_EQ(w.TelepayTransSequence, 46);
  // Five records from a start of 1200.
  EXPECT_EQ(w.HeadSequencenr, 1205);
}

TEST_F(TelepayRecordTest, WageHeaderAndMassPaymentLine) {
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  Payment& p = payments.Add(Payment{});
  p.GiroPaidFrom = "12345678903";
  p.Giro = "11112222333";
  p.Name = "Kari Nordmann";
  // A wage run refuses a payment without a known subtype, so this one has to be set.
  p.Remitsubtype = "1";
  p.Wageperiod = "MARS 2024";
  p.paymentdate = DateValue::FromYmd(2024, 3, 25);
  p.AddSubPayment(Amount("25000")).Reference = "L1";
  // Its record is checked by amount alone: 1000.25 is 100025 hundredths.
  p.AddSubPayment(Amount("1000.25"));
  auto lines = w.FormatData(payments, 1);
  ASSERT_TRUE(lines) << w.m_error;
  ASSERT_EQ(lines->RowCount(), 20u);
  ExpectRecordEq(kBetfor21, RecordAt(*lines, 1), kWant_b21w);
  ExpectRecordEq(kBetfor22, RecordAt(*lines, 2), kWant_b22);
  EXPECT_EQ(Take(RecordAt(*lines, 3), FieldOf(kBetfor22, "amount")), "000000000100025");
  // Two lines under one header count as one payment.
  EXPECT_EQ(Take(RecordAt(*lines, 4), FieldOf(kBetfor99, "payment_count")), "0001");
  EXPECT_EQ(Take(RecordAt(*lines, 4), FieldOf(kBetfor99, "record_count")), "00005");
}

// One foreign payment gives a record each for the payment, the bank and the creditor, and one more
// for each line. The fields are given different values, so a swap between two of them shows in the
// comparison.
TEST_F(TelepayRecordTest, ForeignBatchRecords) {
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  Payment& p = payments.Add(Payment{});
  p.GiroPaidFrom = "12345678903";
  p.paymentdate = DateValue::FromYmd(2024, 4, 2);
  p.CurrencyCode = "USD";
  p.CurrencyCodePay = "NOK";
  p.SWIFTcode = "CHASUS33";
  p.Bankname = "JPMorgan Chase";
  p.Bankaddress = "383 Madison Ave";
  p.Bankaddress2 = "New York";
  p.SWIFTcoderembbank = "0";
  p.BankLandkode = "US";
  p.Bankkode = "021000021";
  p.IBAN = "US12345678901234567890";
  p.Name = "Ærøskøbing Ålesund AS";
  p.Address = "Main St 1";
  p.PostalCode = "0150";
  p.City = "OSLO";
  p.countrycode = "US";
  // The amount is 0 on purpose: BETFOR04 must take CurrencyAmount, or it would show zeros.
  Payment& s = p.AddSubPayment(Amount("0"));
  s.InvoiceNumber = "INV-7";
  s.TextGiroAbroad = "not used: the invoice number wins";
  s.Reference = "R9";
  s.CurrencyAmount = Amount("-120.50");
  s.Artcode = "14";
  s.message = "Consulting March";
  s.KIDabroad = "X";
  auto lines = w.FormatData(payments, 2);
  ASSERT_TRUE(lines) << w.m_error;
  // Six records of four lines: 00, 01, 02, 03, 04 and 99.
  ASSERT_EQ(lines->RowCount(), 24u);
  ExpectRecordEq(kBetfor01, RecordAt(*lines, 1), kWant_b01);
  ExpectRecordEq(kBetfor02, RecordAt(*lines, 2), kWant_b02);
  ExpectRecordEq(kBetfor03, RecordAt(*lines, 3), kWant_b03);
  ExpectRecordEq(kBetfor04, RecordAt(*lines, 4), kWant_b04);
  ExpectRecordEq(kBetfor99, RecordAt(*lines, 5), kWant_b99f);
  EXPECT_EQ(Take(RecordAt(*lines, 0), FieldOf(kApplicationHeader, "ah_routine")), "TBIU");
}

}  // namespace
}  // namespace sorvalen::test
