/*
 * Pads, cuts and reads text by UTF-8 code point, and builds fixed-width records from field tables.
 * Reading goes through SubFieldView, which takes a byte path for ASCII and a counting path
 * otherwise. Writing goes through RecordText: each setter ends in Set, which pads a plain value
 * straight into in_place_ or has SetAside keep it in aside_, and AppendTo later merges the two.
 * aside_mask_ says whether a field's current text is in aside_, so a change to a field must keep
 * its bit right.
 */
#include "common/fixed_width.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/errors.h"
#include "common/messages.h"
#include "platform/blanks.h"

namespace sorvalen {

namespace {
// Continuation bytes (10xxxxxx) in a run of bytes, eight at a time.
std::size_t ContinuationBytes(const char* p, std::size_t n) {
  // A byte counts when bit 7 is set and bit 6 is clear; shifting the word left by one puts bit 6
  // under bit 7. In "é" (C3 A9) the byte C3 has both bits set and is skipped, A9 counts, so the
  // result is 1. Byte order does not matter, as the flags are only added up.
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t count = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // One flag bit per byte at bit 7; the multiply adds the eight flags into the top byte.
    count +=
        static_cast<std::size_t>((((w & ~(w << 1) & kHigh) >> 7) * 0x0101010101010101ULL) >> 56);
  }
  for (; i < n; ++i) count += (static_cast<unsigned char>(p[i]) & 0xC0) == 0x80;
  return count;
}
}  // namespace

std::size_t Utf8Length(std::string_view text) {
  return text.size() - ContinuationBytes(text.data(), text.size());
}

std::string_view Utf8Prefix(std::string_view text, std::size_t n) {
  // n code points take at least n bytes: count whole chunks, then step past the continuation
  // bytes of the last code point taken.
  std::size_t pos = 0, remaining = n;
  // For "aé" and n = 2 the first chunk is the bytes 61 C3, with no continuation byte: remaining
  // drops to 0 at pos 2, and the last loop moves pos to 3 so that é is not split.
  while (remaining > 0 && pos < text.size()) {
    const std::size_t chunk = std::min(remaining, text.size() - pos);
    remaining -= chunk - ContinuationBytes(text.data() + pos, chunk);
    pos += chunk;
  }
  while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  return text.substr(0, pos);
}

void AppendPadded(std::string& out, std::string_view text, int width, Align align, char fill) {
  if (width <= 0) return;
  const auto w = static_cast<std::size_t>(width);
  // One pass: count code points (CR and LF dropped) up to the width, noting where to cut.
  bool has_break = false;
  std::size_t chars = 0, cut = text.size();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r' || c == '\n') {
      has_break = true;
      continue;
    }
    if ((c & 0xC0) == 0x80) continue;
    if (chars == w) {
      cut = i;
      break;
    }
    ++chars;
  }
  // Right alignment pads before the text, left alignment after it: "12\n3" at width 5 with fill
  // '0' gives "00123" or "12300".
  if (align != Align::Left && chars < w) out.append(w - chars, fill);
  if (has_break) {
    for (std::size_t i = 0; i < cut; ++i)
      if (text[i] != '\r' && text[i] != '\n') out += text[i];
  } else {
    out.append(text.substr(0, cut));
  }
  if (align == Align::Left && chars < w) out.append(w - chars, fill);
}

std::string PadField(std::string_view text, int width, Align align, char fill) {
  std::string out;
  out.reserve(width > 0 ? static_cast<std::size_t>(width) : 0);
  AppendPadded(out, text, width, align, fill);
  return out;
}

bool IsAscii(std::string_view text) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const char* p = text.data();
  const std::size_t n = text.size();
  std::size_t i = 0;
  // All bytes are ORed together, so one high bit anywhere survives to the final test; only the
  // 32-byte loop leaves early, which keeps the short tails free of branches.
  std::uint64_t any = 0;
  for (; i + 32 <= n; i += 32) {
    std::uint64_t w[4];
    std::memcpy(w, p + i, 32);
    any |= w[0] | w[1] | w[2] | w[3];
    if (any & kHigh) return false;
  }
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    any |= w;
  }
  for (; i < n; ++i) any |= static_cast<unsigned char>(p[i]);
  return (any & kHigh) == 0;
}

// Gives no value for a blank field, a lone sign or any character that is no digit, but zero for a
// field of zeros. "-0000250" gives 250 hundredths and the raw amount -25000.
FieldAmount FieldHundredths(std::string_view field) {
  const std::size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  field = field.substr(first, field.find_last_not_of(' ') - first + 1);
  const bool negative = field.front() == '-';
  if (negative || field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return {};
  for (char c : field)
    if (c < '0' || c > '9') return {};
  const std::string_view significant =
      field.substr(std::min(field.find_first_not_of('0'), field.size()));
  // The raw amount is hundredths x 100 and must stay within 64 bits; 2^63 is no multiple of
  // 100, so the negative bound is the same.
  constexpr std::uint64_t kMaxHundredths =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / 100;
  std::uint64_t hundredths = 0;
  // The bound is tested after each digit, so hundredths is at most about 9.2e16 before the next
  // multiplication and cannot wrap 64 bits.
  for (char c : significant) {
    hundredths = hundredths * 10 + static_cast<std::uint64_t>(c - '0');
    if (hundredths > kMaxHundredths) return {std::nullopt, true};
  }
  const auto raw = static_cast<std::int64_t>(hundredths) * (Currency::kScale / 100);
  return {Currency::FromRaw(negative ? -raw : raw), false};
}

std::string_view SubFieldView(std::string_view text, int start, int length, bool trim) {
  if (start < 1 || length <= 0) return {};
  const std::size_t want_begin = static_cast<std::size_t>(start - 1);
  const std::size_t want_end = want_begin + static_cast<std::size_t>(length);
  std::string_view out;
  if (IsAscii(text.substr(0, want_end))) {
    // One byte per character up to the field's end.
    if (want_begin >= text.size()) return {};
    out = text.substr(want_begin, want_end - want_begin);
  } else {
    // Byte offsets of the code points start-1 and start-1+length.
    std::size_t pos = 0, count = 0, begin = std::string_view::npos, stop = text.size();
    // For "éab", start 2 and length 1, begin becomes byte 2 when count is 1 and stop becomes byte
    // 3 when count is 2, giving "a".
    for (; pos < text.size(); ++pos) {
      if ((static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) continue;
      if (count == want_begin) begin = pos;
      if (count == want_end) {
        stop = pos;
        break;
      }
      ++count;
    }
    if (begin == std::string_view::npos) return {};
    out = text.substr(begin, stop - begin);
  }
  if (trim) {
    while (!out.empty() && out.front() == ' ') out.remove_prefix(1);
    while (!out.empty() && out.back() == ' ') out.remove_suffix(1);
  }
  return out;
}

std::string SubField(std::string_view text, int start, int length, bool trim) {
  return std::string(SubFieldView(text, start, length, trim));
}

// The blank is kept by pointer only when it lasts, because the array constructor passes a
// temporary. Without an in-place blank nothing is copied here, and AppendTo pads the constants
// when the text is asked for.
RecordText::RecordText(const Field* fields, std::size_t count, const RecordBlank& blank,
                       bool blank_lasts)
    : fields_(fields),
      count_(count),
      blank_(blank_lasts ? &blank : nullptr),
      in_place_ok_(blank.in_place) {
  if (!in_place_ok_) return;
  length_ = blank.length;
  std::memcpy(in_place_, blank.text, length_);
  for (std::uint64_t rest = blank.aside_constants; rest != 0; rest &= rest - 1) {
    const auto i = static_cast<std::size_t>(__builtin_ctzll(rest));
    SetAside(i, fields_[i], fields_[i].constant);
  }
}

std::size_t RecordText::IndexOf(const Field& f) const {
  // Fields named with FieldOf point into the record's own table.
  const auto at = reinterpret_cast<std::uintptr_t>(&f);
  const auto base = reinterpret_cast<std::uintptr_t>(fields_);
  if (at >= base && at < base + count_ * sizeof(Field) && (at - base) % sizeof(Field) == 0)
    return (at - base) / sizeof(Field);
  // A field of another table (a shared header or prefix): the one at the same position and of
  // the same name. An in-place table is ordered by position.
  const auto same_name = [&f](const Field& own) {
    return (own.name.data() == f.name.data() && own.name.size() == f.name.size()) ||
           own.name == f.name;
  };
  // field_at gives the candidate at once. Without a lasting blank a binary search finds it, and a
  // table that is not in place may be in any order, so it is scanned.
  if (blank_ != nullptr && in_place_ok_) {
    if (f.start >= 1 && static_cast<std::size_t>(f.start) <= length_) {
      const std::size_t i = blank_->field_at[f.start - 1];
      if (fields_[i].start == f.start && same_name(fields_[i])) return i;
    }
  } else if (in_place_ok_) {
    const Field* end = fields_ + count_;
    const Field* it = std::lower_bound(fields_, end, f.start,
                                       [](const Field& a, int start) { return a.start < start; });
    if (it != end && it->start == f.start && same_name(*it))
      return static_cast<std::size_t>(it - fields_);
  } else {
    for (std::size_t i = 0; i < count_; ++i)
      if (fields_[i].start == f.start && fields_[i].name == f.name) return i;
  }
  throw RuntimeError("unknown field " + std::string(f.name));
}

// Setting a field again appends a new text and repoints its offset, size and character count;
// those three entries are to be read only while the field's bit is set.
void RecordText::SetAside(std::size_t i, const Field& f, std::string_view value) {
  const std::size_t offset = aside_.size();
  AppendPadded(aside_, value, f.width(), f.align, f.fill);
  aside_offset_[i] = static_cast<std::uint32_t>(offset);
  aside_size_[i] = static_cast<std::uint32_t>(aside_.size() - offset);
  aside_chars_[i] = static_cast<std::uint32_t>(Utf8Length(std::string_view(aside_).substr(offset)));
  aside_mask_ |= std::uint64_t{1} << i;
}

void RecordText::Set(const Field& f, std::string_view value) {
  const std::size_t i = IndexOf(f);
  const Field& own = fields_[i];
  // Exactly own.width() bytes are overwritten in place and the next field starts right after them,
  // so a field of another width has to go aside.
  if (in_place_ok_ && f.width() == own.width() && static_cast<unsigned char>(f.fill) < 0x80 &&
      IsPlainText(value)) {
    PadPlain(in_place_ + own.start - 1, value, static_cast<std::size_t>(own.width()), f.align,
             f.fill);
    // A text kept aside by an earlier Set would otherwise take the place of the new bytes in
    // AppendTo.
    aside_mask_ &= ~(std::uint64_t{1} << i);
    return;
  }
  SetAside(i, f, value);
}

// A number cut to its leftmost digits would be another value (123456 in five positions would read
// 12345), so the length is tested before Set touches the record.
void RecordText::SetNumber(const Field& f, std::string_view value) {
  if (Utf8Length(value) > static_cast<std::size_t>(f.width()))
    throw RuntimeError(msg::kAmountTooLarge);
  Set(f, value);
}

void RecordText::SetNumber(const Field& f, std::int64_t value) {
  // The longest value, -9223372036854775808, takes 20 characters; to_chars writes no terminating
  // zero, so the length comes from ptr.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  SetNumber(f, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

// Measures the trimmed KID in characters; one of exactly width passes, and the error text ends
// with the trimmed KID.
void CheckKidFits(std::string_view kid, std::size_t width) {
  const std::string_view trimmed = TrimSpaces(kid);
  if (Utf8Length(trimmed) <= width) return;
  throw RuntimeError(std::string(msg::kKidTooLong) + std::to_string(width) +
                     std::string(msg::kKidTooLongOf) + std::string(trimmed));
}

void RecordText::SetCount(const Field& f, std::int64_t value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  if (result.ptr - digits > f.width()) throw RuntimeError(msg::kCountTooLarge);
  Set(f, std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void RecordText::AppendTo(std::string& out) const {
  if (!in_place_ok_) {
    for (std::size_t i = 0; i < count_; ++i) {
      const Field& f = fields_[i];
      if (aside_mask_ & (std::uint64_t{1} << i))
        out.append(aside_, aside_offset_[i], aside_size_[i]);
      else
        AppendPadded(out, f.constant, f.width(), f.align, f.fill);
    }
    return;
  }
  // The in-place text with the fields kept aside put in, in position order.
  std::size_t done = 0;
  // Bits come lowest first, which is position order because an in-place table is contiguous. With
  // the field at 3 to 5 aside in a record of 10: bytes 0 to 1, the aside text, then done = 5 and
  // bytes 5 to 9.
  for (std::uint64_t rest = aside_mask_; rest != 0; rest &= rest - 1) {
    const Field& f = fields_[__builtin_ctzll(rest)];
    const auto i = static_cast<std::size_t>(__builtin_ctzll(rest));
    const auto from = static_cast<std::size_t>(f.start - 1);
    out.append(in_place_ + done, from - done);
    out.append(aside_, aside_offset_[i], aside_size_[i]);
    done = static_cast<std::size_t>(f.end);
  }
  out.append(in_place_ + done, length_ - done);
}

std::size_t RecordText::CharCount() const {
  if (!in_place_ok_) return Utf8Length(Text());
  // The in-place text is ASCII: one character per byte.
  std::size_t chars = length_;
  for (std::uint64_t rest = aside_mask_; rest != 0; rest &= rest - 1) {
    const auto i = static_cast<std::size_t>(__builtin_ctzll(rest));
    chars = chars - static_cast<std::size_t>(fields_[i].width()) + aside_chars_[i];
  }
  return chars;
}

std::string RecordText::Text() const {
  std::string out;
  out.reserve(in_place_ok_ ? length_ + aside_.size() : aside_.size() + 320);
  AppendTo(out);
  return out;
}

// Returns in_place_ itself when nothing is aside and otherwise rebuilds built_, so a second call
// can also replace the text behind an earlier view.
std::string_view RecordText::View() {
  if (in_place_ok_ && aside_mask_ == 0) return {in_place_, length_};
  built_.clear();
  AppendTo(built_);
  return built_;
}

}  // namespace sorvalen

namespace sorvalen {

// "000120" gives "120"; a text of zeros alone gives an empty view.
std::string_view WithoutLeadingZeros(std::string_view text) {
  const std::size_t first = text.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

}  // namespace sorvalen
