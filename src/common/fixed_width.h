// Fixed-width records: one table of fields per record, shared by writer and reader.
// Positions are 1-based and inclusive. Widths count characters (UTF-8 code points), never bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvalen {

enum class Align : std::int16_t { Right = 1, Left = 2 };

struct Field {
  std::string_view name;
  int start;  // 1-based, inclusive
  int end;    // 1-based, inclusive
  Align align = Align::Left;
  char fill = ' ';
  std::string_view constant = {};  // pre-filled text (record codes, fillers)
  constexpr int width() const { return end - start + 1; }
};

// Number of code points in UTF-8 text (continuation bytes are not counted).
std::size_t Utf8Length(std::string_view text);
// The first n code points of UTF-8 text.
std::string_view Utf8Prefix(std::string_view text, std::size_t n);

// Removes CR and LF; cuts a long text to its leftmost width characters (whatever the
// alignment); pads a short one on the left (Right) or right (Left) with fill.
std::string PadField(std::string_view text, int width, Align align, char fill);
// PadField appended to out.
void AppendPadded(std::string& out, std::string_view text, int width, Align align, char fill);

// length characters from 1-based start (fewer at the end; empty past the end); trim removes
// leading and trailing blanks. Counts characters of the text as given (code points).
std::string SubField(std::string_view text, int start, int length, bool trim);

template <std::size_t N>
consteval bool CoversExactly(const std::array<Field, N>& fields, int length) {
  int next = 1;
  for (const auto& f : fields) {
    if (f.start != next || f.end < f.start) return false;
    next = f.end + 1;
  }
  return next == length + 1;
}

template <std::size_t N>
consteval const Field& FieldOf(const std::array<Field, N>& fields, std::string_view name) {
  for (const auto& f : fields)
    if (f.name == name) return f;
  throw "no such field";  // a compile error in a constant expression
}

template <std::size_t N, std::size_t M>
constexpr std::array<Field, N + M> Concat(const std::array<Field, N>& a, const std::array<Field, M>& b) {
  std::array<Field, N + M> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = a[i];
  for (std::size_t i = 0; i < M; ++i) out[N + i] = b[i];
  return out;
}

// The text of one record being built: starts as the constants and fill of every field.
// The table must outlive the record text (record tables are constexpr globals).
class RecordText {
 public:
  template <std::size_t N>
  explicit RecordText(const std::array<Field, N>& fields)
      : fields_(fields.data()), count_(N), slots_(N, {0, kUnset}) {
    arena_.reserve(384);
  }
  // Sets a field through PadField (texts are cut to the width).
  void Set(const Field& f, std::string_view value);
  // Sets a numeric field whose digits must fit (amounts, counts, accounts): throws
  // RuntimeError("amount too large for the field") when value is longer than the field.
  void SetNumber(const Field& f, std::string_view value);
  std::string Text() const;

 private:
  static constexpr std::uint32_t kUnset = 0xFFFFFFFFu;
  std::size_t IndexOf(const Field& f) const;
  const Field* fields_;
  std::size_t count_;
  // Values set so far, padded, one after another; a field never set gives its constant.
  std::string arena_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> slots_;  // offset, length in arena_
};

// The field's text from a record line, trimmed of blanks (empty past the end).
inline std::string Take(std::string_view line, const Field& f) {
  return SubField(line, f.start, f.width(), true);
}

}  // namespace sorvalen
