/*
 * Turns bytes into SHA-256 digests and Base64 text through OpenSSL. Sha256Base64 chains the two
 * and passes on an empty result when the digest fails.
 */
#include "platform/digest.h"

#include <openssl/evp.h>

#include <algorithm>

#include "platform/fault_hook.h"

namespace sorvalen {

std::string Base64Encode(std::string_view bytes) {
  std::string out;
  // EVP_EncodeBlock takes an int length: encode in slices of whole 3-byte groups.
  constexpr std::size_t kSlice = 3 * 1024 * 1024;
  // Since the slice size is a multiple of 3, padding can occur only in the last slice and the
  // parts join into one valid text.
  for (std::size_t pos = 0; pos < bytes.size(); pos += kSlice) {
    std::size_t n = std::min(kSlice, bytes.size() - pos);
    // Four characters per started group, plus the NUL that EVP_EncodeBlock writes: 4 bytes need 9.
    // The returned count leaves the NUL out.
    std::string part(4 * ((n + 2) / 3) + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(part.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data() + pos),
                                  static_cast<int>(n));
    out.append(part.data(), static_cast<std::size_t>(written));
  }
  return out;
}

std::optional<std::string> Sha256(std::string_view bytes) {
  if (fault::ShouldFail("digest")) return std::nullopt;
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr) != 1 || len != 32)
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(md), len);
}

std::optional<std::string> Sha256Base64(std::string_view bytes) {
  auto raw = Sha256(bytes);
  if (!raw) return std::nullopt;
  return Base64Encode(*raw);
}

}  // namespace sorvalen
