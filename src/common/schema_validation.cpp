#include "common/schema_validation.h"

#include <dlfcn.h>
#include <libxml/xmlschemas.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "common/errors.h"
#include "common/messages.h"
#include "platform/xml_dom.h"

#ifndef SORVALEN_INSTALL_DATADIR
#define SORVALEN_INSTALL_DATADIR "/usr/local/share/sorvalen"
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

std::string Trim(const char* message) {
  std::string text = message ? message : "";
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// The first error of a schema parse or validation: its text and, for validation, its element.
struct FirstError {
  std::string text;
  const xmlNode* node = nullptr;
  bool seen = false;
};

void OnSchemaError(void* user, xmlErrorPtr error) {
  auto* first = static_cast<FirstError*>(user);
  if (first == nullptr || error == nullptr || first->seen || error->level < XML_ERR_ERROR) return;
  first->seen = true;
  first->text = Trim(error->message);
  first->node = static_cast<const xmlNode*>(error->node);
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
  // The target namespace is the schema's own business: libxml2 reads it from the root.
  xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewDocParserCtxt(compiled->doc.get());
  if (pctxt == nullptr) {
    *error = std::string(msg::kSchemaNotParsed);
    return nullptr;
  }
  FirstError first;
  xmlSchemaSetParserStructuredErrors(pctxt, OnSchemaError, &first);
  compiled->schema = xmlSchemaParse(pctxt);
  xmlSchemaFreeParserCtxt(pctxt);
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

// The hint for a first fault on an empty TwnNm, BIC or Ustrd element, whatever its wording.
std::string_view HintFor(const xmlNode* node) {
  if (node == nullptr || node->type != XML_ELEMENT_NODE || !NodeText(node).empty()) return {};
  const std::string_view name = LocalName(node);
  if (name == "TwnNm") return msg::kHintTwnNm;
  if (name == "BIC") return msg::kHintBIC;
  if (name == "Ustrd") return msg::kHintUstrd;
  return {};
}

}  // namespace

std::string SchemaFolder(const std::string& setting, const std::string& xsd_name) {
  if (!setting.empty()) return WithSlash(setting);
  if (const char* env = std::getenv("SORVALEN_SCHEMA_DIR"); env != nullptr && *env != '\0')
    return WithSlash(env);
  std::string library = LibraryFolder();
  if (!library.empty() && IsFile(library + xsd_name)) return library;
  return WithSlash(SORVALEN_INSTALL_DATADIR);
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

    XmlDocPtr doc;
    if (!strXMLPath.empty()) {
      doc = ParseXmlFile(strXMLPath, &reason);
    } else if (!strXMLstring.empty()) {
      doc = ParseXml(strXMLstring, {}, &reason, XmlInput::kUtf8Text);
    } else {
      m_error = std::string(msg::kNoXmlProvided);
      return false;
    }
    if (!doc) {
      m_error = std::string(msg::kLoadXmlFailed) + reason;
      return false;
    }

    std::unique_ptr<xmlSchemaValidCtxt, ValidCtxtFree> vctxt(xmlSchemaNewValidCtxt(schema->schema));
    if (!vctxt) throw RuntimeError(msg::kOutOfMemory);
    FirstError first;
    xmlSchemaSetValidStructuredErrors(vctxt.get(), OnSchemaError, &first);
    const int rc = xmlSchemaValidateDoc(vctxt.get(), doc.get());
    if (rc == 0) return true;
    std::string text = first.seen ? first.text : "validation failed (" + std::to_string(rc) + ")";
    if (std::string_view hint = HintFor(first.node); !hint.empty()) {
      text += msg::kHintBreak;
      text += hint;
    }
    m_error = std::move(text);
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
