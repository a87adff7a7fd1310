// Record assertions for fixed-width lines: a difference is reported per field of the layout
// (name, positions, both values), not as two 80-character lines to compare by eye.
#pragma once

#include <array>
#include <cstddef>
#include <source_location>
#include <span>
#include <string>
#include <string_view>

#include "common/fixed_width.h"

namespace sorvalen::test {

// Empty when got equals want; otherwise one line per differing field (and the lengths when
// they differ).
std::string RecordDiff(std::span<const Field> layout, std::string_view got, std::string_view want);

void ExpectRecordEqAt(std::span<const Field> layout, std::string_view got, std::string_view want,
                      std::source_location where);

// ExpectRecordEq(bbs::kRec30, row, "NY0403300000001..."): a non-fatal failure at the caller.
template <std::size_t N>
void ExpectRecordEq(const std::array<Field, N>& layout, std::string_view got, std::string_view want,
                    std::source_location where = std::source_location::current()) {
  ExpectRecordEqAt(std::span<const Field>(layout), got, want, where);
}

}  // namespace sorvalen::test
