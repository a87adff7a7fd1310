/*
 * Keeps a text grid in one of two forms and converts it to and from tab-separated, quoted text.
 * Lines added while there are no rows go into one shared buffer with their end offsets; SetCell
 * moves them into rows, and later lines are added as rows until Clear. Readers therefore check
 * which form is filled before they index. LoadFromText clears the table and passes parsed cells
 * through SetCell, while ToText writes either form with the quoting that the loader undoes.
 */
#include "platform/text_table.h"

namespace sorvalen {
namespace {
const std::string kEmpty;

// A quote further inside needs no quoting, because the loader takes it literally once a cell has
// begun: a"b is written bare, but "a becomes """a".
bool NeedsQuotes(std::string_view cell) {
  return (!cell.empty() && cell.front() == '"') ||
         cell.find_first_of("\t\r\n") != std::string_view::npos;
}
}  // namespace

void TextTable::AddLine(std::string_view line) {
  if (!rows_.empty()) {
    rows_.emplace_back();
    rows_.back().resize(1);
    rows_.back()[0] = std::string(line);
    if (columns_ < 1) columns_ = 1;
    return;
  }
  line_text_.append(line);
  line_ends_.push_back(line_text_.size());
  // Once GetCell has made its copies they must grow with the list, since it rebuilds them only
  // when there are none.
  if (!line_cells_.empty()) line_cells_.emplace_back(line);
  columns_ = 1;
}

void TextTable::ReserveLines(std::size_t lines, std::size_t bytes) {
  if (!rows_.empty()) return;
  line_ends_.reserve(line_ends_.size() + lines);
  line_text_.reserve(line_text_.size() + bytes);
}

void TextTable::Clear() {
  rows_.clear();
  columns_ = 0;
  line_text_.clear();
  line_ends_.clear();
  line_cells_.clear();
}

void TextTable::LinesToRows() {
  if (line_ends_.empty()) return;
  // Built aside because LineAt reads from rows_ as soon as that is not empty; filling rows_ in
  // place would hide the lines still to be copied.
  std::vector<Row> rows(line_ends_.size());
  for (std::size_t i = 0; i < line_ends_.size(); ++i) {
    rows[i].resize(1);
    rows[i][0] = std::string(LineAt(i + 1));
  }
  rows_ = std::move(rows);
  line_text_.clear();
  line_text_.shrink_to_fit();
  line_ends_.clear();
  line_ends_.shrink_to_fit();
  line_cells_.clear();
}

std::string_view TextTable::LineAt(std::size_t row) const {
  if (row < 1 || row > RowCount()) return {};
  if (!rows_.empty()) return rows_[row - 1].empty() ? std::string_view() : rows_[row - 1][0];
  // Lines "ab" and "c" are stored as "abc" with ends 2 and 3, so row 2 begins at 2 and has length
  // 1.
  const std::size_t begin = row == 1 ? 0 : line_ends_[row - 2];
  return std::string_view(line_text_).substr(begin, line_ends_[row - 1] - begin);
}

void TextTable::SetCell(std::size_t column, std::size_t row, std::string text) {
  if (column < 1 || row < 1) return;
  LinesToRows();
  if (rows_.size() < row) rows_.resize(row);
  auto& r = rows_[row - 1];
  if (r.size() < column) r.resize(column);
  r[column - 1] = std::move(text);
  if (columns_ < column) columns_ = column;
}

const std::string& TextTable::GetCell(std::size_t column, std::size_t row) const {
  if (!line_ends_.empty()) {
    if (column != 1 || row < 1 || row > line_ends_.size()) return kEmpty;
    if (line_cells_.empty()) {
      line_cells_.reserve(line_ends_.size());
      for (std::size_t i = 1; i <= line_ends_.size(); ++i) line_cells_.emplace_back(LineAt(i));
    }
    return line_cells_[row - 1];
  }
  if (row < 1 || row > rows_.size()) return kEmpty;
  const auto& r = rows_[row - 1];
  if (column < 1 || column > r.size()) return kEmpty;
  return r[column - 1];
}

std::string TextTable::RowText(std::size_t row) const {
  if (!line_ends_.empty()) return std::string(LineAt(row));
  if (row < 1 || row > rows_.size()) return {};
  const auto& r = rows_[row - 1];
  // Inner empty cells and the first cell stay: "a", "", "c", "" gives a, two TABs, c.
  std::size_t n = r.size();
  while (n > 1 && r[n - 1].empty()) --n;
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    if (i) out += '\t';
    out += r[i];
  }
  return out;
}

std::size_t TextTable::FindColumn(std::string_view name) const {
  if (!line_ends_.empty()) return LineAt(1) == name ? 1 : 0;
  if (rows_.empty()) return 0;
  const auto& r = rows_[0];
  for (std::size_t i = 0; i < r.size(); ++i)
    if (r[i] == name) return i + 1;
  return 0;
}

void TextTable::LoadFromText(std::string_view text) {
  Clear();
  if (text.empty()) return;
  std::vector<std::string> row;
  std::string cell;
  bool quoted = false, cell_started = false;
  auto end_cell = [&] {
    row.push_back(std::move(cell));
    cell.clear();
    cell_started = false;
  };
  auto end_row = [&] {
    end_cell();
    // Fixed before the loop, as the first SetCell adds the row and changes rows_.size().
    std::size_t r = rows_.size() + 1;
    for (std::size_t c = 0; c < row.size(); ++c) SetCell(c + 1, r, std::move(row[c]));
    if (row.empty()) rows_.resize(r);
    row.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (quoted) {
      if (ch == '"') {
        // Inside quotes a doubled quote stands for one, so "a""b" loads as a"b; a single one ends
        // the quoting.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cell += ch;
      }
      continue;
    }
    if (ch == '"' && !cell_started) {
      quoted = cell_started = true;
    } else if (ch == '\t') {
      end_cell();
    } else if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      end_row();
      ++i;
    } else if (ch == '\n') {
      end_row();
    } else {
      // Also takes a CR without LF, and text after a closing quote: "a"b loads as ab.
      cell += ch;
      cell_started = true;
    }
  }
  // A final row without a line end.
  if (cell_started || !cell.empty() || !row.empty() ||
      !(text.back() == '\n')) {
    // Text ending in a line end adds no extra row, while "a" followed by a TAB still gives two
    // cells, the second empty.
    end_row();
  }
}

std::string TextTable::ToText() const {
  std::string out;
  auto add_cell = [&out](std::string_view cell) {
    if (NeedsQuotes(cell)) {
      out += '"';
      for (char ch : cell) {
        if (ch == '"') out += '"';
        out += ch;
      }
      out += '"';
    } else {
      out += cell;
    }
  };
  for (std::size_t r = 1; r <= line_ends_.size(); ++r) {
    add_cell(LineAt(r));
    out += "\r\n";
  }
  for (std::size_t r = 0; r < rows_.size(); ++r) {
    const auto& row = rows_[r];
    for (std::size_t c = 0; c < row.size(); ++c) {
      if (c) out += '\t';
      add_cell(row[c]);
    }
    out += "\r\n";
  }
  return out;
}

}  // namespace sorvalen
