#include "platform/codec.h"

#include <cstdint>
#include <cstring>

namespace sorvalen {
namespace {

// Windows-1252 bytes 0x80-0x9F; the undefined 0x81, 0x8D, 0x8F, 0x90, 0x9D keep their value.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

constexpr char32_t kInvalid = 0xFFFFFFFF;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one well-formed sequence starting at s[i] (RFC 3629: no overlongs, no surrogates,
// nothing above U+10FFFF). Returns its code point and length, or kInvalid and 1.
char32_t DecodeOne(std::string_view s, std::size_t i, std::size_t& len) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  len = 1;
  if (b0 < 0x80) return b0;
  std::size_t need;
  char32_t cp;
  char32_t min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return kInvalid;
  }
  if (i + need >= s.size()) return kInvalid;
  for (std::size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if (!IsCont(b)) return kInvalid;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  len = need + 1;
  return cp;
}

int Cp1252Byte(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int k = 0; k < 32; ++k)
    if (kCp1252High[k] == cp) return 0x80 + k;
  return -1;
}

}  // namespace

bool IsValidUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t len;
    if (DecodeOne(bytes, i, len) == kInvalid) return false;
    i += len;
  }
  return true;
}

namespace {
// The number of bytes below 0x80 at the start of p[0..n).
std::size_t AsciiRun(const char* p, std::size_t n) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (w & kHigh) break;
  }
  while (i < n && static_cast<unsigned char>(p[i]) < 0x80) ++i;
  return i;
}
}  // namespace

std::string DecodeText(std::string_view bytes, Encoding from) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  for (std::size_t i = 0; i < bytes.size();) {
    // A run of ASCII bytes is the same in every encoding here: copied as it is.
    const std::size_t run = AsciiRun(bytes.data() + i, bytes.size() - i);
    if (run > 0) {
      out.append(bytes.data() + i, run);
      i += run;
      continue;
    }
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (from == Encoding::kUtf8) {
      std::size_t len;
      char32_t cp = DecodeOne(bytes, i, len);
      if (cp == kInvalid) {
        AppendUtf8(out, 0xFFFD);
        // Skip the continuation bytes of a broken sequence so it gives one replacement.
        ++i;
        while (i < bytes.size() && IsCont(static_cast<unsigned char>(bytes[i])) && b >= 0xC0) ++i;
      } else {
        out.append(bytes.substr(i, len));
        i += len;
      }
      continue;
    }
    if (from == Encoding::kWindows1252 && b >= 0x80 && b < 0xA0)
      AppendUtf8(out, kCp1252High[b - 0x80]);
    else
      AppendUtf8(out, b);
    ++i;
  }
  return out;
}

std::string EncodeText(std::string_view text, Encoding to) {
  if (to == Encoding::kUtf8) return DecodeText(text, Encoding::kUtf8);
  std::string out;
  out.reserve(text.size());
  AppendEncoded(out, text, to);
  return out;
}

void AppendEncoded(std::string& out, std::string_view text, Encoding to) {
  if (to == Encoding::kUtf8) {
    out += DecodeText(text, Encoding::kUtf8);
    return;
  }
  std::size_t i = 0;
  while (i < text.size() && IsCont(static_cast<unsigned char>(text[i]))) ++i;
  while (i < text.size()) {
    // A run of ASCII goes over as it is, but for a last byte that continuation bytes follow
    // (a malformed character: "?").
    std::size_t run = i;
    while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80) ++run;
    if (run < text.size() && IsCont(static_cast<unsigned char>(text[run])) && run > i) --run;
    if (run > i) {
      out.append(text.substr(i, run - i));
      i = run;
      continue;
    }
    std::size_t len;
    char32_t cp = DecodeOne(text, i, len);
    // One character as Utf8Length counts it: the lead byte and all continuation bytes after it.
    std::size_t unit = 1;
    while (i + unit < text.size() && IsCont(static_cast<unsigned char>(text[i + unit]))) ++unit;
    int byte = -1;
    if (cp != kInvalid && len == unit) {
      if (to == Encoding::kWindows1252)
        byte = Cp1252Byte(cp);
      else if (cp <= 0xFF)
        byte = static_cast<int>(cp);
    }
    out += byte < 0 ? '?' : static_cast<char>(byte);
    i += unit;
  }
}

}  // namespace sorvalen
