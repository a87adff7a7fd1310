// The names and texts a host hands to the ASiC package: the payment file's entry name, the
// approver's national identity number and the authentication reference, each any bytes (the
// input's first two line breaks separate them), packed with a small valid payment document.
// Invariant: no exception escapes, no sanitizer report; a package is built only for a name a
// receiver unpacks to exactly one file of that name, inside the folder it unpacks into, outside
// the package's own entries ("mimetype", META-INF in any case), stored as given; and only for
// texts the approval data can carry (no control character).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "sorvalen/buffers.h"
#include "sorvalen/paymentfile.h"

namespace {

constexpr const char* kPayment =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\"><CstmrCdtTrfInitn>"
    "<GrpHdr><MsgId>F-1</MsgId></GrpHdr></CstmrCdtTrfInitn></Document>\n";

std::string Folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool HasControlCharacter(std::string_view text) {
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') return true;
  return false;
}

// What an unpacking tool makes of the name, worked out apart from the package's own rules.
bool UnpacksAsItself(const std::string& name) {
  if (name.empty() || name.size() > 65535 || name.front() == '/' || name.back() == '/')
    return false;
  const std::filesystem::path path(name);
  if (path.lexically_normal().generic_string() != name) return false;  // "." and "" steps
  for (const auto& step : path) {
    const std::string s = step.generic_string();
    if (s == ".." || s.size() > 255 || s.back() == '.' || s.back() == ' ') return false;
    if (s.find_first_of("\\:*?\"<>|") != std::string::npos) return false;
  }
  if (HasControlCharacter(name) || name.find('\t') != std::string::npos ||
      name.find('\n') != std::string::npos || name.find('\r') != std::string::npos)
    return false;
  const std::string folded = Folded(name);
  return folded != "mimetype" && folded.rfind("meta-inf/", 0) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t first = bytes.find('\n');
  const std::size_t second = first == std::string_view::npos ? first : bytes.find('\n', first + 1);
  const std::string name(bytes.substr(0, first));
  const std::string ssn = first == std::string_view::npos
                              ? "01017012345"
                              : std::string(bytes.substr(first + 1, second - first - 1));
  const std::string reference =
      second == std::string_view::npos ? "REF-1" : std::string(bytes.substr(second + 1));

  sorvalen::Paymentfile file;
  std::shared_ptr<sorvalen::BinaryBuffer> package;
  const bool built = file.GetNetsAsicPackage(sorvalen::StringBuffer(kPayment), name, ssn, reference,
                                             "2024-02-29T23:59:59", package);
  if (!built) {
    if (file.m_error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  if (!package || package->empty()) std::abort();
  if (!UnpacksAsItself(name)) std::abort();
  if (HasControlCharacter(ssn) || HasControlCharacter(reference)) std::abort();
  if (package->bytes().find(name) == std::string::npos) std::abort();  // stored as given
  return 0;
}
