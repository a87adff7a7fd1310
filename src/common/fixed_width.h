// Fixed-width records: one table of fields per record, shared by writer and reader.
// Positions are 1-based and inclusive. Widths count characters (UTF-8 code points), never bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "sorvalen/currency.h"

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
// A field the writer fills from the left with "0" (a reference written right-aligned), read back:
// the leading zeros cut. An original text that began with zeros comes back without them.
std::string_view WithoutLeadingZeros(std::string_view text);
// SubField as a view into text.
std::string_view SubFieldView(std::string_view text, int start, int length, bool trim);

// A KID must fit its field whole (blanks around it aside): one longer throws
// RuntimeError("KID longer than <width> characters: <kid>"). Nothing is written.
void CheckKidFits(std::string_view kid, std::size_t width);

// True when every byte is below 0x80 (one byte per character).
bool IsAscii(std::string_view text);
// An amount field of a flat record read as a count of hundredths ("0000012345" is 123.45):
// blanks around it, an optional sign, then digits only. No decimal separator is taken, whatever
// the locale: "250,50" and "250.50" are no amount.
struct FieldAmount {
  std::optional<Currency> value;  // nothing when the field is no amount or out of range
  bool out_of_range = false;      // digits whose value lies beyond the amount range
};
FieldAmount FieldHundredths(std::string_view field);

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

// The positions from the first field to the last of a run in one table, under a name of its own:
// what a reader takes as one text where the writer sets several fields.
consteval Field Span(std::string_view name, const Field& first, const Field& last) {
  if (last.end < first.start) throw "the last field of a span ends before the first begins";
  return Field{name, first.start, last.end};
}

template <std::size_t N, std::size_t M>
constexpr std::array<Field, N + M> Concat(const std::array<Field, N>& a,
                                          const std::array<Field, M>& b) {
  std::array<Field, N + M> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = a[i];
  for (std::size_t i = 0; i < M; ++i) out[N + i] = b[i];
  return out;
}

// The text of a table with no field set: the constants and fill of every field, for a table
// that covers positions 1 to its length without gap and fits kMaxInPlace characters (every layout
// table). A constant that is not plain (ASCII without CR or LF), or a fill that is not ASCII, is
// left to the record to set: the blank is ASCII, one byte per character.
struct RecordBlank {
  static constexpr std::size_t kMaxInPlace = 320;  // characters of the longest record
  bool in_place = false;
  std::size_t length = 0;
  std::uint64_t aside_constants = 0;  // bit i: field i's constant or fill is not plain
  char text[kMaxInPlace] = {};
  std::uint8_t field_at[kMaxInPlace] = {};  // the index of the field that covers each position
};

// Every byte ASCII and none a line break: padded, the text has one byte per character.
constexpr bool IsPlainText(std::string_view text) {
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || u == '\r' || u == '\n') return false;
  }
  return true;
}

// PadField of a plain text, written into exactly width bytes at out.
constexpr void PadPlain(char* out, std::string_view text, std::size_t width, Align align,
                        char fill) {
  const std::size_t n = text.size() < width ? text.size() : width;
  const std::size_t pad = width - n;
  if (!std::is_constant_evaluated()) {
    // An empty view may hold a null pointer, which memcpy must not be given even for 0 bytes.
    if (align == Align::Left) {
      if (n != 0) std::memcpy(out, text.data(), n);
      std::memset(out + n, fill, pad);
    } else {
      std::memset(out, fill, pad);
      if (n != 0) std::memcpy(out + pad, text.data(), n);
    }
    return;
  }
  if (align == Align::Left) {
    for (std::size_t k = 0; k < n; ++k) out[k] = text[k];
    for (std::size_t k = n; k < width; ++k) out[k] = fill;
  } else {
    for (std::size_t k = 0; k < pad; ++k) out[k] = fill;
    for (std::size_t k = 0; k < n; ++k) out[pad + k] = text[k];
  }
}

constexpr RecordBlank MakeRecordBlank(const Field* fields, std::size_t count) {
  RecordBlank b;
  if (count == 0 || count > 64) return b;
  int next = 1;
  for (std::size_t i = 0; i < count; ++i) {
    if (fields[i].start != next || fields[i].end < fields[i].start) return b;
    next = fields[i].end + 1;
  }
  if (static_cast<std::size_t>(next - 1) > RecordBlank::kMaxInPlace) return b;
  b.in_place = true;
  b.length = static_cast<std::size_t>(next - 1);
  for (std::size_t i = 0; i < count; ++i) {
    const Field& f = fields[i];
    const auto width = static_cast<std::size_t>(f.width());
    for (std::size_t k = 0; k < width; ++k)
      b.field_at[f.start - 1 + k] = static_cast<std::uint8_t>(i);
    if (IsPlainText(f.constant) && static_cast<unsigned char>(f.fill) < 0x80) {
      PadPlain(b.text + (f.start - 1), f.constant, width, f.align, f.fill);
    } else {
      PadPlain(b.text + (f.start - 1), {}, width, f.align, ' ');
      b.aside_constants |= std::uint64_t{1} << i;
    }
  }
  return b;
}

template <const auto& Table>
inline constexpr RecordBlank kRecordBlank = MakeRecordBlank(Table.data(), Table.size());

// The text of one record being built: starts as the constants and fill of every field.
// The table must outlive the record text (record tables are constexpr globals).
//
// A table with a RecordBlank in place is built in place: a field whose value is plain (and fill
// ASCII) is padded at its position; any other field's padded text is kept aside and put in when
// the text is asked for. Either way the text is the fields' padded texts in table order.
class RecordText {
 public:
  static constexpr std::size_t kMaxFields = 64;

  // The table's blank worked out at compile time (the writers' form).
  template <const auto& Table>
  static RecordText Of() {
    static_assert(Table.size() <= kMaxFields, "a record table has at most 64 fields");
    return RecordText(Table.data(), Table.size(), kRecordBlank<Table>, true);
  }
  template <std::size_t N>
  explicit RecordText(const std::array<Field, N>& fields)
      : RecordText(fields.data(), N, MakeRecordBlank(fields.data(), N), false) {
    static_assert(N <= kMaxFields, "a record table has at most 64 fields");
  }
  RecordText(const RecordText&) = delete;
  RecordText& operator=(const RecordText&) = delete;

  // Sets a field through PadField (texts are cut to the width).
  void Set(const Field& f, std::string_view value);
  // Sets a numeric field whose digits must fit (amounts): throws
  // RuntimeError("amount too large for the field") when value is longer than the field.
  void SetNumber(const Field& f, std::string_view value);
  // SetNumber of the value's decimal digits ("-" first when negative).
  void SetNumber(const Field& f, std::int64_t value);
  // A count or sequence number: as SetNumber, but one too large fails as a count.
  void SetCount(const Field& f, std::int64_t value);
  std::string Text() const;
  // Utf8Length of the text.
  std::size_t CharCount() const;
  // The text, valid until the record is changed or destroyed.
  std::string_view View();
  // Appends the text to out.
  void AppendTo(std::string& out) const;

 private:
  // blank_lasts: the blank has static storage and is kept for finding fields by position.
  RecordText(const Field* fields, std::size_t count, const RecordBlank& blank, bool blank_lasts);
  std::size_t IndexOf(const Field& f) const;
  // Keeps the padded text of field i aside (f gives width, alignment and fill).
  void SetAside(std::size_t i, const Field& f, std::string_view value);

  const Field* fields_;
  std::size_t count_;
  const RecordBlank* blank_;  // null unless it has static storage
  std::size_t length_ = 0;    // in place: the record length (bytes of in_place_)
  bool in_place_ok_;
  // Fields whose text is kept aside (bit i for field i): offset and length in aside_.
  std::uint64_t aside_mask_ = 0;
  std::uint32_t aside_offset_[kMaxFields];
  std::uint32_t aside_size_[kMaxFields];
  std::uint32_t aside_chars_[kMaxFields];
  std::string aside_;
  std::string built_;  // View's text when a field is kept aside
  char in_place_[RecordBlank::kMaxInPlace];
};

// The field's text from a record line, trimmed of blanks (empty past the end).
inline std::string Take(std::string_view line, const Field& f) {
  return SubField(line, f.start, f.width(), true);
}

}  // namespace sorvalen
