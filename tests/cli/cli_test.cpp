// Drives the built command as a user would: exit codes, help, version, usage errors, codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "cli/cli_run.h"

namespace sorvalen {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

using test::CliRun;
// Passes args on as shell text with standard input from /dev/null, so any quotes a case needs must
// be part of args, and a command told to read `-` gets empty input.
CliRun Sorvalen(const std::string& args) { return test::RunSorvalen(args); }

TEST(Cli, VersionAndHelp) {
  CliRun r = Sorvalen("--version");
  EXPECT_EQ(r.status, 0);
  // MatchesRegex must match the whole output, so extra text or a missing newline fails too.
  EXPECT_THAT(r.out, ::testing::MatchesRegex("sorvalen [0-9]+\\.[0-9]+\\.[0-9]+\n"));

  r = Sorvalen("--help");
  EXPECT_EQ(r.status, 0);
  // Looks for the names only, which leaves the wording and layout of the help free to change.
  for (const char* command : {"write", "read", "sum", "split", "validate", "hash", "asic", "codes"})
    EXPECT_THAT(r.out, HasSubstr(command));
  EXPECT_THAT(r.out, HasSubstr("--now"));

  r = Sorvalen("write --help");
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, HasSubstr("--format"));
  EXPECT_THAT(r.out, HasSubstr("--stdout"));
  EXPECT_TRUE(r.err.empty());
}

// args is shell text. error leaves out the `sorvalen: ` prefix, which the test adds. name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
struct UsageCase {
  const char* name;
  const char* args;
  const char* error;  // the start of the one error line
};

class CliUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsage, ExitsTwoWithOneErrorLine) {
  const UsageCase& c = GetParam();
  CliRun r = Sorvalen(c.args);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_THAT(r.err, StartsWith(std::string("sorvalen: ") + c.error));
  // The first newline must be the last character. For empty text both sides wrap to the same
  // value, so it is the StartsWith check above that catches a silent failure.
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  EXPECT_TRUE(r.out.empty());
}

// Only the start of each message is compared, so a case may stop before wording that comes from a
// library. The last case gets past --format and --type, which shows that numbers are accepted
// there; its `-` then reads the empty /dev/null and fails as JSON.
const UsageCase kUsageCases[] = {
    {"no_command", "", "A subcommand is required"},
    {"unknown_command", "frobnicate", "unknown command: frobnicate"},
    {"unknown_option", "--frob", "unknown option: --frob"},
    {"unknown_subcommand_option", "codes status ACTC --frob", "The following argument"},
    {"missing_argument", "codes status", "code is required"},
    {"unknown_table", "codes colours ACTC", "table: colours not in"},
    {"bad_now", "--now 2024-13-01T00:00:00 codes status ACTC",
     "--now: expected YYYY-MM-DDTHH:MM:SS, got 2024-13-01T00:00:00"},
    {"missing_required_option", "write --type wages in.json", "--format is required"},
    {"bad_format", "write --format csv --type wages in.json", "--format: expected"},
    {"bad_type", "write --format bbs --type salary in.json", "--type: expected"},
    {"input_missing", "write --format bbs --type wages /nonexistent/in.json",
     "cannot open /nonexistent/in.json: No such file or directory"},
    {"input_is_folder", "write --format bbs --type wages /", "cannot open /: Is a directory"},
    {"input_empty_stdin", "write --format 1 --type 3 -", "malformed JSON: "},
};

INSTANTIATE_TEST_SUITE_P(Cases, CliUsage, ::testing::ValuesIn(kUsageCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Usage errors in the write input document name the property.
TEST(Cli, WriteInputErrorsNameTheProperty) {
  const std::string dir = test::TempDir("cli_write_input");
  struct Case {
    const char* json;
    const char* error;
  };
  // Here error is all of standard error, prefix and newline included. 2147483648 is one above the
  // largest signed 32-bit integer, 1e400 is beyond a double, and entries in a path count from
  // zero.
  const Case cases[] = {
      {R"({"setting": {}})", "sorvalen: unknown property: setting\n"},
      {R"({"settings": {"Companyname": 1}})",
       "sorvalen: settings.Companyname: expected a string\n"},
      {R"({"settings": {"HeadSequencenr": 2147483648}})",
       "sorvalen: settings.HeadSequencenr: value out of range, expected a 32-bit integer\n"},
      {R"({"settings": {"UseFilePrefix": "yes"}})",
       "sorvalen: settings.UseFilePrefix: expected true or false\n"},
      {R"({"settings": {"CompanyAddress": {"gate": "x"}}})",
       "sorvalen: unknown property: settings.CompanyAddress.gate\n"},
      {R"({"settings": {"CompanyAddress": 5}})",
       "sorvalen: settings.CompanyAddress: expected a text or an object with adresse, postnr, "
       "poststed, landkode\n"},
      {R"({"payments": [{"Amount": 1e400}]})",
       "sorvalen: payments[0].Amount: number out of range: 1e400\n"},
      {R"({"payments": [{"Amount": "1", "Giro": 5}]})",
       "sorvalen: payments[0].Giro: expected a string\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    test::WriteFileBytes(dir + "/in.json", c.json);
    // The single quotes keep the path one shell word. The same file is overwritten for each case,
    // so the cases must run one after another.
    CliRun r = Sorvalen("write --format bbs --type domestic '" + dir + "/in.json'");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.error);
  }
}

TEST(Cli, CodesPrintTheTextOrAnEmptyLine) {
  // The quotes carry the leading space through the shell: neither it nor lower case stops the code
  // from being found. The CR LF inside the text is printed unchanged; only the last newline ends
  // the output.
  CliRun r = Sorvalen("codes status ' actc'");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out,
            "AcceptedTechnicalValidation\r\nAuthentication and syntactical and semantical "
            "validation are successful. Syntax control accepted\n");

  // With no text to print the command still succeeds and gives a blank line, so a caller cannot
  // tell this case by the exit status.
  r = Sorvalen("codes cancellation accr");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\n");

  r = Sorvalen("codes reason ds17");
  // The space before the newline belongs to the expected text and must not be trimmed.
  EXPECT_EQ(r.out, "Order data and signatures don\u2019t match \n");

  r = Sorvalen("codes reason AM08");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "\n");
}

// Covers --now before the command, after its last argument and between the command and its
// arguments, the last with a date that has no time. Only the exit status is compared.
TEST(Cli, NowIsAcceptedBeforeAndAfterTheCommand) {
  EXPECT_EQ(Sorvalen("--now 2024-03-15T10:20:30 codes reason AC01").status, 0);
  EXPECT_EQ(Sorvalen("codes reason AC01 --now 2024-03-15T10:20:30").status, 0);
  EXPECT_EQ(Sorvalen("codes --now 2024-03-15 reason AC01").status, 0);
}

}  // namespace
}  // namespace sorvalen
