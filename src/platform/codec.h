// Text encodings at the edges of the library. Inside, every text is UTF-8; files and buffers
// may hold ISO-8859-1 or Windows-1252 bytes.
//
// Decoding never fails: an invalid UTF-8 sequence becomes U+FFFD, and every single-byte value
// has a code point (the five bytes Windows-1252 leaves undefined map to the C1 controls of the
// same value, as Windows does).
//
// Encoding to a single-byte set writes exactly one byte per character as Utf8Length counts them
// (a lead byte with the continuation bytes that follow it), so fixed widths hold: a character the
// set cannot hold, or a malformed sequence, becomes "?"; continuation bytes before the first lead
// byte count for nothing and are dropped.
#pragma once

#include <string>
#include <string_view>

namespace sorvalen {

enum class Encoding { kIso8859_1, kWindows1252, kUtf8 };

// Bytes in the given encoding to UTF-8 text.
std::string DecodeText(std::string_view bytes, Encoding from);
// UTF-8 text to bytes in the given encoding (for kUtf8: the text with invalid sequences
// replaced by U+FFFD).
std::string EncodeText(std::string_view text, Encoding to);
// EncodeText appended to out.
void AppendEncoded(std::string& out, std::string_view text, Encoding to);

inline std::string Latin1ToUtf8(std::string_view bytes) {
  return DecodeText(bytes, Encoding::kIso8859_1);
}
inline std::string Cp1252ToUtf8(std::string_view bytes) {
  return DecodeText(bytes, Encoding::kWindows1252);
}
inline std::string Utf8ToLatin1(std::string_view text) {
  return EncodeText(text, Encoding::kIso8859_1);
}
inline std::string Utf8ToCp1252(std::string_view text) {
  return EncodeText(text, Encoding::kWindows1252);
}
// Valid UTF-8 unchanged; each invalid sequence replaced by U+FFFD.
inline std::string SanitizeUtf8(std::string_view bytes) {
  return DecodeText(bytes, Encoding::kUtf8);
}
bool IsValidUtf8(std::string_view bytes);

}  // namespace sorvalen
