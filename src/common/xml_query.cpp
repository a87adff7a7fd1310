/*
 * Finds elements by slash-separated name paths and reads their text and attributes, in libxml2
 * trees and in ReceivedXml documents, whose elements are numbered in document order. An anchored
 * path goes from child to child starting at the context; otherwise the last name may lie at any
 * depth below it, with the earlier names in order among its ancestors. Both forms split paths with
 * SplitPath and report matches to a visitor that can stop the search. ElementIndex and PathQuery
 * serve repeated lookups on received documents: one lists the elements of chosen names in a single
 * pass, the other answers many paths in one.
 */
#include "common/xml_query.h"

#include <langinfo.h>

#include <algorithm>
#include <array>
#include <bit>
#include <stdexcept>
#include <string>

#include "platform/xml_dom.h"

namespace sorvalen {
namespace {

// The decimal separator of the calling thread's current locale (LC_NUMERIC).
std::string DecimalSeparator() {
  const char* radix = nl_langinfo(RADIXCHAR);
  return (radix != nullptr && *radix != '\0') ? std::string(radix) : std::string(".");
}

// The names of a path. Paths are short: up to kInline names are held without allocating.
class PathNames {
 public:
  // The names are views into the path they were split from, so that text must outlive this object.
  static constexpr std::size_t kInline = 12;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view operator[](std::size_t i) const {
    // All names are in one place at a time: inline_ up to kInline, heap_ beyond it.
    return size_ <= kInline ? inline_[i] : heap_[i];
  }
  std::string_view back() const { return (*this)[size_ - 1]; }
  void push_back(std::string_view name) {
    if (size_ < kInline) {
      inline_[size_++] = name;
      return;
    }
    // The thirteenth name moves the first twelve to the heap before it is added, so operator[] can
    // read every index from heap_.
    if (size_ == kInline) heap_.assign(inline_.begin(), inline_.end());
    heap_.push_back(name);
    ++size_;
  }

 private:
  std::array<std::string_view, kInline> inline_{};
  std::vector<std::string_view> heap_;
  std::size_t size_ = 0;
};

// The path's names; false when a name could not form a query (a quote in it).
template <class Names>
bool SplitPath(std::string_view path, Names& names) {
  // Leaves names empty, which the callers take as a match of the context itself.
  if (path.empty()) return true;  // no step: the context itself
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string_view name =
        path.substr(start, slash == std::string_view::npos ? path.npos : slash - start);
    // Names before the faulty one have already been added, so after false the list must not be
    // used as a path.
    if (name.find('\'') != std::string_view::npos) return false;
    names.push_back(name);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return true;
}

bool IsElement(const xmlNode* n) { return n != nullptr && n->type == XML_ELEMENT_NODE; }

// Does the NUL-terminated text equal name? (An absent text equals the empty name.)
bool SameName(const xmlChar* text, std::string_view name) {
  if (text == nullptr) return name.empty();
  const char* s = reinterpret_cast<const char*>(text);
  for (char c : name) {
    // Stops at the terminating NUL, so a text shorter than name is not read past its end.
    if (*s == '\0' || *s != c) return false;
    ++s;
  }
  // Without this test a text that merely begins with name would count as equal, such as "AmtX" for
  // "Amt".
  return *s == '\0';
}

// libxml2 keeps a resolved namespace prefix apart from the node's name, so "Amt" matches whatever
// prefix the document uses.
bool HasName(const xmlNode* n, std::string_view name) {
  return IsElement(n) && SameName(n->name, name);
}

// Entity reference nodes are left out on purpose: in libxml2 their children pointer leads to the
// entity declaration, and following it would take the walk out of the subtree.
bool CanHaveChildren(const xmlNode* n) {
  return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE ||
         n->type == XML_HTML_DOCUMENT_NODE;
}

// The node after n in document order within root's subtree (root excluded), or nullptr.
const xmlNode* NextInSubtree(const xmlNode* n, const xmlNode* root) {
  if (CanHaveChildren(n) && n->children != nullptr) return n->children;
  // Climbs until some ancestor has a next sibling. Testing for root before looking at next keeps
  // the walk from going on to root's own siblings.
  while (n != root && n != nullptr) {
    if (n->next != nullptr) return n->next;
    n = n->parent;
  }
  return nullptr;
}

// For descendant steps: do the names before the last lie, in order, on the chain of ancestors
// of node strictly below context? Matching each name to its nearest fitting ancestor is enough.
template <class Names>
bool AncestorsMatch(const xmlNode* node, const xmlNode* context, const Names& names) {
  // Levels may lie between the names: "Pmt/Amt" also matches an Amt inside a Sub inside Pmt.
  // Taking the nearest fit leaves the most ancestors for the names still to find.
  std::size_t want = names.size() - 1;  // names[0 .. want-1] still to find, nearest first
  for (const xmlNode* a = node->parent; want > 0 && a != nullptr && a != context; a = a->parent) {
    if (HasName(a, names[want - 1])) --want;
  }
  return want == 0;
}

// Visits the matches in document order; visit returns false to stop.
template <class Visit>
void ForEachDescendantMatch(const xmlNode* context, const PathNames& names, Visit&& visit) {
  // Needs at least one name. The subtree of a match is searched too, so an element nested in
  // another of the same name is reported as well.
  const std::string_view last = names.back();
  for (const xmlNode* n = context->children; n != nullptr; n = NextInSubtree(n, context)) {
    if (HasName(n, last) && AncestorsMatch(n, context, names)) {
      if (!visit(n)) return;
    }
  }
}

// Child steps from step on; returns false when visit asked to stop.
template <class Visit>
bool ForEachChildMatch(const xmlNode* node, const PathNames& names, std::size_t step,
                       Visit& visit) {
  // Searches every sibling that fits, not just the first, so "A/B" finds the B of a second A when
  // the first A has none. The recursion is as deep as the path has steps, not as deep as the
  // document.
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
  // A context that is neither an element nor a document gives no matches, even for the empty path.
  if (context == nullptr || !CanHaveChildren(context)) return;
  PathNames names;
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

// The visitor returns false at the first match, which ends the search there; without a match the
// result is nullptr.
const xmlNode* FirstMatch(const xmlNode* context, std::string_view path, bool anchored) {
  const xmlNode* found = nullptr;
  ForEachMatch(context, path, anchored, [&](const xmlNode* n) {
    found = n;
    return false;
  });
  return found;
}

void ApplyDecimal(std::string& text) {
  // Spares the locale lookup for texts without a point.
  if (text.find('.') == std::string::npos) return;
  const std::string sep = DecimalSeparator();
  if (sep == ".") return;
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Every "." is replaced, so decimal belongs only on numeric content. With "," as separator
    // "12.50" becomes "12,50", the form that conversions such as AmountOrZero expect.
    if (c == '.') {
      out += sep;
    } else {
      out += c;
    }
  }
  text = std::move(out);
}

}  // namespace

std::string ElementText(const xmlNode* node, bool decimal) {
  try {
    std::string text = NodeText(node);
    if (decimal) ApplyDecimal(text);
    return text;
  } catch (...) {
    return {};
  }
}

std::string ElementAttribute(const xmlNode* node, std::string_view attribute, bool decimal) {
  try {
    if (!IsElement(node)) return {};
    // "p:name" names a prefixed attribute, "name" one without a prefix.
    std::string_view prefix, local = attribute;
    if (const auto colon = attribute.find(':'); colon != std::string_view::npos) {
      prefix = attribute.substr(0, colon);
      local = attribute.substr(colon + 1);
    }
    for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
      const xmlChar* a_prefix = a->ns != nullptr ? a->ns->prefix : nullptr;
      if (a_prefix == nullptr) {
        // Compared with the whole requested name, colon included, since an attribute whose prefix
        // was never declared keeps "p:name" as its plain name in libxml2.
        if (!SameName(a->name, attribute)) continue;
      } else if (prefix.data() == nullptr || !SameName(a_prefix, prefix) ||
                 !SameName(a->name, local)) {
        continue;
      }
      // libxml2 lays out xmlAttr with the same leading members as xmlNode, so an attribute can be
      // passed where a node is expected.
      std::string text = NodeText(reinterpret_cast<const xmlNode*>(a));
      if (decimal) ApplyDecimal(text);
      return text;
    }
    return {};
  } catch (...) {
    return {};
  }
}

std::string GetPathText(const xmlNode* context, std::string_view path, bool decimal,
                        bool anchored) {
  return ElementText(FirstMatch(context, path, anchored), decimal);
}

// A missing element, a missing attribute and an empty attribute all give an empty text; use
// SelectPathNode when the difference matters.
std::string GetPathAttribute(const xmlNode* context, std::string_view path,
                             std::string_view attribute, bool decimal, bool anchored) {
  return ElementAttribute(FirstMatch(context, path, anchored), attribute, decimal);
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
    // Drops the matches gathered before the failure, so a caller gets the full list or none.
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

// ---- Received documents ----

namespace {

using Element = ReceivedXml::Element;

// A path's names as numbers of doc's names (kNoName for a name no element carries: it matches
// nothing); false when the path cannot form a query.
bool PathNumbers(const ReceivedXml& doc, std::string_view path, std::vector<std::uint32_t>& out) {
  // Names become numbers once for each query, so the searches below compare integers instead of
  // texts.
  PathNames names;
  if (!SplitPath(path, names)) return false;
  out.clear();
  for (std::size_t i = 0; i < names.size(); ++i) out.push_back(doc.FindName(names[i]));
  return true;
}

// For descendant steps: do the names before the last lie, in order, on the chain of ancestors of
// element i strictly below context?
bool AncestorsMatch(const ReceivedXml& doc, std::uint32_t i, std::uint32_t context,
                    std::span<const std::uint32_t> names) {
  std::size_t want = names.size() - 1;
  // The walk also ends at element 0, so a name that could only be matched there stays unfound.
  for (std::uint32_t a = doc.element(i).parent; want > 0 && a != context && a != 0;
       a = doc.element(a).parent) {
    if (doc.element(a).name == names[want - 1]) --want;
  }
  return want == 0;
}

template <class Visit>
bool ForEachChildMatch(const ReceivedXml& doc, std::uint32_t i,
                       std::span<const std::uint32_t> names, std::size_t step, Visit& visit) {
  const std::uint32_t end = doc.element(i).end;
  // An element's end is one past its last descendant, so the first child is i + 1 and the next
  // sibling starts at the child's end. With element 1 ending at 5 and its child 2 ending at 4, the
  // children are 2 and 4.
  for (std::uint32_t c = i + 1; c < end; c = doc.element(c).end) {
    if (doc.element(c).name != names[step]) continue;
    if (step + 1 == names.size()) {
      if (!visit(c)) return false;
    } else if (!ForEachChildMatch(doc, c, names, step + 1, visit)) {
      return false;
    }
  }
  return true;
}

// Visits the matches (element numbers) in document order; visit returns false to stop.
template <class Visit>
void ForEachMatch(XNode context, std::string_view path, bool anchored, Visit&& visit) {
  if (!context) return;
  const ReceivedXml& doc = *context.document();
  std::vector<std::uint32_t> names;
  if (!PathNumbers(doc, path, names)) return;
  const std::uint32_t c = context.index();
  if (names.empty()) {
    visit(c);
    return;
  }
  if (anchored) {
    ForEachChildMatch(doc, c, names, 0, visit);
    return;
  }
  const std::uint32_t last = names.back();
  // No element carries the last name, so the scan over the whole subtree can be skipped.
  if (last == ReceivedXml::kNoName) return;
  const std::uint32_t end = doc.element(c).end;
  // The descendants of c are exactly the numbers c + 1 to end - 1, so a plain count visits them in
  // document order without following links.
  for (std::uint32_t i = c + 1; i < end; ++i) {
    if (doc.element(i).name == last && AncestorsMatch(doc, i, c, names)) {
      if (!visit(i)) return;
    }
  }
}

XNode FirstMatch(XNode context, std::string_view path, bool anchored) {
  XNode found;
  ForEachMatch(context, path, anchored, [&](std::uint32_t i) {
    found = context.document()->Node(i);
    return false;
  });
  return found;
}

}  // namespace

std::string ElementText(XNode node, bool decimal) {
  try {
    if (!node) return {};
    // Copied into a string of its own because ApplyDecimal may rewrite it.
    std::string text(node.document()->Text(node.index()));
    if (decimal) ApplyDecimal(text);
    return text;
  } catch (...) {
    return {};
  }
}

// Adds the text as it stands, with no decimal conversion. Unlike ElementText it does not catch
// exceptions, so a failure to grow out reaches the caller.
void AppendNodeText(XNode node, std::string& out) {
  if (node) out += node.document()->Text(node.index());
}

std::string ElementAttribute(XNode node, std::string_view attribute, bool decimal) {
  try {
    if (!node || node.index() == 0) return {};
    const ReceivedXml& doc = *node.document();
    // "p:name" names a prefixed attribute, "name" one without a prefix.
    std::string_view prefix, local = attribute;
    // Tells a name without a colon from one with an empty prefix, as in ":name"; prefix is empty
    // in both cases.
    bool prefixed = false;
    if (const auto colon = attribute.find(':'); colon != std::string_view::npos) {
      prefix = attribute.substr(0, colon);
      local = attribute.substr(colon + 1);
      prefixed = true;
    }
    for (const ReceivedXml::Attribute& a : doc.Attributes(node.index())) {
      if (a.prefix == ReceivedXml::kNoName) {
        // An attribute stored without a prefix is compared with the full requested name, colon
        // included.
        if (doc.Name(a.name) != attribute) continue;
      } else if (!prefixed || doc.Name(a.prefix) != prefix || doc.Name(a.name) != local) {
        continue;
      }
      std::string text(doc.Value(a));
      if (decimal) ApplyDecimal(text);
      return text;
    }
    return {};
  } catch (...) {
    return {};
  }
}

std::string GetPathText(XNode context, std::string_view path, bool decimal, bool anchored) {
  try {
    // No match gives an empty XNode, which ElementText turns into an empty text, the same as for
    // an element without text.
    return ElementText(FirstMatch(context, path, anchored), decimal);
  } catch (...) {
    return {};
  }
}

std::string GetPathAttribute(XNode context, std::string_view path, std::string_view attribute,
                             bool decimal, bool anchored) {
  try {
    return ElementAttribute(FirstMatch(context, path, anchored), attribute, decimal);
  } catch (...) {
    return {};
  }
}

XNode SelectPathNode(XNode context, std::string_view path, bool anchored) {
  try {
    return FirstMatch(context, path, anchored);
  } catch (...) {
    return {};
  }
}

std::vector<XNode> SelectPathNodes(XNode context, std::string_view path, bool anchored) {
  std::vector<XNode> nodes;
  try {
    ForEachMatch(context, path, anchored, [&](std::uint32_t i) {
      nodes.push_back(context.document()->Node(i));
      return true;
    });
  } catch (...) {
    nodes.clear();
  }
  return nodes;
}

std::size_t CountPathNodes(XNode context, std::string_view path, bool anchored) {
  std::size_t count = 0;
  try {
    ForEachMatch(context, path, anchored, [&](std::uint32_t) {
      ++count;
      return true;
    });
  } catch (...) {
    return 0;
  }
  return count;
}

// ---- ElementIndex ----

ElementIndex::ElementIndex(XNode root, std::span<const std::string_view> names)
    : entries_(names.size()) {
  root_.node = root;
  // Without a root the lists keep their places but stay empty, so Below can still be called and
  // finds nothing.
  if (!root) return;
  const ReceivedXml& doc = *root.document();
  const std::uint32_t r = root.index();
  const std::uint32_t end = doc.element(r).end;
  root_.first = r;
  // Inclusive, unlike the document's end: an element without descendants has first equal to last.
  root_.last = end - 1;
  // Which of the names each name number is (names.size(): none of them).
  std::vector<std::size_t> which(doc.NameCount(), names.size());
  // Runs backwards so that the first of equal names wins: for the names A, B, A the elements
  // called A go to list 0 and list 2 stays empty.
  for (std::size_t k = names.size(); k-- > 0;) {
    const std::uint32_t number = doc.FindName(names[k]);
    if (number != ReceivedXml::kNoName) which[number] = k;
  }
  // Going through the numbers in rising order leaves each list sorted by first, which the binary
  // searches in Below depend on.
  for (std::uint32_t i = r + 1; i < end; ++i) {
    const Element& e = doc.element(i);
    const std::size_t k = which[e.name];
    if (k < names.size()) entries_[k].push_back(Entry{doc.Node(i), i, e.end - 1});
  }
}

// Returns the entries with context.first < first <= context.last: a context from 10 to 20 gets the
// elements 11 to 20 and not itself. The span points into this index and must not outlive it.
std::span<const ElementIndex::Entry> ElementIndex::Below(const Entry& context,
                                                         std::size_t name) const {
  if (name >= entries_.size() || !context.node) return {};
  const std::vector<Entry>& list = entries_[name];
  const auto begin =
      std::upper_bound(list.begin(), list.end(), context.first,
                       [](std::uint32_t first, const Entry& e) { return first < e.first; });
  const auto end =
      std::upper_bound(begin, list.end(), context.last,
                       [](std::uint32_t last, const Entry& e) { return last < e.first; });
  return {begin, end};
}

// Checks a single node against a descendant path without searching. The node must lie below
// context, as the entries from Below do; that is not tested here.
bool ElementIndex::Matches(XNode node, XNode context, std::string_view path) {
  if (!node || !context || node.document() != context.document()) return false;
  const ReceivedXml& doc = *node.document();
  std::vector<std::uint32_t> names;
  if (!PathNumbers(doc, path, names) || names.empty()) return false;
  return names.back() != ReceivedXml::kNoName && doc.element(node.index()).name == names.back() &&
         AncestorsMatch(doc, node.index(), context.index(), names);
}

// ---- PathQuery ----

PathQuery::PathQuery(std::span<const Spec> specs) {
  // Each path has one bit in the 64-bit masks, so the number of paths is limited.
  if (specs.size() > kMaxPaths) throw std::length_error("PathQuery: too many paths");
  paths_.resize(specs.size());
  for (std::size_t i = 0; i < specs.size(); ++i) {
    Path& p = paths_[i];
    p.all = specs[i].all;
    PathNames names;
    p.valid = SplitPath(specs[i].path, names);
    for (std::size_t k = 0; k < names.size(); ++k) p.names.push_back(names[k]);
    // Bit i marks a path that wants only its first match; Run uses the mask to see when such paths
    // are finished.
    if (!p.all) first_paths_ |= std::uint64_t{1} << i;
    any_all_ = any_all_ || p.all;
  }
  first_.assign(paths_.size(), XNode());
  all_.resize(paths_.size());
}

// Name numbers hold only within one document, so they are looked up again whenever Run meets
// another one. ending_in_ then gives, for each name number, the set of paths whose last name it
// is.
void PathQuery::UseDocument(const ReceivedXml* doc) {
  doc_ = doc;
  ending_in_.assign(doc->NameCount(), 0);
  for (std::size_t p = 0; p < paths_.size(); ++p) {
    Path& path = paths_[p];
    path.numbers.clear();
    for (std::string_view name : path.names) path.numbers.push_back(doc->FindName(name));
    // Invalid paths, paths without names and paths whose last name the document lacks get no bit,
    // so the scan in Run never considers them.
    if (path.valid && !path.numbers.empty() && path.numbers.back() != ReceivedXml::kNoName)
      ending_in_[path.numbers.back()] |= std::uint64_t{1} << p;
  }
}

// Answers all paths in one pass over the descendants of context, by the descendant rule. The
// results of the previous call are cleared first, even when context is empty.
void PathQuery::Run(XNode context) {
  std::fill(first_.begin(), first_.end(), XNode());
  for (auto& list : all_) list.clear();
  if (!context) return;
  const ReceivedXml& doc = *context.document();
  if (doc_ != &doc) UseDocument(&doc);
  const std::uint32_t c = context.index();
  // A path without names is the context itself.
  for (std::size_t p = 0; p < paths_.size(); ++p) {
    if (!paths_[p].valid || !paths_[p].names.empty()) continue;
    if (paths_[p].all) {
      all_[p].push_back(context);
    } else {
      first_[p] = context;
    }
  }
  // Holds a bit for each first-match path still without a result; paths answered by the context
  // itself are taken out before the scan.
  std::uint64_t open_first = first_paths_;
  for (std::size_t p = 0; p < paths_.size(); ++p)
    if (first_[p]) open_first &= ~(std::uint64_t{1} << p);
  const std::uint32_t end = doc.element(c).end;
  for (std::uint32_t i = c + 1; i < end; ++i) {
    // Keeps the paths that end in this element's name and either want all matches or have not
    // found their first one yet.
    std::uint64_t candidates = ending_in_[doc.element(i).name] & (open_first | ~first_paths_);
    while (candidates != 0) {
      const auto p = static_cast<std::size_t>(std::countr_zero(candidates));
      // Clears the lowest set bit, the one just read: candidates 0110 in binary gives path 1, then
      // 0100 gives path 2, then the loop ends.
      candidates &= candidates - 1;
      if (!AncestorsMatch(doc, i, c, paths_[p].numbers)) continue;
      if (paths_[p].all) {
        all_[p].push_back(doc.Node(i));
      } else {
        first_[p] = doc.Node(i);
        // Later elements no longer consider this path, so the first match in document order is the
        // one kept.
        open_first &= ~(std::uint64_t{1} << p);
      }
    }
    // With every first match found and no path collecting all, the rest of the subtree cannot
    // change the results.
    if (open_first == 0 && !any_all_) return;
  }
}

}  // namespace sorvalen
