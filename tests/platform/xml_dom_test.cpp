/*
 * Checks three ways of reading XML with libxml2: ParseXml and DomDocument build a tree,
 * ReceivedXml has its own form, and ParseXmlEvents reports to callbacks. Much of it concerns
 * refusal: documents with a DOCTYPE or too deep nesting must fail with a reason, print nothing and
 * leave referenced files unread. The readers are held against each other, so that input refused by
 * one is refused by the other. The rest covers node text, namespaces, copying nodes between
 * documents, saving, and how the declared encoding is applied.
 */
#include "platform/xml_dom.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/received_xml.h"
#include "support/paths.h"
#include "support/xml_assert.h"

namespace sorvalen {
namespace {

// Gives depth elements inside each other, so Nested(2) is <a><a></a></a>; a depth of 0 gives an
// empty string.
std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

TEST(XmlDomTest, RefusesHostileDocumentsWithoutReadingAnything) {
  const std::string dir = test::TempDir("xml_dom_hostile");
  test::WriteFileBytes(dir + "/secret.txt", "SECRET-CONTENT");
  // The entity names a file that really exists, so a parser that resolved it would bring the
  // marker text into its result or error.
  const std::string xxe = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" +
                          dir + "/secret.txt\">]>\n<r>&x;</r>";
  std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  // Each level refers ten times to the one below, and lol1 refers to lol. Fully expanded, lol9
  // would be 10^9 copies of a three-letter text from a very short document.
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k)
      laughs += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
    laughs += "\">";
  }
  laughs += "]>\n<lolz>&lol9;</lolz>";
  struct Case {
    const char* name;
    std::string xml;
    // Text the error must contain. An empty string is found in any error, so those rows ask only
    // for some reason, which the check for a non-empty error covers.
    const char* reason_part;
  } cases[] = {
      {"external_entity", xxe, "DOCTYPE"},
      {"billion_laughs", laughs, "DOCTYPE"},
      {"external_dtd", "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/x.dtd\"><r/>", "DOCTYPE"},
      {"deep_nesting", Nested(100000), "depth"},
      {"not_xml", "hello", ""},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    // libxml2 prints errors to stderr by default, so the capture shows whether that was silenced.
    // gtest allows one stderr capture at a time: it has to be fetched before the next one starts.
    testing::internal::CaptureStderr();
    std::string error;
    XmlDocPtr doc = ParseXml(c.xml, {}, &error);
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(doc, nullptr) << c.name;
    EXPECT_NE(error.find(c.reason_part), std::string::npos) << c.name << ": " << error;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(error.find("SECRET"), std::string::npos) << c.name;
    EXPECT_EQ(printed, "") << c.name;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReceivedXml::Parse(c.xml), nullptr) << c.name;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.name;
  }
}

TEST(XmlDomTest, PrintsNothingForBytesItsEncodingCannotConvert) {
  // libxml2 reports this fault outside the parse, through its generic error function.
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"U-TF8\"?>\n<a>\xEE" + std::string(200, ' ') + "</a>";
  testing::internal::CaptureStderr();
  const bool dom = ParseXml(xml) != nullptr;
  const bool received = ReceivedXml::Parse(xml) != nullptr;
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // Whether such a document loads is left open; both readers just have to decide alike.
  EXPECT_EQ(dom, received);
}

TEST(XmlDomTest, NestingWithinTheLimitLoads) {
  DomDocument doc;
  EXPECT_TRUE(doc.LoadXml(Nested(200)));
}

TEST(XmlDomTest, NamespacesAreDistinctInDocumentOrder) {
  DomDocument doc;
  ASSERT_TRUE(doc.LoadXml(
      "<a xmlns=\"urn:one\" xmlns:x=\"urn:two\"><b xmlns=\"urn:three\"/><x:c xmlns:y=\"urn:one\"/>"
      "<d xmlns:z=\"urn:four\"/></a>"));
  // Declarations count even when no element uses the prefix, as with urn:four. urn:one is declared
  // twice but listed once, at its first place.
  EXPECT_EQ(doc.Namespaces(),
            (std::vector<std::string>{"urn:one", "urn:two", "urn:three", "urn:four"}));
  DomDocument plain;
  ASSERT_TRUE(plain.LoadXml("<a><b/></a>"));
  EXPECT_TRUE(plain.Namespaces().empty());
  // A document that was never loaded gives an empty list as well.
  EXPECT_TRUE(DomDocument().Namespaces().empty());
}

TEST(XmlDomTest, LoadFileReportsMissingFile) {
  DomDocument doc;
  EXPECT_FALSE(doc.Load(test::TempDir("xml_dom_missing") + "/none.xml"));
  // The error must name the file that could not be read.
  EXPECT_NE(doc.error().find("none.xml"), std::string::npos);
  EXPECT_FALSE(doc.IsLoaded());
}

// NodeText builds the text itself; it must give what libxml2's own content function gives.
TEST(XmlDomTest, NodeTextIsTheNodeContent) {
  DomDocument doc;
  ASSERT_TRUE(doc.LoadXml(
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a xmlns=\"urn:a\" xmlns:q=\"urn:q\">"
      "t1<b>short</b><!-- note --><c><![CDATA[<raw> & ]]>x&amp;y&#65;<?pi data?><d>"
      "a text longer than the sixteen bytes kept inside a node</d></c>"
      "<e q:v=\"1&amp;2&#66;\" w=\"\"/><f/>\n  <g>\xe6\xf8\xe5</g></a>"));
  std::vector<const xmlNode*> nodes;
  // Walks the tree in document order without recursion: down to the first child, else on to the
  // next sibling, else up until an ancestor has one.
  for (const xmlNode* n = doc.DocumentElement(); n != nullptr;) {
    nodes.push_back(n);
    // Only elements may be asked for properties, as other node types use that memory differently.
    // An xmlAttr starts with the same fields as an xmlNode, which is what makes the cast work.
    for (const xmlAttr* a = n->type == XML_ELEMENT_NODE ? n->properties : nullptr; a; a = a->next)
      nodes.push_back(reinterpret_cast<const xmlNode*>(a));
    if (n->children != nullptr) {
      n = n->children;
      continue;
    }
    while (n != nullptr && n->next == nullptr) n = n->parent;
    // After the last node the climb passes the root and the document, which has neither sibling
    // nor parent, so n is null and the walk ends.
    if (n != nullptr) n = n->next;
  }
  // Guards against a walk that stops early and leaves the loop below with little to compare.
  ASSERT_GT(nodes.size(), 15u);
  for (const xmlNode* n : nodes) {
    // The returned buffer belongs to the caller and may be null, which counts as empty text here.
    xmlChar* content = xmlNodeGetContent(n);
    const std::string want = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    EXPECT_EQ(NodeText(n), want) << "node type " << n->type;
  }
  EXPECT_EQ(NodeText(nullptr), "");
  std::string appended = "x";
  // The first child of the root is the text t1, so its next sibling is b. The text must be added
  // to what the string already holds.
  AppendNodeText(doc.DocumentElement()->children->next, appended);
  EXPECT_EQ(appended, "xshort");

  // Short texts are kept inside their nodes; changing such a parsed node stays sound.
  xmlNode* short_text = doc.DocumentElement()->children->next->children;
  ASSERT_EQ(short_text->type, XML_TEXT_NODE);
  xmlNodeAddContent(short_text, BAD_CAST " and now a much longer text");
  EXPECT_EQ(NodeText(short_text), "short and now a much longer text");
  xmlNodeSetContent(short_text, BAD_CAST "s");
  EXPECT_EQ(NodeText(doc.DocumentElement()->children->next), "s");
}

TEST(XmlDomTest, BuildsCopiesAndSaves) {
  DomDocument source;
  ASSERT_TRUE(source.LoadXml("<Document xmlns=\"urn:src\"><Ntry><Amt>5</Amt></Ntry></Document>"));
  xmlNode* entry = source.DocumentElement()->children;

  DomDocument part;
  part.CreateEmpty();
  xmlNode* root = part.CreateElement("Document");
  part.SetDocumentElement(root);
  SetAttribute(root, "xmlns", "urn:src");
  SetAttribute(root, "Id", "P1");
  xmlNode* copy = AppendChild(root, entry);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, entry);  // copied, the source keeps its node
  EXPECT_EQ(source.DocumentElement()->children, entry);
  EXPECT_EQ(LocalName(copy), "Ntry");
  EXPECT_EQ(NodeText(copy), "5");
  EXPECT_EQ(NodeXml(copy), "<Ntry xmlns=\"urn:src\"><Amt>5</Amt></Ntry>");  // keeps its namespace

  const std::string xml = part.ToXml();
  EXPECT_TRUE(test::HasText(xml, "Document/Ntry/Amt", "5"));
  DomDocument again;
  ASSERT_TRUE(again.LoadXml(xml));
  // The root's xmlns attribute and the namespace carried by the copied entry have the same URI, so
  // reading the text back finds one namespace, not two.
  EXPECT_EQ(again.Namespaces(), std::vector<std::string>{"urn:src"});
  EXPECT_EQ(LocalName(again.DocumentElement()->children), "Ntry");

  const std::string path = test::TempDir("xml_dom_save") + "/part.xml";
  ASSERT_TRUE(part.Save(path));
  EXPECT_EQ(test::ReadFileBytes(path), xml);
  // Save does not create missing directories; it returns false and sets the error.
  EXPECT_FALSE(part.Save(test::TempDir("xml_dom_save") + "/no/such/dir/part.xml"));
  EXPECT_FALSE(part.error().empty());
}

}  // namespace
}  // namespace sorvalen

namespace sorvalen {
namespace {

// Copies the text and frees libxml2's buffer, so callers have nothing to release. It avoids
// NodeText, which keeps these checks independent of that function.
std::string RootText(const XmlDocPtr& doc) {
  xmlChar* content = xmlNodeGetContent(xmlDocGetRootElement(doc.get()));
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// Text held in a string buffer is UTF-8 already: its declaration must not decode it again.
// Bytes from a file follow their declaration.
TEST(XmlDomTest, DeclaredEncodingAppliesToBytesNotToText) {
  const std::string decl = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
  // C3 B8 is ø in UTF-8. Decoded once more as ISO 8859-1 it would turn into two characters, C3 83
  // C2 B8.
  XmlDocPtr text = ParseXml(decl + "<N>Bj\xC3\xB8rn</N>", {}, nullptr, XmlInput::kUtf8Text);
  ASSERT_TRUE(text);
  EXPECT_EQ(RootText(text), "Bj\xC3\xB8rn");
  // Without the last argument the input counts as bytes, so the declaration applies and F8 becomes
  // C3 B8.
  XmlDocPtr bytes = ParseXml(decl + "<N>Bj\xF8rn</N>");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(RootText(bytes), "Bj\xC3\xB8rn");
}

}  // namespace
}  // namespace sorvalen

namespace sorvalen {
namespace {

// What ParseXmlEvents reported: "<name" at a start, ">" at an end, the texts as they came.
struct Recorded {
  std::string log;
  // The lambdas capture nothing and reach the record through the user pointer. That pointer is the
  // address of r, so r must outlive the parse.
  static XmlEvents For(Recorded& r) {
    return XmlEvents{[](void* user, const xmlChar* name) {
                       static_cast<Recorded*>(user)->log +=
                           "<" + std::string(reinterpret_cast<const char*>(name));
                     },
                     [](void* user) { static_cast<Recorded*>(user)->log += ">"; },
                     [](void* user, const xmlChar* text, int length) {
                       // Uses the length given and does not look for a terminating zero.
                       static_cast<Recorded*>(user)->log.append(reinterpret_cast<const char*>(text),
                                                                length);
                     },
                     &r};
  }
};

TEST(XmlDomTest, EventsComeInDocumentOrderWithTheirTexts) {
  Recorded r;
  ASSERT_TRUE(
      ParseXmlEvents("<?xml version=\"1.0\"?>\n<a x=\"1\"><b>t &amp; <![CDATA[c]]></b><c/>"
                     "<!-- no --><?pi no?></a>",
                     Recorded::For(r), nullptr));
  // Escapes and CDATA arrive as plain text, while the attribute, comment and instruction leave no
  // trace. The empty c gives a start and an end, and the last ">" closes a.
  EXPECT_EQ(r.log, "<a<bt & c><c>>");
}

// The event parse refuses what ParseXml refuses, with the same reason, and reads nothing.
TEST(XmlDomTest, EventParseRefusesWhatTheTreeParseRefuses) {
  const std::string dir = test::TempDir("xml_dom_events");
  test::WriteFileBytes(dir + "/secret.txt", "SECRET-CONTENT");
  const std::string cases[] = {
      "<!DOCTYPE r [<!ENTITY x SYSTEM \"file://" + dir + "/secret.txt\">]>\n<r>&x;</r>",
      "<!DOCTYPE r SYSTEM \"http://127.0.0.1:1/x.dtd\"><r/>",
      "<r>&undeclared;</r>",
      Nested(100000),
      "<a><b></a>",
      "<a/>\n<b/>",
      "hello",
      "",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><N>Bj\xF8rn</N><",
  };
  for (const std::string& xml : cases) {
    // Either way of reading the input must refuse every case. In the last one the stray "<" after
    // the root is a fault even where the declared encoding makes F8 valid.
    for (XmlInput input : {XmlInput::kBytes, XmlInput::kUtf8Text}) {
      std::string tree_error, event_error;
      EXPECT_EQ(ParseXml(xml, {}, &tree_error, input), nullptr) << xml.substr(0, 80);
      testing::internal::CaptureStderr();
      Recorded r;
      EXPECT_FALSE(ParseXmlEvents(xml, Recorded::For(r), nullptr, &event_error, input));
      EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
      // The whole message must match, so callers can switch between the two parsers without a
      // change in what they report.
      EXPECT_EQ(event_error, tree_error) << xml.substr(0, 80);
      // The log is checked although the parse failed, since events may have come before the fault.
      EXPECT_EQ(r.log.find("SECRET"), std::string::npos);
    }
  }
}

TEST(XmlDomTest, EventParseReadsLargeDocumentsPieceByPiece) {
  // Far more than the parser's look-ahead limit (10 MB) between the root's tags.
  std::string xml = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>";
  std::size_t utf8_text = 0;
  for (int i = 0; i < 600000; ++i) {
    const std::string number = std::to_string(i);
    xml += "<e>d\xF8gn " + number + "</e>\n";
    // The 6 is d, two bytes for ø, g, n and the blank. The first element thus adds 6 + 1 + 1 = 8
    // bytes, although ø is one byte in the input.
    utf8_text += 6 + number.size() + 1;  // "døgn N" in UTF-8 and the line break
  }
  xml += "</r>";
  struct Count {
    long elements = 0;
    std::size_t text = 0;
  } count;
  // The end callback is null, so a caller may leave out events it does not need.
  XmlEvents events{[](void* user, const xmlChar*) { ++static_cast<Count*>(user)->elements; },
                   nullptr,
                   [](void* user, const xmlChar*, int length) {
                     // Adds up lengths instead of counting calls, because one text may come in
                     // several pieces.
                     static_cast<Count*>(user)->text += static_cast<std::size_t>(length);
                   },
                   &count};
  std::string error;
  // Makes sure the input really passes the limit; it comes to about 11.3 million bytes.
  ASSERT_GT(xml.size(), 10u * 1000 * 1000);
  ASSERT_TRUE(ParseXmlEvents(xml, events, nullptr, &error)) << error;
  // The 600000 e elements and the root.
  EXPECT_EQ(count.elements, 600001);
  EXPECT_EQ(count.text, utf8_text);
}

}  // namespace
}  // namespace sorvalen
