// RecordText: whatever mix of plain and other values is set, in whatever order, the text is the
// fields' padded texts (PadField of the last value set, else of the constant) in table order,
// and CharCount is its length in characters.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/fixed_width.h"

namespace sorvalen {
namespace {

inline constexpr std::array kRecord{
    Field{"code", 1, 2, Align::Left, ' ', "NY"}, Field{"count", 3, 7, Align::Right, '0'},
    Field{"name", 8, 17, Align::Left, ' '}, Field{"ref", 18, 25, Align::Right, ' '},
    Field{"filler", 26, 30, Align::Left, '0'}};
static_assert(CoversExactly(kRecord, 30));

// A non-plain constant, which the record keeps aside from the start.
inline constexpr std::array kWithAccent{Field{"head", 1, 3, Align::Left, ' ', "ÆØÅ"},
                                        Field{"body", 4, 9, Align::Right, '*'}};

// Not built in place: a gap after "a", so the text is only the fields one after another.
inline constexpr std::array kGapped{Field{"a", 1, 3, Align::Left, '.'},
                                    Field{"b", 6, 7, Align::Right, '0', "9"}};

// A fill that is no character of its own (a UTF-8 continuation byte).
inline constexpr std::array kOddFill{Field{"x", 1, 4, Align::Right, '\x80'},
                                     Field{"y", 5, 6, Align::Left, ' '}};

// The shared first fields of kRecord, as a prefix table declares them.
inline constexpr std::array kPrefix{Field{"code", 1, 2, Align::Left, ' ', "NY"},
                                    Field{"count", 3, 7, Align::Right, '0'}};

struct Step {
  std::size_t field;
  std::string_view value;
};

template <std::size_t N>
std::string Expected(const std::array<Field, N>& table, const std::vector<Step>& steps) {
  std::array<std::string, N> values;
  std::array<bool, N> set{};
  for (const Step& s : steps) values[s.field] = s.value, set[s.field] = true;
  std::string out;
  for (std::size_t i = 0; i < N; ++i) {
    const Field& f = table[i];
    out += PadField(set[i] ? std::string_view(values[i]) : f.constant, f.width(), f.align, f.fill);
  }
  return out;
}

template <const auto& Table>
void ExpectSteps(const char* name, const std::vector<Step>& steps) {
  const std::string want = Expected(Table, steps);
  RecordText built = RecordText::Of<Table>();
  RecordText runtime(Table);
  for (const Step& s : steps) {
    built.Set(Table[s.field], s.value);
    runtime.Set(Table[s.field], s.value);
  }
  EXPECT_EQ(built.Text(), want) << name;
  EXPECT_EQ(built.View(), want) << name;
  EXPECT_EQ(runtime.Text(), want) << name;
  EXPECT_EQ(runtime.View(), want) << name;
  EXPECT_EQ(built.CharCount(), Utf8Length(want)) << name;
  EXPECT_EQ(runtime.CharCount(), Utf8Length(want)) << name;
}

TEST(RecordTextTest, TextIsThePaddedFieldsInTableOrder) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      {"nothing set", {}},
      {"plain", {{1, "42"}, {2, "Ola"}, {3, "REF"}}},
      {"plain cut to width", {{2, "A much longer name"}, {3, "123456789012"}}},
      {"utf8", {{2, "Ærlig Øl"}, {3, "Å"}}},
      {"utf8 cut to width", {{2, "ÆØÅæøåÆØÅæøå"}, {3, "€€€€€€€€€€"}}},
      {"line breaks dropped", {{2, "a\r\nb"}, {3, "\n1\r"}}},
      {"empty values", {{0, ""}, {1, ""}, {4, ""}}},
      {"constant replaced", {{0, "XY"}}},
      {"plain then utf8 then plain", {{2, "plain"}, {2, "Ærlig"}, {2, "again"}}},
      {"utf8 then plain then utf8", {{2, "Ø"}, {2, "o"}, {2, "Øy"}, {3, "x"}}},
      {"every field utf8", {{0, "Æ"}, {1, "Ø"}, {2, "Å"}, {3, "æ"}, {4, "ø"}}},
      {"order reversed", {{4, "1"}, {3, "Å"}, {2, "b"}, {1, "ø"}, {0, "x"}}},
  };
  for (const Case& c : cases) ExpectSteps<kRecord>(c.name, c.steps);
  ExpectSteps<kWithAccent>("aside constant", {});
  ExpectSteps<kWithAccent>("aside constant replaced", {{0, "abc"}, {1, "Ø"}});
  ExpectSteps<kGapped>("gapped", {{0, "Ø"}});
  ExpectSteps<kGapped>("gapped plain", {{0, "ab"}, {1, "123"}});
  ExpectSteps<kOddFill>("odd fill", {});
  ExpectSteps<kOddFill>("odd fill set", {{0, "1"}, {1, "Ø"}});
}

TEST(RecordTextTest, FieldsOfAnotherTableAtTheSamePosition) {
  RecordText rec = RecordText::Of<kRecord>();
  rec.Set(FieldOf(kPrefix, "count"), "7");
  rec.SetNumber(FieldOf(kRecord, "name"), std::int64_t{-15});
  EXPECT_EQ(rec.View(), "NY00007-15" + std::string(15, ' ') + "00000");
  // Same position, other name; and a position no field of the table starts at.
  const Field renamed{"total", 3, 7, Align::Right, '0'};
  const Field inside{"count", 4, 7, Align::Right, '0'};
  EXPECT_THROW(rec.Set(renamed, "1"), std::exception);
  EXPECT_THROW(rec.Set(inside, "1"), std::exception);
}

TEST(RecordTextTest, NumbersMustFit) {
  RecordText rec = RecordText::Of<kRecord>();
  rec.SetNumber(FieldOf(kRecord, "count"), std::int64_t{99999});
  EXPECT_THROW(rec.SetNumber(FieldOf(kRecord, "count"), std::int64_t{100000}), std::exception);
  EXPECT_THROW(rec.SetNumber(FieldOf(kRecord, "count"), "123456"), std::exception);
  EXPECT_EQ(rec.View().substr(0, 7), "NY99999");
}

}  // namespace
}  // namespace sorvalen
