// SHA-256 digests and Base64 text (OpenSSL).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvalen {

// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string Base64Encode(std::string_view bytes);
// The 32 raw bytes of the SHA-256 digest; nothing when the digest cannot be computed.
std::optional<std::string> Sha256(std::string_view bytes);
// The SHA-256 digest as Base64 (44 characters); nothing when it cannot be computed.
std::optional<std::string> Sha256Base64(std::string_view bytes);

}  // namespace sorvalen
