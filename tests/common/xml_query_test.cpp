/*
 * Checks path lookups over two forms of a parsed document: the libxml2 tree and the received form
 * that ReceivedXml builds. The tree's behaviour is pinned down first with fixed answers and then
 * serves as the yardstick, as the same paths run from paired nodes of both forms. The two batch
 * helpers, PathQuery and ElementIndex, are in turn compared with single lookups on the received
 * form. Names match by their local part in a default namespace or in none, and steps may skip
 * levels unless the path is anchored.
 */
#include "common/xml_query.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/xml_dom.h"

namespace sorvalen {
namespace {

// The second entry differs from the first in having text split over a nested element and an empty
// element, so a lookup that mixes up the entries shows.
constexpr const char* kNamespaced =
    "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.03\">"
    "<Rpt><GrpHdr><MsgId>M1</MsgId></GrpHdr>"
    "<Ntry><Amt Ccy=\"NOK\">1234.50</Amt><Dtls><Ref>A</Ref></Dtls></Ntry>"
    "<Ntry><Amt Ccy=\"EUR\">7</Amt><Dtls><Ref>B<i>c</i></Ref></Dtls><Empty/></Ntry>"
    "</Rpt></Document>";

// The parameter tells whether the namespace declaration is removed; each expectation must hold
// both ways.
class XmlQueryTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::string xml = kNamespaced;
    if (GetParam())
      xml.replace(xml.find(" xmlns="),
                  std::string(" xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.03\"").size(),
                  "");
    ASSERT_TRUE(doc_.LoadXml(xml));
  }
  // The document node itself, above the root element, so an anchored path from here begins with
  // the root's name. It belongs to doc_.
  const xmlNode* Doc() const { return doc_.AsNode(); }
  DomDocument doc_;
};

TEST_P(XmlQueryTest, AnchoredAndDescendantPaths) {
  // The third argument asks for the locale's decimal separator and the fourth anchors the path, so
  // that each step must be a direct child of the one before.
  EXPECT_EQ(GetPathText(Doc(), "Document/Rpt/GrpHdr/MsgId", false, true), "M1");
  EXPECT_EQ(GetPathText(Doc(), "GrpHdr/MsgId"), "M1");
  // Anchored from the document: the first name must be the root.
  EXPECT_EQ(GetPathText(Doc(), "Rpt/GrpHdr/MsgId", false, true), "");
  EXPECT_EQ(GetPathText(Doc(), "Rpt/MsgId"), "M1");
  // First match in document order; text content includes descendants.
  EXPECT_EQ(GetPathText(Doc(), "Ntry/Ref"), "A");
  EXPECT_EQ(GetPathAttribute(Doc(), "Ntry/Amt", "Ccy"), "NOK");
  EXPECT_EQ(GetPathAttribute(Doc(), "Ntry/Amt", "Missing"), "");
  EXPECT_EQ(CountPathNodes(Doc(), "Ntry"), 2u);
  EXPECT_EQ(CountPathNodes(Doc(), "Rpt/Dtls"), 2u);
  EXPECT_EQ(CountPathNodes(Doc(), "Nothing"), 0u);
  EXPECT_EQ(CountPathNodes(nullptr, "Ntry"), 0u);
  EXPECT_EQ(GetPathText(nullptr, "Ntry"), "");
  EXPECT_EQ(SelectPathNode(Doc(), "Nothing"), nullptr);
  EXPECT_EQ(GetPathText(Doc(), "Empty"), "");
  // A quote in a name finds nothing, rather than breaking the lookup.
  EXPECT_EQ(GetPathText(Doc(), "Bad'Name"), "");

  auto entries = SelectPathNodes(Doc(), "Ntry");
  ASSERT_EQ(entries.size(), 2u);
  // The text "B" and that of the nested element are joined to "Bc".
  EXPECT_EQ(GetPathText(entries[1], "Ref"), "Bc");
  EXPECT_EQ(GetPathText(entries[1], "Dtls/Ref", false, true), "Bc");
  // Anchored, the first step must be a child of the entry, and Ref lies one level further down.
  EXPECT_EQ(GetPathText(entries[1], "Ref", false, true), "");
  EXPECT_EQ(GetPathAttribute(entries[1], "Amt", "Ccy", false, true), "EUR");
  // Context-relative: the second entry does not see the first one's elements.
  EXPECT_EQ(CountPathNodes(entries[1], "Amt"), 1u);
}

TEST_P(XmlQueryTest, DescendantStepsSkipLevelsButKeepOrder) {
  // Dtls/Ref under Rpt at any depth; Ntry not between them is still fine.
  auto refs = SelectPathNodes(Doc(), "Document/Ref");
  ASSERT_EQ(refs.size(), 2u);
  // An empty path selects the context node itself.
  EXPECT_EQ(GetPathText(refs[0], ""), "A");
  // Levels may be skipped but not turned around: no Ntry lies below a Ref.
  EXPECT_EQ(CountPathNodes(Doc(), "Ref/Ntry"), 0u);
  EXPECT_EQ(CountPathNodes(Doc(), "Document/Rpt/Ntry/Dtls/Ref/i"), 1u);
}

// The names label the two runs and must differ from each other.
INSTANTIATE_TEST_SUITE_P(Namespaces, XmlQueryTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "none" : "default"; });

// Names repeat at several depths and nest in themselves, so first matches, document order and
// the ancestor rule are all exercised.
constexpr const char* kNested =
    "<Document xmlns=\"urn:x\" xmlns:p=\"urn:p\"><N>"
    "<E><B><C>1</C></B><D><T><R><I>a</I></R><A p:c=\"EUR\" c=\"NOK\">1.5</A>"
    "<M><S><V>x</V></S><S><V>y</V><T><R><I>inner</I></R></T></S></M></T></D></E>"
    "<E><D><T><A>2</A><X><R><I>deep</I></R></X><M><U>u1</U><U>u2</U></M></T></D>"
    "<D><E><D><T><R><I>nested</I></R></T></D></E></D></E>"
    "<E/><R><I>outside</I></R></N></Document>";

// A failed parse is reported here but does not stop the test, and the null pointer is still
// returned. Callers keep the pointer for as long as they use nodes of the document.
std::shared_ptr<const ReceivedXml> Received(std::string_view xml) {
  auto doc = ReceivedXml::Parse(xml);
  EXPECT_NE(doc, nullptr);
  return doc;
}

// The texts of nodes, for comparing matches across the two document forms.
template <class Nodes>
std::vector<std::string> Texts(const Nodes& nodes) {
  std::vector<std::string> texts;
  for (const auto& n : nodes) texts.push_back(ElementText(n));
  return texts;
}

// Compares text, matches, counts and attributes for each context, path and anchoring, so the tree
// supplies the expected values and none are written out here.
TEST(XmlQueryTest, ReceivedDocumentsAnswerAsTheDomDoes) {
  // Besides ordinary paths the list has an empty one, an empty step, a quote and prefixed names,
  // since both forms must also agree on paths that may find nothing.
  constexpr std::string_view kPaths[] = {"",
                                         "R/I",
                                         "A",
                                         "M/S/V",
                                         "M/U",
                                         "S",
                                         "T/R/I",
                                         "Nothing",
                                         "X/I",
                                         "T",
                                         "I",
                                         "E/D/T",
                                         "D/T",
                                         "M/S/T/R/I",
                                         "N/E",
                                         "N//E",
                                         "Bad'Name",
                                         "Document",
                                         "Document/N/E/D/T/A",
                                         "Rpt/Ntry/Amt",
                                         "Dtls/Ref",
                                         "Ntry/Ref/i",
                                         "Ntry",
                                         "GrpHdr/MsgId",
                                         "Document/Rpt/GrpHdr/MsgId",
                                         "a:Amt",
                                         "a:Document/Amt"};
  // Prefixes never declared: libxml2's tree names such elements and attributes by their
  // qualified names.
  constexpr const char* kUndeclared =
      "<a:Document xmlns:c=\"urn:c\" b:v=\"1\"><a:Amt Ccy=\"NOK\" q:Ccy=\"EUR\">1.50</a:Amt>"
      "<c:Amt>2</c:Amt><Amt>3</Amt></a:Document>";
  for (const char* xml : {kNested, kNamespaced, kUndeclared}) {
    DomDocument dom;
    ASSERT_TRUE(dom.LoadXml(xml));
    const auto doc = Received(xml);
    ASSERT_NE(doc, nullptr);
    // Contexts in both forms, paired by position in the same selections.
    std::vector<std::pair<const xmlNode*, XNode>> contexts = {{dom.AsNode(), doc->Document()}};
    for (std::string_view path : {"T", "E", "D", "Ntry", "Amt"}) {
      const auto a = SelectPathNodes(dom.AsNode(), path);
      const auto b = SelectPathNodes(doc->Document(), path);
      // Must stop the test, as the loop below uses one index for both lists.
      ASSERT_EQ(a.size(), b.size()) << path;
      for (std::size_t i = 0; i < a.size(); ++i) contexts.emplace_back(a[i], b[i]);
    }
    for (const auto& [d, x] : contexts) {
      // Confirms that the pair has the same content before any path is tried from it.
      ASSERT_EQ(ElementText(d), ElementText(x));
      for (std::string_view path : kPaths) {
        for (bool anchored : {false, true}) {
          SCOPED_TRACE(std::string(path) + (anchored ? " anchored" : ""));
          EXPECT_EQ(GetPathText(d, path, false, anchored), GetPathText(x, path, false, anchored));
          EXPECT_EQ(Texts(SelectPathNodes(d, path, anchored)),
                    Texts(SelectPathNodes(x, path, anchored)));
          EXPECT_EQ(CountPathNodes(d, path, anchored), CountPathNodes(x, path, anchored));
          // Nodes of the two forms cannot be compared directly, so just found or not found is; the
          // texts above cover which nodes they are.
          EXPECT_EQ(SelectPathNode(d, path, anchored) == nullptr,
                    !SelectPathNode(x, path, anchored));
          // Plain and prefixed names are separate attributes: in kNested "c" is NOK and "p:c" is
          // EUR on the same element, while "q:c" is not there.
          for (std::string_view attribute : {"Ccy", "c", "p:c", "q:c", "xmlns", "q:Ccy", "b:v"}) {
            EXPECT_EQ(GetPathAttribute(d, path, attribute, false, anchored),
                      GetPathAttribute(x, path, attribute, false, anchored));
          }
        }
      }
    }
  }
  // An empty node as context gives empty results, even for the empty path that otherwise returns
  // the context.
  EXPECT_EQ(GetPathText(XNode(), "Ntry"), "");
  EXPECT_EQ(CountPathNodes(XNode(), "Ntry"), 0u);
  EXPECT_FALSE(SelectPathNode(XNode(), ""));
}

TEST(XmlQueryTest, ReceivedDocumentsKeepTextAttributesAndNamespacesExactly) {
  const auto doc = Received(
      "<?xml version=\"1.0\"?><a xmlns=\"urn:one\" xmlns:p=\"urn:two\">x<!-- c -->y"
      "<b p:v=\"1 &amp; 2&#38;3 &lt;&#x41;\" v=\"&#38;#38;\">&lt;t&gt;<![CDATA[<raw>&amp;]]></b>"
      "<?pi data?>z<c xmlns:q=\"urn:one\" xmlns:r=\"urn:three\"/></a>");
  ASSERT_NE(doc, nullptr);
  // Comments and processing instructions add nothing, and the text on both sides of them is
  // joined. Inside CDATA "&amp;" stays as five characters, while "&lt;" outside it becomes "<".
  EXPECT_EQ(ElementText(doc->Document()), "xy<t><raw>&amp;z");
  EXPECT_EQ(GetPathText(doc->Document(), "b"), "<t><raw>&amp;");
  EXPECT_EQ(GetPathAttribute(doc->Document(), "b", "p:v"), "1 & 2&3 <A");
  // References are resolved once: "&#38;#38;" gives "&#38;", which must not be resolved again to
  // "&".
  EXPECT_EQ(GetPathAttribute(doc->Document(), "b", "v"), "&#38;");
  // Listed in order of first declaration. "urn:one" is declared twice, under different prefixes,
  // and appears once.
  EXPECT_EQ(doc->Namespaces(), (std::vector<std::string>{"urn:one", "urn:two", "urn:three"}));
}

TEST(XmlQueryTest, ReceivedDocumentsRefuseWhatTheDomRefuses) {
  // A run of text one byte over the tree's limit for a text node, and the same split by a
  // comment (two nodes within the limit).
  const std::string big(10'000'001, 'x');
  const std::string over = "<a>" + big + "</a>";
  // The pieces are 5,000,000 and 5,000,001 bytes long.
  const std::string split =
      "<a>" + big.substr(0, 5'000'000) + "<!---->" + big.substr(5'000'000) + "</a>";
  for (const std::string* xml : {&over, &split}) {
    std::string dom_error, error;
    // The tree's own outcome is the expected one, so the test does not state which of the two
    // texts is refused, just that both parsers agree and that an error text appears in the same
    // cases.
    const bool dom = ParseXml(*xml, {}, &dom_error) != nullptr;
    EXPECT_EQ(ReceivedXml::Parse(*xml, &error) != nullptr, dom) << dom_error;
    EXPECT_EQ(error.empty(), dom_error.empty());
  }
  // In turn: nothing, text without an element, an element left open, a document type declaration,
  // and an entity that is not declared. Each must also leave a message.
  for (std::string_view xml : {"", "hello", "<a>", "<!DOCTYPE a><a/>", "<a>&x;</a>"}) {
    std::string error;
    EXPECT_EQ(ReceivedXml::Parse(xml, &error), nullptr) << xml;
    EXPECT_FALSE(error.empty()) << xml;
  }
}

// A PathQuery looks up a fixed list of paths in one run, with results fetched by their index in
// that list.
TEST(XmlQueryTest, PathQueryGivesWhatSingleQueriesGive) {
  const auto doc = Received(kNested);
  ASSERT_NE(doc, nullptr);
  // The flag asks for all matches; without it the first match alone is kept. This decides which
  // getters are compared below: All for the former, First and Text for the latter.
  constexpr PathQuery::Spec kSpecs[] = {
      {"R/I"},         {"A"},       {"M/S/V"},    {"M/U", true}, {"S", true},
      {"T/R/I", true}, {"Nothing"}, {"Bad'Name"}, {"X/I"},       {"T"},
      {"", false},     {"I", true}, {"E/D/T"},    {"D/T", true}, {"M/S/T/R/I"},
  };
  PathQuery q(kSpecs);
  std::vector<XNode> contexts = {doc->Document()};
  for (XNode n : SelectPathNodes(doc->Document(), "T")) contexts.push_back(n);
  for (XNode n : SelectPathNodes(doc->Document(), "E")) contexts.push_back(n);
  // The empty context comes after contexts with matches, so results kept from an earlier run would
  // show.
  contexts.push_back(XNode());
  for (int round = 0; round < 2; ++round) {  // the second round reuses the looked-up names
    for (XNode context : contexts) {
      // Each run replaces the results of the one before, so they must be read before the next
      // context.
      q.Run(context);
      for (std::size_t i = 0; i < std::size(kSpecs); ++i) {
        SCOPED_TRACE(std::string(kSpecs[i].path));
        if (kSpecs[i].all) {
          EXPECT_EQ(q.All(i), SelectPathNodes(context, kSpecs[i].path));
        } else {
          EXPECT_EQ(q.First(i), SelectPathNode(context, kSpecs[i].path));
          EXPECT_EQ(q.Text(i), GetPathText(context, kSpecs[i].path));
        }
      }
    }
  }
  const XNode t = SelectPathNode(doc->Document(), "T");
  q.Run(t);
  // Index 0 is "R/I" and index 1 is "A". The first T holds the text "a" and an A with both a plain
  // and a prefixed c attribute.
  EXPECT_EQ(q.Text(0), "a");
  EXPECT_EQ(q.Attribute(1, "Ccy"), "");
  EXPECT_EQ(q.Attribute(1, "c"), "NOK");
  EXPECT_EQ(q.Attribute(1, "p:c"), "EUR");
  EXPECT_EQ(q.Attribute(1, "q:c"), "");
  EXPECT_EQ(q.Text(1, true), GetPathText(t, "A", true));
  // One query object may serve another document: the names are looked up again.
  const auto other = Received("<x><T><R><I>other</I></R></T></x>");
  q.Run(SelectPathNode(other->Document(), "T"));
  EXPECT_EQ(q.Text(0), "other");
}

TEST(XmlQueryTest, ElementIndexListsWhatSelectPathNodesLists) {
  const auto doc = Received(kNested);
  ASSERT_NE(doc, nullptr);
  constexpr std::string_view kNames[] = {"E", "D", "T", "R", "Missing"};
  const ElementIndex index(doc->Document(), kNames);
  // The root and every indexed element serve as contexts. E and T nest within themselves in
  // kNested, so an element's own range must leave out itself but include deeper ones of the same
  // name.
  std::vector<ElementIndex::Entry> contexts = {index.Root()};
  for (std::size_t k = 0; k < std::size(kNames); ++k)
    for (const auto& e : index.Below(index.Root(), k)) contexts.push_back(e);
  for (const ElementIndex::Entry& context : contexts) {
    for (std::size_t k = 0; k < std::size(kNames); ++k) {
      std::vector<XNode> got;
      for (const auto& e : index.Below(context, k)) got.push_back(e.node);
      // Compares the nodes and their order, as a plain count would miss a wrong sequence.
      EXPECT_EQ(got, SelectPathNodes(context.node, kNames[k])) << kNames[k];
    }
  }
  const XNode d = doc->Document();
  const auto matches = SelectPathNodes(d, "E/D/T");
  for (XNode t : SelectPathNodes(d, "T")) {
    // The expected answer is whether the full selection from the same context contains this
    // element.
    const bool want = std::find(matches.begin(), matches.end(), t) != matches.end();
    EXPECT_EQ(ElementIndex::Matches(t, d, "E/D/T"), want);
  }
  // Each T in kNested lies below a D and an E, so this supplies a case that must not match: N
  // contains the E elements and has none above it.
  EXPECT_FALSE(ElementIndex::Matches(SelectPathNode(d, "N"), d, "E/N"));
  const ElementIndex empty(XNode(), kNames);
  // An index over an empty node still has a root to ask from, and it lists nothing.
  EXPECT_TRUE(empty.Below(empty.Root(), 0).empty());
}

TEST(XmlQueryDecimalTest, ReplacesPointByLocaleSeparator) {
  DomDocument doc;
  ASSERT_TRUE(doc.LoadXml("<a><Amt v=\"1.5\">1234.50</Amt></a>"));
  // Asking for the locale's separator changes nothing while that separator is a point.
  EXPECT_EQ(GetPathText(doc.AsNode(), "Amt", true), "1234.50");
  locale_t comma = newlocale(LC_NUMERIC_MASK, "nb_NO.UTF-8", nullptr);
  if (comma == nullptr) comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr);
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  // Applies to this thread alone and takes effect for the lookups that follow; no document has to
  // be parsed again, since the replacement happens when the text is read.
  locale_t previous = uselocale(comma);
  EXPECT_EQ(GetPathText(doc.AsNode(), "Amt", true), "1234,50");
  EXPECT_EQ(GetPathAttribute(doc.AsNode(), "Amt", "v", true), "1,5");
  // Without the flag the text comes back as it stands in the document, whatever the locale.
  EXPECT_EQ(GetPathText(doc.AsNode(), "Amt", false), "1234.50");
  const auto received = Received("<a><Amt v=\"1.5\">1234.50</Amt></a>");
  EXPECT_EQ(GetPathText(received->Document(), "Amt", true), "1234,50");
  EXPECT_EQ(GetPathAttribute(received->Document(), "Amt", "v", true), "1,5");
  // Switched back before the locale is freed, since freeing one that is in use is undefined.
  uselocale(previous);
  freelocale(comma);
}

}  // namespace
}  // namespace sorvalen
