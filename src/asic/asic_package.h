// The digest and the documents of the ASiC-E approval package (cNetsAsic, nets_asic.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sorvalen::asic {

// The SHA-256 digest in Base64 of the byte form of an XML text (the text loaded into the element
// tree and rendered again); nothing when the text does not load as XML. Throws RuntimeError
// when the digest cannot be computed.
std::optional<std::string> HashOfXmlText(std::string_view text);

}  // namespace sorvalen::asic
