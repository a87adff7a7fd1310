#include "platform/xml_tree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/paths.h"
#include "support/xml_assert.h"

namespace sorvalen {
namespace {

TEST(XmlTreeTest, SerialisesByteForByte) {
  XmlTree tree("Document");
  XmlElement& root = tree.root();
  root.AddAttribute("xmlns:xs", "http://www.w3.org/2001/XMLSchema");
  root.AddAttribute("xmlns", "urn:x");
  XmlElement& head = root.AddChild("Head");
  head.AddChild("Id", "A&B <c>");
  head.AddChild("Empty");
  head.AddChild("Amt", "12.5").AddAttribute("Ccy", "N\"O&K<");
  XmlElement detached("Extra");
  detached.AddChild("Leaf", "ÆØÅ");
  root.Attach(std::move(detached));
  root.Attach(std::optional<XmlElement>());
  root.AddChild("Bare").AddAttribute("a", "1");

  EXPECT_EQ(tree.ToXml(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
            "<Document xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns=\"urn:x\">\n"
            "  <Head>\n"
            "    <Id>A&amp;B &lt;c&gt;</Id>\n"
            "    <Empty/>\n"
            "    <Amt Ccy=\"N&quot;O&amp;K&lt;\">12.5</Amt>\n"
            "  </Head>\n"
            "  <Extra>\n"
            "    <Leaf>ÆØÅ</Leaf>\n"
            "  </Extra>\n"
            "  <Bare a=\"1\"/>\n"
            "</Document>\n");
}

TEST(XmlTreeTest, StandaloneDeclaration) {
  XmlTree tree("manifest:manifest");
  tree.SetStandalone(true);
  EXPECT_EQ(
      tree.ToXml(),
      "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<manifest:manifest/>\n");
}

TEST(XmlTreeTest, DropsCharactersXmlDoesNotAllow) {
  // Control characters, an invalid UTF-8 byte, a surrogate encoded in UTF-8 and U+FFFE go;
  // TAB, LF, CR and a 4-byte character stay.
  std::string text = std::string(
                         "a\x01"
                         "b\x1F"
                         "c\xFF"
                         "d\xED\xA0\x80"
                         "e\xEF\xBF\xBE"
                         "f\t\n\r") +
                     "\xF0\x9F\x98\x80";
  EXPECT_EQ(XmlCleanText(text), "abcdef\t\n\r\xF0\x9F\x98\x80");
  XmlTree tree("T");
  tree.root().SetText("x\x02y");
  tree.root().AddAttribute("v",
                           "1\x03"
                           "2");
  EXPECT_EQ(tree.ToXml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<T v=\"12\">xy</T>\n");
}

TEST(XmlTreeTest, OutputParsesAndKeepsTexts) {
  XmlTree tree("Document");
  tree.root().AddAttribute("xmlns", "urn:iso:std:iso:20022:tech:xsd:pain.001.001.03");
  tree.root().AddChild("CstmrCdtTrfInitn").AddChild("GrpHdr").AddChild("MsgId", "M<1>&\"2\"");
  EXPECT_TRUE(test::HasText(tree.ToXml(), "Document/CstmrCdtTrfInitn/GrpHdr/MsgId", "M<1>&\"2\""));
}

TEST(XmlTreeTest, LoadXmlRoundTrips) {
  const std::string xml =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Document xmlns=\"urn:x\" xmlns:p=\"urn:p\">\n"
      "  <A k=\"v\">text &amp; more</A>\n"
      "  <p:B/>\n"
      "  <C>\n"
      "    <D>1</D>\n"
      "  </C>\n"
      "</Document>\n";
  auto tree = XmlTree::LoadXml(xml);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->root().tag(), "Document");
  ASSERT_EQ(tree->root().children().size(), 3u);
  EXPECT_EQ(tree->root().children()[1].tag(), "p:B");
  EXPECT_EQ(tree->ToXml(), xml);
}

// Comments inside the root are kept when asked: on their own line between elements, after the
// text in an element without child elements (its text reads back unchanged).
TEST(XmlTreeTest, LoadXmlKeepsCommentsWhenAsked) {
  const std::string input =
      "<?xml version=\"1.0\"?><!--before--><Document xmlns=\"urn:x\"><!--head-->"
      "<A>1<!--in-->2</A><B><!--only--></B><C/><!--tail--></Document>";
  const std::string kept =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<Document xmlns=\"urn:x\">\n"
      "  <!--head-->\n"
      "  <A>12<!--in--></A>\n"
      "  <B><!--only--></B>\n"
      "  <C/>\n"
      "  <!--tail-->\n"
      "</Document>\n";
  auto tree = XmlTree::LoadXml(input, true);
  ASSERT_TRUE(tree);
  EXPECT_EQ(tree->ToXml(), kept);
  auto again = XmlTree::LoadXml(kept, true);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->ToXml(), kept);
  EXPECT_EQ(again->root().children()[1].text(), "12");

  auto plain = XmlTree::LoadXml(input);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->ToXml(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Document xmlns=\"urn:x\">\n  <A>12</A>\n"
            "  <B/>\n  <C/>\n</Document>\n");
}

// The declaration is the tree's own: a loaded standalone="yes" is not kept, one set on the tree
// (or written by XmlTextWriter) is.
TEST(XmlTreeTest, StandaloneIsTheTreesOwn) {
  auto loaded = XmlTree::LoadXml("<?xml version=\"1.0\" standalone=\"yes\"?><a/>");
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->ToXml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<a/>\n");
  XmlTextWriter writer(true);
  writer.Add(XmlElement("m"));
  XmlTree written = std::move(writer).Finish();
  written.root().AddChild("c");  // loads the tree from the written text
  EXPECT_EQ(written.ToXml(),
            "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<m>\n  <c/>\n</m>\n");
}

TEST(XmlTreeTest, LoadXmlRefusesBadInput) {
  const char* cases[] = {
      "",
      "not xml",
      "<a><b></a>",
      "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
  };
  for (const char* text : cases) EXPECT_FALSE(XmlTree::LoadXml(text)) << text;
}

}  // namespace
}  // namespace sorvalen

namespace sorvalen {
namespace {

TEST(XmlTreeTest, RenderIsRememberedUntilTheTreeChanges) {
  XmlTree doc("Document");
  doc.root().AddChild("A", "1");
  const std::string first = doc.Render();
  EXPECT_EQ(doc.ToXml(), first);
  XmlTree moved = std::move(doc);
  EXPECT_EQ(moved.ToXml(), first);
  moved.root().AddChild("B", "2");
  EXPECT_NE(moved.ToXml(), first);
  EXPECT_NE(moved.Render().find("<B>2</B>"), std::string::npos);
  moved.SetStandalone(true);
  EXPECT_NE(moved.ToXml().find("standalone=\"yes\""), std::string::npos);
}

}  // namespace
}  // namespace sorvalen

namespace sorvalen {
namespace {

XmlElement Leafy(const char* tag, const char* text = "") {
  XmlElement e(tag, text);
  e.AddAttribute("a", "<&\"");
  return e;
}

// Written piece by piece, a document comes out byte for byte as the whole tree renders.
TEST(XmlTreeTest, WriterMatchesTheTreeRendering) {
  XmlTree tree("Document");
  XmlElement& root = tree.root();
  root.AddAttribute("xmlns", "urn:x");
  XmlElement& block = root.AddChild("Block", "lead & text");
  block.AddChild("Head", "1");
  block.AddChild("Item").AddChild("Leaf", "ÆØÅ");
  block.Attach(Leafy("Item2", "x\x01y"));
  root.Attach(Leafy("OpenedEmpty"));
  root.Attach(Leafy("OpenedWithText", "t"));
  root.AddChild("OpenedThenFilled").AddChild("Inner", "2");
  XmlElement& deep = root.AddChild("Deep");
  deep.AddChild("A").AddChild("B").AddChild("C", "3");

  XmlTextWriter out;
  XmlElement document("Document");
  document.AddAttribute("xmlns", "urn:x");
  out.Open(document);
  XmlElement head("Block", "lead & text");
  head.AddChild("Head", "1");
  out.Open(head);  // opened with the children it has so far
  XmlElement item("Item");
  item.AddChild("Leaf", "ÆØÅ");
  out.Add(item);
  out.Add(Leafy("Item2", "x\x01y"));
  out.Close();
  out.Open(Leafy("OpenedEmpty"));  // no children at all: a leaf
  out.Close();
  out.Open(Leafy("OpenedWithText", "t"));
  out.Close();
  out.Open(XmlElement("OpenedThenFilled"));
  out.Add(XmlElement("Inner", "2"));
  out.Close();
  out.Open(XmlElement("Deep"));
  out.Open(XmlElement("A"));
  out.Open(XmlElement("B"));
  out.Add(XmlElement("C", "3"));
  XmlTree written = std::move(out).Finish();  // closes B, A, Deep and Document

  EXPECT_EQ(written.Render(), tree.ToXml());
  EXPECT_EQ(written.ToXml(), tree.ToXml());

  XmlTextWriter standalone(true);
  standalone.Add(XmlElement("manifest:manifest"));
  XmlTree single("manifest:manifest");
  single.SetStandalone(true);
  EXPECT_EQ(std::move(standalone).Finish().ToXml(), single.ToXml());
}

// The announced count only sizes the buffer: fewer or more elements come out the same.
TEST(XmlTreeTest, WriterTextDoesNotDependOnTheAnnouncedCount) {
  for (std::size_t announced : {0, 10, 300, 1000, 5000}) {
    XmlTree tree("R");
    XmlTextWriter out;
    out.ExpectAdds(announced);
    out.Open(XmlElement("R"));
    for (int i = 0; i < 1000; ++i) {
      XmlElement e("E", std::string(i % 50, 'x'));
      e.AddChild("N", std::to_string(i));
      out.Add(e);
      tree.root().Attach(std::move(e));
    }
    EXPECT_EQ(std::move(out).Finish().ToXml(), tree.ToXml()) << announced;
  }
}

// A written document holds its text only; its tree is loaded from it when asked for.
TEST(XmlTreeTest, WrittenDocumentLoadsItsTreeOnUse) {
  XmlTextWriter out;
  out.Open(XmlElement("R"));
  out.Add(XmlElement("A", "1"));
  XmlTree doc = std::move(out).Finish();
  const std::string text = doc.Render();
  EXPECT_EQ(text, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R>\n  <A>1</A>\n</R>\n");
  const XmlTree& view = doc;
  ASSERT_EQ(view.root().children().size(), 1u);
  EXPECT_EQ(view.root().children()[0].text(), "1");
  EXPECT_EQ(doc.Render(), text);
  doc.root().AddChild("B");
  EXPECT_EQ(doc.ToXml(),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<R>\n  <A>1</A>\n  <B/>\n</R>\n");

  XmlTextWriter again;
  again.Add(XmlElement("S", "x"));
  XmlTree moved = std::move(again).Finish();
  EXPECT_EQ(std::move(moved).ToXml(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<S>x</S>\n");
}

// The rendering made while parsing is the tree's, byte for byte, for every kind of content: mixed
// text around and between children, CDATA, comments and instructions (dropped), attributes
// and namespace declarations in the order written, undeclared prefixes, escapes, characters
// XML does not allow, and every real sample; what the tree refuses it refuses.
TEST(XmlTreeTest, RenderXmlTextIsTheTreesRendering) {
  std::vector<std::string> texts = {
      "<a/>",
      "<a>x</a>",
      "<a>  </a>",
      "<a> <b/> </a>",
      "<a>head<b>1</b>mid<c/>tail</a>",
      "<a>\n  <b>1</b>\n  x\n</a>",
      "<r><a>t<![CDATA[<raw>&]]>u<!-- c --><?pi d?>v</a><e><![CDATA[]]></e></r>",
      "<p:r xmlns:p=\"urn:p\" a=\"1\" xmlns=\"urn:d\" p:b=\"&amp;&#38;&lt;&quot;\" "
      "xmlns:q=\"urn:q\"><q:x q:y=\"2\"/><u:z u:w=\"3\">k</u:z></p:r>",
      "<r a=\"x&#9;y&#10;z\" b='\"'>&#1;&#x1F600;\xC3\x85</r>",
      "<?xml version=\"1.0\" standalone=\"yes\"?><!-- before --><r><x>1</x></r><!-- after -->",
      "<a><b><c><d>deep</d>and</c></b>mixed<b/></a>",
      "<a>",
      "",
      "<!DOCTYPE a><a/>",
      "<a>" + std::string(10'000'001, 'x') + "</a>",
  };
  if (!test::SamplesDir().empty()) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::SamplesDir())) {
      if (entry.is_regular_file() && entry.path().extension() == ".xml")
        texts.push_back(test::ReadFileBytes(entry.path().string()));
    }
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 80));
    const std::optional<XmlTree> tree = XmlTree::LoadXml(text);
    const std::optional<std::string> rendered = RenderXmlText(text);
    ASSERT_EQ(rendered.has_value(), tree.has_value());
    if (tree) {
      EXPECT_EQ(*rendered, tree->ToXml());
    }
  }
}

}  // namespace
}  // namespace sorvalen
