/*
 * Recognises a document's ISO 20022 message and version by searching its root namespace for the
 * names in kKnownMessages. MessageOfNamespace does the matching, and its first full match is
 * returned whether or not that version is read. ReadVersion tests for that and falls back to
 * first_read.
 */
#include "iso20022/in/versions.h"

#include "common/messages.h"

namespace sorvalen::iso_in {
namespace {

constexpr std::string_view kVariant = ".001.";
constexpr std::size_t kMaxVersionDigits = 3;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

MessageVersion MessageOfNamespace(std::string_view uri) {
  MessageVersion found;
  for (const KnownMessage& m : kKnownMessages) {
    std::size_t from = 0;
    while (true) {
      const std::size_t at = uri.find(m.name, from);
      if (at == std::string_view::npos) break;
      // A name not followed by the variant and its digits does not end the search; the same name
      // is sought again one character on.
      from = at + 1;
      std::string_view rest = uri.substr(at + m.name.size());
      if (!rest.starts_with(kVariant)) continue;
      rest.remove_prefix(kVariant.size());
      std::size_t n = 0;
      while (n < rest.size() && IsDigit(rest[n])) ++n;
      // The limit keeps std::stoi within int: "08" gives 8, while a run of four digits is passed
      // over.
      if (n == 0 || n > kMaxVersionDigits) continue;
      found.known = &m;
      found.version_text = std::string(rest.substr(0, n));
      found.version = std::stoi(found.version_text);
      return found;
    }
  }
  return found;
}

MessageVersion MessageOfDocument(const ReceivedXml& doc) {
  return MessageOfNamespace(doc.RootNamespace());
}

std::string UnsupportedVersionText(const MessageVersion& m) {
  std::string text(msg::kUnsupportedVersion);
  text += m.version_text;
  text += msg::kVersionOf;
  if (m.known != nullptr) text += m.known->name;
  return text;
}

int ReadVersion(XNode document, IsoMessage message) {
  const KnownMessage* known = nullptr;
  for (const KnownMessage& m : kKnownMessages)
    if (m.message == message) known = &m;
  // A message outside the table, such as kNone, gives 0.
  if (known == nullptr) return 0;
  if (document.document() != nullptr) {
    const MessageVersion v = MessageOfDocument(*document.document());
    if (v.message() == message && v.IsRead()) return v.version;
  }
  return known->first_read;
}

}  // namespace sorvalen::iso_in
