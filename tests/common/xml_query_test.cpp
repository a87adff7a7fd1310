#include "common/xml_query.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <algorithm>
#include <clocale>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml_dom.h"

namespace sorvalen {
namespace {

constexpr const char* kNamespaced =
    "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.03\">"
    "<Rpt><GrpHdr><MsgId>M1</MsgId></GrpHdr>"
    "<Ntry><Amt Ccy=\"NOK\">1234.50</Amt><Dtls><Ref>A</Ref></Dtls></Ntry>"
    "<Ntry><Amt Ccy=\"EUR\">7</Amt><Dtls><Ref>B<i>c</i></Ref></Dtls><Empty/></Ntry>"
    "</Rpt></Document>";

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
  const xmlNode* Doc() const { return doc_.AsNode(); }
  DomDocument doc_;
};

TEST_P(XmlQueryTest, AnchoredAndDescendantPaths) {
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
  EXPECT_EQ(GetPathText(Doc(), "Bad'Name"), "");

  auto entries = SelectPathNodes(Doc(), "Ntry");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(GetPathText(entries[1], "Ref"), "Bc");
  EXPECT_EQ(GetPathText(entries[1], "Dtls/Ref", false, true), "Bc");
  EXPECT_EQ(GetPathText(entries[1], "Ref", false, true), "");
  EXPECT_EQ(GetPathAttribute(entries[1], "Amt", "Ccy", false, true), "EUR");
  // Context-relative: the second entry does not see the first one's elements.
  EXPECT_EQ(CountPathNodes(entries[1], "Amt"), 1u);
}

TEST_P(XmlQueryTest, DescendantStepsSkipLevelsButKeepOrder) {
  // Dtls/Ref under Rpt at any depth; Ntry not between them is still fine.
  auto refs = SelectPathNodes(Doc(), "Document/Ref");
  ASSERT_EQ(refs.size(), 2u);
  EXPECT_EQ(GetPathText(refs[0], ""), "A");
  EXPECT_EQ(CountPathNodes(Doc(), "Ref/Ntry"), 0u);
  EXPECT_EQ(CountPathNodes(Doc(), "Document/Rpt/Ntry/Dtls/Ref/i"), 1u);
}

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

TEST(XmlQueryTest, PathQueryGivesWhatSingleQueriesGive) {
  DomDocument doc;
  ASSERT_TRUE(doc.LoadXml(kNested));
  constexpr PathQuery::Spec kSpecs[] = {
      {"R/I"},         {"A"},       {"M/S/V"},    {"M/U", true}, {"S", true},
      {"T/R/I", true}, {"Nothing"}, {"Bad'Name"}, {"X/I"},       {"T"},
      {"", false},     {"I", true}, {"E/D/T"},    {"D/T", true}, {"M/S/T/R/I"},
  };
  PathQuery q(kSpecs);
  std::vector<const xmlNode*> contexts = {doc.AsNode()};
  for (const xmlNode* n : SelectPathNodes(doc.AsNode(), "T")) contexts.push_back(n);
  for (const xmlNode* n : SelectPathNodes(doc.AsNode(), "E")) contexts.push_back(n);
  contexts.push_back(nullptr);
  for (int round = 0; round < 2; ++round) {  // the second round answers from remembered names
    for (const xmlNode* context : contexts) {
      q.Run(context);
      for (std::size_t i = 0; i < std::size(kSpecs); ++i) {
        SCOPED_TRACE(std::string(kSpecs[i].path));
        if (kSpecs[i].all) {
          const auto want = SelectPathNodes(context, kSpecs[i].path);
          EXPECT_EQ(q.All(i), std::vector<const xmlNode*>(want.begin(), want.end()));
        } else {
          EXPECT_EQ(q.First(i), SelectPathNode(context, kSpecs[i].path));
          EXPECT_EQ(q.Text(i), GetPathText(context, kSpecs[i].path));
        }
      }
    }
  }
  q.Run(SelectPathNode(doc.AsNode(), "T"));
  EXPECT_EQ(q.Text(0), "a");
  EXPECT_EQ(q.Attribute(1, "Ccy"), "");
  EXPECT_EQ(q.Attribute(1, "c"), "NOK");
  EXPECT_EQ(q.Attribute(1, "p:c"), "EUR");
  EXPECT_EQ(q.Attribute(1, "q:c"), "");
  EXPECT_EQ(q.Text(1, true), GetPathText(SelectPathNode(doc.AsNode(), "T"), "A", true));
}

TEST(XmlQueryTest, ElementIndexListsWhatSelectPathNodesLists) {
  DomDocument doc;
  ASSERT_TRUE(doc.LoadXml(kNested));
  constexpr std::string_view kNames[] = {"E", "D", "T", "R", "Missing"};
  const ElementIndex index(doc.AsNode(), kNames);
  std::vector<ElementIndex::Entry> contexts = {index.Root()};
  for (std::size_t k = 0; k < std::size(kNames); ++k)
    for (const auto& e : index.Below(index.Root(), k)) contexts.push_back(e);
  for (const ElementIndex::Entry& context : contexts) {
    for (std::size_t k = 0; k < std::size(kNames); ++k) {
      std::vector<const xmlNode*> got;
      for (const auto& e : index.Below(context, k)) got.push_back(e.node);
      const auto want = SelectPathNodes(context.node, kNames[k]);
      EXPECT_EQ(got, std::vector<const xmlNode*>(want.begin(), want.end())) << kNames[k];
    }
  }
  const auto matches = SelectPathNodes(doc.AsNode(), "E/D/T");
  for (const xmlNode* t : SelectPathNodes(doc.AsNode(), "T")) {
    const bool want = std::find(matches.begin(), matches.end(), t) != matches.end();
    EXPECT_EQ(ElementIndex::Matches(t, doc.AsNode(), "E/D/T"), want);
  }
  EXPECT_FALSE(ElementIndex::Matches(SelectPathNode(doc.AsNode(), "N"), doc.AsNode(), "E/N"));
  const ElementIndex empty(nullptr, kNames);
  EXPECT_TRUE(empty.Below(empty.Root(), 0).empty());
}

TEST(XmlQueryDecimalTest, ReplacesPointByLocaleSeparator) {
  DomDocument doc;
  ASSERT_TRUE(doc.LoadXml("<a><Amt v=\"1.5\">1234.50</Amt></a>"));
  EXPECT_EQ(GetPathText(doc.AsNode(), "Amt", true), "1234.50");
  locale_t comma = newlocale(LC_NUMERIC_MASK, "nb_NO.UTF-8", nullptr);
  if (comma == nullptr) comma = newlocale(LC_NUMERIC_MASK, "de_DE.UTF-8", nullptr);
  if (comma == nullptr) GTEST_SKIP() << "no locale with a decimal comma installed";
  locale_t previous = uselocale(comma);
  EXPECT_EQ(GetPathText(doc.AsNode(), "Amt", true), "1234,50");
  EXPECT_EQ(GetPathAttribute(doc.AsNode(), "Amt", "v", true), "1,5");
  EXPECT_EQ(GetPathText(doc.AsNode(), "Amt", false), "1234.50");
  uselocale(previous);
  freelocale(comma);
}

}  // namespace
}  // namespace sorvalen
