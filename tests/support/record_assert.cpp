/*
 * Explains how two fixed-width records differ by cutting both at the same layout positions.
 * RecordDiff builds the text, and ExpectRecordEqAt turns a non-empty text into a test failure.
 */
#include "support/record_assert.h"

#include <gtest/gtest.h>

namespace sorvalen::test {

std::string RecordDiff(std::span<const Field> layout, std::string_view got, std::string_view want) {
  if (got == want) return {};
  std::string out;
  const std::size_t got_len = Utf8Length(got), want_len = Utf8Length(want);
  if (got_len != want_len)
    out += "length " + std::to_string(got_len) + ", want " + std::to_string(want_len) + "\n";
  for (const Field& f : layout) {
    const std::string g = SubField(got, f.start, f.width(), false);
    const std::string w = SubField(want, f.start, f.width(), false);
    if (g != w)
      out += "field " + std::string(f.name) + " (" + std::to_string(f.start) + "-" +
             std::to_string(f.end) + "): got \"" + g + "\", want \"" + w + "\"\n";
  }
  // Reached when the lengths agree and no field shows a difference, so the message still says why
  // the records are unequal.
  if (out.empty()) out = "records differ outside the layout's fields\n";
  return out + "  got:  \"" + std::string(got) + "\"\n  want: \"" + std::string(want) + "\"";
}

void ExpectRecordEqAt(std::span<const Field> layout, std::string_view got, std::string_view want,
                      std::source_location where) {
  const std::string diff = RecordDiff(layout, got, want);
  // Reports the failure at the caller's file and line instead of this helper's.
  if (!diff.empty()) ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << diff;
}

}  // namespace sorvalen::test
