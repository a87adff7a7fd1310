// Element paths over a loaded DOM document: "GrpHdr/MsgId" names elements by local name, in any
// namespace or none. Anchored: each name is a child of the previous match (the first a child of
// the context; with the document as context, the root element). Not anchored: each name lies at
// any depth below the previous match. The result is the one of the XPath
// ./*[local-name()='A']/*[local-name()='B'] (resp. .//*[...]//*[...]): first match in document
// order. A failure (no context, nothing matching, an absent attribute) gives the empty result.
#pragma once

#include <libxml/tree.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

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

// The same with a whole document as the context.
inline const xmlNode* DocNode(const xmlDoc* doc) { return reinterpret_cast<const xmlNode*>(doc); }

}  // namespace sorvalen
