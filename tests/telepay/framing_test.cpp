// Batch frame: empty batches, line shape, the two sequence counters, settings in the prefix,
// and record completion.
#include <gtest/gtest.h>

#include <limits>

#include "telepay/batch_writer.h"
#include "telepay/layout.h"
#include "telepay_test_util.h"

namespace sorvalen::test {
namespace {

using namespace sorvalen::telepay;

// Checks what surrounds the payments in a batch: the field layouts, the frame records 00 and 99,
// and the numbering that runs through all records. Most tests run FormatData on an empty
// collection, which yields just the two frame records, and read fields back by position. The two
// counters live in the cTelepay object, are read at the start and hold the new values afterwards,
// so tests set them before the call. The last test goes below FormatData and hands finished
// records straight to a BatchWriter.
class TelepayFramingTest : public FixedClockTest {};

// Every field of every record reads back from exactly its own positions.
template <std::size_t N>
void ExpectMarkersReadBack(const std::array<Field, N>& table) {
  // Each field is filled with its own letter over its full width, the 27th starting at A again. If
  // two fields overlapped, the one set later would overwrite part of the other and that one would
  // read back mixed.
  RecordText rec(table);
  for (std::size_t i = 0; i < N; ++i)
    rec.Set(table[i], std::string(table[i].width(), static_cast<char>('A' + i % 26)));
  const std::string text = rec.Text();
  // Length is counted in characters, not bytes, as for all records.
  ASSERT_EQ(Utf8Length(text), 320u);
  for (std::size_t i = 0; i < N; ++i)
    EXPECT_EQ(Take(text, table[i]), std::string(table[i].width(), static_cast<char>('A' + i % 26)))
        << table[i].name;
}

TEST(TelepayLayoutTest, EveryFieldReadsBackFromItsOwnPositions) {
  ExpectMarkersReadBack(kBetfor00);
  ExpectMarkersReadBack(kBetfor01);
  ExpectMarkersReadBack(kBetfor02);
  ExpectMarkersReadBack(kBetfor03);
  ExpectMarkersReadBack(kBetfor04);
  ExpectMarkersReadBack(kBetfor21);
  ExpectMarkersReadBack(kBetfor22);
  ExpectMarkersReadBack(kBetfor23);
  ExpectMarkersReadBack(kBetfor99);
}

TEST_F(TelepayFramingTest, EmptyCollectionGivesEightLinesForEveryType) {
  for (std::int16_t type : {1, 2, 3}) {
    cTelepay w = StandardWriter();
    Collection<Payment> none;
    auto lines = w.FormatData(none, type);
    ASSERT_TRUE(lines) << w.m_error;
    // Two records, 00 and 99, of four lines each.
    ASSERT_EQ(lines->RowCount(), 8u) << type;
    // GetCell takes column, then row, both from 1. size() counts bytes, which equals characters
    // here because an empty batch has no letters outside ASCII.
    for (std::size_t i = 1; i <= 8; ++i) EXPECT_EQ(lines->GetCell(1, i).size(), 80u);
    const std::string b00 = RecordAt(*lines, 0), b99 = RecordAt(*lines, 1);
    EXPECT_EQ(
        Take(b00, FieldOf(kBetfor00, "record_id")) + Take(b00, FieldOf(kBetfor00, "record_type")),
        "BETFOR00");
    EXPECT_EQ(Take(b99, FieldOf(kBetfor99, "payment_count")), "0000");
    EXPECT_EQ(Take(b99, FieldOf(kBetfor99, "record_count")), "00002");
    // The foreign run has its own routine code; domestic and wage runs share the other.
    const char* routine = type == 2 ? "TBIU" : "TBII";
    EXPECT_EQ(Take(b00, FieldOf(kApplicationHeader, "ah_routine")), routine);
    EXPECT_EQ(Take(b99, FieldOf(kApplicationHeader, "ah_routine")), routine);
  }
}

TEST_F(TelepayFramingTest, SettingsInThePrefix) {
  cTelepay w = StandardWriter();
  w.OrgNumber = "123456789012";  // a text: cut to its first 11 characters
  w.Division = "A\r\nBC";        // line breaks removed, not replaced
  Collection<Payment> none;
  auto lines = w.FormatData(none, 3);
  ASSERT_TRUE(lines);
  const std::string b00 = RecordAt(*lines, 0), b99 = RecordAt(*lines, 1);
  EXPECT_EQ(SubField(b00, 49, 11, false), "12345678901");
  EXPECT_EQ(SubField(b00, 60, 11, false), "ABC        ");
  // BETFOR99 leaves these positions blank: the division is in BETFOR00, the organisation number in
  // both.
  EXPECT_EQ(SubField(b99, 60, 11, false), "           ");
  EXPECT_EQ(SubField(b99, 49, 11, false), "12345678901");
}

// Both counters advance by one per record; the record carries the new values (the sequence's
// last four digits, the header's last six). A negative counter counts as 0, and one at its
// maximum wraps to 0 before the increment.
struct CounterCase {
  const char* name;
  std::int32_t trans_in, head_in;
  const char* first_sequence;
  const char* first_header;
  // Values left in the writer after an empty batch, two records further on than the number it
  // started from.
  std::int32_t trans_out, head_out;
};
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
// 9999 + 1 = 10000 is written as "0000" while the counter itself goes on to 10001, so just the
// written text is cut. 1234567 + 1 = 1234568 gives "234568" in the same way.
constexpr CounterCase kCounterCases[] = {
    {"from_zero", 0, 0, "0001", "000001", 2, 2},
    {"carried_over", 41, 1200, "0042", "001201", 43, 1202},
    {"sequence_keeps_last_four_digits", 9999, 5, "0000", "000006", 10001, 7},
    {"sequence_12346", 12345, 0, "2346", "000001", 12347, 2},
    {"header_keeps_last_six_digits", 0, 1234567, "0001", "234568", 2, 1234569},
    {"negative_counts_as_zero", -5, -1, "0001", "000001", 2, 2},
    {"maximum_wraps", kMax, kMax, "0001", "000001", 2, 2},
};

class TelepayCounterTest : public FixedClockTest,
                           public ::testing::WithParamInterface<CounterCase> {};

TEST_P(TelepayCounterTest, AdvanceByOnePerRecord) {
  const CounterCase& c = GetParam();
  cTelepay w = StandardWriter();
  // Set after StandardWriter, which brings starting values of its own.
  w.TelepayTransSequence = c.trans_in;
  w.HeadSequencenr = c.head_in;
  Collection<Payment> none;
  auto lines = w.FormatData(none, 3);
  ASSERT_TRUE(lines);
  EXPECT_EQ(Take(RecordAt(*lines, 0), FieldOf(kBetfor00, "sequence")), c.first_sequence);
  EXPECT_EQ(Take(RecordAt(*lines, 0), FieldOf(kBetfor00, "ah_sequence")), c.first_header);
  EXPECT_EQ(w.TelepayTransSequence, c.trans_out);
  EXPECT_EQ(w.HeadSequencenr, c.head_out);
}
INSTANTIATE_TEST_SUITE_P(Cases, TelepayCounterTest, ::testing::ValuesIn(kCounterCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(TelepayFramingTest, CountersRunThroughEveryRecordKind) {
  cTelepay w = StandardWriter();
  w.TelepayTransSequence = 0;
  w.HeadSequencenr = 0;
  Collection<Payment> payments;
  Payment& p = payments.Add(Payment{});
  // Needed even here, since BETFOR01 is refused without a payment date.
  p.paymentdate = DateValue::FromYmd(2024, 3, 20);
  p.AddSubPayment(Amount("1"));
  p.AddSubPayment(Amount("2"));
  auto lines = w.FormatData(payments, 2);  // 00, 01, 02, 03, 04, 04, 99
  ASSERT_TRUE(lines) << w.m_error;
  ASSERT_EQ(lines->RowCount(), 28u);
  for (std::size_t k = 0; k < 7; ++k) {
    const std::string rec = RecordAt(*lines, k);
    // The field from the BETFOR01 layout is used on all seven records: both counters sit at the
    // same positions in every kind. Record 0 carries 1, as the counters start at 0.
    EXPECT_EQ(Take(rec, FieldOf(kBetfor01, "sequence")), LastDigits(k + 1, 4)) << k;
    EXPECT_EQ(Take(rec, FieldOf(kBetfor01, "ah_sequence")), LastDigits(k + 1, 6)) << k;
    EXPECT_EQ(Take(rec, FieldOf(kApplicationHeader, "ah_routine")), "TBIU") << k;
  }
  EXPECT_EQ(Take(RecordAt(*lines, 6), FieldOf(kBetfor99, "record_count")), "00007");
  // Foreign payments are not counted, so this stays 0 although one was written.
  EXPECT_EQ(Take(RecordAt(*lines, 6), FieldOf(kBetfor99, "payment_count")), "0000");
}

TEST_F(TelepayFramingTest, RecordCompletionCountsCharactersAndCutsFourLines) {
  cTelepay w;
  BatchWriter batch(w);
  const std::string record = "Ø" + std::string(319, 'x');  // 320 characters, 321 bytes
  ASSERT_TRUE(batch.CompleteRecord("BETFOR21", record));
  ASSERT_EQ(batch.lines().RowCount(), 4u);
  // The first line is 80 characters but 81 bytes; a cut by bytes would move a character into the
  // next line.
  EXPECT_EQ(batch.lines().GetCell(1, 1), "Ø" + std::string(79, 'x'));
  EXPECT_EQ(batch.lines().GetCell(1, 4), std::string(80, 'x'));
  EXPECT_EQ(batch.record_count(), 1);

  // One character short. The record is refused as a whole: no line is added and the count stays at
  // 1.
  EXPECT_FALSE(batch.CompleteRecord("BETFOR21", std::string(319, 'x')));
  EXPECT_EQ(w.m_error, "Unexpected amount of data in record : BETFOR21. Terminating export");
  EXPECT_EQ(batch.lines().RowCount(), 4u);
  EXPECT_EQ(batch.record_count(), 1);
}

}  // namespace
}  // namespace sorvalen::test
