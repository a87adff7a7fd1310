// `sorvalen validate`, run as a user runs it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli/cli_run.h"
#include "common/messages.h"
#include "support/paths.h"

namespace sorvalen::test {
namespace {

// Changes the first occurrence only. If the text is not found, the test is marked as failed and
// the input comes back unchanged; EXPECT is used because ASSERT cannot stand in a function that
// returns a value.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class ValidateCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SORVALEN_REQUIRE_SAMPLES();
    SORVALEN_REQUIRE_SCHEMAS();
    setenv("SORVALEN_SCHEMA_DIR", SchemasDir().c_str(), 1);
    // Kept both as a path, for runs on the untouched sample, and as bytes, for the copies that
    // tests alter.
    sample_path_ = SamplesDir() + "/pain001/sepaking-pain.001.001.03.xml";
    sample_ = ReadFileBytes(sample_path_);
    dir_ = TempDir("validate_cli");
  }
  void TearDown() override { unsetenv("SORVALEN_SCHEMA_DIR"); }
  // Returns the path already quoted, ready to be joined to a command line.
  std::string Write(const std::string& name, const std::string& text) {
    WriteFileBytes(dir_ + "/" + name, text);
    return "'" + dir_ + "/" + name + "'";
  }
  std::string sample_path_, sample_, dir_;
};

// The first run leaves the choice of schema to the program, which gets only the directory from the
// environment; the second names the schema file itself.
TEST_F(ValidateCliTest, PublishedSampleIsValid) {
  CliRun r = RunSorvalen("validate '" + sample_path_ + "'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "valid\n");
  r = RunSorvalen("validate --schema '" + SchemasDir() + "/pain.001.001.03.xsd' '" + sample_path_ +
                  "'");
  EXPECT_EQ(r.status, 0) << r.err;
}

// Each case empties one element of the valid sample. The town needs a whole address put in after
// the debtor's name, with the name kept, so that the empty value is what gets reported.
TEST_F(ValidateCliTest, EmptiedValuesGiveTheirHint) {
  struct Case {
    const char* name;
    std::string from, to;
    std::string_view hint;
  } cases[] = {
      {"bic", "<BIC>BANKDEFFXXX</BIC>", "<BIC></BIC>", msg::kHintBIC},
      {"twnnm", "<Nm>Debtor Name</Nm>", "<Nm>Debtor Name</Nm><PstlAdr><TwnNm/></PstlAdr>",
       msg::kHintTwnNm},
      {"ustrd", "<Ustrd>Unstructured Remittance Information</Ustrd>", "<Ustrd></Ustrd>",
       msg::kHintUstrd},
  };
  for (const auto& c : cases) {
    CliRun r = RunSorvalen("validate " +
                           Write(std::string(c.name) + ".xml", Replace(sample_, c.from, c.to)));
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    // One line: the validator's reason, then the hint (the line breaks shown as a blank).
    EXPECT_EQ(r.err.rfind("sorvalen: Element", 0), 0u) << c.name << ": " << r.err;
    const std::string tail = " " + std::string(c.hint) + "\n";
    // Strictly greater, because the validator's reason must stand before the hint; it also keeps
    // the subtraction below from wrapping round.
    ASSERT_GT(r.err.size(), tail.size()) << c.name;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail) << c.name << ": " << r.err;
  }
}

TEST_F(ValidateCliTest, HostileAndBrokenFiles) {
  Write("secret.txt", "SECRET-CONTENT");
  // The entity points at the file written above. If it were loaded, SECRET could turn up in the
  // output, which the loop below looks for in both streams.
  const std::string xxe =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE Document [<!ENTITY x SYSTEM \"file://" + dir_ +
      "/secret.txt\">]>\n<Document>&x;</Document>";
  // Ten characters, then ten levels from b to k that each name the level before ten times: fully
  // expanded, k would be 10 to the power of 11 characters.
  std::string laughs = "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'k'; ++c) {
    laughs += std::string("<!ENTITY ") + c + " \"";
    // c - 1 is an int; the cast makes it a character again.
    for (int i = 0; i < 10; ++i) laughs += std::string("&") + static_cast<char>(c - 1) + ";";
    laughs += "\">";
  }
  laughs += "]><d>&k;</d>";
  // Status 1 is for a document or schema that is turned down, 2 for an input file that does not
  // exist.
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string err_start;
  } cases[] = {
      {"external_entity", "validate " + Write("xxe.xml", xxe), 1, "sorvalen: Load XML failed: "},
      {"billion_laughs", "validate " + Write("laughs.xml", laughs), 1,
       "sorvalen: Load XML failed: "},
      {"not_xml", "validate " + Write("broken.xml", "<Document><a></Document>"), 1,
       "sorvalen: Load XML failed: "},
      {"empty", "validate " + Write("empty.xml", ""), 1, "sorvalen: No xml provided"},
      {"missing_schema", "validate --schema nowhere.xsd '" + sample_path_ + "'", 1,
       "sorvalen: Load XSD failed: "},
      {"missing_file", "validate '" + dir_ + "/none.xml'", 2, "sorvalen: "},
  };
  for (const auto& c : cases) {
    CliRun r = RunSorvalen(c.args);
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << c.name << ": " << r.err;
    EXPECT_EQ(r.err.find("SECRET"), std::string::npos) << c.name;
    EXPECT_EQ(r.out.find("SECRET"), std::string::npos) << c.name;
  }
}

}  // namespace
}  // namespace sorvalen::test
