// A grid of text cells, columns and rows numbered from 1. The flat writers use a one-column
// table as their list of output lines; keyed tables hold field names in row 1.
// A table built only by AddLine (a line list) keeps its lines one after another in one buffer;
// the first change through SetCell or LoadFromText turns it into cells.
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
  std::size_t RowCount() const { return rows_.size() + line_ends_.size(); }
  std::size_t ColumnCount() const { return columns_; }
  // Extends the table when the row or column lies beyond its current size.
  void SetCell(std::size_t column, std::size_t row, std::string text);
  // Empty for a cell that does not exist. On a line list the first call copies every line into a
  // cell of its own (a const call that must not race another on the same table); LineAt reads
  // a line without that copy.
  const std::string& GetCell(std::size_t column, std::size_t row) const;
  // The first cell of a row (a line of a line list); empty for a row that does not exist.
  // Valid until the table is changed.
  std::string_view LineAt(std::size_t row) const;
  // The row's cells joined by TAB (trailing empty cells dropped); for one column, the cell.
  std::string RowText(std::size_t row) const;
  // The column whose row-1 cell equals name (exact comparison); 0 when none.
  std::size_t FindColumn(std::string_view name) const;
  // Appends a row holding one cell (the flat writers' line list).
  void AddLine(std::string_view line);
  // Room for this many more lines of a line list and bytes of their text.
  void ReserveLines(std::size_t lines, std::size_t bytes);
  void Clear();

  void LoadFromText(std::string_view text);
  std::string ToText() const;

 private:
  // The cells of one row. The first cell lives inline, so a line list of one column costs one
  // allocation per line (the text's own).
  class Row {
   public:
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void resize(std::size_t n) {
      if (n <= 1) {
        rest_.clear();
        if (n == 0) first_.clear();
      } else {
        rest_.resize(n - 1);
      }
      size_ = n;
    }
    std::string& operator[](std::size_t i) { return i == 0 ? first_ : rest_[i - 1]; }
    const std::string& operator[](std::size_t i) const { return i == 0 ? first_ : rest_[i - 1]; }

   private:
    std::string first_;
    std::vector<std::string> rest_;
    std::size_t size_ = 0;
  };
  // A line list's lines into rows_ (a table holds rows_ or lines, never both).
  void LinesToRows();

  std::vector<Row> rows_;
  std::size_t columns_ = 0;
  // A line list: the lines' text one after another, and where each ends.
  std::string line_text_;
  std::vector<std::size_t> line_ends_;
  // GetCell's copies of the lines of a line list, made on its first call.
  mutable std::vector<std::string> line_cells_;
};

}  // namespace sorvalen
