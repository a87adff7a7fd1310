// Shared pieces of the Telepay writer tests: a fixed clock, a writer with known settings, and
// the record at a position of a batch.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

#include "common/fixed_width.h"
#include "platform/text_table.h"
#include "sorvalen/currency.h"
#include "sorvalen/date_value.h"
#include "support/record_assert.h"
#include "telepay/telepay_file.h"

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

}  // namespace sorvalen::test
