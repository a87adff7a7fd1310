// Element paths over a loaded DOM document or a received document (ReceivedXml): "GrpHdr/MsgId"
// names elements by local name, in any namespace or none. Anchored: each name is a child of the
// previous match (the first a child of the context; with the document as context, the root
// element). Not anchored: each name lies at any depth below the previous match. The result is the
// one of the XPath
// ./*[local-name()='A']/*[local-name()='B'] (resp. .//*[...]//*[...]): first match in document
// order. A failure (no context, nothing matching, an absent attribute) gives the empty result.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/received_xml.h"

namespace sorvalen {

// The text content (concatenated text of the element and its descendants) of the first match;
// with decimal set every "." becomes the locale's decimal separator.
std::string GetPathText(const xmlNode* context, std::string_view path, bool decimal = false,
                        bool anchored = false);
// The named attribute of the first match ("p:name" matches a prefixed attribute).
std::string GetPathAttribute(const xmlNode* context, std::string_view path,
                             std::string_view attribute, bool decimal = false,
                             bool anchored = false);
// The first match, or nullptr.
xmlNode* SelectPathNode(const xmlNode* context, std::string_view path, bool anchored = false);
// All matches in document order (empty when none).
std::vector<xmlNode*> SelectPathNodes(const xmlNode* context, std::string_view path,
                                      bool anchored = false);
std::size_t CountPathNodes(const xmlNode* context, std::string_view path, bool anchored = false);

// The text of node as GetPathText gives it for a match (empty for nullptr).
std::string ElementText(const xmlNode* node, bool decimal = false);
// The named attribute of node as GetPathAttribute gives it for a match.
std::string ElementAttribute(const xmlNode* node, std::string_view attribute, bool decimal = false);

// The same queries over a received document (see ReceivedXml), with the same results.
std::string GetPathText(XNode context, std::string_view path, bool decimal = false,
                        bool anchored = false);
std::string GetPathAttribute(XNode context, std::string_view path, std::string_view attribute,
                             bool decimal = false, bool anchored = false);
XNode SelectPathNode(XNode context, std::string_view path, bool anchored = false);
std::vector<XNode> SelectPathNodes(XNode context, std::string_view path, bool anchored = false);
std::size_t CountPathNodes(XNode context, std::string_view path, bool anchored = false);
std::string ElementText(XNode node, bool decimal = false);
std::string ElementAttribute(XNode node, std::string_view attribute, bool decimal = false);
// Appends ElementText(node) to out (nothing for an empty node).
void AppendNodeText(XNode node, std::string& out);

// The elements of a few names below a root, found in one walk, for nested selections such as
// "each Ntry below this Ntfctn, each TxDtls below that": Below(context, name) lists exactly what
// SelectPathNodes(context.node, that name) would, without walking context's subtree again.
class ElementIndex {
 public:
  struct Entry {
    XNode node;
    std::uint32_t first = 0;  // the element's number
    std::uint32_t last = 0;   // the number of its last descendant
  };
  ElementIndex(XNode root, std::span<const std::string_view> names);

  const Entry& Root() const { return root_; }
  // The elements named names[name] strictly below context (an entry of this index), in
  // document order.
  std::span<const Entry> Below(const Entry& context, std::size_t name) const;
  // Does node match path (not anchored) below context: its name is the path's last name and
  // the names before it lie, in order, on its ancestors below context?
  static bool Matches(XNode node, XNode context, std::string_view path);

 private:
  Entry root_;
  std::vector<std::vector<Entry>> entries_;  // per name, in document order
};

// Several paths, not anchored, answered in one walk of a context's subtree: for each path the
// first match (the node GetPathText would read), or every match in document order (the list of
// SelectPathNodes) for a path marked all. For work repeated per entry or transaction; the walk
// stops once every first match is found and no path wants all.
class PathQuery {
 public:
  struct Spec {
    std::string_view path;
    bool all = false;
  };
  explicit PathQuery(std::span<const Spec> specs);

  // Replaces the results by those below context (no matches for an empty node).
  void Run(XNode context);
  XNode First(std::size_t path) const { return first_[path]; }
  const std::vector<XNode>& All(std::size_t path) const { return all_[path]; }
  std::string Text(std::size_t path, bool decimal = false) const {
    return ElementText(first_[path], decimal);
  }
  std::string Attribute(std::size_t path, std::string_view attribute) const {
    return ElementAttribute(first_[path], attribute);
  }

 private:
  static constexpr std::size_t kMaxPaths = 64;
  struct Path {
    std::vector<std::string_view> names;
    std::vector<std::uint32_t> numbers;  // the names' numbers in the current document
    bool all = false;
    bool valid = true;  // false: a name that cannot form a query (nothing ever matches)
  };
  // Looks the path names up in doc (once per document).
  void UseDocument(const ReceivedXml* doc);

  std::vector<Path> paths_;
  std::vector<XNode> first_;
  std::vector<std::vector<XNode>> all_;
  std::uint64_t first_paths_ = 0;  // the paths that keep only their first match
  bool any_all_ = false;
  const ReceivedXml* doc_ = nullptr;
  std::vector<std::uint64_t> ending_in_;  // per name number: the paths whose last name it is
};

}  // namespace sorvalen
