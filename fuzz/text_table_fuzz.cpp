// The text table's text form. Loading any text and writing it back must reach a fixed point
// after one pass: ToText(Load(ToText(Load(x)))) == ToText(Load(x)); every cell reads back.
// A line list (AddLine) of the rows' first cells reads the same as a table of those cells.
// Invariant: no exception escapes, no sanitizer report, the round trip is stable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  sorvalen::TextTable first;
  first.LoadFromText(text);
  const std::string once = first.ToText();

  sorvalen::TextTable second;
  second.LoadFromText(once);
  if (second.ToText() != once) std::abort();
  if (second.RowCount() != first.RowCount()) std::abort();
  for (std::size_t row = 1; row <= first.RowCount(); ++row) {
    for (std::size_t column = 1; column <= first.ColumnCount(); ++column) {
      if (second.GetCell(column, row) != first.GetCell(column, row)) std::abort();
    }
    (void)first.RowText(row);
  }
  (void)first.FindColumn(first.GetCell(1, 1));

  sorvalen::TextTable lines;
  sorvalen::TextTable cells;
  for (std::size_t row = 1; row <= first.RowCount(); ++row) {
    lines.AddLine(first.LineAt(row));
    cells.SetCell(1, row, first.GetCell(1, row));
  }
  if (lines.RowCount() != cells.RowCount() || lines.ToText() != cells.ToText()) std::abort();
  for (std::size_t row = 1; row <= first.RowCount(); ++row) {
    if (lines.LineAt(row) != cells.GetCell(1, row)) std::abort();
    if (lines.RowText(row) != cells.RowText(row)) std::abort();
    if (lines.GetCell(1, row) != cells.GetCell(1, row)) std::abort();
  }
  return 0;
}
