/*
 * Checks SHA-256 and Base64 against known results. The digest functions return a value that tests
 * false on failure, which the last test provokes through the fault hook.
 */
#include "platform/digest.h"

#include <gtest/gtest.h>

#include "platform/fault_hook.h"

namespace sorvalen {
namespace {

TEST(DigestTest, Sha256KnownVectors) {
  // FIPS 180-2 vectors, as Base64.
  EXPECT_EQ(Sha256Base64(""), "47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU=");
  EXPECT_EQ(Sha256Base64("abc"), "ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0=");
  // A million bytes make the digest run over many 64-byte blocks, unlike the short inputs above.
  EXPECT_EQ(Sha256Base64(std::string(1000000, 'a')),
            "zcduXJkU+5KBocfihNc+Z/GAmkiklyAOBG05zMcRLNA=");
  auto raw = Sha256("abc");
  ASSERT_TRUE(raw);
  // The raw digest is 32 bytes, not hex text.
  EXPECT_EQ(raw->size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>((*raw)[0]), 0xBA);
}

TEST(DigestTest, Base64Padding) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {std::string("\xFF\x00\xFE", 3), "/wD+"}};
  for (const auto& c : cases) EXPECT_EQ(Base64Encode(c.in), c.want) << c.in;
  // Longer than one encoding slice: no line breaks, length 4/3 of the input.
  std::string big(3 * 1024 * 1024 + 2, 'x');
  std::string enc = Base64Encode(big);
  // Rounds up to whole groups of three: 3145730 bytes make 1048577 groups, so 4194308 characters.
  EXPECT_EQ(enc.size(), 4 * ((big.size() + 2) / 3));
  EXPECT_EQ(enc.find('\n'), std::string::npos);
  // Two bytes are left for the last group, hence one "=".
  EXPECT_EQ(enc.substr(enc.size() - 4), "eHg=");
}

TEST(DigestTest, InjectedFailureGivesNothing) {
  // A named local, so it lives until the test ends; an unnamed temporary would be gone before the
  // call.
  fault::ScopedFailure fail("digest");
  EXPECT_FALSE(Sha256Base64("abc"));
}

}  // namespace
}  // namespace sorvalen
