#include "common/xml_query.h"

#include <langinfo.h>

#include <string>

#include "platform/xml_dom.h"

namespace sorvalen {
namespace {

// The decimal separator of the calling thread's current locale (LC_NUMERIC).
std::string DecimalSeparator() {
  const char* radix = nl_langinfo(RADIXCHAR);
  return (radix != nullptr && *radix != '\0') ? std::string(radix) : std::string(".");
}

// The path's names; false when a name could not form a query (a quote in it).
bool SplitPath(std::string_view path, std::vector<std::string_view>& names) {
  names.clear();
  if (path.empty()) return true;  // no step: the context itself
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view name =
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    if (name.find('\'') != std::string_view::npos) return false;
    names.push_back(name);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

bool IsElement(const xmlNode* n) { return n != nullptr && n->type == XML_ELEMENT_NODE; }

bool HasName(const xmlNode* n, std::string_view name) {
  return IsElement(n) && LocalName(n) == name;
}

bool CanHaveChildren(const xmlNode* n) {
  return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE ||
         n->type == XML_HTML_DOCUMENT_NODE;
}

// The node after n in document order within root's subtree (root excluded), or nullptr.
const xmlNode* NextInSubtree(const xmlNode* n, const xmlNode* root) {
  if (CanHaveChildren(n) && n->children != nullptr) return n->children;
  while (n != root && n != nullptr) {
    if (n->next != nullptr) return n->next;
    n = n->parent;
  }
  return nullptr;
}

// For descendant steps: do the names before the last lie, in order, on the chain of ancestors
// of node strictly below context? Matching each name to its nearest fitting ancestor is enough.
bool AncestorsMatch(const xmlNode* node, const xmlNode* context,
                    const std::vector<std::string_view>& names) {
  std::size_t want = names.size() - 1;  // names[0 .. want-1] still to find, nearest first
  for (const xmlNode* a = node->parent; want > 0 && a != nullptr && a != context; a = a->parent) {
    if (HasName(a, names[want - 1])) --want;
  }
  return want == 0;
}

// Visits the matches in document order; visit returns false to stop.
template <class Visit>
void ForEachDescendantMatch(const xmlNode* context, const std::vector<std::string_view>& names,
                            Visit&& visit) {
  const std::string_view last = names.back();
  for (const xmlNode* n = context->children; n != nullptr; n = NextInSubtree(n, context)) {
    if (HasName(n, last) && AncestorsMatch(n, context, names)) {
      if (!visit(n)) return;
    }
  }
}

// Child steps from step on; returns false when visit asked to stop.
template <class Visit>
bool ForEachChildMatch(const xmlNode* node, const std::vector<std::string_view>& names,
                       std::size_t step, Visit& visit) {
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (!HasName(c, names[step])) continue;
    if (step + 1 == names.size()) {
      if (!visit(c)) return false;
    } else if (!ForEachChildMatch(c, names, step + 1, visit)) {
      return false;
    }
  }
  return true;
}

template <class Visit>
void ForEachMatch(const xmlNode* context, std::string_view path, bool anchored, Visit&& visit) {
  if (context == nullptr || !CanHaveChildren(context)) return;
  std::vector<std::string_view> names;
  if (!SplitPath(path, names)) return;
  if (names.empty()) {
    visit(context);
    return;
  }
  if (anchored) {
    ForEachChildMatch(context, names, 0, visit);
  } else {
    ForEachDescendantMatch(context, names, visit);
  }
}

const xmlNode* FirstMatch(const xmlNode* context, std::string_view path, bool anchored) {
  const xmlNode* found = nullptr;
  ForEachMatch(context, path, anchored, [&](const xmlNode* n) {
    found = n;
    return false;
  });
  return found;
}

void ApplyDecimal(std::string& text) {
  if (text.find('.') == std::string::npos) return;
  const std::string sep = DecimalSeparator();
  if (sep == ".") return;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '.') {
      out += sep;
    } else {
      out += c;
    }
  }
  text = std::move(out);
}

}  // namespace

std::string GetPathText(const xmlNode* context, std::string_view path, bool decimal,
                        bool anchored) {
  try {
    std::string text = NodeText(FirstMatch(context, path, anchored));
    if (decimal) ApplyDecimal(text);
    return text;
  } catch (...) {
    return {};
  }
}

std::string GetPathAttribute(const xmlNode* context, std::string_view path,
                             std::string_view attribute, bool decimal, bool anchored) {
  try {
    const xmlNode* node = FirstMatch(context, path, anchored);
    if (!IsElement(node)) return {};
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
      std::string name(reinterpret_cast<const char*>(a->name));
      if (a->ns != nullptr && a->ns->prefix != nullptr)
        name = std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" + name;
      if (name != attribute) continue;
      std::string text = NodeText(reinterpret_cast<const xmlNode*>(a));
      if (decimal) ApplyDecimal(text);
      return text;
    }
    return {};
  } catch (...) {
    return {};
  }
}

xmlNode* SelectPathNode(const xmlNode* context, std::string_view path, bool anchored) {
  try {
    return const_cast<xmlNode*>(FirstMatch(context, path, anchored));
  } catch (...) {
    return nullptr;
  }
}

std::vector<xmlNode*> SelectPathNodes(const xmlNode* context, std::string_view path,
                                      bool anchored) {
  std::vector<xmlNode*> nodes;
  try {
    ForEachMatch(context, path, anchored, [&](const xmlNode* n) {
      nodes.push_back(const_cast<xmlNode*>(n));
      return true;
    });
  } catch (...) {
    nodes.clear();
  }
  return nodes;
}

std::size_t CountPathNodes(const xmlNode* context, std::string_view path, bool anchored) {
  std::size_t count = 0;
  try {
    ForEachMatch(context, path, anchored, [&](const xmlNode*) {
      ++count;
      return true;
    });
  } catch (...) {
    return 0;
  }
  return count;
}

}  // namespace sorvalen
