// The ISO 20022 messages this system knows, the versions of each that it reads, and where the
// fields it reads lie in each version. A received document is recognised by the namespace of its
// root element ("urn:iso:std:iso:20022:tech:xsd:camt.054.001.08": camt.054, version 08); other
// namespaces the document declares play no part.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "common/xml_query.h"
#include "platform/received_xml.h"

namespace sorvalen::iso_in {

enum class IsoMessage { kNone, kPain002, kCamt054, kCamt029, kPain001, kCamt055 };

struct KnownMessage {
  IsoMessage message;
  std::string_view name;  // as in the namespace, before the variant ("camt.054")
  int first_read;         // the versions read: first_read..last_read (none when first > last)
  int last_read;
};

// The received messages from the 2009 version to the newest published, and the messages this
// system sends, read back to verify them: from the 2009 version to the 2019 one that it writes
// (the fields it writes lie at the same places in the versions between).
inline constexpr std::array<KnownMessage, 5> kKnownMessages{{
    {IsoMessage::kPain002, "pain.002", 3, 14},
    {IsoMessage::kCamt054, "camt.054", 2, 12},
    {IsoMessage::kCamt029, "camt.029", 3, 13},
    {IsoMessage::kPain001, "pain.001", 3, 9},
    {IsoMessage::kCamt055, "camt.055", 1, 8},
}};

// A document's message and version as its root namespace names them.
struct MessageVersion {
  const KnownMessage* known = nullptr;  // nullptr: no known message
  int version = 0;
  std::string version_text;  // the digits as written ("08")

  bool IsKnown() const { return known != nullptr; }
  bool IsRead() const {
    return known != nullptr && version >= known->first_read && version <= known->last_read;
  }
  IsoMessage message() const { return known != nullptr ? known->message : IsoMessage::kNone; }
};

// The message named by a namespace URI: "<name>.001.<version>" anywhere in it (so that a bank's
// own variant such as "...pain.002.001.03.ch.02" is recognised too).
MessageVersion MessageOfNamespace(std::string_view uri);
// The message named by the namespace of the document's root element.
MessageVersion MessageOfDocument(const ReceivedXml& doc);

// "unsupported version 13 of camt.054".
std::string UnsupportedVersionText(const MessageVersion& m);

// The version a reader of message reads document as: the one its root namespace names when that
// is a version read; otherwise the first version read (a document in no namespace, or one whose
// namespace names no version, is read as the 2009 version).
int ReadVersion(XNode document, IsoMessage message);

// Where a field lies: path in the first version read and, from version moved_in on, moved_to.
// One declaration per field; the readers take the path of the version they read.
struct VersionedPath {
  std::string_view path;
  bool all = false;  // every match, not only the first (PathQuery::Spec::all)
  int moved_in = 0;  // 0: never moved
  std::string_view moved_to = {};

  constexpr std::string_view At(int version) const {
    return moved_in != 0 && version >= moved_in ? moved_to : path;
  }
};

// The query specs of the paths as they lie in version.
template <std::size_t N>
std::array<PathQuery::Spec, N> SpecsAt(const std::array<VersionedPath, N>& paths, int version) {
  std::array<PathQuery::Spec, N> specs{};
  for (std::size_t i = 0; i < N; ++i) specs[i] = {paths[i].At(version), paths[i].all};
  return specs;
}

}  // namespace sorvalen::iso_in
