// The XML loads: the one safe parse function, the received form of the same text, the element
// tree loaded from it and written back, and the path queries on the parsed documents.
// Invariant: no exception escapes, no sanitizer report; the received form loads exactly when the
// DOM loads and answers every query as the DOM does (texts, attributes, counts, namespaces); the
// tree's output loads again with the same elements and attribute names (texts may change: mixed
// content and line ends in attribute values are not kept by the tree's text form).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/xml_query.h"
#include "platform/received_xml.h"
#include "platform/xml_dom.h"
#include "platform/xml_tree.h"

namespace {

// Paths the readers and the detection ask for, plus a few that stress the path syntax.
constexpr std::string_view kPaths[] = {
    "Document/CstmrPmtStsRpt/GrpHdr/MsgId",
    "Document/BkToCstmrDbtCdtNtfctn/Ntfctn/Ntry/CdtDbtInd",
    "GrpHdr/CreDtTm",
    "OrgnlPmtInfAndSts/TxInfAndSts",
    "Amt",
    "*",
    "",
    "/",
    "a//b/",
};

// Same tags and attribute names, recursively.
bool SameShape(const sorvalen::XmlElement& a, const sorvalen::XmlElement& b) {
  if (a.tag() != b.tag() || a.attributes().size() != b.attributes().size() ||
      a.children().size() != b.children().size())
    return false;
  for (std::size_t i = 0; i < a.attributes().size(); ++i)
    if (a.attributes()[i].first != b.attributes()[i].first) return false;
  for (std::size_t i = 0; i < a.children().size(); ++i)
    if (!SameShape(a.children()[i], b.children()[i])) return false;
  return true;
}

void Query(const xmlNode* context) {
  for (std::string_view path : kPaths) {
    for (bool anchored : {false, true}) {
      (void)sorvalen::GetPathText(context, path, /*decimal=*/true, anchored);
      (void)sorvalen::GetPathAttribute(context, path, "Ccy", false, anchored);
      (void)sorvalen::GetPathAttribute(context, path, "xsi:schemaLocation", false, anchored);
      (void)sorvalen::SelectPathNode(context, path, anchored);
      (void)sorvalen::CountPathNodes(context, path, anchored);
    }
  }
}

// The elements of a DOM subtree (n and its siblings) in document order.
void Elements(const xmlNode* n, std::vector<const xmlNode*>& out) {
  for (; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    out.push_back(n);
    Elements(n->children, out);
  }
}

// The DOM's and the received form's answers for the same context must agree.
void Compare(const xmlNode* d, sorvalen::XNode x) {
  using namespace sorvalen;
  if (ElementText(d) != ElementText(x)) std::abort();
  for (std::string_view path : kPaths) {
    for (bool anchored : {false, true}) {
      if (GetPathText(d, path, false, anchored) != GetPathText(x, path, false, anchored) ||
          CountPathNodes(d, path, anchored) != CountPathNodes(x, path, anchored))
        std::abort();
      for (std::string_view attribute : {"Ccy", "xsi:schemaLocation", "a"}) {
        if (GetPathAttribute(d, path, attribute, false, anchored) !=
            GetPathAttribute(x, path, attribute, false, anchored))
          std::abort();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string error;
  sorvalen::XmlDocPtr doc = sorvalen::ParseXml(text, {}, &error);
  const auto received = sorvalen::ReceivedXml::Parse(text);
  if ((doc != nullptr) != (received != nullptr)) std::abort();
  if (doc) {
    sorvalen::DomDocument dom(std::move(doc));
    if (dom.Namespaces() != received->Namespaces()) std::abort();
    Compare(dom.AsNode(), received->Document());
    // Every element in both forms, in document order.
    std::vector<const xmlNode*> elements;
    Elements(dom.DocumentElement(), elements);
    if (elements.size() + 1 != received->size()) std::abort();
    for (std::size_t i = 0; i < elements.size() && i < 64; ++i) {
      const sorvalen::XNode x = received->Node(static_cast<std::uint32_t>(i + 1));
      if (sorvalen::LocalName(elements[i]) != received->Name(received->element(x.index()).name))
        std::abort();
      Compare(elements[i], x);
    }
    (void)dom.Namespaces(), (void)dom.ToXml();
    Query(dom.AsNode());
    if (xmlNode* root = dom.DocumentElement()) {
      (void)sorvalen::NodeText(root), (void)sorvalen::NodeXml(root);
      (void)sorvalen::LocalName(root);
      Query(root);
      // The first element named by the root's local name below the root, from the root.
      for (xmlNode* n : sorvalen::SelectPathNodes(root, sorvalen::LocalName(root))) Query(n);
    }
  }

  if (auto tree = sorvalen::XmlTree::LoadXml(text)) {
    auto again = sorvalen::XmlTree::LoadXml(tree->ToXml());
    if (!again || !SameShape(tree->root(), again->root())) std::abort();
  }
  return 0;
}
