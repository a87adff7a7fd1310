// Domestic and wage records: text codes, the two BETFOR23 modes, amounts in hundredths, and the
// composition of a wage batch.
#include <gtest/gtest.h>

#include <vector>

#include "common/subroutines.h"
#include "telepay/batch_writer.h"
#include "telepay/layout.h"
#include "telepay_test_util.h"

namespace sorvalen::test {
namespace {

using namespace sorvalen::telepay;

// Builds small payment collections, has FormatData turn them into batch lines and reads single
// fields back by their layout positions. AddPayment supplies a payment the writer accepts, and a
// test then changes what it is about. RecordNames reduces a batch to its record types, which is
// how order and grouping are checked. The text code chosen from a payment's lines decides whether
// its BETFOR23 records carry free text or structured fields, so many cases set a KID or an invoice
// number just to steer that choice. Paymenttype 3 is a domestic run and 1 a wage run.
class TelepayDomesticTest : public FixedClockTest {};

// Returns a reference to the payment stored in the collection, so what a test sets through it
// afterwards is what FormatData reads. The payment date is filled in because BETFOR21 is refused
// without one, and Remitsubtype because a wage run refuses an empty subtype.
Payment& AddPayment(Collection<Payment>& payments, const char* giro = "98765432109") {
  Payment& p = payments.Add(Payment{});
  p.GiroPaidFrom = "12345678903";
  p.Giro = giro;
  p.Name = "Åse Ødegård";
  p.Remitsubtype = "1";
  p.paymentdate = DateValue::FromYmd(2024, 3, 20);
  return p;
}

// The record types of a batch, in order.
std::vector<std::string> RecordNames(const TextTable& lines) {
  std::vector<std::string> names;
  // A record takes four rows, so k counts records and k * 4 is the first row of record k: 20 rows
  // give k from 0 to 4 and five names.
  for (std::size_t k = 0; k * 4 < lines.RowCount(); ++k)
    names.push_back(Take(RecordAt(lines, k), FieldOf(kRecordHead, "record_type")));
  return names;
}

struct SubSpec {
  const char* kid;
  const char* invoice;
  // One merged line takes a payment of real invoices without KID from 699 down to 602; where all
  // lines have a KID it changes nothing.
  bool merged;
};
struct TextCodeCase {
  const char* name;
  std::int16_t paymenttype;
  std::vector<SubSpec> subs;
  // TextCode can give 699 for a payment whose lines are all real invoices; TransferTextCode turns
  // that into 602, the code a record carries.
  int text_code, transfer_text_code;
};
// If every line has a KID the code is 601, whatever the invoice numbers and merged flags say.
// Otherwise 699 needs a real invoice number on each line and no merged line, and the rest falls to
// 602. Surrounding blanks don't count: a KID of one space is no KID, and " 0 " is the same as "0",
// no invoice. Paymenttype 1 gives 604 even for a KID line.
const TextCodeCase kTextCodeCases[] = {
    {"no_sub_payments", 3, {}, 601, 601},
    {"all_with_kid", 3, {{"123", "", false}, {"456", "0", true}}, 601, 601},
    {"real_invoices_without_kid", 3, {{"", "A1", false}, {" ", "A2", false}}, 699, 602},
    {"one_merged", 3, {{"", "A1", false}, {"", "A2", true}}, 602, 602},
    {"one_invoice_zero", 3, {{"", "A1", false}, {"", " 0 ", false}}, 602, 602},
    {"kid_line_without_invoice_is_loose", 3, {{"123", "", false}, {"", "A2", false}}, 602, 602},
    {"wages", 1, {{"123", "", false}}, 604, 604},
};

class TelepayTextCodeTest : public ::testing::TestWithParam<TextCodeCase> {};

// Asks the writer for both codes directly, without formatting a batch, since 699 can't be seen in
// a written record.
TEST_P(TelepayTextCodeTest, Code) {
  const TextCodeCase& c = GetParam();
  Payment p;
  for (const SubSpec& s : c.subs) {
    Payment& sub = p.AddSubPayment(Currency{});
    sub.KID = s.kid;
    sub.InvoiceNumber = s.invoice;
    sub.IsMerged = s.merged;
  }
  cTelepay w;
  BatchWriter batch(w);
  EXPECT_EQ(batch.TextCode(c.paymenttype, p), c.text_code);
  EXPECT_EQ(batch.TransferTextCode(c.paymenttype, p), c.transfer_text_code);
}
// GoogleTest builds the test names from these texts, so a name must be unique in its table and
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, TelepayTextCodeTest, ::testing::ValuesIn(kTextCodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Free-text mode: the line in 81-120, first rule that applies.
struct FreeTextCase {
  const char* name;
  const char* text_til_giro;
  const char* invoice;
  const char* customer;
  const char* kid;
  const char* amount;
  const char* want;  // positions 81-120, trimmed
  // "D" for zero and above, "K" below zero. A negative amount also changes the wording: "-50"
  // makes A17 a Kreditnota instead of a Faktura.
  const char* sign;
};
// The giro text replaces both invoice and customer number. An invoice number of "0" counts as
// none, so customer_only gets the wording for an unspecified invoice. The cut falls at exactly 40
// characters, in the middle of a word if need be.
constexpr FreeTextCase kFreeTextCases[] = {
    {"text_til_giro_wins", "Husleie mars", "A17", "1001", "", "10", "Husleie mars", "D"},
    {"invoice", "", "A17", "", "", "10", "Faktura A17", "D"},
    {"invoice_with_customer", "", "A17", "1001", "", "10", "Faktura A17 Kundenr. 1001", "D"},
    {"credit_note", "", "A17", "1001", "", "-50", "Kreditnota A17 Kundenr. 1001", "K"},
    {"customer_only", "", "0", "1001", "", "10", "Kundenr 1001. Uspesifisert faktura", "D"},
    {"kid_only", "", "", "", "12345", "10", "KID:12345", "D"},
    {"nothing", "", "", "", "", "0", "", "D"},
    {"cut_to_40", "Betaling for varer levert i uke 10 og uke 11 i år", "", "", "", "10",
     "Betaling for varer levert i uke 10 og uk", "D"},
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the one from FixedClockTest.
class TelepayFreeTextTest : public FixedClockTest,
                            public ::testing::WithParamInterface<FreeTextCase> {};

TEST_P(TelepayFreeTextTest, Line) {
  const FreeTextCase& c = GetParam();
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  Payment& p = AddPayment(payments);
  Payment& sub = p.AddSubPayment(Amount(c.amount));
  sub.TextTilGiro = c.text_til_giro;
  sub.InvoiceNumber = c.invoice;
  sub.CustomerNo = c.customer;
  sub.KID = c.kid;
  // Set in every case although free text leaves it out: the check on positions 298-320 fails if
  // the date gets through.
  sub.InvoiceDate = "31.01.2024";
  // Without this line kid_only would have a KID on all its lines, get 601 and be written
  // structured, and the invoice cases would get 699.
  p.AddSubPayment(Amount("1")).InvoiceNumber = "0";  // a loose line: free-text mode
  auto lines = w.FormatData(payments, 3);
  ASSERT_TRUE(lines) << w.m_error;
  const std::string b21 = RecordAt(*lines, 1), b23 = RecordAt(*lines, 2);
  EXPECT_EQ(Take(b21, FieldOf(kBetfor21, "text_code")), "602");
  EXPECT_EQ(Take(b23, FieldOf(kBetfor23, "message_1")), c.want);
  EXPECT_EQ(Take(b23, FieldOf(kBetfor23, "sign")), c.sign);
  // Free text leaves the structured fields blank.
  EXPECT_EQ(SubField(b23, 201, 27, false), std::string(27, ' '));
  EXPECT_EQ(SubField(b23, 274, 20, false), std::string(20, ' '));
  // Customer number (15 positions) and invoice date (8) fill this stretch up to the end of the
  // record.
  EXPECT_EQ(SubField(b23, 298, 23, false), std::string(23, ' '));
}
INSTANTIATE_TEST_SUITE_P(Cases, TelepayFreeTextTest, ::testing::ValuesIn(kFreeTextCases),
                         [](const auto& i) { return std::string(i.param.name); });

// With 601 a BETFOR23 identifies the invoice by its KID alone: the invoice number, customer number
// and date set on the first line must leave no trace, neither in their own fields nor as text.
TEST_F(TelepayDomesticTest, KidLinesAreStructured) {
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  Payment& p = AddPayment(payments);
  Payment& a = p.AddSubPayment(Amount("100"));
  a.KID = "1234567890123";
  a.InvoiceNumber = "not written";
  a.CustomerNo = "1001";
  a.InvoiceDate = "31.01.2024";
  p.AddSubPayment(Amount("200")).KID = "55555";
  auto lines = w.FormatData(payments, 3);
  ASSERT_TRUE(lines) << w.m_error;
  EXPECT_EQ(RecordNames(*lines), (std::vector<std::string>{"00", "21", "23", "23", "99"}));
  EXPECT_EQ(Take(RecordAt(*lines, 1), FieldOf(kBetfor21, "text_code")), "601");
  // 100 + 200 = 300, which is 30000 hundredths, filled with zeros to 15 digits.
  EXPECT_EQ(Take(RecordAt(*lines, 1), FieldOf(kBetfor21, "amount")), "000000000030000");
  const std::string b23 = RecordAt(*lines, 2);
  EXPECT_EQ(SubField(b23, 201, 27, false), "1234567890123              ");
  // Positions 81-200 belong to the free text.
  EXPECT_EQ(SubField(b23, 81, 120, false), std::string(120, ' '));
  EXPECT_EQ(SubField(b23, 274, 20, false), std::string(20, ' '));
  EXPECT_EQ(SubField(b23, 298, 23, false), std::string(23, ' '));
  EXPECT_EQ(Take(RecordAt(*lines, 3), FieldOf(kBetfor23, "kid")), "55555");
}

// A domestic payment without lines still gets its BETFOR21 and is counted, whereas a wage payment
// to an ordinary account writes nothing when it has no lines.
TEST_F(TelepayDomesticTest, PaymentWithoutSubPaymentsIsOneTransfer) {
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  AddPayment(payments);
  auto lines = w.FormatData(payments, 3);
  ASSERT_TRUE(lines);
  EXPECT_EQ(RecordNames(*lines), (std::vector<std::string>{"00", "21", "99"}));
  EXPECT_EQ(Take(RecordAt(*lines, 1), FieldOf(kBetfor21, "text_code")), "601");
  EXPECT_EQ(Take(RecordAt(*lines, 2), FieldOf(kBetfor99, "payment_count")), "0001");
}

TEST_F(TelepayDomesticTest, InvoiceDatesReadLeniently) {
  // Loose date reading keeps state between calls; emptying it stops dates read by earlier tests
  // from deciding how "7" comes out here.
  RememberedLooseDate().clear();
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  Payment& p = AddPayment(payments);
  // The order matters: "7" takes month and year from the date read before it, 15.02.2024, and
  // becomes 7 February, not a day in the month of the fixed clock.
  for (const char* date : {"15.02.2024", "7", "2024-01-31"}) {
    Payment& sub = p.AddSubPayment(Amount("1"));
    // A real invoice number on every line keeps the payment structured; in free-text mode the date
    // field would stay blank.
    sub.InvoiceNumber = "A1";
    sub.InvoiceDate = date;
  }
  auto lines = w.FormatData(payments, 3);
  ASSERT_TRUE(lines);
  EXPECT_EQ(Take(RecordAt(*lines, 2), FieldOf(kBetfor23, "invoice_date")), "20240215");
  EXPECT_EQ(Take(RecordAt(*lines, 3), FieldOf(kBetfor23, "invoice_date")), "20240207");
  EXPECT_EQ(Take(RecordAt(*lines, 4), FieldOf(kBetfor23, "invoice_date")), "20240131");
}

// A bad invoice date doesn't refuse the batch, as a bad payment date does; it is written as 30
// December 1899, the zero of the date type. An invoice date that was never set leaves the field
// blank instead.
TEST_F(TelepayDomesticTest, UnreadableInvoiceDateIsDayZero) {
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  Payment& p = AddPayment(payments);
  Payment& sub = p.AddSubPayment(Amount("1"));
  sub.InvoiceNumber = "A1";
  sub.InvoiceDate = "soon";
  auto lines = w.FormatData(payments, 3);
  ASSERT_TRUE(lines);
  EXPECT_EQ(Take(RecordAt(*lines, 2), FieldOf(kBetfor23, "invoice_date")), "18991230");
}

// Hundredths: halves away from zero, written without sign.
struct RoundingCase {
  const char* amount;
  const char* field;
  const char* sign;
};
// 0.005 is half a hundredth and rounds to 1, 0.0049 rounds to 0 and keeps "D", and -0.005 rounds
// to 1 with "K". The last case, 2147483648 hundredths, is one more than a 32-bit signed integer
// can hold.
TEST_F(TelepayDomesticTest, AmountsInHundredths) {
  const RoundingCase cases[] = {
      {"1234.5", "000000000123450", "D"}, {"0.005", "000000000000001", "D"},
      {"0.0049", "000000000000000", "D"}, {"-0.005", "000000000000001", "K"},
      {"-80", "000000000008000", "K"},    {"21474836.48", "000002147483648", "D"}};
  for (const RoundingCase& c : cases) {
    // A new writer for each case, since m_error keeps an earlier failure and would show the wrong
    // reason.
    cTelepay w = StandardWriter();
    Collection<Payment> payments;
    AddPayment(payments).AddSubPayment(Amount(c.amount)).KID = "1";
    auto lines = w.FormatData(payments, 3);
    ASSERT_TRUE(lines) << c.amount << ": " << w.m_error;
    EXPECT_EQ(Take(RecordAt(*lines, 2), FieldOf(kBetfor23, "amount")), c.field) << c.amount;
    EXPECT_EQ(Take(RecordAt(*lines, 2), FieldOf(kBetfor23, "sign")), c.sign) << c.amount;
    // The transfer's amount field drops the sign as well: a total of -80 is written as 8000
    // hundredths.
    EXPECT_EQ(Take(RecordAt(*lines, 1), FieldOf(kBetfor21, "amount")), c.field) << c.amount;
  }
}

// Wage runs: lines without KID share one wage header carrying their sum; a KID line gets its
// own transfer carrying its own amount; a KID line or a payment to account 19 ends the sharing.
TEST_F(TelepayDomesticTest, WageLinesShareOneHeaderUntilAKidLine) {
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  Payment& p1 = AddPayment(payments, "11111111111");
  // The shared header takes its text from this period; p2 has none, yet its first line is paid
  // under the same header.
  p1.Wageperiod = "MARS";
  p1.AddSubPayment(Amount("100")).Reference = "A";
  Payment& p2 = AddPayment(payments, "22222222222");
  p2.AddSubPayment(Amount("200"));
  // This line splits p2 over two transfers: the 200 stays in the shared header's sum, while 30.5
  // gets a BETFOR21 and a BETFOR23 of its own.
  Payment& kid = p2.AddSubPayment(Amount("30.5"));
  kid.KID = "4444";
  // Sharing ended at the KID line, so p3 needs a new header although it has no KID itself. That
  // header sums 300 + 400 and takes nothing from p2.
  Payment& p3 = AddPayment(payments, "33333333333");
  p3.AddSubPayment(Amount("300"));
  p3.AddSubPayment(Amount("400"));
  auto lines = w.FormatData(payments, 1);
  ASSERT_TRUE(lines) << w.m_error;
  EXPECT_EQ(RecordNames(*lines),
            (std::vector<std::string>{"00", "21", "22", "22", "21", "23", "21", "22", "22", "99"}));
  const std::string header1 = RecordAt(*lines, 1);
  EXPECT_EQ(Take(header1, FieldOf(kBetfor21, "transaction_kind")), "L");
  EXPECT_EQ(Take(header1, FieldOf(kBetfor21, "text_code")), "604");
  EXPECT_EQ(Take(header1, FieldOf(kBetfor21, "wage_text")), "LØNNSKJØRING MARS");
  EXPECT_EQ(Take(header1, FieldOf(kBetfor21, "amount")), "000000000030000");  // 100 + 200
  // The second BETFOR22 under the first header goes to another account than the first; lines share
  // a header across payments.
  EXPECT_EQ(Take(RecordAt(*lines, 3), FieldOf(kBetfor22, "credit_account")), "22222222222");
  const std::string kid_transfer = RecordAt(*lines, 4);
  EXPECT_EQ(Take(kid_transfer, FieldOf(kBetfor21, "transaction_kind")), "F");
  // The KID transfer is coded like a domestic one, 601 and kind F, although the run is of type 1.
  EXPECT_EQ(Take(kid_transfer, FieldOf(kBetfor21, "text_code")), "601");
  EXPECT_EQ(Take(kid_transfer, FieldOf(kBetfor21, "amount")), "000000000003050");
  EXPECT_EQ(Take(kid_transfer, FieldOf(kBetfor21, "credit_account")), "22222222222");
  EXPECT_EQ(Take(kid_transfer, FieldOf(kBetfor21, "name")), "Åse Ødegård");
  EXPECT_EQ(Take(RecordAt(*lines, 5), FieldOf(kBetfor23, "kid")), "4444");
  EXPECT_EQ(Take(RecordAt(*lines, 6), FieldOf(kBetfor21, "amount")), "000000000070000");
  const std::string b99 = RecordAt(*lines, 9);
  EXPECT_EQ(Take(b99, FieldOf(kBetfor99, "payment_count")), "0003");
  // The frame records 00 and 99 are part of the count.
  EXPECT_EQ(Take(b99, FieldOf(kBetfor99, "record_count")), "00010");
}

// An account that is empty, blank or all zeros is replaced by account 19. That payment gets its
// own transfer with the address on it and BETFOR23 lines, not BETFOR22, and the next payment
// starts a shared header.
TEST_F(TelepayDomesticTest, WagePaymentToEmptyAccountGoesToAccount19) {
  for (const char* empty : {"", "  ", "0000.00.00000"}) {
    cTelepay w = StandardWriter();
    Collection<Payment> payments;
    Payment& p = AddPayment(payments, empty);
    p.Address = "Storgata 1";
    // Invoice number "0" and no KID make a loose line, hence 602 below and an empty message.
    p.AddSubPayment(Amount("100")).InvoiceNumber = "0";
    p.AddSubPayment(Amount("50")).InvoiceNumber = "0";
    AddPayment(payments, "11111111111").AddSubPayment(Amount("7"));
    auto lines = w.FormatData(payments, 1);
    ASSERT_TRUE(lines) << w.m_error;
    // The replacement is stored in the caller's own payment, so the collection is changed after
    // the call. Item counts from 1.
    EXPECT_EQ(payments.Item(1).Giro, "00000000019") << "'" << empty << "'";
    EXPECT_EQ(RecordNames(*lines),
              (std::vector<std::string>{"00", "21", "23", "23", "21", "22", "99"}));
    const std::string b21 = RecordAt(*lines, 1);
    EXPECT_EQ(Take(b21, FieldOf(kBetfor21, "credit_account")), "00000000019");
    EXPECT_EQ(Take(b21, FieldOf(kBetfor21, "address_1")), "Storgata 1");
    EXPECT_EQ(Take(b21, FieldOf(kBetfor21, "transaction_kind")), "F");
    EXPECT_EQ(Take(b21, FieldOf(kBetfor21, "text_code")), "602");
    EXPECT_EQ(Take(RecordAt(*lines, 2), FieldOf(kBetfor23, "message_1")), "");
    EXPECT_EQ(Take(RecordAt(*lines, 4), FieldOf(kBetfor21, "transaction_kind")), "L");
  }
}

// "019" counts as account 19 by its digits, while "ABC" is not taken for empty just because it has
// no digits.
TEST_F(TelepayDomesticTest, WageAccountsDecidedOnDigits) {
  cTelepay w = StandardWriter();
  Collection<Payment> payments;
  AddPayment(payments, "019");                             // account 19, kept as given
  AddPayment(payments, "ABC").AddSubPayment(Amount("1"));  // a real account
  AddPayment(payments, "12345678903");                     // no lines: nothing written
  auto lines = w.FormatData(payments, 1);
  ASSERT_TRUE(lines) << w.m_error;
  EXPECT_EQ(payments.Item(1).Giro, "019");
  // The first 21 belongs to "019", written even without lines; the second is the shared header for
  // "ABC".
  EXPECT_EQ(RecordNames(*lines), (std::vector<std::string>{"00", "21", "21", "22", "99"}));
  EXPECT_EQ(Take(RecordAt(*lines, 1), FieldOf(kBetfor21, "credit_account")), "019");
  // BETFOR22 fills the account with zeros to 11 characters, while BETFOR21 above leaves "019" as
  // it is.
  EXPECT_EQ(Take(RecordAt(*lines, 3), FieldOf(kBetfor22, "credit_account")), "00000000ABC");
}

// The subtype is compared without its surrounding blanks, so " 4 " passes like "4".
TEST_F(TelepayDomesticTest, WageSubtypesAccepted) {
  for (const char* subtype : {"1", "2", "4", " 4 "}) {
    cTelepay w = StandardWriter();
    Collection<Payment> payments;
    Payment& p = AddPayment(payments);
    p.Remitsubtype = subtype;
    p.AddSubPayment(Amount("1"));
    EXPECT_TRUE(w.FormatData(payments, 1)) << subtype << ": " << w.m_error;
  }
}

}  // namespace
}  // namespace sorvalen::test
