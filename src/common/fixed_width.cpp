#include "common/fixed_width.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "common/errors.h"
#include "common/messages.h"

namespace sorvalen {

namespace {
// Continuation bytes (10xxxxxx) in a run of bytes, eight at a time.
std::size_t ContinuationBytes(const char* p, std::size_t n) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t count = 0, i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    // One flag bit per byte at bit 7; the multiply adds the eight flags into the top byte.
    count += static_cast<std::size_t>((((w & ~(w << 1) & kHigh) >> 7) * 0x0101010101010101ULL) >> 56);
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

std::string SubField(std::string_view text, int start, int length, bool trim) {
  if (start < 1 || length <= 0) return {};
  // Byte offsets of the code points start-1 and start-1+length.
  std::size_t pos = 0, count = 0, begin = std::string_view::npos, stop = text.size();
  const std::size_t want_begin = static_cast<std::size_t>(start - 1);
  const std::size_t want_end = want_begin + static_cast<std::size_t>(length);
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
  std::string_view out = text.substr(begin, stop - begin);
  if (trim) {
    while (!out.empty() && out.front() == ' ') out.remove_prefix(1);
    while (!out.empty() && out.back() == ' ') out.remove_suffix(1);
  }
  return std::string(out);
}

std::size_t RecordText::IndexOf(const Field& f) const {
  // Fields named with FieldOf point into the record's own table.
  const auto at = reinterpret_cast<std::uintptr_t>(&f);
  const auto base = reinterpret_cast<std::uintptr_t>(fields_);
  if (at >= base && at < base + count_ * sizeof(Field) && (at - base) % sizeof(Field) == 0)
    return (at - base) / sizeof(Field);
  for (std::size_t i = 0; i < count_; ++i)
    if (fields_[i].start == f.start && fields_[i].name == f.name) return i;
  throw RuntimeError("unknown field " + std::string(f.name));
}

void RecordText::Set(const Field& f, std::string_view value) {
  const std::size_t i = IndexOf(f);
  const std::size_t offset = arena_.size();
  AppendPadded(arena_, value, f.width(), f.align, f.fill);
  slots_[i] = {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(arena_.size() - offset)};
}

void RecordText::SetNumber(const Field& f, std::string_view value) {
  if (Utf8Length(value) > static_cast<std::size_t>(f.width())) throw RuntimeError(msg::kAmountTooLarge);
  Set(f, value);
}

std::string RecordText::Text() const {
  std::string out;
  out.reserve(arena_.size() + 320);
  for (std::size_t i = 0; i < count_; ++i) {
    const Field& f = fields_[i];
    if (slots_[i].second == kUnset)
      AppendPadded(out, f.constant, f.width(), f.align, f.fill);
    else
      out.append(arena_, slots_[i].first, slots_[i].second);
  }
  return out;
}

}  // namespace sorvalen
