/*
 * Checks conversion between UTF-8 and the single-byte encodings ISO 8859-1 and Windows-1252, in
 * both directions. Two tables drive parameterised tests, one from bytes to UTF-8 and one from
 * UTF-8 to bytes, and a row's name becomes its test name. Two further tests state properties
 * instead of single results: a padded field encodes to as many bytes as it has characters, and the
 * 256 byte values survive decoding followed by encoding.
 */
#include "platform/codec.h"

#include <gtest/gtest.h>

#include <string>

#include "common/fixed_width.h"

namespace sorvalen {
namespace {

struct DecodeCase {
  // Becomes part of the gtest name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  std::string bytes;
  Encoding from;
  std::string want;
};

// A malformed sequence becomes one U+FFFD, not one per byte: the four bytes F4 90 80 80 give a
// single mark. The row with a NUL passes its length, because a std::string built from the literal
// alone would end at the zero byte and hold just "a".
const DecodeCase kDecodeCases[] = {
    {"latin1_norwegian", "\xC6\xD8\xC5 \xE6\xF8\xE5", Encoding::kIso8859_1, "ÆØÅ æøå"},
    {"latin1_high_c1_kept", "\x80\x9F", Encoding::kIso8859_1, "\u0080\u009F"},
    {"cp1252_euro_and_quotes", "\x80 \x93x\x94 \x96", Encoding::kWindows1252, "€ “x” –"},
    {"cp1252_undefined_bytes_keep_value", "\x81\x8D\x8F\x90\x9D", Encoding::kWindows1252,
     "\u0081\u008D\u008F\u0090\u009D"},
    {"cp1252_latin_range", "\xC6\xFF", Encoding::kWindows1252, "Æÿ"},
    {"utf8_valid_unchanged", "a\xC3\xA6\xE2\x82\xAC\xF0\x9F\x98\x80", Encoding::kUtf8, "aæ€😀"},
    {"utf8_truncated_sequence", "a\xE2\x82", Encoding::kUtf8, "a\uFFFD"},
    {"utf8_stray_continuation", "\x80z", Encoding::kUtf8, "\uFFFDz"},
    {"utf8_overlong_slash", "\xC0\xAF", Encoding::kUtf8, "\uFFFD"},
    {"utf8_surrogate", "\xED\xA0\x80", Encoding::kUtf8, "\uFFFD"},
    {"utf8_above_max", "\xF4\x90\x80\x80", Encoding::kUtf8, "\uFFFD"},
    {"embedded_nul", std::string("a\0b", 3), Encoding::kIso8859_1, std::string("a\0b", 3)},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, GivesUtf8) {
  const auto& c = GetParam();
  std::string got = DecodeText(c.bytes, c.from);
  EXPECT_EQ(got, c.want);
  // Checked apart from the wanted text, so a row whose expectation is itself invalid UTF-8 fails
  // too.
  EXPECT_TRUE(IsValidUtf8(got));
}

INSTANTIATE_TEST_SUITE_P(Cases, DecodeTest, ::testing::ValuesIn(kDecodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct EncodeCase {
  const char* name;
  std::string text;
  Encoding to;
  std::string want;
};

const EncodeCase kEncodeCases[] = {
    {"latin1_norwegian", "ÆØÅ æøå", Encoding::kIso8859_1, "\xC6\xD8\xC5 \xE6\xF8\xE5"},
    {"latin1_euro_unmappable", "5€", Encoding::kIso8859_1, "5?"},
    {"cp1252_euro", "5€", Encoding::kWindows1252, "5\x80"},
    {"cp1252_quotes_dash", "“x” –", Encoding::kWindows1252, "\x93x\x94 \x96"},
    {"cp1252_cjk_and_emoji", "a漢😀b", Encoding::kWindows1252, "a??b"},
    {"cp1252_c1_without_mapping", "\u0080", Encoding::kWindows1252, "?"},
    {"cp1252_undefined_roundtrip", "\u0081", Encoding::kWindows1252, "\x81"},
    {"invalid_lead_with_tail_is_one_char", "a\xE2\x82z", Encoding::kWindows1252, "a?z"},
    {"invalid_lone_lead", "\xFFz", Encoding::kIso8859_1, "?z"},
    {"leading_continuation_dropped", "\x80\x80z", Encoding::kIso8859_1, "z"},
    {"overlong_is_not_a_slash", "\xC0\xAF", Encoding::kIso8859_1, "?"},
    {"utf8_target_sanitises", "a\xFF", Encoding::kUtf8, "a\uFFFD"},
    {"ascii_run_then_stray_continuations",
     "NY04ab\x80\x80"
     "cd",
     Encoding::kWindows1252, "NY04a?cd"},
    {"ascii_runs_around_letters", "ab Øl c€d", Encoding::kWindows1252,
     "ab \xD8l c\x80"
     "d"},
};

class EncodeTest : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, GivesBytes) {
  const auto& c = GetParam();
  EXPECT_EQ(EncodeText(c.text, c.to), c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodeTest, ::testing::ValuesIn(kEncodeCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A field padded to a width in characters must encode to exactly that many bytes, whatever the
// text holds, or a record of 80 characters would not be 80 bytes in the file.
TEST(CodecTest, SingleByteWidthEqualsCharacterCount) {
  const std::string texts[] = {"ÆØÅ", "€漢😀", "a\xE2\x82z\xFF\xC3", "x\xC3\xA6\x80\x80y",
                               std::string("\0\r\n", 3)};
  for (const auto& t : texts) {
    std::string field = PadField(t, 12, Align::Left, ' ');
    // The size is compared with Utf8Length, so both functions must agree on where a character
    // ends, also in malformed text.
    for (Encoding e : {Encoding::kIso8859_1, Encoding::kWindows1252})
      EXPECT_EQ(EncodeText(field, e).size(), Utf8Length(field)) << t;
  }
}

// This relies on the bytes Windows-1252 leaves undefined, such as 0x81, decoding to the code point
// of the same value and encoding back from it.
TEST(CodecTest, EverySingleByteRoundTrips) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToLatin1(Latin1ToUtf8(all)), all);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

}  // namespace
}  // namespace sorvalen
