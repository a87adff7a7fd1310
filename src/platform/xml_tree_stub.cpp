// Placeholder until the XML services land (xml_tree.cpp).
#include "platform/xml_tree.h"

namespace sorvalen {
// Returns the child just stored in children_, so a chained call works one level down, while
// AddAttribute returns this same element and lets attributes be strung together.
XmlElement& XmlElement::AddChild(std::string tag, std::string text) {
  children_.emplace_back(std::move(tag), std::move(text));
  return children_.back();
}
XmlElement& XmlElement::AddAttribute(std::string name, std::string value) {
  attrs_.emplace_back(std::move(name), std::move(value));
  return *this;
}
void XmlElement::Attach(std::optional<XmlElement> element) {
  // An empty optional adds nothing, so an optional part can be passed on without a test.
  if (element) children_.push_back(std::move(*element));
}
void XmlElement::Attach(XmlElement element) { children_.push_back(std::move(element)); }
std::string XmlTree::ToXml() const { return {}; }
std::optional<XmlTree> XmlTree::LoadXml(std::string_view) { return std::nullopt; }
std::string XmlCleanText(std::string_view text) { return std::string(text); }
}  // namespace sorvalen
