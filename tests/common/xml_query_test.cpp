#include "common/xml_query.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <clocale>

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
