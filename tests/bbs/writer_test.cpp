// The BBS direct remittance writer: records, transaction codes, assignments, counts and sums,
// and its failures. Expected records are literals written from the record layouts, split at
// field boundaries.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bbs/bbs_file.h"
#include "bbs/layout.h"
#include "bbs/sample_payments.h"
#include "common/fixed_width.h"
#include "support/record_assert.h"

namespace sorvalen {
namespace {

using namespace bbs;
using test::ExpectRecordEq;

using test::Kr;

// Feeds payments to cBBS::FormatData and checks the returned table, in which a row is one whole
// record in a single cell. The fixture gives each test a fresh writer w with valid ids and
// sequence number 41, and fixes the clock that the writer reads, so records 10 and 20 carry "0503"
// and "042"; TearDown releases the clock because it is shared beyond the fixture. Rows and Types
// turn the table into strings to compare. The parameterised classes below derive from this fixture
// and add tables for transaction codes, sequence numbers and failures.
class BbsWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFixedNow(DateValue::FromYmd(2024, 3, 5, 10, 15, 0));
    w.BBSCustomerid = "1234567";
    w.BBSContractid = "123456789";
    w.Companyname = "Sorvalen AS";
    w.HeadSequencenr = 41;
  }
  void TearDown() override { SetFixedNow(std::nullopt); }

  // Cells are addressed by column and row, both from 1, while the result counts from 0: r[2] in a
  // test is table row 3.
  std::vector<std::string> Rows(const TextTable& t) {
    std::vector<std::string> rows;
    for (std::size_t r = 1; r <= t.RowCount(); ++r) rows.push_back(t.GetCell(1, r));
    return rows;
  }
  // Record types (positions 7-8) of every row, blank-separated.
  std::string Types(const TextTable& t) {
    // Cutting by bytes works here because the first eight positions are plain ASCII; "NY040330"
    // gives "30". Fields after a name need Take, which goes by the layout.
    std::string out;
    for (const auto& row : Rows(t)) out += (out.empty() ? "" : " ") + row.substr(6, 2);
    return out;
  }

  // Gives a reference to the payment inside the collection, so the caller can go on filling it in.
  // The tests finish with one payment before they add the next.
  static Payment& AddPayment(Collection<Payment>& c, const std::string& paid_from,
                             const std::string& giro, DateValue date) {
    return test::AddBbsPayment(c, paid_from, giro, date);
  }

  cBBS w;
};

// Record literals stay split at field boundaries.
// clang-format off
// A domestic transmission with every record kind of the domestic run: a sub-payment without KID
// (code 03 with address and message), a composite payment (16/17) and a KID payment (12).
TEST_F(BbsWriterTest, DomesticRecordsFieldByField) {
  test::BbsSample sample = test::DomesticSample();
  Collection<Payment>& payments = sample.payments;
  std::optional<TextTable> t = w.FormatData(payments, 3);
  ASSERT_TRUE(t) << w.m_error;
  // After 10 and 20 the payments bring five, six and two records: 30 31 40 41 49 for the one
  // without KID, 30 31 50 50 40 41 for the composite one, and 30 31 for the one with a KID. 88 and
  // 89 close the file.
  EXPECT_EQ(Types(*t), "10 20 30 31 40 41 49 30 31 50 50 40 41 30 31 88 89");
  EXPECT_EQ(w.HeadSequencenr, 42);
  const auto r = Rows(*t);
  ASSERT_EQ(r.size(), 17u);
  // The seven-digit customer id is filled with a zero on the left to its eight positions; the date
  // is day and month only.
  ExpectRecordEq(kRec10, r[0],
                 "NY000010" "01234567" "0503" "042" "00008080"
                 "0000000000000000000000000000000000000000000000000");
  ExpectRecordEq(kRec20, r[1],
                 "NY040020" "123456789" "0503" "042" "12345678903"
                 "000000000000000000000000000000000000000000000");
  // 12.345 kroner rounds to 12.35 and is written as 1235 øre. With no KID the 25 positions before
  // the closing zeros stay blank.
  ExpectRecordEq(kRec30, r[2],
                 "NY040330" "0000001" "150324" "98765432101" "00000000000001235"
                 "                         " "000000");
  // The name keeps its first 10 characters, the reference is zero-filled on the left to 25, and
  // the sender text is set to the right of its 25 positions.
  ExpectRecordEq(kRec31, r[3],
                 "NY040331" "0000001" "Ærlig Øl Å" "000000000000000000000REF1"
                 "   INNBET.FRA:Sorvalen AS" "00000");
  ExpectRecordEq(kRec40, r[4],
                 "NY040340" "0000001" "Ærlig Øl Å/S                  " "0150" "   "
                 "OSLO                     " "000");
  ExpectRecordEq(kRec41, r[5],
                 "NY040341" "0000001" "Storgata 1                    "
                 "Postboks 7                    " "NO " "00");
  ExpectRecordEq(kRec49, r[6],
                 "NY040349" "0000001" "001" "1" "Faktura 1001                            "
                 "000000000000000000000");
  // Composite: one transaction over the payment's own amount (100 - 40 = 60.00).
  ExpectRecordEq(kRec30, r[7],
                 "NY041630" "0000002" "100324" "11112222333" "00000000000006000"
                 "                         " "000000");
  // An empty reference becomes 25 zeros, not blanks.
  ExpectRecordEq(kRec31, r[8],
                 "NY041631" "0000002" "Kreditnota" "0000000000000000000000000"
                 "   INNBET.FRA:Sorvalen AS" "00000");
  // One record 50 per sub-payment. This one is positive and gets code 16, with its KID set to the
  // right.
  ExpectRecordEq(kRec50, r[9],
                 "NY041650" "0000002" "            1234567890123" "00000000000010000"
                 "                       ");
  // The credit note of -40 gets code 17 and its amount without a sign; the code alone tells that
  // it is deducted. Having no KID, it shows its invoice number in that place.
  ExpectRecordEq(kRec50, r[10],
                 "NY041750" "0000002" "                   INV-77" "00000000000004000"
                 "                       ");
  // Records 40 and 41 of a composite payment take the payment's own code (03), not 16.
  ExpectRecordEq(kRec40, r[11],
                 "NY040340" "0000002" "Kreditnota AS                 " "    " "   "
                 "                         " "000");
  ExpectRecordEq(kRec41, r[12],
                 "NY040341" "0000002" "                              "
                 "                              " "   " "00");
  // The KID's own leading zeros are kept and the filling in front of them is blanks, so
  // "000123456789" can be read back unchanged.
  ExpectRecordEq(kRec30, r[13],
                 "NY041230" "0000003" "200324" "22223333444" "00000000000025050"
                 "             000123456789" "000000");
  ExpectRecordEq(kRec31, r[14],
                 "NY041231" "0000003" "Kid Mottak" "0000000000000000000000000"
                 "   INNBET.FRA:Sorvalen AS" "00000");
  // 3 transactions, 15 records (20 to 88), 12.35 + 60.00 + 250.50, dates 10.03 to 20.03.
  ExpectRecordEq(kRec88, r[15],
                 "NY040088" "00000003" "00000015" "00000000000032285" "100324" "200324"
                 "000000000000000000000000000");
  // Record 89 counts the whole file, 10 and 89 included, hence 17 against the 15 of record 88. It
  // carries only the earliest payment date, 10.03.
  ExpectRecordEq(kRec89, r[16],
                 "NY000089" "00000003" "00000017" "00000000000032285" "100324"
                 "000000000000000000000000000000000");
}

// Wages: code 01 with a credit account (30 and 31 only), 04 without (40, 41, 49 follow); the
// debit account falls back to GiroFromSetting and is written back into the payment.
TEST_F(BbsWriterTest, WageRecordsFieldByField) {
  test::BbsSample sample = test::WageSample();
  // Both payments come without a debit account, so this setting is the only source for record 20.
  w.GiroFromSetting = sample.GiroFromSetting;
  w.Companyname = sample.Companyname;
  Collection<Payment>& payments = sample.payments;
  std::optional<TextTable> t = w.FormatData(payments, 1);
  ASSERT_TRUE(t) << w.m_error;
  // The first payment gives two transactions, one for each sub-payment, where a domestic payment
  // with a credit note is gathered into one.
  EXPECT_EQ(Types(*t), "10 20 30 31 30 31 30 31 40 41 49 88 89");
  // FormatData changes the caller's payments: the account it fell back to stays in them after the
  // call.
  EXPECT_EQ(payments.Item(1).GiroPaidFrom, "12345678903");
  EXPECT_EQ(payments.Item(2).GiroPaidFrom, "12345678903");
  const auto r = Rows(*t);
  ASSERT_EQ(r.size(), 13u);
  ExpectRecordEq(kRec30, r[2],
                 "NY040130" "0000001" "250324" "12120012345" "00000000002500000"
                 "                         " "000000");
  // "LØNN FRA:" takes 9 of the 25 positions and leaves 16 for the company name, which is cut after
  // "Lønnstj". Counted in bytes, the two "Ø" and "ø" would make the text too long.
  ExpectRecordEq(kRec31, r[3],
                 "NY040131" "0000001" "Åse Ødegår" "0000000000000000000004711"
                 "LØNN FRA:Sorvalen Lønnstj" "00000");
  // The sub-payment of -250 keeps code 01 and is written as 250.00 without a sign.
  ExpectRecordEq(kRec30, r[4],
                 "NY040130" "0000002" "250324" "12120012345" "00000000000025000"
                 "                         " "000000");
  // A credit account of blanks only counts as none: the field becomes eleven zeros and the code
  // 04.
  ExpectRecordEq(kRec30, r[6],
                 "NY040430" "0000003" "250324" "00000000000" "00000000000100000"
                 "                         " "000000");
  ExpectRecordEq(kRec40, r[8],
                 "NY040440" "0000003" "Bo Kontantsen                 " "9990" "   "
                 "BÅTSFJORD                " "000");
  ExpectRecordEq(kRec41, r[9],
                 "NY040441" "0000003" "Havnegata 2                   "
                 "                              " "NO " "00");
  ExpectRecordEq(kRec49, r[10],
                 "NY040449" "0000003" "001" "1" "Lønn mars                               "
                 "000000000000000000000");
  // The sum takes the amounts as the records show them, without signs: 25000.00 + 250.00 + 1000.00
  // = 26250.00. The 11 records run from 20 to 88.
  ExpectRecordEq(kRec88, r[11],
                 "NY040088" "00000003" "00000011" "00000000002625000" "250324" "250324"
                 "000000000000000000000000000");
  ExpectRecordEq(kRec89, r[12],
                 "NY000089" "00000003" "00000013" "00000000002625000" "250324"
                 "000000000000000000000000000000000");
}

// clang-format on

// Domestic codes and the records each one brings, one sub-payment per case.
struct CodeCase {
  const char* name;
  const char* giro;
  const char* payment_kid;
  const char* sub_kid;
  // Types and codes list the same rows in the same order, so the n-th code belongs to the n-th
  // type.
  const char* want_types;
  const char* want_codes;  // positions 5-6 of the transaction's records
};
// A blank account decides first and gives 04, even with a KID. Otherwise a KID gives 12 and none
// gives 03. A sub-payment with both account and KID needs only 30 and 31; the other cases bring
// 40, 41 and 49 as well.
constexpr CodeCase kCodeCases[] = {
    {"kid_and_account_gives_12_without_address", "98765432101", "", "123456", "30 31", "12 12"},
    {"no_kid_gives_03_with_address", "98765432101", "", "", "30 31 40 41 49", "03 03 03 03 03"},
    {"blank_account_wins_over_kid", "  ", "", "123456", "30 31 40 41 49", "04 04 04 04 04"},
    // 40 and 41 look at the payment's KID, 30, 31 and 49 at the sub-payment's.
    {"payment_kid_marks_40_and_41", "98765432101", "999", "", "30 31 40 41 49", "03 03 12 12 03"},
};

// WithParamInterface adds only the parameter; TestWithParam would bring in a second
// ::testing::Test base beside the fixture's.
class BbsCodeTest : public BbsWriterTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(BbsCodeTest, CodesAndRecords) {
  const CodeCase& c = GetParam();
  Collection<Payment> payments;
  Payment& p = AddPayment(payments, "12345678903", c.giro, DateValue::FromYmd(2024, 3, 15));
  p.KID = c.payment_kid;
  p.AddSubPayment(Kr("10")).KID = c.sub_kid;
  std::optional<TextTable> t = w.FormatData(payments, 3);
  ASSERT_TRUE(t) << w.m_error;
  const auto rows = Rows(*t);
  std::string types, codes;
  // Skips 10 and 20 at the front and 88 and 89 at the end. Written as i + 2 < size because size -
  // 2 would wrap round for a table of fewer than two rows.
  for (std::size_t i = 2; i + 2 < rows.size(); ++i) {
    types += (types.empty() ? "" : " ") + rows[i].substr(6, 2);
    // Bytes 4 and 5 hold the code: "NY041230" gives "12".
    codes += (codes.empty() ? "" : " ") + rows[i].substr(4, 2);
  }
  EXPECT_EQ(types, c.want_types);
  EXPECT_EQ(codes, c.want_codes);
}
INSTANTIATE_TEST_SUITE_P(Cases, BbsCodeTest, ::testing::ValuesIn(kCodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

// clang-format off
// Accounts A, A, B (no sub-payments), C, A: four assignments, each run opened by its own 20; B
// gets no transaction and therefore no 88; every 88 counts and sums its own run only.
TEST_F(BbsWriterTest, AssignmentsAreRunsOfDebitAccount) {
  Collection<Payment> payments = test::AssignmentSample().payments;
  std::optional<TextTable> t = w.FormatData(payments, 3);
  ASSERT_TRUE(t) << w.m_error;
  // Account B leaves a lone 20 followed at once by C's 20. The last A opens a new assignment
  // although A was seen before, since only neighbouring payments are joined.
  EXPECT_EQ(Types(*t), "10 20 30 31 30 31 88 20 20 30 31 88 20 30 31 88 89");
  const auto r = Rows(*t);
  std::vector<std::string> assignments, ends;
  for (const auto& row : r) {
    if (row.substr(6, 2) == "20") {
      assignments.push_back(Take(row, FieldOf(kRec20, "debit_account")));
      // The assignments of one call share its date and sequence number; they are told apart by
      // their account.
      EXPECT_EQ(Take(row, FieldOf(kRec20, "assignment_date")) +
                    Take(row, FieldOf(kRec20, "assignment_seq")),
                "0503042");
    }
    if (row.substr(6, 2) == "88")
      ends.push_back(Take(row, FieldOf(kRec88, "txn_count")) + "/" +
                     Take(row, FieldOf(kRec88, "record_count")) + "/" +
                     Take(row, FieldOf(kRec88, "sum_ore")));
  }
  EXPECT_EQ(assignments, (std::vector<std::string>{"11111111111", "22222222222", "33333333333",
                                                    "11111111111"}));
  // Transactions, records and øre of each closed run. The first A has 20, two pairs of 30 and 31,
  // and 88, which makes 6 records, and 1 + 2 kroner, which makes 300 øre.
  EXPECT_EQ(ends, (std::vector<std::string>{"00000002/00000006/00000000000000300",
                                            "00000001/00000004/00000000000000400",
                                            "00000001/00000004/00000000000000800"}));
  // The totals cover the whole file: 4 transactions, 300 + 400 + 800 øre, and 17 records, among
  // them the lone 20 that no record 88 counts.
  ExpectRecordEq(kRec89, r.back(),
                 "NY000089" "00000004" "00000017" "00000000000001500" "150324"
                 "000000000000000000000000000000000");
}

// Without a debit account anywhere no record 20 is written; without any record 30 the dates
// of 88 and 89 are zeros.
TEST_F(BbsWriterTest, EdgeTransmissions) {
  {
    Collection<Payment> payments;
    // The fixture leaves GiroFromSetting unset, so there is no account to fall back to either.
    AddPayment(payments, "", "98765432101", DateValue::FromYmd(2024, 3, 15))
        .AddSubPayment(Kr("5"))
        .KID = "55";
    std::optional<TextTable> t = w.FormatData(payments, 3);
    ASSERT_TRUE(t) << w.m_error;
    EXPECT_EQ(Types(*t), "10 30 31 88 89");
  }
  {
    Collection<Payment> payments;
    std::optional<TextTable> t = w.FormatData(payments, 1);
    ASSERT_TRUE(t) << w.m_error;
    const auto r = Rows(*t);
    ASSERT_EQ(r.size(), 3u);
    // Record 88 counts itself, so its record count is 1 even with no payment and no record 20.
    ExpectRecordEq(kRec88, r[1],
                   "NY040088" "00000000" "00000001" "00000000000000000" "000000" "000000"
                   "000000000000000000000000000");
    // The three records are 10, 88 and 89 itself.
    ExpectRecordEq(kRec89, r[2],
                   "NY000089" "00000000" "00000003" "00000000000000000" "000000"
                   "000000000000000000000000000000000");
  }
}

// clang-format on

// HeadSequencenr: incremented once per call, written as its rightmost 3 digits; negative counts
// as 0, the maximum wraps to 0 before the increment.
struct SequenceCase {
  const char* name;
  std::int32_t before;
  std::int32_t after;
  // The last three digits, zero-filled; the full number stays in HeadSequencenr.
  const char* written;
};
// The maximum 2147483647 is set to 0 before 1 is added, so the addition cannot overflow; -7 takes
// the same way and also ends at 1.
constexpr SequenceCase kSequenceCases[] = {
    {"plain", 41, 42, "042"},
    {"rightmost_digits_kept", 1233, 1234, "234"},
    {"negative_counts_as_zero", -7, 1, "001"},
    {"maximum_wraps", std::numeric_limits<std::int32_t>::max(), 1, "001"},
};

class BbsSequenceTest : public BbsWriterTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(BbsSequenceTest, TransmissionNumber) {
  w.HeadSequencenr = GetParam().before;
  // No payment is needed, since record 10 is written even for an empty transmission.
  Collection<Payment> payments;
  std::optional<TextTable> t = w.FormatData(payments, 3);
  ASSERT_TRUE(t) << w.m_error;
  EXPECT_EQ(w.HeadSequencenr, GetParam().after);
  EXPECT_EQ(Take(t->GetCell(1, 1), FieldOf(kRec10, "transmission_seq")), GetParam().written);
}
INSTANTIATE_TEST_SUITE_P(Cases, BbsSequenceTest, ::testing::ValuesIn(kSequenceCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Every way FormatData fails: nothing returned and the exact m_error.
struct FailureCase {
  const char* name;
  std::int16_t paymenttype;
  // Puts the fault into the writer or the payments. The lambdas capture nothing, which is what
  // lets them convert to a plain function pointer.
  void (*setup)(cBBS&, Collection<Payment>&);
  const char* want_error;
};

// Adds a payment that FormatData accepts, so that a case breaks one thing only. Each call adds
// another payment; it does not return the earlier one.
Payment& OnePayment(Collection<Payment>& c) {
  Payment p;
  p.GiroPaidFrom = "12345678903";
  p.Giro = "98765432101";
  p.paymentdate = DateValue::FromYmd(2024, 3, 15);
  Payment& added = c.Add(std::move(p));
  added.AddSubPayment(*Currency::Parse("10"));
  return added;
}

// The first two cases have no payments, so the type alone decides. An unknown type leaves m_error
// as it was, while the other refusals name their cause, mostly with the record that met it. The
// account limit of 11 applies to the text as given, dots included: "1234.56.78903" has 13
// characters. Blanks at the ends are dropped first, as the credit account's message shows.
const FailureCase kFailureCases[] = {
    {"foreign_refused", 2, [](cBBS&, Collection<Payment>&) {},
     "Utenlandsremittering er ikke støttet i BBS-formatet"},
    {"unknown_type_keeps_previous_error", 5, [](cBBS&, Collection<Payment>&) {}, "previous"},
    {"unset_paymentdate", 3,
     [](cBBS&, Collection<Payment>& c) { OnePayment(c).paymentdate = DateValue(); },
     "Rec30: paymentdate missing"},
    {"paymentdate_text_not_a_date", 1,
     [](cBBS&, Collection<Payment>& c) { OnePayment(c).paymentdate = DateValue::FromText("soon"); },
     "Rec30: paymentdate missing"},
    {"customer_id_too_long", 3,
     [](cBBS& w, Collection<Payment>& c) { w.BBSCustomerid = "123456789", OnePayment(c); },
     "Rec10: BBSCustomerid longer than 8 characters: 123456789"},
    {"contract_id_too_long", 3,
     [](cBBS& w, Collection<Payment>& c) { w.BBSContractid = "1234567890", OnePayment(c); },
     "Rec20: BBSContractid longer than 9 characters: 1234567890"},
    {"debit_account_too_long", 3,
     [](cBBS&, Collection<Payment>& c) { OnePayment(c).GiroPaidFrom = "1234.56.78903"; },
     "Rec20: account number longer than 11 characters: 1234.56.78903"},
    {"credit_account_too_long", 1,
     [](cBBS&, Collection<Payment>& c) { OnePayment(c).Giro = " 123456789012 "; },
     "Rec30: account number longer than 11 characters: 123456789012"},
    // 9e14 kroner is 9e16 øre: 17 digits fit one record 30, two of them overflow 88's sum.
    {"assignment_sum_too_large", 3,
     [](cBBS&, Collection<Payment>& c) {
       // Each of these two lines adds its own payment. Both draw on the same account and so share
       // one record 88: 1.8e17 øre has 18 digits for 17 positions.
       OnePayment(c).SubPayments().Item(1).Amount = *Currency::Parse("900000000000000");
       OnePayment(c).SubPayments().Item(1).Amount = *Currency::Parse("900000000000000");
     },
     "Rec88: amount too large for the field"},
    {"transmission_sum_too_large", 3,
     [](cBBS&, Collection<Payment>& c) {
       OnePayment(c).SubPayments().Item(1).Amount = *Currency::Parse("900000000000000");
       Payment& other = OnePayment(c);
       // A second debit account splits the payments into two assignments. Each record 88 then
       // holds 9e16 øre, and only the total in 89 reaches 18 digits.
       other.GiroPaidFrom = "99999999999";
       other.SubPayments().Item(1).Amount = *Currency::Parse("900000000000000");
     },
     "Rec89: amount too large for the field"},
};

class BbsFailureTest : public BbsWriterTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(BbsFailureTest, ReturnsNothingWithError) {
  const FailureCase& c = GetParam();
  // Set beforehand to tell a call that writes no error from one that clears it.
  w.m_error = "previous";
  Collection<Payment> payments;
  c.setup(w, payments);
  EXPECT_FALSE(w.FormatData(payments, c.paymenttype));
  EXPECT_EQ(w.m_error, c.want_error);
}
INSTANTIATE_TEST_SUITE_P(Cases, BbsFailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Malformed UTF-8 from the host is replaced so the record stays 80 characters; widths count
// characters, not bytes.
TEST_F(BbsWriterTest, WidthsCountCharacters) {
  Collection<Payment> payments;
  Payment& p = OnePayment(payments);
  // A hex escape takes in as many hex digits as follow, so the blank after \xFF keeps the "ba" of
  // "bad" out of it.
  p.Name = "\xC3\x86\xC3\x98\xC3\x85 \x80\xFF bad";  // "ÆØÅ " + two stray bytes
  // Without a KID the payment gets code 03 and with it record 40, where the name is checked below.
  p.SubPayments().Item(1).KID = "";
  std::optional<TextTable> t = w.FormatData(payments, 3);
  ASSERT_TRUE(t) << w.m_error;
  for (std::size_t r = 1; r <= t->RowCount(); ++r) EXPECT_EQ(Utf8Length(t->GetCell(1, r)), 80u);
  // Row 5 is record 40, after 10, 20, 30 and 31. Each stray byte became one U+FFFD of its own.
  // Take gives the field without its filling, so the expected text is not padded to 30.
  EXPECT_EQ(Take(t->GetCell(1, 5), FieldOf(kRec40, "name")), "ÆØÅ \xEF\xBF\xBD\xEF\xBF\xBD bad");
}

}  // namespace
}  // namespace sorvalen
