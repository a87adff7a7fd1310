// The XML DOM: libxml2 documents loaded through one safe parse function.
//
// Every XML load of the library (files, buffers, schemas) goes through ParseXml: no network, no
// entity substitution, no DTD loading, attribute defaults or DTD validation, no "huge" limits.
// A document carrying a DOCTYPE is not loadable, so no entity is ever declared; nesting beyond
// libxml2's depth limit (256), over-long texts and the shapes below are refused. Parser messages
// are captured per parse and never printed.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sorvalen {

// Shapes no bank file comes near, refused before the parser reaches the element that passes
// them (libxml2's own work on them grows with their square): attributes of one element
// (namespace declarations not counted), characters of one element or attribute name (prefix
// included), and namespace declarations in scope at once (on an element and its ancestors).
inline constexpr std::size_t kMaxXmlAttributes = 256;
inline constexpr std::size_t kMaxXmlNameLength = 1000;
inline constexpr std::size_t kMaxXmlNamespacesInScope = 256;

// Why a parse refused a document, when the parser itself gave no message.
inline constexpr std::string_view kTooLarge = "the document is too large";
inline constexpr std::string_view kNotWellFormed = "the document is not well-formed XML";

struct XmlDocFree {
  void operator()(xmlDoc* doc) const noexcept;
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

// Parses bytes as an XML document. base_url (may be empty) names the source for relative
// references and messages. Nothing when the text is not well-formed or declares a DOCTYPE; then
// *error (when given) holds the reason (the first parser message, trailing line break removed).
// Bytes follow the encoding their declaration names; kUtf8Text is text already decoded to UTF-8
// (a string buffer, a document the library rendered), whose declaration is not applied again.
// Throws std::bad_alloc when memory runs out (ParseXmlEvents too).
enum class XmlInput { kBytes, kUtf8Text };
XmlDocPtr ParseXml(std::string_view bytes, const std::string& base_url = {},
                   std::string* error = nullptr, XmlInput input = XmlInput::kBytes);
// Reads the file's bytes and parses them as ParseXml does.
XmlDocPtr ParseXmlFile(const std::string& path, std::string* error = nullptr);
// The file's bytes as ParseXmlFile reads them; false with *error (when given) saying why not.
bool ReadXmlFile(const std::string& path, std::string& bytes, std::string* error = nullptr);

// A document's bytes as the UTF-8 text the library's string inputs take (XmlInput::kUtf8Text),
// so that a file means the same handed over as text as it does as bytes. Bytes whose
// declaration names another encoding libxml2 converts (ISO-8859-1, windows-1252, ...) are
// checked with the parse of bytes, converted, and their declaration made to name UTF-8;
// other bytes (UTF-8, no declaration, a byte order mark) come back as they are. Nothing, with
// *error (when given) saying why, when the parse of the bytes refuses them.
std::optional<std::string> XmlBytesAsText(std::string bytes, std::string* error = nullptr);

// The element and text events of a parse that builds no tree (ParseXmlEvents); any may be null.
// Texts are character data, whitespace and CDATA sections alike, in pieces as the parser reads
// them; names are valid until the parse ends.
struct XmlStartTag {
  const xmlChar* local_name;
  const xmlChar* prefix;  // nullptr without a prefix
  const xmlChar* uri;     // nullptr in no namespace (also for a prefix never declared)
  int namespace_count;
  const xmlChar** namespaces;  // prefix and URI of each declaration on the element
  int attribute_count;
  const xmlChar** attributes;  // local name, prefix, URI, value and value end of each
  std::uint32_t line;          // of the tag's "<", from 1 (0 when the parser does not know it)
};
struct XmlEvents {
  void (*start)(void* user, const xmlChar* local_name) = nullptr;
  void (*end)(void* user) = nullptr;
  void (*text)(void* user, const xmlChar* text, int length) = nullptr;
  void* user = nullptr;
  // For a consumer that keeps the document. start_tag, when given, is called instead of start.
  // An attribute value holds "&#38;" for each "&" of the value (the parser's own escape).
  void (*start_tag)(void* user, const XmlStartTag& tag) = nullptr;
  // cdata, when given, takes the CDATA sections instead of text; other is called at each
  // comment and processing instruction. A run of text between two other events is one text
  // node of a tree.
  void (*cdata)(void* user, const xmlChar* text, int length) = nullptr;
  void (*other)(void* user) = nullptr;
  // A consumer refuses the document by putting a reason here: the parse stops and fails with it.
  const std::string* refusal = nullptr;
};

// A layer plugged between the parser and the events (a streaming schema check). Attach is
// called before the parse with the parse's SAX2 handler and user data in place and may replace
// both by its own that forward to them (xmlSchemaSAXPlug does); Detach after the parse, before
// they are freed.
class XmlEventLayer {
 public:
  virtual ~XmlEventLayer() = default;
  virtual bool Attach(xmlSAXHandler** sax, void** user_data) = 0;
  virtual void Detach() = 0;
};

// Reads bytes as ParseXml does (the same parser options, limits, DOCTYPE refusal and error
// texts) without building a tree: the events go to `events` through `layer` (may be null).
// The bytes are read piece by piece, not copied, so their size is not limited to 2 GB. False
// when they are not well-formed or declare a DOCTYPE; then *error (when given) holds the reason
// ParseXml would give.
bool ParseXmlEvents(std::string_view bytes, const XmlEvents& events, XmlEventLayer* layer,
                    std::string* error = nullptr, XmlInput input = XmlInput::kBytes);

// For its lifetime, libxml2 messages that reach no parser context (the thread's generic error
// function, which prints by default) are dropped: the calls made meanwhile report their
// failures on their own account. The previous setting comes back afterwards.
class QuietGenericErrors {
 public:
  QuietGenericErrors();
  ~QuietGenericErrors();
  QuietGenericErrors(const QuietGenericErrors&) = delete;
  QuietGenericErrors& operator=(const QuietGenericErrors&) = delete;

 private:
  xmlGenericErrorFunc saved_;
  void* saved_context_;
};

// An owned document: empty, or a loaded or built tree.
class DomDocument {
 public:
  DomDocument() = default;
  explicit DomDocument(XmlDocPtr doc) : doc_(std::move(doc)) {}

  // Replace the content by the parsed text or file; false (document empty, error() set) when it
  // cannot be loaded.
  bool LoadXml(std::string_view text, XmlInput input = XmlInput::kBytes);
  bool Load(const std::string& path);
  // A fresh empty document (version 1.0) ready for building.
  void CreateEmpty();

  bool IsLoaded() const { return doc_ != nullptr; }
  // Hands the document over; this object is empty afterwards.
  XmlDocPtr Release() { return std::move(doc_); }
  xmlDoc* get() const { return doc_.get(); }
  // The document as a node (the context of a whole-document query); nullptr when empty.
  xmlNode* AsNode() const { return reinterpret_cast<xmlNode*>(doc_.get()); }
  const std::string& error() const { return error_; }

  // The root element, or nullptr.
  xmlNode* DocumentElement() const;
  // Makes element (of this document) the root; a previous root is freed.
  void SetDocumentElement(xmlNode* element);
  // A new element of this document, not yet in the tree.
  xmlNode* CreateElement(std::string_view name);
  // A deep copy of node (of any document) owned by this document, not yet in the tree.
  xmlNode* CopyNode(const xmlNode* node) const;

  // The distinct namespace URIs of all xmlns / xmlns:p declarations, in document order.
  std::vector<std::string> Namespaces() const;

  // The whole document as UTF-8 XML text (with its declaration); empty for an empty document.
  std::string ToXml() const;
  // Writes ToXml() to path; false with error() set when the file cannot be written.
  bool Save(const std::string& path);

 private:
  XmlDocPtr doc_;
  std::string error_;
};

// Appends child as the last child of parent; adopts it into parent's document first when it
// belongs to another one (or to none). Returns child, or nullptr when either is absent.
xmlNode* AppendChild(xmlNode* parent, xmlNode* child);
// Sets (adds or replaces) an attribute on an element; "xmlns" and "xmlns:p" become declarations.
void SetAttribute(xmlNode* element, std::string_view name, std::string_view value);
// The element's local name ("" for an absent node).
std::string_view LocalName(const xmlNode* node);
// The text content of a node (the concatenated text of it and its descendants).
std::string NodeText(const xmlNode* node);
// Appends NodeText(node) to out (nothing for an absent node).
void AppendNodeText(const xmlNode* node, std::string& out);
// The node as XML text (no declaration, no added formatting).
std::string NodeXml(const xmlNode* node);

}  // namespace sorvalen
