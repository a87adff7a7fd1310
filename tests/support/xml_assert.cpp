/*
 * Checks XML held in a string by parsing it afresh for each assertion with libxml2. HasText and
 * CountAt turn a short path into XPath and look at the selected nodes, while ValidatesAgainst runs
 * the document through a schema. Parser and schema messages end up in the failure text.
 */
#include "support/xml_assert.h"

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <memory>
#include <sstream>

namespace sorvalen::test {
namespace {

struct DocFree {
  void operator()(xmlDoc* d) const { xmlFreeDoc(d); }
};
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Callback for both schema parsing and validation; user is the string that gathers the messages,
// one after the other.
void Collect(void* user, xmlErrorPtr error) {
  auto* out = static_cast<std::string*>(user);
  if (error && error->message) *out += error->message;
}

Doc Parse(const std::string& xml, std::string* messages) {
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (ctxt == nullptr) return nullptr;
  // The options forbid network access and keep libxml2 from printing errors itself.
  Doc doc(xmlCtxtReadMemory(ctxt, xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
  if (!doc && messages) {
    // The error belongs to the context, so its message is copied before the context is freed.
    if (const xmlError* e = xmlCtxtGetLastError(ctxt); e && e->message) *messages = e->message;
  }
  xmlFreeParserCtxt(ctxt);
  return doc;
}

// "Name" or "Name[predicate]" steps; the predicate is passed to XPath as it is.
std::string Query(const std::string& path) {
  std::string q;
  std::size_t start = 0;
  while (true) {
    std::size_t slash = path.find('/', start);
    std::string step = path.substr(start, slash == std::string::npos ? slash : slash - start);
    std::string predicate;
    if (auto bracket = step.find('['); bracket != std::string::npos) {
      predicate = step.substr(bracket);
      step.resize(bracket);
    }
    q += (start == 0 ? "//*[local-name()='" : "/*[local-name()='") + step + "']" + predicate;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return q;
}

struct XPathResult {
  Doc doc;
  xmlXPathObjectPtr obj = nullptr;
  // This body runs before the members are destroyed, so the result goes before the document whose
  // nodes it points to.
  ~XPathResult() {
    if (obj) xmlXPathFreeObject(obj);
  }
};

bool Select(const std::string& xml, const std::string& path, XPathResult& r) {
  r.doc = Parse(xml, nullptr);
  if (!r.doc) return false;
  xmlXPathContextPtr ctx = xmlXPathNewContext(r.doc.get());
  r.obj = xmlXPathEvalExpression(BAD_CAST Query(path).c_str(), ctx);
  xmlXPathFreeContext(ctx);
  // True means the query ran, not that it matched: the node set may still be null or empty, which
  // the callers test.
  return r.obj != nullptr;
}

}  // namespace

::testing::AssertionResult HasText(const std::string& xml, const std::string& path,
                                   const std::string& text) {
  XPathResult r;
  if (!Select(xml, path, r)) return ::testing::AssertionFailure() << "not XML or bad path " << path;
  if (r.obj->nodesetval == nullptr || r.obj->nodesetval->nodeNr == 0)
    return ::testing::AssertionFailure() << "no element at " << path;
  // Returns an allocated copy that xmlFree must release. It joins the text of all descendants:
  // <A>x<B>y</B></A> gives "xy".
  xmlChar* content = xmlNodeGetContent(r.obj->nodesetval->nodeTab[0]);
  std::string got = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  if (got == text) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << path << " holds \"" << got << "\", expected \"" << text << "\"";
}

int CountAt(const std::string& xml, const std::string& path) {
  XPathResult r;
  if (!Select(xml, path, r) || r.obj->nodesetval == nullptr) return 0;
  return r.obj->nodesetval->nodeNr;
}

::testing::AssertionResult ValidatesAgainst(const std::string& xml, const std::string& xsd_path) {
  std::string messages;
  Doc doc = Parse(xml, &messages);
  if (!doc) return ::testing::AssertionFailure() << "not well-formed: " << messages;
  xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(xsd_path.c_str());
  if (pctx == nullptr) return ::testing::AssertionFailure() << "cannot read " << xsd_path;
  xmlSchemaSetParserStructuredErrors(pctx, Collect, &messages);
  xmlSchemaPtr schema = xmlSchemaParse(pctx);
  xmlSchemaFreeParserCtxt(pctx);
  if (schema == nullptr) return ::testing::AssertionFailure() << "bad schema: " << messages;
  xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
  xmlSchemaSetValidStructuredErrors(vctx, Collect, &messages);
  int rc = xmlSchemaValidateDoc(vctx, doc.get());
  xmlSchemaFreeValidCtxt(vctx);
  xmlSchemaFree(schema);
  // Zero means valid; validation errors give a positive code and an internal failure gives -1.
  if (rc == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "schema errors: " << messages;
}

}  // namespace sorvalen::test
