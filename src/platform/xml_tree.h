// A small XML element tree with its own serialiser. Attributes keep insertion order and "xmlns"
// is an ordinary attribute. Output, byte for byte:
//   <?xml version="1.0" encoding="utf-8"?> LF, then one element per line, two blanks of indent
//   per level, LF line ends and a final LF; a leaf is <T a="v">text</T>, an element without
//   text and children is <T/>; text escapes & < >, attribute values & < > "; characters not
//   allowed in XML 1.0 are dropped.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sorvalen {

class XmlElement {
 public:
  XmlElement() = default;
  explicit XmlElement(std::string tag, std::string text = {})
      : tag_(std::move(tag)), text_(std::move(text)) {}

  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

  // Appends a child with this text (empty text gives an empty element) and returns it.
  XmlElement& AddChild(std::string tag, std::string text = {});
  // Appends an attribute after those already present.
  XmlElement& AddAttribute(std::string name, std::string value);
  // Appends a finished element as the last child; nothing when absent.
  void Attach(std::optional<XmlElement> element);
  void Attach(XmlElement element);

  const std::vector<std::pair<std::string, std::string>>& attributes() const { return attrs_; }
  const std::vector<XmlElement>& children() const { return children_; }
  std::vector<XmlElement>& children() { return children_; }

 private:
  friend class XmlTree;
  std::string tag_;
  std::string text_;
  std::vector<std::pair<std::string, std::string>> attrs_;
  std::vector<XmlElement> children_;
};

// A document: its root element plus the declaration options.
class XmlTree {
 public:
  XmlTree() = default;
  explicit XmlTree(std::string root_tag) : root_(std::move(root_tag)) {}

  // Non-const access drops the remembered rendering (see Render).
  XmlElement& root() {
    rendered_.reset();
    return root_;
  }
  const XmlElement& root() const { return root_; }
  // standalone="yes" in the declaration (the ASiC manifest).
  void SetStandalone(bool on) {
    rendered_.reset();
    standalone_ = on;
  }

  // The whole document as UTF-8 text.
  std::string ToXml() const;
  // The document's text, rendered once and remembered until the tree is changed through
  // root() or SetStandalone (a reference taken from root() must not outlive a Render call).
  // A document checked against its schema is then saved without rendering it again.
  const std::string& Render() const;
  // Loads a document (through the one safe XML parse function); nothing when the text is not
  // well-formed XML or carries a DOCTYPE. Whitespace-only text between elements is dropped.
  static std::optional<XmlTree> LoadXml(std::string_view text);

 private:
  XmlElement root_;
  bool standalone_ = false;
  mutable std::optional<std::string> rendered_;
};

// Text with the characters XML 1.0 does not allow removed (invalid UTF-8 sequences included).
std::string XmlCleanText(std::string_view text);

}  // namespace sorvalen
