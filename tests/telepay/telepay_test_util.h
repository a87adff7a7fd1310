// Shared pieces of the Telepay writer tests: a fixed clock, a writer with known settings, and
// record comparison that names the differing field.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "common/fixed_width.h"
#include "platform/text_table.h"
#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"
#include "telepay/ctelepay.h"

namespace sorvalen::test {

// Fixes "today" at 2024-03-15 10:00 for the lifetime of the fixture.
class FixedClockTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFixedNow(DateValue::FromYmd(2024, 3, 15, 10, 0, 0)); }
  void TearDown() override { SetFixedNow(std::nullopt); }
};

inline Currency Amount(const char* text) { return *Currency::Parse(text); }

// A writer as the facade hands it over: org number 987654321, division "ABC", operator "OLA",
// counters 41 (record sequence) and 1200 (header sequence).
inline cTelepay StandardWriter() {
  cTelepay w;
  w.OrgNumber = "987654321";
  w.Division = "ABC";
  w.Operator = "OLA";
  w.TelepayTransSequence = 41;
  w.HeadSequencenr = 1200;
  return w;
}

// Record k (0-based) of a batch: lines 4k+1 to 4k+4 joined.
inline std::string RecordAt(const TextTable& lines, std::size_t k) {
  std::string out;
  for (std::size_t i = 1; i <= 4; ++i) out += lines.GetCell(1, 4 * k + i);
  return out;
}

// Compares two records field by field and reports every differing field by name and positions.
template <std::size_t N>
void ExpectRecordEq(const std::array<Field, N>& table, std::string_view got,
                    std::string_view want) {
  ASSERT_EQ(Utf8Length(want), 320u) << "the expected record itself is not 320 characters";
  EXPECT_EQ(Utf8Length(got), 320u);
  for (const Field& f : table) {
    EXPECT_EQ(SubField(got, f.start, f.width(), false), SubField(want, f.start, f.width(), false))
        << "field " << f.name << " (" << f.start << "-" << f.end << ")";
  }
}

}  // namespace sorvalen::test
