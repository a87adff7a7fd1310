#include "platform/xml_dom.h"

#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <new>
#include <unordered_set>
#include <utility>

#include "common/messages.h"
#include "platform/blanks.h"
#include "platform/file_bytes.h"

namespace sorvalen {
namespace {

constexpr std::string_view kDoctypeRefused = "a DOCTYPE is not allowed in this document";

// State of one parse, reached from the parser context's _private.
struct ParseState {
  std::string first_error;
  std::string first_warning;
  bool doctype = false;
};

std::string Describe(const xmlError* error) {
  std::string text(TrimEnd(error->message ? error->message : "", "\r\n "));
  if (error->line > 0) text = "line " + std::to_string(error->line) + ": " + text;
  return text;
}

void OnParserError(void* user_data, xmlErrorPtr error) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(user_data);
  if (ctxt == nullptr || error == nullptr) return;
  auto* state = static_cast<ParseState*>(ctxt->_private);
  if (state == nullptr) return;
  std::string& slot = error->level >= XML_ERR_ERROR ? state->first_error : state->first_warning;
  if (slot.empty()) slot = Describe(error);
}

// Called at "<!DOCTYPE": the document is refused before any declaration is read.
void OnInternalSubset(void* user_data, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(user_data);
  if (ctxt == nullptr) return;
  if (auto* state = static_cast<ParseState*>(ctxt->_private)) state->doctype = true;
  xmlStopParser(ctxt);
}

struct CtxtFree {
  void operator()(xmlParserCtxt* ctxt) const noexcept {
    if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
    ctxt->myDoc = nullptr;
    xmlFreeParserCtxt(ctxt);
  }
};

void SetError(std::string* error, std::string_view text) {
  if (error) error->assign(text);
}

// libxml2 ran out of memory during the parse: the caller learns of it as std::bad_alloc, not as
// a document that is not well-formed. (A tree's text node over its size limit is reported with
// the same code; it is a refusal of the document.)
void ThrowIfOutOfMemory(const xmlParserCtxt& ctxt, const ParseState& state) {
  if (ctxt.errNo == XML_ERR_NO_MEMORY &&
      state.first_error.find("huge text node") == std::string::npos)
    throw std::bad_alloc();
}

// The shape limits (kMaxXmlAttributes and the others), checked on the bytes before the parser
// is handed them: a lexical pass over the markup, one step per code unit, that finds start and
// end tags, attribute names, comments, CDATA sections, processing instructions and
// declarations. It refuses nothing a well-formed document within the limits holds; what it
// makes of a document that is not well-formed does not matter, the parser refuses that itself.
// Documents in UTF-16 or UCS-4 (told by their first bytes, as the parser tells them) are read
// in code units of their width; EBCDIC is not looked at.
class ShapeCheck {
 public:
  // Checks the next bytes of the document; false, with reason() set, once a limit is passed.
  bool Scan(std::string_view bytes) {
    if (!reason_.empty()) return false;
    if (width_ == 0) Detect(bytes);
    if (width_ == kNotChecked) return true;
    if (width_ == 1) {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Character data and attribute values, most of a document: up to the "<" or quote that
        // ends them.
        if (state_ == State::kText || state_ == State::kValue) {
          const char stop = state_ == State::kText ? '<' : static_cast<char>(quote_);
          const std::size_t end = std::min(bytes.find(stop, i), bytes.size());
          line_ +=
              static_cast<std::size_t>(std::count(bytes.begin() + i, bytes.begin() + end, '\n'));
          i = end;
          if (i == bytes.size()) break;
        }
        if (!Unit(static_cast<unsigned char>(bytes[i]))) return false;
      }
      return true;
    }
    for (const char byte : bytes) {
      pending_[pending_size_++] = static_cast<unsigned char>(byte);
      if (pending_size_ < width_) continue;
      pending_size_ = 0;
      char32_t unit = 0;
      for (std::size_t i = 0; i < width_; ++i) {
        const std::size_t at = big_endian_ ? i : width_ - 1 - i;
        unit = (unit << 8) | pending_[at];
      }
      if (!Unit(unit)) return false;
    }
    return true;
  }
  const std::string& reason() const { return reason_; }

 private:
  static constexpr std::size_t kNotChecked = 8;
  enum class State {
    kText,
    kLt,
    kStartName,
    kTag,
    kAttributeName,
    kAfterName,
    kBeforeValue,
    kValue,
    kSlash,
    kEndTag,
    kBang,
    kComment,
    kCdata,
    kInstruction,
    kDeclaration
  };

  void Detect(std::string_view bytes) {
    const auto b = [&](std::size_t i) {
      return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u;
    };
    const auto starts = [&](unsigned b0, unsigned b1, unsigned b2, unsigned b3) {
      return b(0) == b0 && b(1) == b1 && b(2) == b2 && b(3) == b3;
    };
    width_ = 1;
    if (starts(0, 0, 0, 0x3C)) {
      width_ = 4, big_endian_ = true;
    } else if (starts(0x3C, 0, 0, 0)) {
      width_ = 4, big_endian_ = false;
    } else if ((b(0) == 0xFE && b(1) == 0xFF) || starts(0, 0x3C, 0, 0x3F)) {
      width_ = 2, big_endian_ = true;
    } else if ((b(0) == 0xFF && b(1) == 0xFE) || starts(0x3C, 0, 0x3F, 0)) {
      width_ = 2, big_endian_ = false;
    } else if (starts(0x4C, 0x6F, 0xA7, 0x94)) {
      width_ = kNotChecked;
    }
  }

  static bool IsSpace(char32_t c) { return c == 0x20 || c == 0x9 || c == 0xD || c == 0xA; }
  // Does the unit start a character (not a UTF-8 continuation byte or a low surrogate)?
  bool Starts(char32_t c) const {
    if (width_ == 1) return (c & 0xC0) != 0x80;
    if (width_ == 2) return c < 0xDC00 || c > 0xDFFF;
    return true;
  }

  bool Refuse(std::string_view text, std::size_t limit, std::string_view unit = {}) {
    reason_ = "line " + std::to_string(line_) + ": ";
    reason_ += text;
    reason_ += std::to_string(limit);
    reason_ += unit;
    return false;
  }
  bool NameUnit(char32_t c) {
    if (Starts(c) && ++name_length_ > kMaxXmlNameLength)
      return Refuse(msg::kXmlNameTooLong, kMaxXmlNameLength, msg::kXmlNameTooLongUnit);
    if (name_head_.size() < 6) name_head_ += c < 0x80 ? static_cast<char>(c) : '?';
    return true;
  }
  void StartName(char32_t c) {
    name_length_ = 0;
    name_head_.clear();
    NameUnit(c);
  }
  // At the end of an attribute's name: a namespace declaration or an attribute of the element.
  bool EndAttributeName() {
    if (name_head_ == "xmlns" || name_head_.starts_with("xmlns:")) {
      if (!open_.empty()) ++open_.back();
      if (++in_scope_ > kMaxXmlNamespacesInScope)
        return Refuse(msg::kXmlTooManyNamespaces, kMaxXmlNamespacesInScope);
    } else if (++attributes_ > kMaxXmlAttributes) {
      return Refuse(msg::kXmlTooManyAttributes, kMaxXmlAttributes);
    }
    return true;
  }
  void OpenElement() {
    open_.push_back(0);
    attributes_ = 0;
  }
  void CloseElement() {
    if (open_.empty()) return;
    in_scope_ -= open_.back();
    open_.pop_back();
  }

  bool Unit(char32_t c) {
    if (c == 0xA) ++line_;
    switch (state_) {
      case State::kText:
        if (c == '<') state_ = State::kLt;
        return true;
      case State::kLt:
        if (c == '!') {
          state_ = State::kBang;
          bang_.clear();
        } else if (c == '?') {
          state_ = State::kInstruction;
          run_ = 0;
        } else if (c == '/') {
          state_ = State::kEndTag;
        } else {
          OpenElement();
          StartName(c);
          state_ = State::kStartName;
          return reason_.empty();
        }
        return true;
      case State::kStartName:
        if (IsSpace(c)) {
          state_ = State::kTag;
        } else if (c == '>') {
          state_ = State::kText;
        } else if (c == '/') {
          state_ = State::kSlash;
        } else {
          return NameUnit(c);
        }
        return true;
      case State::kAttributeName:
        if (c == '=' || IsSpace(c)) {
          state_ = c == '=' ? State::kBeforeValue : State::kAfterName;
          return EndAttributeName();
        }
        if (c != '>' && c != '/') return NameUnit(c);
        state_ = State::kTag;
        if (!EndAttributeName()) return false;
        return Unit(c);
      case State::kAfterName:
        if (c == '=') {
          state_ = State::kBeforeValue;
        } else if (!IsSpace(c)) {
          state_ = State::kTag;
          return Unit(c);
        }
        return true;
      case State::kBeforeValue:
        if (c == '"' || c == '\'') {
          quote_ = c;
          state_ = State::kValue;
        } else if (!IsSpace(c)) {
          state_ = State::kTag;
          return Unit(c);
        }
        return true;
      case State::kValue:
        if (c == quote_) state_ = State::kTag;
        return true;
      case State::kSlash:
        if (c == '>') {
          CloseElement();
          state_ = State::kText;
          return true;
        }
        state_ = State::kTag;
        [[fallthrough]];
      case State::kTag:
        if (c == '>') {
          state_ = State::kText;
        } else if (c == '/') {
          state_ = State::kSlash;
        } else if (!IsSpace(c)) {
          StartName(c);
          state_ = State::kAttributeName;
          return reason_.empty();
        }
        return true;
      case State::kEndTag:
        if (c == '>') {
          CloseElement();
          state_ = State::kText;
        }
        return true;
      case State::kBang: {
        bang_ += c < 0x80 ? static_cast<char>(c) : '?';
        constexpr std::string_view kComment = "--", kCdata = "[CDATA[";
        if (bang_ == kComment) {
          state_ = State::kComment;
          run_ = 0;
        } else if (bang_ == kCdata) {
          state_ = State::kCdata;
          run_ = 0;
        } else if (!kComment.starts_with(bang_) && !kCdata.starts_with(bang_)) {
          state_ = State::kDeclaration;
          brackets_ = 0;
          quote_ = 0;
          return Unit(c);
        }
        return true;
      }
      case State::kComment:  // ends at "-->"
        if (c == '>' && run_ >= 2) state_ = State::kText;
        run_ = c == '-' ? run_ + 1 : 0;
        return true;
      case State::kCdata:  // ends at "]]>"
        if (c == '>' && run_ >= 2) state_ = State::kText;
        run_ = c == ']' ? run_ + 1 : 0;
        return true;
      case State::kInstruction:  // ends at "?>"
        if (c == '>' && run_ >= 1) state_ = State::kText;
        run_ = c == '?' ? 1 : 0;
        return true;
      case State::kDeclaration:  // "<!DOCTYPE ... [ ... ]>" and the like
        if (quote_ != 0) {
          if (c == quote_) quote_ = 0;
        } else if (c == '"' || c == '\'') {
          quote_ = c;
        } else if (c == '[') {
          ++brackets_;
        } else if (c == ']') {
          --brackets_;
        } else if (c == '>' && brackets_ <= 0) {
          state_ = State::kText;
        }
        return true;
    }
    return true;
  }

  std::size_t width_ = 0;  // bytes per code unit; 0 before the first bytes
  bool big_endian_ = false;
  std::array<unsigned char, 4> pending_{};  // the bytes of a code unit split between pieces
  std::size_t pending_size_ = 0;
  State state_ = State::kText;
  std::size_t line_ = 1;
  std::size_t name_length_ = 0;    // characters of the name being read
  std::string name_head_;          // its first six units (non-ASCII as one stand-in byte)
  std::size_t attributes_ = 0;     // of the element whose start tag is being read
  std::vector<std::size_t> open_;  // namespace declarations of each open element
  std::size_t in_scope_ = 0;
  std::string bang_;  // what follows "<!" so far
  char32_t quote_ = 0;
  std::size_t run_ = 0;  // closing characters seen in a row ("-", "]", "?")
  long brackets_ = 0;
  std::string reason_;
};

// What a parse reads from: the bytes not yet handed to the parser, and the shape check they
// pass on the way.
struct PieceSource {
  std::string_view rest;
  ShapeCheck shape;
};

// Hands the parser the next piece of the bytes (context: a PieceSource); -1 (a read error, the
// parse fails) for a piece that passes a shape limit.
int ReadPiece(void* context, char* buffer, int length) {
  auto* source = static_cast<PieceSource*>(context);
  std::string_view& rest = source->rest;
  const std::size_t n = std::min(rest.size(), static_cast<std::size_t>(std::max(length, 0)));
  if (!source->shape.Scan(rest.substr(0, n))) return -1;
  if (n != 0) std::memcpy(buffer, rest.data(), n);  // an empty view may hold a null pointer
  rest.remove_prefix(n);
  return static_cast<int>(n);
}

// A parser context reading bytes piece by piece (never a copy of them all); nullptr when none
// can be made.
xmlParserCtxtPtr NewPieceParser(PieceSource* source) {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) return nullptr;
  xmlParserInputBufferPtr buffer =
      xmlParserInputBufferCreateIO(ReadPiece, nullptr, source, XML_CHAR_ENCODING_NONE);
  xmlParserInputPtr stream =
      buffer != nullptr ? xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE) : nullptr;
  if (stream == nullptr) {
    if (buffer != nullptr) xmlFreeParserInputBuffer(buffer);
    xmlFreeParserCtxt(ctxt);
    return nullptr;
  }
  inputPush(ctxt, stream);
  return ctxt;
}

}  // namespace

void XmlDocFree::operator()(xmlDoc* doc) const noexcept { xmlFreeDoc(doc); }

namespace {
void IgnoreMessage(void*, const char*, ...) {}
}  // namespace

// libxml2 reports some faults without a parser context (a byte sequence its encoding cannot
// convert) through the generic error function.
QuietGenericErrors::QuietGenericErrors()
    : saved_(xmlGenericError), saved_context_(xmlGenericErrorContext) {
  xmlSetGenericErrorFunc(nullptr, IgnoreMessage);
}
QuietGenericErrors::~QuietGenericErrors() { xmlSetGenericErrorFunc(saved_context_, saved_); }

XmlDocPtr ParseXml(std::string_view bytes, const std::string& base_url, std::string* error,
                   XmlInput input) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
    SetError(error, kTooLarge);
    return nullptr;
  }
  if (bytes.empty()) {  // no document
    SetError(error, kNotWellFormed);
    return nullptr;
  }
  xmlInitParser();
  const QuietGenericErrors quiet;
  // The bytes are read piece by piece as the parse goes, as from a file: never copied whole.
  PieceSource source{bytes, {}};
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(NewPieceParser(&source));
  if (!ctxt || ctxt->sax == nullptr) {
    SetError(error, kNotWellFormed);
    return nullptr;
  }
  ParseState state;
  ctxt->_private = &state;
  ctxt->userData = ctxt.get();
  ctxt->sax->serror = OnParserError;
  ctxt->sax->internalSubset = OnInternalSubset;
  ctxt->sax->externalSubset = nullptr;
  // NONET, and COMPACT (short texts kept inside their node: one allocation less per value);
  // never NOENT, DTDLOAD, DTDATTR, DTDVALID or HUGE.
  xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_COMPACT |
                                    (input == XmlInput::kUtf8Text ? XML_PARSE_IGNORE_ENC : 0));
  xmlParseDocument(ctxt.get());

  XmlDocPtr doc(ctxt->myDoc);
  ctxt->myDoc = nullptr;
  ThrowIfOutOfMemory(*ctxt, state);
  if (state.doctype || (doc && (doc->intSubset || doc->extSubset))) {
    SetError(error, kDoctypeRefused);
    return nullptr;
  }
  if (!source.shape.reason().empty()) {
    SetError(error, source.shape.reason());
    return nullptr;
  }
  if (!ctxt->wellFormed || !doc || xmlDocGetRootElement(doc.get()) == nullptr) {
    if (!state.first_error.empty()) {
      SetError(error, state.first_error);
    } else {
      SetError(error, kNotWellFormed);
    }
    return nullptr;
  }
  if (!base_url.empty()) {
    if (doc->URL) xmlFree(const_cast<xmlChar*>(doc->URL));
    doc->URL = xmlStrdup(reinterpret_cast<const xmlChar*>(base_url.c_str()));
  }
  return doc;
}

bool ReadXmlFile(const std::string& path, std::string& bytes, std::string* error) {
  const int err = ReadRegularFile(path, bytes);
  if (err == ENOMEM) throw std::bad_alloc();  // not a file that cannot be read
  if (err != 0) {
    SetError(error, "Cannot open " + path + ": " + std::strerror(err));
    return false;
  }
  return true;
}

XmlDocPtr ParseXmlFile(const std::string& path, std::string* error) {
  std::string bytes;
  if (!ReadXmlFile(path, bytes, error)) return nullptr;
  return ParseXml(bytes, path, error);
}

namespace {

// One ParseXmlEvents run, the parse's own user data. The error handler finds it through the
// parser context (error->ctxt, _private): a plugged layer puts its user data in between.
struct EventParse {
  ParseState state;
  xmlParserCtxtPtr ctxt = nullptr;
  const XmlEvents* events = nullptr;
  PieceSource source;
};

void OnEventParserError(void*, xmlErrorPtr error) {
  if (error == nullptr || error->ctxt == nullptr) return;
  auto* ctxt = static_cast<xmlParserCtxtPtr>(error->ctxt);
  auto* parse = static_cast<EventParse*>(ctxt->_private);
  if (parse == nullptr) return;
  std::string& slot =
      error->level >= XML_ERR_ERROR ? parse->state.first_error : parse->state.first_warning;
  if (slot.empty()) slot = Describe(error);
}

// At "<!DOCTYPE": the document is refused before any declaration is read.
void OnEventDoctype(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parse = static_cast<EventParse*>(user);
  parse->state.doctype = true;
  xmlStopParser(parse->ctxt);
}

// Stops the parse once the consumer has refused the document.
void CheckRefusal(const EventParse& parse) {
  const XmlEvents& e = *parse.events;
  if (e.refusal != nullptr && !e.refusal->empty()) xmlStopParser(parse.ctxt);
}

// The line of the "<" of the start tag just read: the parser reports a start tag when it stands
// at its end ("<" never occurs inside a tag), so the line breaks of the tag are counted back.
std::uint32_t StartTagLine(const xmlParserCtxt* ctxt) {
  const xmlParserInput* in = ctxt != nullptr ? ctxt->input : nullptr;
  if (in == nullptr || in->line <= 0) return 0;
  auto line = static_cast<std::uint32_t>(in->line);
  const xmlChar* p = in->cur;
  while (p != nullptr && p > in->base && *--p != '<') {
    if (*p == '\n' && line > 1) --line;
  }
  return line;
}

void OnEventStart(void* user, const xmlChar* local_name, const xmlChar* prefix, const xmlChar* uri,
                  int namespace_count, const xmlChar** namespaces, int attribute_count, int,
                  const xmlChar** attributes) {
  const auto& parse = *static_cast<EventParse*>(user);
  const XmlEvents& e = *parse.events;
  if (e.start_tag) {
    e.start_tag(e.user, XmlStartTag{local_name, prefix, uri, namespace_count, namespaces,
                                    attribute_count, attributes, StartTagLine(parse.ctxt)});
    CheckRefusal(parse);
  } else if (e.start) {
    e.start(e.user, local_name);
  }
}

void OnEventEnd(void* user, const xmlChar*, const xmlChar*, const xmlChar*) {
  const XmlEvents& e = *static_cast<EventParse*>(user)->events;
  if (e.end) e.end(e.user);
}

void OnEventText(void* user, const xmlChar* text, int length) {
  const auto& parse = *static_cast<EventParse*>(user);
  const XmlEvents& e = *parse.events;
  if (e.text) {
    e.text(e.user, text, length);
    CheckRefusal(parse);
  }
}

void OnEventCdata(void* user, const xmlChar* text, int length) {
  const auto& parse = *static_cast<EventParse*>(user);
  const XmlEvents& e = *parse.events;
  if (e.cdata) {
    e.cdata(e.user, text, length);
    CheckRefusal(parse);
  } else {
    OnEventText(user, text, length);
  }
}

void OnEventComment(void* user, const xmlChar*) {
  const XmlEvents& e = *static_cast<EventParse*>(user)->events;
  if (e.other) e.other(e.user);
}

void OnEventInstruction(void* user, const xmlChar*, const xmlChar*) {
  OnEventComment(user, nullptr);
}

}  // namespace

bool ParseXmlEvents(std::string_view bytes, const XmlEvents& events, XmlEventLayer* layer,
                    std::string* error, XmlInput input) {
  if (bytes.empty()) {  // as ParseXml: no parser context for no bytes
    SetError(error, kNotWellFormed);
    return false;
  }
  xmlInitParser();
  const QuietGenericErrors quiet;
  EventParse parse;
  parse.source.rest = bytes;
  std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(NewPieceParser(&parse.source));
  if (!ctxt || ctxt->sax == nullptr) {
    SetError(error, kNotWellFormed);
    return false;
  }
  parse.ctxt = ctxt.get();
  parse.events = &events;

  // Only NONET: never NOENT, DTDLOAD, DTDATTR, DTDVALID or HUGE.
  xmlCtxtUseOptions(ctxt.get(),
                    XML_PARSE_NONET | (input == XmlInput::kUtf8Text ? XML_PARSE_IGNORE_ENC : 0));
  // No tree: the events asked for, the DOCTYPE refusal and the messages; nothing else (no
  // entity lookup, no external subset).
  xmlSAXHandler* sax = ctxt->sax;
  std::memset(sax, 0, sizeof(*sax));
  sax->initialized = XML_SAX2_MAGIC;
  sax->startElementNs = OnEventStart;
  sax->endElementNs = OnEventEnd;
  sax->characters = OnEventText;
  sax->ignorableWhitespace = OnEventText;
  sax->cdataBlock = OnEventCdata;
  if (events.other != nullptr) {
    sax->comment = OnEventComment;
    sax->processingInstruction = OnEventInstruction;
  }
  sax->internalSubset = OnEventDoctype;
  sax->serror = OnEventParserError;
  ctxt->_private = &parse;
  ctxt->userData = &parse;

  const bool plugged = layer != nullptr && layer->Attach(&ctxt->sax, &ctxt->userData);
  // A plugged layer's handler does not forward parser messages: they come here all the same.
  ctxt->sax->serror = OnEventParserError;
  xmlParseDocument(ctxt.get());
  if (plugged) layer->Detach();
  ThrowIfOutOfMemory(*ctxt, parse.state);

  if (parse.state.doctype) {
    SetError(error, kDoctypeRefused);
    return false;
  }
  if (!parse.source.shape.reason().empty()) {
    SetError(error, parse.source.shape.reason());
    return false;
  }
  if (events.refusal != nullptr && !events.refusal->empty()) {
    SetError(error, *events.refusal);
    return false;
  }
  if (!ctxt->wellFormed) {
    SetError(error, parse.state.first_error.empty() ? kNotWellFormed
                                                    : std::string_view(parse.state.first_error));
    return false;
  }
  return true;
}

namespace {

// Where the encoding name of the text's XML declaration lies, [first, last); nothing without a
// declaration or an encoding in it. The declaration is ASCII in every encoding this is asked
// about (those libxml2 reads after a declaration in ASCII).
std::optional<std::pair<std::size_t, std::size_t>> DeclaredEncoding(std::string_view text) {
  std::size_t at = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  if (text.substr(at, 5) != "<?xml") return std::nullopt;
  const std::size_t end = text.find("?>", at);
  if (end == std::string_view::npos) return std::nullopt;
  const std::string_view decl = text.substr(0, end);
  at = decl.find("encoding", at + 5);
  if (at == std::string_view::npos) return std::nullopt;
  at += 8;
  const auto skip_blanks = [&] {
    while (at < decl.size() &&
           (decl[at] == ' ' || decl[at] == '\t' || decl[at] == '\r' || decl[at] == '\n'))
      ++at;
  };
  skip_blanks();
  if (at >= decl.size() || decl[at] != '=') return std::nullopt;
  ++at;
  skip_blanks();
  if (at >= decl.size() || (decl[at] != '"' && decl[at] != '\'')) return std::nullopt;
  const std::size_t close = decl.find(decl[at], at + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::make_pair(at + 1, close);
}

bool IsUtf8Name(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower == "utf-8" || lower == "utf8";
}

struct XmlBufferFree {
  void operator()(xmlBuffer* b) const noexcept { xmlBufferFree(b); }
};

// The bytes converted from the named encoding to UTF-8 by libxml2's own converter; nothing when
// it has none for the name or a byte sequence cannot be converted.
std::optional<std::string> ConvertToUtf8(std::string_view bytes, const std::string& encoding) {
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
  if (handler == nullptr) return std::nullopt;
  std::unique_ptr<xmlBuffer, XmlBufferFree> in(xmlBufferCreate());
  std::unique_ptr<xmlBuffer, XmlBufferFree> out(xmlBufferCreate());
  std::optional<std::string> text;
  if (in && out) {
    const QuietGenericErrors quiet;
    text.emplace();
    text->reserve(bytes.size() + bytes.size() / 8);
    constexpr std::size_t kPiece = 64 * 1024;
    while (!bytes.empty() || xmlBufferLength(in.get()) > 0) {
      const std::size_t n = std::min(kPiece, bytes.size());
      if (n != 0 && xmlBufferAdd(in.get(), reinterpret_cast<const xmlChar*>(bytes.data()),
                                 static_cast<int>(n)) != 0)
        throw std::bad_alloc();
      bytes.remove_prefix(n);
      const int before = xmlBufferLength(in.get());
      const int written = xmlCharEncInFunc(handler, out.get(), in.get());
      text->append(reinterpret_cast<const char*>(xmlBufferContent(out.get())),
                   static_cast<std::size_t>(xmlBufferLength(out.get())));
      xmlBufferEmpty(out.get());
      // Nothing taken: a sequence cut at the piece's end waits for more bytes, if any come.
      if ((written <= 0 && xmlBufferLength(in.get()) == before) && bytes.empty()) {
        text.reset();
        break;
      }
    }
  }
  xmlCharEncCloseFunc(handler);
  return text;
}

}  // namespace

std::optional<std::string> XmlBytesAsText(std::string bytes, std::string* error) {
  const auto name_at = DeclaredEncoding(bytes);
  if (!name_at) return bytes;
  const std::string encoding = bytes.substr(name_at->first, name_at->second - name_at->first);
  if (IsUtf8Name(encoding) || bytes.starts_with("\xEF\xBB\xBF")) return bytes;
  // The bytes must be a document as bytes (the way `read` takes them) before they are text.
  if (!ParseXmlEvents(bytes, XmlEvents{}, nullptr, error, XmlInput::kBytes)) return std::nullopt;
  std::optional<std::string> text = ConvertToUtf8(bytes, encoding);
  if (!text) {
    SetError(error, kNotWellFormed);
    return std::nullopt;
  }
  bytes = std::string();
  if (const auto text_name_at = DeclaredEncoding(*text))
    text->replace(text_name_at->first, text_name_at->second - text_name_at->first, "UTF-8");
  return text;
}

bool DomDocument::LoadXml(std::string_view text, XmlInput input) {
  doc_ = ParseXml(text, {}, &error_, input);
  return doc_ != nullptr;
}

bool DomDocument::Load(const std::string& path) {
  doc_ = ParseXmlFile(path, &error_);
  return doc_ != nullptr;
}

void DomDocument::CreateEmpty() { doc_.reset(xmlNewDoc(BAD_CAST "1.0")); }

xmlNode* DomDocument::DocumentElement() const {
  return doc_ ? xmlDocGetRootElement(doc_.get()) : nullptr;
}

void DomDocument::SetDocumentElement(xmlNode* element) {
  if (!doc_ || element == nullptr) return;
  if (element->doc != doc_.get()) element = CopyNode(element);
  if (element == nullptr) return;
  if (xmlNode* old = xmlDocSetRootElement(doc_.get(), element)) xmlFreeNode(old);
}

xmlNode* DomDocument::CreateElement(std::string_view name) {
  if (!doc_) CreateEmpty();
  std::string n(name);
  return xmlNewDocNode(doc_.get(), nullptr, BAD_CAST n.c_str(), nullptr);
}

xmlNode* DomDocument::CopyNode(const xmlNode* node) const {
  if (!doc_ || node == nullptr) return nullptr;
  return xmlDocCopyNode(const_cast<xmlNode*>(node), doc_.get(), 1);
}

namespace {

void CollectNamespaces(const xmlNode* n, std::vector<std::string>& uris,
                       std::unordered_set<std::string>& seen) {
  for (; n != nullptr; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    for (const xmlNs* ns = n->nsDef; ns != nullptr; ns = ns->next) {
      std::string uri = ns->href ? reinterpret_cast<const char*>(ns->href) : "";
      if (seen.insert(uri).second) uris.push_back(std::move(uri));
    }
    CollectNamespaces(n->children, uris, seen);
  }
}

}  // namespace

std::vector<std::string> DomDocument::Namespaces() const {
  std::vector<std::string> uris;
  std::unordered_set<std::string> seen;
  CollectNamespaces(DocumentElement(), uris, seen);
  return uris;
}

std::string DomDocument::ToXml() const {
  if (!doc_) return {};
  xmlChar* mem = nullptr;
  int size = 0;
  xmlDocDumpMemoryEnc(doc_.get(), &mem, &size, "UTF-8");
  std::string text = mem ? std::string(reinterpret_cast<const char*>(mem), size) : std::string();
  xmlFree(mem);
  return text;
}

bool DomDocument::Save(const std::string& path) {
  if (!doc_) {
    error_ = "no document to save";
    return false;
  }
  std::string text = ToXml();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    error_ = "Cannot open " + path + ": " + std::strerror(errno);
    return false;
  }
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    error_ = "Cannot write " + path;
    return false;
  }
  return true;
}

xmlNode* AppendChild(xmlNode* parent, xmlNode* child) {
  if (parent == nullptr || child == nullptr) return nullptr;
  if (child->doc != parent->doc) {
    // A node of another document is copied, never moved: the source tree stays intact.
    child = xmlDocCopyNode(child, parent->doc, 1);
    if (child == nullptr) return nullptr;
  } else if (child->parent != nullptr) {
    xmlUnlinkNode(child);
  }
  return xmlAddChild(parent, child);
}

void SetAttribute(xmlNode* element, std::string_view name, std::string_view value) {
  if (element == nullptr || element->type != XML_ELEMENT_NODE) return;
  std::string n(name), v(value);
  if (n == "xmlns" || n.rfind("xmlns:", 0) == 0) {
    std::string prefix = n.size() > 5 ? n.substr(6) : std::string();
    const xmlChar* p = prefix.empty() ? nullptr : BAD_CAST prefix.c_str();
    for (xmlNs* ns = element->nsDef; ns != nullptr; ns = ns->next) {
      if (xmlStrEqual(ns->prefix, p)) {
        if (ns->href) xmlFree(const_cast<xmlChar*>(ns->href));
        ns->href = xmlStrdup(BAD_CAST v.c_str());
        return;
      }
    }
    xmlNs* ns = xmlNewNs(element, BAD_CAST v.c_str(), p);
    if (ns != nullptr && prefix.empty() && element->ns == nullptr) xmlSetNs(element, ns);
    return;
  }
  xmlSetProp(element, BAD_CAST n.c_str(), BAD_CAST v.c_str());
}

std::string_view LocalName(const xmlNode* node) {
  if (node == nullptr || node->name == nullptr) return {};
  return reinterpret_cast<const char*>(node->name);
}

namespace {

// The text of an element as xmlNodeGetContent gives it (text and CDATA of the subtree in document
// order), built in place; false when an entity reference asks for libxml2's own walk.
bool AppendElementText(const xmlNode* element, std::string& out) {
  const xmlNode* n = element;
  while (n != nullptr) {
    if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
      if (n->content != nullptr) out += reinterpret_cast<const char*>(n->content);
    } else if (n->type == XML_ENTITY_REF_NODE) {
      return false;
    }
    if (n->children != nullptr && n->children->type != XML_ENTITY_DECL) {
      n = n->children;
      continue;
    }
    if (n == element) break;
    while (n != nullptr && n->next == nullptr) {
      n = n->parent;
      if (n == element) n = nullptr;
    }
    if (n != nullptr) n = n->next;
  }
  return true;
}

}  // namespace

void AppendNodeText(const xmlNode* node, std::string& out) {
  if (node == nullptr) return;
  if (node->type == XML_ELEMENT_NODE) {
    const std::size_t size = out.size();
    if (AppendElementText(node, out)) return;
    out.resize(size);
  } else if (node->type == XML_ATTRIBUTE_NODE && node->children != nullptr &&
             node->children->type == XML_TEXT_NODE && node->children->next == nullptr) {
    if (const xmlChar* text = node->children->content) out += reinterpret_cast<const char*>(text);
    return;
  }
  xmlChar* content = xmlNodeGetContent(node);
  if (content == nullptr) return;
  out += reinterpret_cast<const char*>(content);
  xmlFree(content);
}

std::string NodeText(const xmlNode* node) {
  std::string text;
  AppendNodeText(node, text);
  return text;
}

std::string NodeXml(const xmlNode* node) {
  if (node == nullptr) return {};
  xmlBufferPtr buf = xmlBufferCreate();
  if (buf == nullptr) return {};
  xmlNodeDump(buf, node->doc, const_cast<xmlNode*>(node), 0, 0);
  std::string text(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                   static_cast<std::size_t>(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return text;
}

}  // namespace sorvalen
