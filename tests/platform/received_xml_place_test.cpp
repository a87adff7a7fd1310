// The place of an element of a received document: the line of its start tag and its path.
#include <gtest/gtest.h>

#include <string>

#include "platform/received_xml.h"

namespace sorvalen {
namespace {

// The element numbered index (document order, the root 1).
XNode At(const ReceivedXml& doc, std::uint32_t index) { return doc.Node(index); }

TEST(ReceivedXmlPlace, LineOfEachStartTag) {
  // A tag over two lines has the line of its "<"; 300 blank lines is more than one step holds.
  const std::string xml = "<?xml version=\"1.0\"?>\n<D xmlns=\"u\">\n  <A\n   x=\"1\">t</A>" +
                          std::string(300, '\n') + "<p:B xmlns:p=\"v\"/><C/>\n</D>";
  const auto doc = ReceivedXml::Parse(xml);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->Root().Line(), 2u);
  EXPECT_EQ(At(*doc, 2).Line(), 3u);    // A
  EXPECT_EQ(At(*doc, 3).Line(), 304u);  // B
  EXPECT_EQ(At(*doc, 4).Line(), 304u);  // C
  EXPECT_EQ(doc->Document().Line(), 0u);
}

TEST(ReceivedXmlPlace, LinesPastManyElements) {
  // More elements than one mark covers, one a line: each keeps its own line.
  std::string xml = "<D>\n";
  for (int i = 0; i < 200; ++i) xml += "<E>" + std::to_string(i) + "</E>\n";
  xml += "</D>";
  const auto doc = ReceivedXml::Parse(xml);
  ASSERT_NE(doc, nullptr);
  for (std::uint32_t i = 2; i < doc->size(); ++i) EXPECT_EQ(At(*doc, i).Line(), i) << i;
}

TEST(ReceivedXmlPlace, PathIndexesOnlyRepeatedNames) {
  const std::string xml = "<D><N><E><A/></E></N><N><X/><E/><E><A/><B/></E><Y/></N></D>";
  const auto doc = ReceivedXml::Parse(xml);
  ASSERT_NE(doc, nullptr);
  // D1 N2 E3 A4 N5 X6 E7 E8 A9 B10 Y11
  EXPECT_EQ(At(*doc, 4).Path(), "D/N[1]/E/A");
  EXPECT_EQ(At(*doc, 6).Path(), "D/N[2]/X");
  EXPECT_EQ(At(*doc, 7).Path(), "D/N[2]/E[1]");
  EXPECT_EQ(At(*doc, 10).Path(), "D/N[2]/E[2]/B");
  EXPECT_EQ(At(*doc, 11).Path(), "D/N[2]/Y");
  // Asked out of document order, the same answers.
  EXPECT_EQ(At(*doc, 7).Path(), "D/N[2]/E[1]");
  EXPECT_EQ(At(*doc, 3).Path(), "D/N[1]/E");
  EXPECT_EQ(doc->Document().Path(), "");
  EXPECT_EQ(XNode().Path(), "");
}

}  // namespace
}  // namespace sorvalen
