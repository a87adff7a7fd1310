/*
 * Checks a table of text cells that is written as tab-separated lines and read back. Make builds a
 * table from nested vectors and ExpectSameCells compares two tables, so most tests here reduce to
 * building, loading and comparing. The last test covers tables filled by AddLine, which must read
 * the same as tables filled by SetCell. Columns and rows count from 1, with the column given
 * first.
 */
#include "platform/text_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sorvalen {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TextTable Make(const Rows& rows) {
  TextTable t;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // An empty row has no cell to set, so an empty text in column 1 is what makes the row exist.
    if (rows[r].empty()) t.SetCell(1, r + 1, "");
    for (std::size_t c = 0; c < rows[r].size(); ++c) t.SetCell(c + 1, r + 1, rows[r][c]);
  }
  return t;
}

// A failed ASSERT leaves this helper only, and the calling test runs on. GetCell gives an empty
// text for a missing cell, so a short row equals the same row filled up with empty cells.
void ExpectSameCells(const TextTable& got, const TextTable& want) {
  ASSERT_EQ(got.RowCount(), want.RowCount());
  ASSERT_EQ(got.ColumnCount(), want.ColumnCount());
  for (std::size_t r = 1; r <= want.RowCount(); ++r)
    for (std::size_t c = 1; c <= want.ColumnCount(); ++c)
      EXPECT_EQ(got.GetCell(c, r), want.GetCell(c, r)) << "row " << r << " column " << c;
}

struct RoundTripCase {
  const char* name;
  Rows rows;
};

// These are cells that could be mistaken for structure: tabs, line breaks, leading quotes, and a
// final CR that stands right before the CRLF ending the row.
const RoundTripCase kRoundTrips[] = {
    {"plain", {{"a", "b"}, {"c", "d"}}},
    {"tab_cr_lf_in_cells", {{"a\tb", "c\rd", "e\nf", "g\r\nh"}}},
    {"leading_quote", {{"\"q", "x\"y", "\"\"", "\""}}},
    {"empty_cells", {{"", "x", ""}, {"", "", "y"}}},
    {"empty_rows", {{"a"}, {}, {}, {"b"}, {}}},
    {"only_empty_row", {{}}},
    {"ragged_rows", {{"1"}, {"1", "2", "3"}, {"1", "2"}}},
    {"utf8_and_blanks", {{" ÆØÅ ", "  "}}},
    {"trailing_cr_cell", {{"end\r"}}},
};

class TextTableRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(TextTableRoundTrip, ReadsBackWhatItWrites) {
  TextTable want = Make(GetParam().rows);
  std::string text = want.ToText();
  TextTable got;
  got.LoadFromText(text);
  ExpectSameCells(got, want);
  // Writing again must give the same text, which can show differences that comparing cells hides.
  EXPECT_EQ(got.ToText(), text);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextTableRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(TextTableTest, TextForm) {
  TextTable t = Make({{"a", "b\tc"}, {}, {"\"x"}});
  // The cell with a tab is quoted, the empty row is a bare line end, and the quote in "x is
  // doubled inside added quotes, giving three quotes before the x.
  EXPECT_EQ(t.ToText(), "a\t\"b\tc\"\r\n\r\n\"\"\"x\"\r\n");
  EXPECT_EQ(TextTable().ToText(), "");
}

// A quote opens a quoted cell only at the start of the cell; later in the cell it is plain text.
// Without a closing quote, the cell runs to the end of the input and takes in tabs.
TEST(TextTableTest, LoadAcceptsLfAndMissingFinalLineEnd) {
  struct Case {
    std::string text;
    Rows want;
  };
  const Case cases[] = {
      {"a\tb\nc", {{"a", "b"}, {"c"}}},
      {"a\r\nb\r\n", {{"a"}, {"b"}}},
      {"a\n\nb\n", {{"a"}, {}, {"b"}}},
      {"\"multi\nline\"\tz\n", {{"multi\nline", "z"}}},
      {"\"unterminated\tquote", {{"unterminated\tquote"}}},
      {"mid\"quote\"", {{"mid\"quote\""}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    TextTable got;
    got.LoadFromText(c.text);
    ExpectSameCells(got, Make(c.want));
  }
}

TEST(TextTableTest, LoadReplacesContent) {
  TextTable t = Make({{"old", "old"}, {"old"}});
  t.LoadFromText("new\r\n");
  ExpectSameCells(t, Make({{"new"}}));
}

TEST(TextTableTest, CellsRowsAndColumns) {
  TextTable t;
  t.SetCell(3, 2, "x");
  EXPECT_EQ(t.RowCount(), 2u);
  EXPECT_EQ(t.ColumnCount(), 3u);
  EXPECT_EQ(t.GetCell(3, 2), "x");
  EXPECT_EQ(t.GetCell(9, 9), "");
  EXPECT_EQ(t.GetCell(0, 1), "");
  t.SetCell(0, 1, "ignored");
  EXPECT_EQ(t.RowText(2), "\t\tx");
  t.SetCell(1, 1, "name");
  t.SetCell(2, 1, "name");
  EXPECT_EQ(t.FindColumn("name"), 1u);  // the first of equal names
  // 0 means not found, which is free because columns start at 1. Case matters.
  EXPECT_EQ(t.FindColumn("Name"), 0u);
  t.AddLine("line");
  EXPECT_EQ(t.GetCell(1, 3), "line");
}

// A line list (AddLine only) keeps its lines in one buffer; every reader sees the same rows as
// in a table of one cell per row, and the first SetCell turns it into cells without a loss.
TEST(TextTableTest, LineListReadsAsOneCellPerRow) {
  const std::vector<std::string> lines = {"NY000010", "", "\"quoted", "tab\there", "ÆØÅ line"};
  TextTable list;
  TextTable cells;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    list.AddLine(lines[i]);
    cells.SetCell(1, i + 1, lines[i]);
  }
  ExpectSameCells(list, cells);
  EXPECT_EQ(list.ToText(), cells.ToText());
  // Runs from row 0 to one past the last, so the two forms must also agree outside the table.
  for (std::size_t r = 0; r <= lines.size() + 1; ++r) {
    EXPECT_EQ(list.RowText(r), cells.RowText(r)) << r;
    EXPECT_EQ(list.LineAt(r), cells.LineAt(r)) << r;
  }
  EXPECT_EQ(list.GetCell(2, 1), "");
  EXPECT_EQ(list.FindColumn("NY000010"), 1u);
  // The whole cell must match; a prefix is not enough.
  EXPECT_EQ(list.FindColumn("NY"), 0u);

  // Lines added after GetCell are read as well; earlier references stay valid until a change.
  const std::string& first = list.GetCell(1, 1);
  EXPECT_EQ(first, "NY000010");
  list.AddLine("late");
  EXPECT_EQ(list.GetCell(1, 6), "late");
  EXPECT_EQ(list.LineAt(6), "late");

  // Turns the line list into cells. Row 2 held an empty line, so its text becomes an empty cell, a
  // tab and x.
  list.SetCell(2, 2, "x");
  EXPECT_EQ(list.RowCount(), 6u);
  EXPECT_EQ(list.ColumnCount(), 2u);
  EXPECT_EQ(list.RowText(1), "NY000010");
  EXPECT_EQ(list.RowText(2), "\tx");
  EXPECT_EQ(list.GetCell(1, 5), "ÆØÅ line");
  // AddLine must still append a row once the table holds cells.
  list.AddLine("after cells");
  EXPECT_EQ(list.GetCell(1, 7), "after cells");

  list.Clear();
  EXPECT_EQ(list.RowCount(), 0u);
  // Clear must leave the table fit for reuse as a line list, and reserving space must not add
  // rows.
  list.ReserveLines(10, 800);
  list.AddLine("again");
  EXPECT_EQ(list.RowCount(), 1u);
  EXPECT_EQ(list.ToText(), "again\r\n");
}

}  // namespace
}  // namespace sorvalen
