// A grid of text cells, columns and rows numbered from 1. The flat writers use a one-column
// table as their list of output lines; keyed tables hold field names in row 1.
// Text form: rows separated by CR LF (LF accepted on load), cells by TAB; a cell holding TAB,
// CR, LF or starting with '"' is quoted with '"' and '""' doubling.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvalen {

class TextTable {
 public:
  std::size_t RowCount() const { return rows_.size(); }
  std::size_t ColumnCount() const { return columns_; }
  // Extends the table when the row or column lies beyond its current size.
  void SetCell(std::size_t column, std::size_t row, std::string text);
  // Empty for a cell that does not exist.
  const std::string& GetCell(std::size_t column, std::size_t row) const;
  // The row's cells joined by TAB (trailing empty cells dropped); for one column, the cell.
  std::string RowText(std::size_t row) const;
  // The column whose row-1 cell equals name (exact comparison); 0 when none.
  std::size_t FindColumn(std::string_view name) const;
  // Appends a row holding one cell (the flat writers' line list).
  void AddLine(std::string line) { SetCell(1, rows_.size() + 1, std::move(line)); }
  void Clear() { rows_.clear(), columns_ = 0; }

  void LoadFromText(std::string_view text);
  std::string ToText() const;

 private:
  std::vector<std::vector<std::string>> rows_;
  std::size_t columns_ = 0;
};

}  // namespace sorvalen
