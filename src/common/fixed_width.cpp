#include "common/fixed_width.h"

#include "common/errors.h"
#include "common/messages.h"

namespace sorvalen {

std::size_t Utf8Length(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

std::string_view Utf8Prefix(std::string_view text, std::size_t n) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (count == n) return text.substr(0, i);
      ++count;
    }
  }
  return text;
}

std::string PadField(std::string_view text, int width, Align align, char fill) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != '\r' && c != '\n') clean += c;
  if (width <= 0) return {};
  std::size_t len = Utf8Length(clean);
  if (len >= static_cast<std::size_t>(width)) return std::string(Utf8Prefix(clean, width));
  std::string pad(static_cast<std::size_t>(width) - len, fill);
  return align == Align::Left ? clean + pad : pad + clean;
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
  for (std::size_t i = 0; i < fields_.size(); ++i)
    if (fields_[i].name == f.name && fields_[i].start == f.start) return i;
  throw RuntimeError("unknown field " + std::string(f.name));
}

void RecordText::Set(const Field& f, std::string_view value) {
  values_[IndexOf(f)] = PadField(value, f.width(), f.align, f.fill);
}

void RecordText::SetNumber(const Field& f, std::string_view value) {
  if (Utf8Length(value) > static_cast<std::size_t>(f.width())) throw RuntimeError(msg::kAmountTooLarge);
  Set(f, value);
}

std::string RecordText::Text() const {
  std::string out;
  for (const auto& v : values_) out += v;
  return out;
}

}  // namespace sorvalen
