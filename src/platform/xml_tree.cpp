/*
 * Turns XML elements into indented text and turns text or libxml2 nodes back into elements.
 * Loading goes from the parser through FromNode, with StartTagScanner walking the same text in
 * step, one start tag per element, to recover attribute order. Rendering goes through WriteElement
 * and AppendClean for a whole tree, while XmlTextWriter and StreamRenderer emit the same layout
 * piece by piece, holding back what depends on whether an element turns out to have children.
 * XmlTree switches between its two forms, tree and remembered text, and a tree from XmlTextWriter
 * starts with the text alone.
 */
#include "platform/xml_tree.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/blanks.h"
#include "platform/xml_dom.h"

namespace sorvalen {
namespace {

// Surrogates (D800 to DFFF) and FFFE and FFFF fall in the gaps between the ranges. Below 0x20,
// tab, LF and CR alone pass.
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
    // This must exclude every character that the slow path below escapes or drops; one let through
    // here would be copied raw.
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
    // ASCII that ended a run is either a control character or one to escape. In text that is not
    // an attribute value a quote counts as plain, so it does not get here.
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
    // The smallest code point that needs this many bytes, used to reject overlong forms. C0 80
    // decodes to 0, below 0x80, so neither byte is written.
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
    // A sequence cut off by the end of the text must be caught before the loop below reads past
    // it.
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
      // Each continuation byte adds six bits: C3 A9 starts with c = 3 and gives (3 << 6) | 0x29 =
      // 0xE9.
      c = (c << 6) | (s[i + k] & 0x3F);
    }
    if (!ok || c < min || (c >= 0xD800 && c <= 0xDFFF) || !IsXmlChar(c)) {
      // Skipping one byte, not len, keeps a good character that follows a broken lead byte: E2 41
      // loses E2 and keeps the A.
      ++i;
      continue;
    }
    out.append(text.substr(i, len));
    i += len;
  }
}

void Indent(std::string& out, std::size_t level) { out.append(level * 2, ' '); }

// Leaves the tag unclosed so that the caller can end it with "/>" or ">". Names are copied as they
// stand; only values are cleaned and escaped, so tags and attribute names must already be valid
// XML names.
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

// Writes an element and everything below it by recursion, so stack use grows with the depth of the
// tree. Level 0 is the root; a grandchild of the root is indented by four blanks.
void WriteElement(std::string& out, const XmlElement& e, std::size_t level) {
  if (e.IsComment()) {
    Indent(out, level);
    out += "<!--";
    AppendClean(out, e.text(), false, false);
    out += "-->\n";
    return;
  }
  // Comments in an element without child elements stay on its line, after its text, so the
  // text reads back unchanged.
  const bool leaf = std::all_of(e.children().begin(), e.children().end(),
                                [](const XmlElement& c) { return c.IsComment(); });
  // all_of is true for an empty range, so an element without any children counts as a leaf too.
  if (leaf) {
    WriteTagAndAttributes(out, e, level);
    if (e.text().empty() && e.children().empty()) {
      out += "/>\n";
      return;
    }
    out += '>';
    AppendClean(out, e.text(), true, false);
    for (const auto& comment : e.children()) {
      out += "<!--";
      AppendClean(out, comment.text(), false, false);
      out += "-->";
    }
    out += "</";
    out += e.tag();
    out += ">\n";
    return;
  }
  WriteStart(out, e, level);
  for (const auto& child : e.children()) WriteElement(out, child, level + 1);
  WriteEnd(out, e.tag(), level);
}

// LoadTree compares a text's beginning with the standalone form, so both strings must stay
// distinct and be written unchanged at the very start of a document.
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

// The start tags of a well-formed document's text, one by one in document order: the
// qualified names of each tag's attributes (namespace declarations included) as written.
class StartTagScanner {
 public:
  // Only a view of the text is kept, and the names handed out point into it, so the text must
  // outlive the scanner.
  explicit StartTagScanner(std::string_view text) : text_(text) {}

  // The next start tag's attribute names (valid until the next call); nothing when no start
  // tag is left.
  const std::vector<std::string_view>* Next() {
    names_.clear();
    while (true) {
      const std::size_t lt = text_.find('<', pos_);
      if (lt == std::string_view::npos) return Stop();
      const std::string_view rest = text_.substr(lt);
      // Comments and CDATA sections are tested before the general "<!" case because they may
      // contain '>' or whole tags. Ending at the first '>' would let a tag inside a comment count
      // as an element and shift the names of all later ones.
      if (rest.starts_with("<!--")) {
        if (!SkipPast(lt, "-->")) return nullptr;
      } else if (rest.starts_with("<![CDATA[")) {
        if (!SkipPast(lt, "]]>")) return nullptr;
      } else if (rest.starts_with("<?")) {
        if (!SkipPast(lt, "?>")) return nullptr;
      } else if (rest.starts_with("<!") || rest.starts_with("</")) {
        if (!SkipPast(lt, ">")) return nullptr;
      } else {
        return ReadTag(lt + 1) ? &names_ : nullptr;
      }
    }
  }

 private:
  static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  // Moving to the end makes later calls of Next find nothing as well, so callers fall back to the
  // order they already have.
  std::nullptr_t Stop() {
    pos_ = text_.size();
    return nullptr;
  }
  bool SkipPast(std::size_t from, std::string_view end) {
    const std::size_t at = text_.find(end, from);
    if (at == std::string_view::npos) return Stop(), false;
    pos_ = at + end.size();
    return true;
  }
  // Collects names from just after '<' up to '/' or '>'. Values are jumped over from quote to
  // matching quote, so a '>' inside one does not end the tag: a b="x>y" c='1' gives b and c.
  bool ReadTag(std::size_t i) {
    const std::size_t n = text_.size();
    while (i < n && !IsSpace(text_[i]) && text_[i] != '/' && text_[i] != '>') ++i;
    while (true) {
      while (i < n && IsSpace(text_[i])) ++i;
      if (i >= n) return Stop(), false;
      if (text_[i] == '/' || text_[i] == '>') break;
      const std::size_t name_start = i;
      while (i < n && !IsSpace(text_[i]) && text_[i] != '=') ++i;
      names_.push_back(text_.substr(name_start, i - name_start));
      while (i < n && text_[i] != '"' && text_[i] != '\'') ++i;
      if (i >= n) return Stop(), false;
      // The closing quote must be the same character as the opening one, since a value in double
      // quotes may hold single quotes and the reverse.
      const std::size_t close = text_.find(text_[i], i + 1);
      if (close == std::string_view::npos) return Stop(), false;
      i = close + 1;
    }
    // Stopping on '/' or '>' is enough, as Next searches for the following '<' from here.
    pos_ = i;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<std::string_view> names_;
};

// The scanner is null when there is no source text, as for a tree built in memory.
struct LoadOptions {
  StartTagScanner* scanner;
  bool keep_comments;
};

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The attributes in the order of the start tag's names (an element's qualified attribute names
// are distinct); any not named there follow as they are.
void AddInTagOrder(XmlElement& e, Attributes& attrs, const std::vector<std::string_view>& names) {
  // The keys are views of the strings in attrs, so nothing may be moved out of attrs until all
  // lookups are done. That is why the order is worked out first and applied in the last loop.
  std::unordered_map<std::string_view, std::size_t> index;
  for (std::size_t i = 0; i < attrs.size(); ++i) index.emplace(attrs[i].first, i);
  std::vector<bool> used(attrs.size(), false);
  std::vector<std::size_t> order;
  order.reserve(attrs.size());
  for (const std::string_view name : names) {
    const auto hit = index.find(name);
    if (hit == index.end() || used[hit->second]) continue;
    used[hit->second] = true;
    // With attrs xmlns:p, a, b and a tag that names a, xmlns:p, b, the order becomes 1, 0, 2.
    order.push_back(hit->second);
  }
  for (std::size_t i = 0; i < attrs.size(); ++i)
    if (!used[i]) order.push_back(i);
  for (const std::size_t i : order)
    e.AddAttribute(std::move(attrs[i].first), std::move(attrs[i].second));
}

// Converts a node and, by recursion, its child elements. The scanner is advanced before the
// children are visited, which matches the document order of start tags; skipping or adding a call
// would give every later element another tag's names.
XmlElement FromNode(const xmlNode* node, const LoadOptions& options) {
  XmlElement e(QualifiedName(node));
  Attributes attrs;
  for (const xmlNs* ns = node->nsDef; ns != nullptr; ns = ns->next) {
    std::string name = ns->prefix
                           ? "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix))
                           : std::string("xmlns");
    attrs.emplace_back(std::move(name), ns->href ? reinterpret_cast<const char*>(ns->href) : "");
  }
  for (const xmlAttr* a = node->properties; a != nullptr; a = a->next) {
    std::string name(reinterpret_cast<const char*>(a->name));
    if (a->ns != nullptr && a->ns->prefix != nullptr)
      name = std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" + name;
    attrs.emplace_back(std::move(name), NodeText(reinterpret_cast<const xmlNode*>(a)));
  }
  // libxml2 keeps the declarations apart from the other attributes; the text gives the order.
  const std::vector<std::string_view>* names =
      options.scanner != nullptr ? options.scanner->Next() : nullptr;
  // Reordering is needed only when declarations and ordinary attributes are both present, because
  // each libxml2 list is already in text order. The names are used before the recursion below,
  // which overwrites them.
  if (names != nullptr && node->nsDef != nullptr && node->properties != nullptr) {
    AddInTagOrder(e, attrs, *names);
  } else {
    for (auto& [name, value] : attrs) e.AddAttribute(std::move(name), std::move(value));
  }
  std::string text;
  bool has_elements = false;
  std::vector<XmlElement> comments;  // of an element without child elements
  for (const xmlNode* c = node->children; c != nullptr; c = c->next) {
    if (c->type == XML_ELEMENT_NODE) {
      has_elements = true;
      // Comments seen before the first child element were held back; they go in ahead of it so
      // that the order of the children is kept.
      for (auto& comment : comments) e.children().push_back(std::move(comment));
      comments.clear();
      e.children().push_back(FromNode(c, options));
    } else if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) &&
               c->content != nullptr) {
      // All direct text is joined into one string, whatever stood between the pieces. With
      // comments kept, <a>x<!--c-->y</a> gets the text xy and the child comment c, and is written
      // as <a>xy<!--c--></a>.
      text += reinterpret_cast<const char*>(c->content);
    } else if (c->type == XML_COMMENT_NODE && options.keep_comments) {
      XmlElement comment = XmlElement::Comment(
          c->content != nullptr ? reinterpret_cast<const char*>(c->content) : "");
      if (has_elements) {
        e.children().push_back(std::move(comment));
      } else {
        comments.push_back(std::move(comment));
      }
    }
  }
  // Blanks around child elements are layout and are dropped, but blanks in an element without
  // child elements are its content and stay.
  if (!(has_elements && IsWhiteSpace(text))) e.SetText(std::move(text));
  for (auto& comment : comments) e.children().push_back(std::move(comment));
  return e;
}

}  // namespace

// The reference points into the parent's vector, so adding another child to the same parent can
// leave it dangling. Finish with one child before adding the next.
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

// The reference stays good until the tree is changed through root() or SetStandalone, or its text
// is moved out by ToXml. A document from XmlTextWriter already has its text, so nothing is
// rendered for it.
const std::string& XmlTree::Render() const {
  if (!rendered_) rendered_ = ToXml();
  return *rendered_;
}

// Copies the remembered text if there is one; otherwise it renders afresh without remembering the
// result, unlike Render.
std::string XmlTree::ToXml() const& {
  if (rendered_) return *rendered_;
  std::string out(Declaration(standalone_));
  WriteElement(out, root_, 0);
  return out;
}

std::string XmlTree::ToXml() && {
  if (!rendered_) return std::as_const(*this).ToXml();
  std::string text = std::move(*rendered_);
  // A moved-from optional still counts as filled, so without the reset a later call would return
  // the leftover string as the document.
  rendered_.reset();
  text_only_ = false;  // nothing left to load a tree from
  return text;
}

// Runs from const access too and changes mutable members, so threads that share one tree need a
// lock of their own even for reading.
void XmlTree::LoadTree() const {
  if (!text_only_) return;
  // Cleared before the attempt, so loading is tried once; if it gives nothing, root_ stays as it
  // was.
  text_only_ = false;
  if (std::optional<XmlTree> loaded = LoadXml(*rendered_)) {
    root_ = std::move(loaded->root_);
    // LoadXml does not carry the standalone setting over, so it is read from the text. rendered_
    // is kept, as it still describes the same document until root() or SetStandalone drops it.
    standalone_ = rendered_->starts_with(Declaration(true));
  }
}

XmlTextWriter::XmlTextWriter(bool standalone) : out_(Declaration(standalone)) {}

// Called before anything is written inside the innermost open element. Clearing unwritten also
// tells Close that an end tag is now due. The level is the stack size less one because the element
// itself is on the stack.
void XmlTextWriter::WriteUnwritten() {
  if (open_.empty() || !open_.back().unwritten) return;
  WriteStart(out_, *open_.back().unwritten, open_.size() - 1);
  open_.back().unwritten.reset();
}

void XmlTextWriter::Open(const XmlElement& element) {
  WriteUnwritten();
  if (element.children().empty()) {
    // Without children it is not yet known whether this becomes a leaf or a parent, and the two
    // are laid out differently, so a copy waits for the first addition or for Close.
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
  // Measuring happens only when more than 256 elements are expected, and stops for good once adds_
  // reaches 256.
  if (adds_ >= kSample || expected_adds_ <= kSample) {
    WriteElement(out_, element, open_.size());
    return;
  }
  const std::size_t before = out_.size();
  WriteElement(out_, element, open_.size());
  add_bytes_ += out_.size() - before;
  if (++adds_ == kSample) {
    // If 1000 elements are expected and the first 256 took 51200 bytes, the average is 200 and the
    // rest 200 * 744 = 148800. With a quarter and 4096 more, room for 190096 further bytes is
    // reserved.
    const std::size_t rest = (add_bytes_ / kSample) * (expected_adds_ - kSample);
    out_.reserve(out_.size() + rest + rest / 4 + 4096);
  }
}

// An element still unwritten received nothing, so it is written whole as a leaf; otherwise its
// start is already out and the end tag follows. Does nothing when no element is open.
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

// Closes from the innermost element outwards, then hands the text over without parsing it;
// LoadTree does that if the tree is ever asked for.
XmlTree XmlTextWriter::Finish() && {
  while (!open_.empty()) Close();
  XmlTree tree;
  tree.rendered_ = std::move(out_);
  tree.text_only_ = true;
  return tree;
}

std::optional<XmlTree> XmlTree::LoadXml(std::string_view text, bool keep_comments) {
  XmlDocPtr doc = ParseXml(text, {}, nullptr, XmlInput::kUtf8Text);
  if (!doc) return std::nullopt;
  const xmlNode* root = xmlDocGetRootElement(doc.get());
  if (root == nullptr) return std::nullopt;
  // The scanner must read the very text that was parsed, since FromNode pairs its tags with the
  // parsed elements by position alone.
  StartTagScanner scanner(text);
  XmlTree tree;
  tree.root_ = FromNode(root, {&scanner, keep_comments});
  return tree;
}

XmlTree XmlTree::FromDom(const xmlNode* root, bool keep_comments) {
  XmlTree tree;
  tree.root_ = XmlElementFromDom(root, keep_comments);
  return tree;
}

// Without a scanner FromNode takes the attributes as collected: declarations first, then the
// others.
XmlElement XmlElementFromDom(const xmlNode* node, bool keep_comments) {
  return FromNode(node, {nullptr, keep_comments});
}

namespace {

// RenderXmlText's parse consumer. An element's start tag is written when it starts, left open:
// whether it is a leaf, and its text, are known at its first child or its end. The text of an
// element with children goes right after its start tag; as such text is whitespace (dropped)
// but for mixed content, it is put in place when the element ends.
class StreamRenderer {
 public:
  // The scanner keeps a view of text, which must therefore outlive the renderer.
  explicit StreamRenderer(std::string_view text) : scanner_(text), out_(Declaration(false)) {
    // Pages reserved but never written cost no memory, while growing a large rendering would
    // hold the old and the new copy at once. Indenting a text written without line breaks
    // seldom doubles it.
    out_.reserve(text.size() * 2 + 4096);
  }

  // The events hold the addresses of this object and of refusal_, so the renderer must neither
  // move nor be destroyed while parsing runs.
  XmlEvents Events() {
    XmlEvents e;
    e.start_tag = OnStart;
    e.end = OnEnd;
    e.text = OnText;
    e.cdata = OnCdata;
    e.other = OnOther;
    e.user = this;
    e.refusal = &refusal_;
    return e;
  }

  bool out_of_memory() const { return out_of_memory_; }
  std::string Take() && { return std::move(out_); }

 private:
  // A tree refuses a run of text longer than this (libxml2's limit for one text node without
  // XML_PARSE_HUGE), and so must the rendering, to give exactly what a tree gives.
  static constexpr std::uint64_t kMaxTextNode = 10'000'000;

  struct Open {
    // Offsets rather than views, because names_ may reallocate as deeper elements append their
    // names.
    std::size_t name_begin, name_end;  // the qualified name, in names_
    std::string text;                  // the element's own text so far
    bool has_elements = false;
    std::size_t text_at = 0;  // where the text of an element with children goes
  };

  static StreamRenderer& Of(void* user) { return *static_cast<StreamRenderer*>(user); }
  template <class F>
  static void Guard(void* user, F&& body) {
    StreamRenderer& r = Of(user);
    // The callbacks are called from the parser, and an exception must not unwind through libxml2's
    // C code. Running out of memory is recorded instead, and RenderXmlText throws it again after
    // parsing.
    try {
      body(r);
    } catch (const std::bad_alloc&) {
      r.out_of_memory_ = true;
      r.refusal_ = kTooLarge;
    }
  }

  static void OnStart(void* user, const XmlStartTag& tag) {
    Guard(user, [&](StreamRenderer& r) { r.Start(tag); });
  }
  static void OnEnd(void* user) {
    Guard(user, [](StreamRenderer& r) { r.End(); });
  }
  static void OnText(void* user, const xmlChar* text, int length) {
    Guard(user, [&](StreamRenderer& r) {
      if (length <= 0 || r.open_.empty()) return;
      // The parser may deliver one run in several pieces, so lengths are summed: 9999000 read so
      // far plus 1500 is over the limit and is refused. The test applies from the second piece of
      // a run on.
      if (r.run_ > 0 && r.run_ + static_cast<std::uint64_t>(length) > kMaxTextNode) {
        r.refusal_ = "xmlSAX2Characters: huge text node";
        return;
      }
      r.run_ += static_cast<std::uint64_t>(length);
      r.open_.back().text.append(reinterpret_cast<const char*>(text),
                                 static_cast<std::size_t>(length));
    });
  }
  static void OnCdata(void* user, const xmlChar* text, int length) {
    Guard(user, [&](StreamRenderer& r) {
      // A CDATA section is a node of its own in a tree, so it ends the run of text before it,
      // though its content joins the same element text.
      r.run_ = 0;
      if (length > 0 && !r.open_.empty())
        r.open_.back().text.append(reinterpret_cast<const char*>(text),
                                   static_cast<std::size_t>(length));
    });
  }
  static void OnOther(void* user) { Of(user).run_ = 0; }

  // The view is good only until names_ next changes; End uses it before shrinking names_.
  std::string_view Name(const Open& o) const {
    return std::string_view(names_).substr(o.name_begin, o.name_end - o.name_begin);
  }

  void Start(const XmlStartTag& tag) {
    run_ = 0;
    // Advanced once for each start tag, even when the names are not needed, to stay in step with
    // the parser.
    const std::vector<std::string_view>* order = scanner_.Next();
    if (!open_.empty() && !open_.back().has_elements) {
      Open& parent = open_.back();
      parent.has_elements = true;
      out_ += '>';
      // The position lies between '>' and the line break, where WriteStart puts the text of an
      // element with children.
      parent.text_at = out_.size();
      out_ += '\n';
    }
    const auto view = [](const xmlChar* t) {
      return t == nullptr ? std::string_view() : reinterpret_cast<const char*>(t);
    };
    Open o;
    o.name_begin = names_.size();
    if (tag.prefix != nullptr) {
      names_ += view(tag.prefix);
      names_ += ':';
    }
    names_ += view(tag.local_name);
    o.name_end = names_.size();

    attributes_.clear();
    for (int i = 0; i < tag.namespace_count; ++i) {
      const std::string_view prefix = view(tag.namespaces[2 * i]);
      attributes_.emplace_back(
          prefix.empty() ? std::string("xmlns") : "xmlns:" + std::string(prefix),
          std::string(view(tag.namespaces[2 * i + 1])));
    }
    for (int i = 0; i < tag.attribute_count; ++i) {
      // libxml2 passes five pointers per attribute: local name, prefix, namespace, and the start
      // and end of the value. The value is not null-terminated, so it is read by its range.
      const xmlChar* const* a = tag.attributes + 5 * i;
      std::string name;
      if (a[1] != nullptr) {
        name = view(a[1]);
        name += ':';
      }
      name += view(a[0]);
      // The parser writes each "&" of a value as "&#38;" (its values are decoded otherwise).
      std::string value;
      const char* p = reinterpret_cast<const char*>(a[3]);
      const char* const end = reinterpret_cast<const char*>(a[4]);
      while (p < end) {
        const char* amp = static_cast<const char*>(std::memchr(p, '&', end - p));
        const char* stop = amp != nullptr ? amp : end;
        value.append(p, stop - p);
        if (amp == nullptr) break;
        value += '&';
        p = amp + 1;
        // For a&#38;b the loop appends a, then '&', skips #38; and appends b, giving a&b.
        // AppendClean escapes it again on writing; without this step it would be escaped twice.
        if (end - p >= 4 && std::memcmp(p, "#38;", 4) == 0) p += 4;
      }
      attributes_.emplace_back(std::move(name), std::move(value));
    }
    XmlElement start(std::string(Name(o)));
    if (order != nullptr && tag.namespace_count > 0 && tag.attribute_count > 0) {
      AddInTagOrder(start, attributes_, *order);
    } else {
      for (auto& [name, value] : attributes_) start.AddAttribute(std::move(name), std::move(value));
    }
    // The stack size before the push is this element's level, and the tag stays open until its
    // first child element or its end.
    WriteTagAndAttributes(out_, start, open_.size());
    open_.push_back(std::move(o));
  }

  void End() {
    run_ = 0;
    if (open_.empty()) return;
    Open& o = open_.back();
    const std::string_view name = Name(o);
    if (!o.has_elements) {
      if (o.text.empty()) {
        out_ += "/>\n";
      } else {
        out_ += '>';
        AppendClean(out_, o.text, true, false);
        out_ += "</";
        out_ += name;
        out_ += ">\n";
      }
    } else {
      // Inserting shifts only what follows text_at. The elements still open around this one have
      // earlier positions, so their text_at values stay right.
      if (!IsWhiteSpace(o.text)) {
        std::string text;
        AppendClean(text, o.text, true, false);
        out_.insert(o.text_at, text);
      }
      WriteEnd(out_, name, open_.size() - 1);
    }
    // names_ works as a stack: cutting it back to where this name began leaves the names of the
    // enclosing elements.
    names_.resize(o.name_begin);
    open_.pop_back();
  }

  StartTagScanner scanner_;
  std::string out_;
  std::vector<Open> open_;
  std::string names_;  // the open elements' names, one after the other
  Attributes attributes_;
  std::uint64_t run_ = 0;  // length of the text run being read
  std::string refusal_;
  bool out_of_memory_ = false;
};

}  // namespace

std::optional<std::string> RenderXmlText(std::string_view text) {
  StreamRenderer renderer(text);
  const bool parsed =
      ParseXmlEvents(text, renderer.Events(), nullptr, nullptr, XmlInput::kUtf8Text);
  // Tested before parsed, because running out of memory also sets the refusal and must not be
  // reported as a text that cannot be loaded.
  if (renderer.out_of_memory()) throw std::bad_alloc();
  if (!parsed) return std::nullopt;
  return std::move(renderer).Take();
}

std::string XmlCleanText(std::string_view text) {
  std::string out;
  // Without escaping the result is never longer than the input, so one allocation is enough.
  out.reserve(text.size());
  AppendClean(out, text, false, false);
  return out;
}

}  // namespace sorvalen
