// The schema load (cXML::Validate's compile): the input is a schema folder. Its pieces, split at
// each line "--8<--", become main.xsd, inc.xsd and sub/inc.xsd in a folder of their own; beside
// that folder lies secret.xsd, a schema that declares the element HOSTILESECRET5d1c. main.xsd
// is compiled and the document <HOSTILESECRET5d1c/> checked against it.
// Invariants: no exception escapes, no sanitizer report; a failure says why; the secret schema
// is never read: the document is valid only when the input itself declares that element, and
// no error names what the secret file holds (unless the input holds that text too).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/schema_validation.h"

namespace {

constexpr std::string_view kSecretName = "HOSTILESECRET5d1c";
constexpr std::string_view kSecretText = "SECRETCONTENT-9b27";

void Write(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The folder of this process (removed at exit); the secret schema lies beside schemas/.
const std::filesystem::path& Base() {
  static const std::filesystem::path base = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "sorvalen_schema_fuzz_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    const std::filesystem::path b(pattern);
    std::filesystem::create_directories(b / "schemas" / "sub");
    Write(b / "secret.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><!-- " +
                                std::string(kSecretText) + " --><xs:element name=\"" +
                                std::string(kSecretName) + "\"/></xs:schema>");
    return b;
  }();
  // Registered after base is made, so it runs before base is destroyed.
  static const bool cleanup = [] {
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(Base(), ec);
    });
    return true;
  }();
  (void)cleanup;
  return base;
}

std::vector<std::string_view> Pieces(std::string_view bytes) {
  constexpr std::string_view kCut = "\n--8<--\n";
  std::vector<std::string_view> pieces;
  while (pieces.size() < 2) {
    const auto at = bytes.find(kCut);
    if (at == std::string_view::npos) break;
    pieces.push_back(bytes.substr(0, at));
    bytes.remove_prefix(at + kCut.size());
  }
  pieces.push_back(bytes);
  return pieces;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvalen;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path folder = Base() / "schemas";
  const char* const names[] = {"main.xsd", "inc.xsd", "sub/inc.xsd"};
  const std::vector<std::string_view> pieces = Pieces(bytes);
  for (std::size_t i = 0; i < 3; ++i) {
    std::error_code ec;
    std::filesystem::remove(folder / names[i], ec);
    if (i < pieces.size()) Write(folder / names[i], pieces[i]);
  }
  cXML check;
  check.SchemaDir = folder.string();
  const std::string document = "<" + std::string(kSecretName) + "/>";
  const bool valid = check.Validate("", document, "main.xsd");
  if (valid && bytes.find(kSecretName) == std::string_view::npos) std::abort();
  if (!valid && check.m_error.empty()) std::abort();
  // An error may quote the input, which may hold the secret's text itself.
  if (check.m_error.find(kSecretText) != std::string::npos &&
      bytes.find(kSecretText) == std::string_view::npos)
    std::abort();
  return 0;
}
