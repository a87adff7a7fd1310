// The parse that builds no tree (behind the schema check of written messages), alone and with
// the pain.001 schema plugged in, fed with arbitrary bytes as a document.
// Invariants: no exception escapes, no sanitizer report; a document the parse accepts closes
// every element it opens; a refused one says why; a message the schema accepts (handed over as a
// string, so as text) is one the parse of the same text accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/schema_validation.h"
#include "platform/xml_dom.h"

namespace {

struct Tally {
  long depth = 0;
};

void Start(void* user, const xmlChar* name) {
  if (name == nullptr) std::abort();
  ++static_cast<Tally*>(user)->depth;
}
void End(void* user) {
  if (--static_cast<Tally*>(user)->depth < 0) std::abort();
}
void Text(void*, const xmlChar* text, int length) {
  if (length < 0 || (length > 0 && text == nullptr)) std::abort();
}

// The published schemas beside the project, or where SORVALEN_SCHEMA_DIR points; the schema
// check runs only when the pain.001 schema is there.
std::string SchemaDir() {
  if (const char* env = std::getenv("SORVALEN_SCHEMA_DIR"); env != nullptr && *env != '\0')
    return env;
  return std::string(SORVALEN_SOURCE_DIR) + "/../shared/schemas";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sorvalen;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  bool well_formed = false;
  for (XmlInput input : {XmlInput::kBytes, XmlInput::kUtf8Text}) {
    Tally tally;
    const XmlEvents events{Start, End, Text, &tally};
    std::string error;
    const bool ok = ParseXmlEvents(bytes, events, nullptr, &error, input);
    if (ok && tally.depth != 0) std::abort();
    if (!ok && error.empty()) std::abort();
    // A message handed to the check as a string is text: its declared encoding is not applied.
    if (input == XmlInput::kUtf8Text) well_formed = ok;
  }
  static const std::string dir = SchemaDir();
  cXML check;
  check.SchemaDir = dir;
  if (check.Validate("", bytes, "pain.001.001.03.xsd") && !well_formed) std::abort();
  return 0;
}
