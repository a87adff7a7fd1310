/*
 * Runs the schema validator on a conforming payment sample, on copies of it with one element
 * changed, and on input that cannot be loaded, and checks the returned flag together with the text
 * left in m_error. The fixture reads the sample afresh for each test, and each altered case gets
 * its own validator, so no message carries over from one case to the next. The last test follows
 * the search for the schema folder and changes an environment variable of the whole process while
 * it runs.
 */
#include "common/schema_validation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/messages.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

std::string Sample() { return test::SamplesDir() + "/pain001/sepaking-pain.001.001.03.xml"; }

// Replaces the first occurrence alone. A missing search text is reported as a failure here, since
// the unchanged sample would otherwise be validated as if it were the altered case.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class SchemaValidationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SORVALEN_REQUIRE_SAMPLES();
    SORVALEN_REQUIRE_SCHEMAS();
    validator_.SchemaDir = test::SchemasDir();
    sample_ = test::ReadFileBytes(Sample());
  }
  cXML validator_;
  std::string sample_;
};

TEST_F(SchemaValidationTest, ConformingDocumentLeavesErrorAlone) {
  // The seeded text shows that success leaves m_error as it was, rather than clearing it.
  validator_.m_error = "old";
  EXPECT_TRUE(validator_.Validate(Sample(), "", "pain.001.001.03.xsd"));
  // The same document, handed over as text instead of by path.
  EXPECT_TRUE(validator_.Validate("", sample_, "pain.001.001.03.xsd"));
  EXPECT_EQ(validator_.m_error, "old");
}

TEST_F(SchemaValidationTest, EmptyValuesGetTheirHint) {
  struct Case {
    const char* name;
    std::string from, to;
    std::string_view hint;  // empty: no hint
  } cases[] = {
      {"empty_bic", "<BIC>BANKDEFFXXX</BIC>", "<BIC></BIC>", msg::kHintBIC},
      {"empty_ustrd", "<Ustrd>Unstructured Remittance Information</Ustrd>", "<Ustrd/>",
       msg::kHintUstrd},
      {"empty_twnnm", "<Nm>Debtor Name</Nm>",
       "<Nm>Debtor Name</Nm><PstlAdr><TwnNm></TwnNm></PstlAdr>", msg::kHintTwnNm},
      {"bad_bic_no_hint", "<BIC>BANKDEFFXXX</BIC>", "<BIC>x</BIC>", {}},
      {"empty_name_no_hint", "<Nm>Debtor Name</Nm>", "<Nm></Nm>", {}},
      // The element the fault names, as a whole: its text may come after the fault.
      {"comment_only", "<BIC>BANKDEFFXXX</BIC>", "<BIC><!-- c --></BIC>", msg::kHintBIC},
      {"attribute_fault", "<BIC>BANKDEFFXXX</BIC>", "<BIC xmlns:q=\"urn:q\" q:a=\"1\"/>",
       msg::kHintBIC},
      {"child_faults_parent", "<BIC>BANKDEFFXXX</BIC>", "<BIC><Ustrd/></BIC>", msg::kHintBIC},
      {"same_name_child", "<BIC>BANKDEFFXXX</BIC>", "<BIC><BIC/></BIC>", msg::kHintBIC},
      {"text_after_child", "<BIC>BANKDEFFXXX</BIC>", "<BIC><BIC/>x</BIC>", {}},
      {"blank_before_child", "<BIC>BANKDEFFXXX</BIC>", "<BIC> <BIC/></BIC>", {}},
  };
  for (const auto& c : cases) {
    cXML v;
    v.SchemaDir = test::SchemasDir();
    EXPECT_FALSE(v.Validate("", Replace(sample_, c.from, c.to), "pain.001.001.03.xsd")) << c.name;
    // A hint follows the reason after one blank line, so the whole ending is compared and not just
    // the hint's words.
    const std::string suffix = std::string("\r\n\r\n") + std::string(c.hint);
    if (c.hint.empty()) {
      // Without a hint the message must hold no line break at all, which also keeps the reason on
      // one line.
      EXPECT_EQ(v.m_error.find("\r\n"), std::string::npos) << c.name << ": " << v.m_error;
      EXPECT_FALSE(v.m_error.empty()) << c.name;
    } else {
      // Must stop the case: with a shorter message the subtraction in the next check would wrap
      // around, and with an equal one there would be no reason before the hint.
      ASSERT_GT(v.m_error.size(), suffix.size()) << c.name;
      EXPECT_EQ(v.m_error.substr(v.m_error.size() - suffix.size()), suffix) << c.name;
      // The reason before the hint is the validator's own text, naming the element.
      EXPECT_NE(v.m_error.find("Element"), std::string::npos) << c.name << ": " << v.m_error;
    }
  }
}

TEST_F(SchemaValidationTest, LoadFailures) {
  struct Case {
    const char* name;
    std::string dir, path, text;
    std::string prefix;
  } cases[] = {
      {"missing_schema", test::TempDir("schema_missing"), "", sample_, "Load XSD failed: "},
      {"no_xml", test::SchemasDir(), "", "", "No xml provided"},
      {"not_xml", test::SchemasDir(), "", "<Document><a></Document>", "Load XML failed: "},
      {"missing_file", test::SchemasDir(), "/nonexistent/x.xml", "",
       "Load XML failed: Cannot open"},
      {"doctype", test::SchemasDir(), "",
       "<!DOCTYPE d [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><Document>&e;</Document>",
       "Load XML failed: "},
  };
  for (const auto& c : cases) {
    cXML v;
    v.SchemaDir = c.dir;
    EXPECT_FALSE(v.Validate(c.path, c.text, "pain.001.001.03.xsd")) << c.name;
    // rfind with position 0 can match at the start alone, so this is a starts-with check.
    EXPECT_EQ(v.m_error.rfind(c.prefix, 0), 0u) << c.name << ": " << v.m_error;
    EXPECT_EQ(v.m_error.find("root:"), std::string::npos) << c.name;
  }
}

TEST(SchemaFolderTest, SettingThenEnvironmentThenInstalledFolder) {
  const char* saved = std::getenv("SORVALEN_SCHEMA_DIR");
  // Copied before setenv, which may invalidate the pointer that getenv returned.
  std::string keep = saved ? saved : "";
  setenv("SORVALEN_SCHEMA_DIR", "/env/schemas", 1);
  EXPECT_EQ(SchemaFolder("/set", "a.xsd"), "/set/");
  EXPECT_EQ(SchemaFolder("", "a.xsd"), "/env/schemas/");
  unsetenv("SORVALEN_SCHEMA_DIR");
  const std::string installed = SchemaFolder("", "no-such-schema.xsd");
  // 16 is the length of "/share/sorvalen/", so this compares the end of the path and leaves the
  // installation prefix open.
  EXPECT_EQ(installed.substr(installed.size() - 16), "/share/sorvalen/") << installed;
  // A schema the installed folder lacks comes from the ones shipped in the source tree.
  EXPECT_EQ(SchemaFolder("", "pain.001.001.03.xsd"), test::SourceDir() + "/data/schemas/");
  // Needed only when the variable existed before; otherwise the unsetenv above has already
  // restored the earlier state.
  if (saved) setenv("SORVALEN_SCHEMA_DIR", keep.c_str(), 1);
}

}  // namespace
}  // namespace sorvalen
