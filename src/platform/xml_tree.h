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

struct _xmlNode;  // libxml2's element

namespace sorvalen {

class XmlElement {
 public:
  XmlElement() = default;
  explicit XmlElement(std::string tag, std::string text = {})
      : tag_(std::move(tag)), text_(std::move(text)) {}

  const std::string& tag() const { return tag_; }
  const std::string& text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }

  // Appends a child with this text (empty text gives an empty element) and returns it.
  XmlElement& AddChild(std::string tag, std::string text = {});
  // Appends an attribute after those already present.
  XmlElement& AddAttribute(std::string name, std::string value);
  // A comment child (LoadXml with keep_comments), written as <!--text--> on its own line.
  static XmlElement Comment(std::string text) {
    XmlElement e({}, std::move(text));
    e.comment_ = true;
    return e;
  }
  bool IsComment() const { return comment_; }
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
  bool comment_ = false;
};

// A document: its root element plus the declaration options.
class XmlTree {
 public:
  XmlTree() = default;
  explicit XmlTree(std::string root_tag) : root_(std::move(root_tag)) {}

  // Non-const access drops the remembered rendering (see Render). A document written by
  // XmlTextWriter is known by its text only: its tree is loaded from that text on first use.
  XmlElement& root() {
    LoadTree();
    rendered_.reset();
    return root_;
  }
  const XmlElement& root() const {
    LoadTree();
    return root_;
  }
  // standalone="yes" in the declaration (the ASiC manifest).
  void SetStandalone(bool on) {
    LoadTree();
    rendered_.reset();
    standalone_ = on;
  }

  // The whole document as UTF-8 text.
  std::string ToXml() const&;
  // The same text, moved out of a document that is not used afterwards.
  std::string ToXml() &&;
  // The document's text, rendered once and remembered until the tree is changed through
  // root() or SetStandalone (a reference taken from root() must not outlive a Render call).
  // A document checked against its schema is then saved without rendering it again.
  const std::string& Render() const;
  // Loads a document (through the one safe XML parse function); nothing when the text is not
  // well-formed XML or carries a DOCTYPE. Whitespace-only text between elements is dropped;
  // attributes, namespace declarations among them, keep the order of the text. The declaration
  // is this tree's own: a standalone="yes" of the text is not kept. Comments inside the root
  // are kept when asked (a comment in an element that has text but no child elements comes
  // after that text); other comments and processing instructions are dropped.
  static std::optional<XmlTree> LoadXml(std::string_view text, bool keep_comments = false);
  // The document of a libxml2 element tree built in memory, as LoadXml would load that tree's
  // serialisation (namespace declarations before the other attributes), without serialising
  // and parsing it again.
  static XmlTree FromDom(const _xmlNode* root, bool keep_comments = false);

 private:
  friend class XmlTextWriter;
  void LoadTree() const;

  mutable XmlElement root_;
  mutable bool standalone_ = false;
  mutable bool text_only_ = false;  // rendered_ holds the document; root_ is not loaded yet
  mutable std::optional<std::string> rendered_;
};

// Writes a document piece by piece, byte for byte as XmlTree renders the whole tree, for a
// document too large to hold as one tree. Open starts an element with the children it has so
// far; what is added until the matching Close goes into it (an element that gets no children
// at all is written as the leaf it is). Add writes a finished element there, or the root.
class XmlTextWriter {
 public:
  explicit XmlTextWriter(bool standalone = false);

  void Open(const XmlElement& element);
  void Add(const XmlElement& element);
  void Close();
  // The document, every element closed; it holds the text only (see XmlTree::root).
  XmlTree Finish() &&;

  // About how many elements Add will write in all (the transactions of a message): once some
  // are written, the text's buffer is sized for all of them from their average size and a
  // margin, so that a large text is not copied over and over as it grows. A buffer sized too
  // small still grows; the unused rest of one sized too large is never touched.
  void ExpectAdds(std::size_t count) { expected_adds_ = count; }

 private:
  struct OpenElement {
    std::string tag;
    std::optional<XmlElement> unwritten;  // opened without children, nothing written yet
  };
  void WriteUnwritten();

  std::string out_;
  std::vector<OpenElement> open_;
  std::size_t expected_adds_ = 0;
  std::size_t adds_ = 0;
  std::size_t add_bytes_ = 0;  // the text written by the first adds_ calls of Add
};

// What XmlTree::LoadXml(text) (comments not kept) renders with ToXml, made while the text is
// parsed, without any tree: the memory beside the text is about the rendering's own size.
// Nothing when LoadXml would give nothing.
std::optional<std::string> RenderXmlText(std::string_view text);

// An element of a libxml2 tree as XmlTree::FromDom gives it: its namespace declarations as
// attributes, prefixes as written; a prefix or default namespace declared above it is not.
XmlElement XmlElementFromDom(const _xmlNode* node, bool keep_comments = false);

// Text with the characters XML 1.0 does not allow removed (invalid UTF-8 sequences included).
std::string XmlCleanText(std::string_view text);

}  // namespace sorvalen
