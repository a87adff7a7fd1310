#include "common/schema_validation.h"

#include <dlfcn.h>
#include <libxml/parserInternals.h>
#include <libxml/uri.h>
#include <libxml/xmlIO.h>
#include <libxml/xmlschemas.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/messages.h"
#include "platform/blanks.h"
#include "platform/file_bytes.h"
#include "platform/xml_dom.h"

#ifndef SORVALEN_INSTALL_DATADIR
#define SORVALEN_INSTALL_DATADIR "/usr/local/share/sorvalen"
#endif
// The schemas shipped in the source tree (data/schemas): found by a command built and run in
// place, before anything is installed.
#ifndef SORVALEN_SOURCE_DATADIR
#define SORVALEN_SOURCE_DATADIR ""
#endif

namespace sorvalen {
namespace {

std::string WithSlash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string LibraryFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&SchemaFolder), &info) == 0 || info.dli_fname == nullptr)
    return {};
  std::string file = info.dli_fname;
  auto slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// A libxml2 message without its line end.
std::string MessageText(const char* message) {
  return std::string(TrimEnd(message ? message : "", "\r\n"));
}

// The first error of a schema parse.
struct FirstError {
  std::string text;
  bool seen = false;
};

void OnSchemaError(void* user, xmlErrorPtr error) {
  auto* first = static_cast<FirstError*>(user);
  if (first == nullptr || error == nullptr || first->seen || error->level < XML_ERR_ERROR) return;
  first->seen = true;
  first->text = MessageText(error->message);
}

// A compiled schema with the document it was compiled from (the schema refers into it).
struct CompiledSchema {
  XmlDocPtr doc;
  xmlSchemaPtr schema = nullptr;
  struct timespec mtime {};
  off_t size = 0;
  ~CompiledSchema() {
    if (schema) xmlSchemaFree(schema);
  }
};

std::mutex& CacheMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, std::shared_ptr<CompiledSchema>>& Cache() {
  static auto* cache = new std::map<std::string, std::shared_ptr<CompiledSchema>>();
  return *cache;
}

// ---- Files a schema includes, imports or redefines ----
//
// libxml2 reads them itself, through the process's external entity loader, with its own parser
// options (entity substitution among them). For the length of a compile the loader below is in
// place: it hands libxml2 only regular local files inside the first schema's folder tree, and
// only ones the one safe parse accepts (no DOCTYPE, so no entity; its size and depth limits), as
// the very bytes that were checked. Anything else is refused and fails the compile.

// The compile in progress on this thread.
struct SchemaLoad {
  std::string root;     // real path of the first schema's folder, with a final "/"
  std::string refusal;  // why the first refused file was refused
};
thread_local SchemaLoad* t_schema_load = nullptr;
xmlExternalEntityLoader g_previous_loader = nullptr;  // under CacheMutex while replaced

// The local path a location names: a plain path or a file: URL (percent escapes decoded);
// nothing for any other scheme.
std::optional<std::string> LocalPath(std::string_view location) {
  const auto colon = location.find(':');
  const auto slash = location.find('/');
  if (colon == std::string_view::npos || (slash != std::string_view::npos && slash < colon))
    return std::string(location);
  std::string scheme(location.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme != "file") return std::nullopt;
  std::string_view rest = location.substr(colon + 1);
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    if (rest.starts_with("localhost/")) rest.remove_prefix(9);
    if (!rest.starts_with("/")) return std::nullopt;  // a file on another host
  }
  const std::string escaped(rest);
  char* decoded = xmlURIUnescapeString(escaped.c_str(), 0, nullptr);
  if (decoded == nullptr) return std::nullopt;
  std::string path(decoded);
  xmlFree(decoded);
  return path;
}

// The checked bytes of a file a schema refers to, or the reason it is refused.
bool CheckedSchemaPart(const SchemaLoad& load, const char* url, std::string& real,
                       std::string& bytes, std::string& reason) {
  const std::string location = url != nullptr ? url : "";
  const std::optional<std::string> path = LocalPath(location);
  if (!path || path->empty()) {
    reason = location + std::string(msg::kSchemaPartNoNetwork);
    return false;
  }
  char resolved[PATH_MAX];
  std::string candidate = *path;
  if (::realpath(candidate.c_str(), resolved) == nullptr) {
    // libxml2 may hand a plain path percent-escaped.
    char* decoded = xmlURIUnescapeString(candidate.c_str(), 0, nullptr);
    const bool found = decoded != nullptr && ::realpath(decoded, resolved) != nullptr;
    xmlFree(decoded);
    if (!found) {
      reason = location + std::string(msg::kSchemaPartUnreadable) + std::strerror(errno);
      return false;
    }
  }
  real = resolved;
  if (!real.starts_with(load.root)) {
    reason = location + std::string(msg::kSchemaPartOutside);
    return false;
  }
  if (const int err = ReadRegularFile(real, bytes); err != 0) {
    reason = location + std::string(msg::kSchemaPartUnreadable) + std::strerror(err);
    return false;
  }
  std::string why;
  if (!ParseXml(bytes, real, &why)) {
    reason = location + ": " + why;
    return false;
  }
  return true;
}

xmlParserInputPtr LoadSchemaPart(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  SchemaLoad* load = t_schema_load;
  if (load == nullptr) {  // another thread's parse: not ours to judge
    return g_previous_loader != nullptr ? g_previous_loader(url, id, ctxt) : nullptr;
  }
  try {
    std::string real, bytes, reason;
    if (!CheckedSchemaPart(*load, url, real, bytes, reason)) {
      if (load->refusal.empty()) load->refusal = reason;
      return nullptr;
    }
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return nullptr;  // ParseXml refused
    xmlParserInputBufferPtr buffer = xmlParserInputBufferCreateMem(
        bytes.data(), static_cast<int>(bytes.size()), XML_CHAR_ENCODING_NONE);
    if (buffer == nullptr) return nullptr;
    xmlParserInputPtr input = xmlNewIOInputStream(ctxt, buffer, XML_CHAR_ENCODING_NONE);
    if (input == nullptr) {
      xmlFreeParserInputBuffer(buffer);
      return nullptr;
    }
    // The base of the file's own relative references.
    input->filename = reinterpret_cast<const char*>(xmlStrdup(BAD_CAST real.c_str()));
    return input;
  } catch (...) {
    if (load->refusal.empty()) load->refusal = std::string(msg::kOutOfMemory);
    return nullptr;
  }
}

// The loader above in place, and this thread's compile known to it, for a scope.
class SchemaLoadScope {
 public:
  explicit SchemaLoadScope(SchemaLoad& load) {
    g_previous_loader = xmlGetExternalEntityLoader();
    xmlSetExternalEntityLoader(LoadSchemaPart);
    t_schema_load = &load;
  }
  ~SchemaLoadScope() {
    t_schema_load = nullptr;
    xmlSetExternalEntityLoader(g_previous_loader);
    g_previous_loader = nullptr;
  }
  SchemaLoadScope(const SchemaLoadScope&) = delete;
  SchemaLoadScope& operator=(const SchemaLoadScope&) = delete;
};

struct SchemaParserCtxtFree {
  void operator()(xmlSchemaParserCtxt* p) const noexcept { xmlSchemaFreeParserCtxt(p); }
};

// The compiled schema of the file, compiled once per file version; nullptr with *error set.
std::shared_ptr<CompiledSchema> LoadSchema(const std::string& path, std::string* error) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  std::lock_guard<std::mutex> lock(CacheMutex());
  auto& cache = Cache();
  if (exists) {
    auto it = cache.find(path);
    if (it != cache.end() && it->second->size == st.st_size &&
        it->second->mtime.tv_sec == st.st_mtim.tv_sec &&
        it->second->mtime.tv_nsec == st.st_mtim.tv_nsec)
      return it->second;
  }
  auto compiled = std::make_shared<CompiledSchema>();
  compiled->doc = ParseXmlFile(path, error);
  if (!compiled->doc) return nullptr;
  SchemaLoad load;
  {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr) {
      *error = path + std::string(msg::kSchemaPartUnreadable) + std::strerror(errno);
      return nullptr;
    }
    load.root = resolved;
    load.root.erase(load.root.rfind('/') + 1);
  }
  const QuietGenericErrors quiet;
  const SchemaLoadScope scope(load);
  // The target namespace is the schema's own business: libxml2 reads it from the root.
  std::unique_ptr<xmlSchemaParserCtxt, SchemaParserCtxtFree> pctxt(
      xmlSchemaNewDocParserCtxt(compiled->doc.get()));
  if (!pctxt) {
    *error = std::string(msg::kSchemaNotParsed);
    return nullptr;
  }
  FirstError first;
  xmlSchemaSetParserStructuredErrors(pctxt.get(), OnSchemaError, &first);
  compiled->schema = xmlSchemaParse(pctxt.get());
  // A refused file fails the compile even where libxml2 would go on without it (an import).
  if (!load.refusal.empty()) {
    *error = load.refusal;
    return nullptr;
  }
  if (compiled->schema == nullptr) {
    *error = first.seen ? first.text : std::string(msg::kSchemaNotParsed);
    return nullptr;
  }
  compiled->mtime = st.st_mtim;
  compiled->size = st.st_size;
  cache[path] = compiled;
  return compiled;
}

struct ValidCtxtFree {
  void operator()(xmlSchemaValidCtxt* v) const noexcept { xmlSchemaFreeValidCtxt(v); }
};

// The hint for a first fault on an empty TwnNm, BIC (BICFI from pain.001.001.09 on) or Ustrd
// element, whatever its wording.
std::string_view HintFor(std::string_view local_name) {
  if (local_name == "TwnNm") return msg::kHintTwnNm;
  if (local_name == "BIC" || local_name == "BICFI") return msg::kHintBIC;
  if (local_name == "Ustrd") return msg::kHintUstrd;
  return {};
}

// The element a validator message names: "Element '{ns}local': ..." and, for a fault of one of
// its attributes, "Element '{ns}local', attribute 'a': ..." give "local" (the fault's node is
// then the element all the same). Empty when no element is named.
std::string_view NamedElement(std::string_view message) {
  constexpr std::string_view kHead = "Element '";
  if (message.substr(0, kHead.size()) != kHead) return {};
  message.remove_prefix(kHead.size());
  const auto element_end = std::min(message.find("': "), message.find("', attribute '"));
  if (element_end == std::string_view::npos) return {};
  std::string_view qname = message.substr(0, element_end);
  if (!qname.empty() && qname.front() == '{') {
    const auto close = qname.find('}');
    if (close == std::string_view::npos) return {};
    qname.remove_prefix(close + 1);
  }
  return qname;
}

// A schema check of a document as it is parsed, without a tree: the validator is plugged into
// the parse (xmlSchemaSAXPlug), and the elements are followed so that the first fault is
// pinned to the element a tree check would name: the one whose start, text or end was being
// checked (the events reach this object before the validator). Whether that element holds any
// text at all is known when it ends.
class StreamCheck : public XmlEventLayer {
 public:
  explicit StreamCheck(xmlSchemaValidCtxt* vctxt) : vctxt_(vctxt) {}

  bool Attach(xmlSAXHandler** sax, void** user_data) override {
    plug_ = xmlSchemaSAXPlug(vctxt_, sax, user_data);
    attached_ = plug_ != nullptr;
    return attached_;
  }
  void Detach() override {
    valid_ = xmlSchemaIsValid(vctxt_) == 1;
    xmlSchemaSAXUnplug(plug_);
    plug_ = nullptr;
  }

  XmlEvents Events() { return XmlEvents{OnStart, OnEnd, OnText, this}; }
  // The validator's messages: the first is kept, with the element it is about.
  static void OnFault(void* user, xmlErrorPtr error) noexcept {
    auto* check = static_cast<StreamCheck*>(user);
    if (check == nullptr || error == nullptr || error->level < XML_ERR_ERROR) return;
    check->last_code_ = error->code;
    if (check->fault_seen_) return;
    check->fault_seen_ = true;
    try {  // nothing may be thrown through the parser
      check->Pin(error);
    } catch (...) {
      check->out_of_memory_ = true;
    }
  }

  bool attached() const { return attached_; }
  bool valid() const { return valid_; }
  bool out_of_memory() const { return out_of_memory_; }

  // The first fault's text with the hint its element calls for.
  std::string Reason() const {
    std::string text = fault_seen_ ? fault_
                                   : "validation failed (" +
                                         std::to_string(last_code_ != 0 ? last_code_ : -1) + ")";
    if (subject_empty_) {
      if (std::string_view hint = HintFor(subject_name_); !hint.empty()) {
        text += msg::kHintBreak;
        text += hint;
      }
    }
    return text;
  }

 private:
  enum class Phase { kStart, kText, kEnd };

  // A fault is about the element whose start, text or end is being checked, or, when a child's
  // start shows that its parent may hold no element content, about that parent; the message
  // names it. Only a fault named on a hinted element needs its element found.
  void Pin(xmlErrorPtr error) {
    fault_ = MessageText(error->message);
    const std::string_view name = NamedElement(fault_);
    if (HintFor(name).empty()) return;
    subject_name_ = std::string(name);
    if (phase_ == Phase::kEnd && ended_.Is(name)) {
      subject_empty_ = !ended_.has_text;
      return;
    }
    std::size_t depth = open_.size();
    if (phase_ == Phase::kStart && depth >= 2 && open_[depth - 2].Is(name) &&
        (!open_[depth - 1].Is(name) || fault_.find("content is not allowed") != std::string::npos))
      --depth;
    while (depth > 0 && !open_[depth - 1].Is(name)) --depth;
    if (depth == 0) return;
    pending_ = true;
    pending_depth_ = depth - 1;
  }

  struct Element {
    const xmlChar* name = nullptr;
    bool has_text = false;
    bool Is(std::string_view local_name) const {
      return name != nullptr && local_name == reinterpret_cast<const char*>(name);
    }
  };
  static void OnStart(void* user, const xmlChar* local_name) noexcept {
    auto* check = static_cast<StreamCheck*>(user);
    try {
      check->open_.push_back({local_name, false});
    } catch (...) {
      check->out_of_memory_ = true;
      return;
    }
    check->phase_ = Phase::kStart;
  }
  static void OnText(void* user, const xmlChar*, int length) {
    auto* check = static_cast<StreamCheck*>(user);
    if (length > 0 && !check->open_.empty()) check->open_.back().has_text = true;
    check->phase_ = Phase::kText;
  }
  static void OnEnd(void* user) {
    auto* check = static_cast<StreamCheck*>(user);
    if (check->open_.empty()) return;
    check->ended_ = check->open_.back();
    check->open_.pop_back();
    if (!check->open_.empty() && check->ended_.has_text) check->open_.back().has_text = true;
    if (check->pending_ && check->pending_depth_ == check->open_.size()) {
      check->pending_ = false;
      check->subject_empty_ = !check->ended_.has_text;
    }
    check->phase_ = Phase::kEnd;
  }

  xmlSchemaValidCtxt* vctxt_;
  xmlSchemaSAXPlugPtr plug_ = nullptr;
  bool attached_ = false;
  bool valid_ = false;
  std::vector<Element> open_;
  Element ended_;
  Phase phase_ = Phase::kStart;
  bool fault_seen_ = false;
  std::string fault_;
  int last_code_ = 0;
  bool pending_ = false;  // the first fault's element is still open, at pending_depth_
  std::size_t pending_depth_ = 0;
  std::string subject_name_;    // the first fault's element, when it is one a hint is for
  bool subject_empty_ = false;  // ... and it holds no text
  bool out_of_memory_ = false;
};

}  // namespace

std::string SchemaFolder(const std::string& setting, const std::string& xsd_name) {
  if (!setting.empty()) return WithSlash(setting);
  if (const char* env = std::getenv("SORVALEN_SCHEMA_DIR"); env != nullptr && *env != '\0')
    return WithSlash(env);
  std::string library = LibraryFolder();
  if (!library.empty() && IsFile(library + xsd_name)) return library;
  const std::string installed = WithSlash(SORVALEN_INSTALL_DATADIR);
  if (IsFile(installed + xsd_name)) return installed;
  if (const std::string shipped = SORVALEN_SOURCE_DATADIR;
      !shipped.empty() && IsFile(WithSlash(shipped) + xsd_name))
    return WithSlash(shipped);
  return installed;
}

bool cXML::Validate(const std::string& strXMLPath, const std::string& strXMLstring,
                    const std::string& strXSDPath) noexcept {
  try {
    const std::string xsd = !strXSDPath.empty() && strXSDPath.front() == '/'
                                ? strXSDPath
                                : SchemaFolder(SchemaDir, strXSDPath) + strXSDPath;
    std::string reason;
    std::shared_ptr<CompiledSchema> schema = LoadSchema(xsd, &reason);
    if (!schema) {
      m_error = std::string(msg::kLoadXsdFailed) + reason;
      return false;
    }

    std::string file;
    std::string_view text;
    XmlInput input = XmlInput::kUtf8Text;
    if (!strXMLPath.empty()) {
      if (!ReadXmlFile(strXMLPath, file, &reason)) {
        m_error = std::string(msg::kLoadXmlFailed) + reason;
        return false;
      }
      text = file;
      input = XmlInput::kBytes;
    } else if (!strXMLstring.empty()) {
      text = strXMLstring;
    } else {
      m_error = std::string(msg::kNoXmlProvided);
      return false;
    }

    // Checked as it is parsed: no tree of the document is built.
    std::unique_ptr<xmlSchemaValidCtxt, ValidCtxtFree> vctxt(xmlSchemaNewValidCtxt(schema->schema));
    if (!vctxt) throw RuntimeError(msg::kOutOfMemory);
    StreamCheck check(vctxt.get());
    xmlSchemaSetValidStructuredErrors(vctxt.get(), StreamCheck::OnFault, &check);
    if (!ParseXmlEvents(text, check.Events(), &check, &reason, input)) {
      m_error = std::string(msg::kLoadXmlFailed) + reason;
      return false;
    }
    if (!check.attached() || check.out_of_memory()) throw RuntimeError(msg::kOutOfMemory);
    if (check.valid()) return true;
    m_error = check.Reason();
    return false;
  } catch (...) {
    try {
      m_error = CurrentExceptionText();
    } catch (...) {
    }
    return false;
  }
}

}  // namespace sorvalen
