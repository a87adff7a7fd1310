#include "platform/xml_tree.h"

#include <utility>

#include "platform/blanks.h"
#include "platform/xml_dom.h"

namespace sorvalen {
namespace {

bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Appends text with the characters XML 1.0 does not allow (and invalid UTF-8) left out, and
// escapes &, <, > and, in attribute values, '"'.
void AppendClean(std::string& out, std::string_view text, bool escape, bool attribute) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  // Printable ASCII that needs no escaping is copied a run at a time.
  auto plain = [escape, attribute](unsigned char b) {
    return b >= 0x20 && b < 0x80 &&
           !(escape && (b == '&' || b == '<' || b == '>' || (attribute && b == '"')));
  };
  std::size_t i = 0;
  while (i < n) {
    std::size_t run = i;
    while (run < n && plain(s[run])) ++run;
    if (run != i) {
      out.append(text.data() + i, run - i);
      i = run;
      if (i == n) break;
    }
    unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      if (!IsXmlChar(b)) continue;
      if (escape) {
        if (b == '&') {
          out += "&amp;";
          continue;
        }
        if (b == '<') {
          out += "&lt;";
          continue;
        }
        if (b == '>') {
          out += "&gt;";
          continue;
        }
        if (attribute && b == '"') {
          out += "&quot;";
          continue;
        }
      }
      out += static_cast<char>(b);
      continue;
    }
    std::size_t len = 0;
    char32_t c = 0;
    char32_t min = 0;
    if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07, min = 0x10000;
    } else {
      ++i;  // a stray continuation byte or an invalid lead byte
      continue;
    }
    if (i + len > n) {
      ++i;
      continue;
    }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (!ok || c < min || (c >= 0xD800 && c <= 0xDFFF) || !IsXmlChar(c)) {
      ++i;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
}

void Indent(std::string& out, std::size_t level) { out.append(level * 2, ' '); }

void WriteTagAndAttributes(std::string& out, const XmlElement& e, std::size_t level) {
  Indent(out, level);
  out += '<';
  out += e.tag();
  for (const auto& [name, value] : e.attributes()) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendClean(out, value, true, true);
    out += '"';
  }
}

// The start of an element with children: the text follows the start tag, the children come on
// their own lines.
void WriteStart(std::string& out, const XmlElement& e, std::size_t level) {
  WriteTagAndAttributes(out, e, level);
  out += '>';
  AppendClean(out, e.text(), true, false);
  out += '\n';
}

void WriteEnd(std::string& out, std::string_view tag, std::size_t level) {
  Indent(out, level);
  out += "</";
  out += tag;
  out += ">\n";
}

void WriteElement(std::string& out, const XmlElement& e, std::size_t level) {
  if (e.children().empty()) {
    WriteTagAndAttributes(out, e, level);
    if (e.text().empty()) {
      out += "/>\n";
      return;
    }
    out += '>';
    AppendClean(out, e.text(), true, false);
    out += "</";
    out += e.tag();
    out += ">\n";
    return;
  }
  WriteStart(out, e, level);
  for (const auto& child : e.children()) WriteElement(out, child, level + 1);
  WriteEnd(out, e.tag(), level);
}

std::string_view Declaration(bool standalone) {
  return standalone ? "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                    : "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
}

std::string QualifiedName(const xmlNode* node) {
  std::string name(LocalName(node));
  if (node->ns != nullptr && node->ns->prefix != nullptr)
    name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
  return name;
}

XmlElement FromNode(const xmlNode* node) {
  XmlElement e(QualifiedName(node));
  for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
    std::string name = ns->prefix
                           ? "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix))
                           : std::string("xmlns");
    e.AddAttribute(std::move(name), ns->href ? reinterpret_cast<const char*>(ns->href) : "");
  }
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    std::string name(reinterpret_cast<const char*>(a->name));
    if (a->ns != nullptr && a->ns->prefix != nullptr)
      name = std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" + name;
    e.AddAttribute(std::move(name), NodeText(reinterpret_cast<const xmlNode*>(a)));
  }
  std::string text;
  bool has_elements = false;
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      has_elements = true;
      e.children().push_back(FromNode(c));
    } else if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) &&
               c->content != nullptr) {
      text += reinterpret_cast<const char*>(c->content);
    }
  }
  if (!(has_elements && IsWhiteSpace(text))) e.SetText(std::move(text));
  return e;
}

}  // namespace

XmlElement& XmlElement::AddChild(std::string tag, std::string text) {
  children_.emplace_back(std::move(tag), std::move(text));
  return children_.back();
}

XmlElement& XmlElement::AddAttribute(std::string name, std::string value) {
  attrs_.emplace_back(std::move(name), std::move(value));
  return *this;
}

void XmlElement::Attach(std::optional<XmlElement> element) {
  if (element) children_.push_back(std::move(*element));
}

void XmlElement::Attach(XmlElement element) { children_.push_back(std::move(element)); }

const std::string& XmlTree::Render() const {
  if (!rendered_) rendered_ = ToXml();
  return *rendered_;
}

std::string XmlTree::ToXml() const& {
  if (rendered_) return *rendered_;
  std::string out(Declaration(standalone_));
  WriteElement(out, root_, 0);
  return out;
}

std::string XmlTree::ToXml() && {
  if (!rendered_) return std::as_const(*this).ToXml();
  std::string text = std::move(*rendered_);
  rendered_.reset();
  text_only_ = false;  // nothing left to load a tree from
  return text;
}

void XmlTree::LoadTree() const {
  if (!text_only_) return;
  text_only_ = false;
  if (std::optional<XmlTree> loaded = LoadXml(*rendered_)) {
    root_ = std::move(loaded->root_);
    standalone_ = loaded->standalone_;
  }
}

XmlTextWriter::XmlTextWriter(bool standalone) : out_(Declaration(standalone)) {}

void XmlTextWriter::WriteUnwritten() {
  if (open_.empty() || !open_.back().unwritten) return;
  WriteStart(out_, *open_.back().unwritten, open_.size() - 1);
  open_.back().unwritten.reset();
}

void XmlTextWriter::Open(const XmlElement& element) {
  WriteUnwritten();
  if (element.children().empty()) {
    open_.push_back({element.tag(), element});
    return;
  }
  const std::size_t level = open_.size();
  WriteStart(out_, element, level);
  for (const auto& child : element.children()) WriteElement(out_, child, level + 1);
  open_.push_back({element.tag(), std::nullopt});
}

void XmlTextWriter::Add(const XmlElement& element) {
  WriteUnwritten();
  constexpr std::size_t kSample = 256;  // elements averaged before the buffer is sized
  if (adds_ >= kSample || expected_adds_ <= kSample) {
    WriteElement(out_, element, open_.size());
    return;
  }
  const std::size_t before = out_.size();
  WriteElement(out_, element, open_.size());
  add_bytes_ += out_.size() - before;
  if (++adds_ == kSample) {
    const std::size_t rest = (add_bytes_ / kSample) * (expected_adds_ - kSample);
    out_.reserve(out_.size() + rest + rest / 4 + 4096);
  }
}

void XmlTextWriter::Close() {
  if (open_.empty()) return;
  const std::size_t level = open_.size() - 1;
  if (open_.back().unwritten) {
    WriteElement(out_, *open_.back().unwritten, level);
  } else {
    WriteEnd(out_, open_.back().tag, level);
  }
  open_.pop_back();
}

XmlTree XmlTextWriter::Finish() && {
  while (!open_.empty()) Close();
  XmlTree tree;
  tree.rendered_ = std::move(out_);
  tree.text_only_ = true;
  return tree;
}

std::optional<XmlTree> XmlTree::LoadXml(std::string_view text) {
  XmlDocPtr doc = ParseXml(text, {}, nullptr, XmlInput::kUtf8Text);
  if (!doc) return std::nullopt;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return std::nullopt;
  XmlTree tree;
  tree.root_ = FromNode(root);
  if (doc->standalone == 1) tree.standalone_ = true;
  return tree;
}

std::string XmlCleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendClean(out, text, false, false);
  return out;
}

}  // namespace sorvalen
