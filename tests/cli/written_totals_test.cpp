// Every total and control sum a writer puts in a file equals the sum of the amounts as the file
// writes them (lines of more than two decimals, credit notes written as magnitudes), and a KID
// that does not fit its field is refused instead of cut. Driven through `sorvalen write`.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "bbs/layout.h"
#include "cli/cli_run.h"
#include "support/paths.h"
#include "telepay/layout.h"

namespace sorvalen {
namespace {

using test::RunSorvalen;

// Goes in front of `write` in both places that run the program, and its trailing blank keeps it
// apart from the subcommand.
const std::string kNow = "--now 2024-03-05T10:15:00 ";

// One payment of three lines whose hundredths round up (10.005 twice) and a credit note: the
// lines are written as 10.01, 10.01 and 3.33 (credit), so the transfer is 16.69, not 16.677
// rounded (16.68).
constexpr const char* kLines =
    R"("SubPayments": [{"Amount": "10.005", "InvoiceNumber": "1", "TextTilGiro": "A"},
                       {"Amount": "10.005", "InvoiceNumber": "2", "TextTilGiro": "B"},
                       {"Amount": "-3.333", "InvoiceNumber": "3", "TextTilGiro": "C"}])";

// Both arguments are pasted in unescaped: `settings` is a list of members without its braces,
// `payments` one or more objects joined by commas.
std::string Document(const std::string& settings, const std::string& payments) {
  return R"({"settings": {)" + settings + R"(}, "payments": [)" + payments + "]}";
}

const std::string kBbsSettings =
    R"("GiroFromSetting": "12345678903", "BBSCustomerid": "1234567", "BBSContractid": "123456789")";
const std::string kTelepaySettings =
    R"("OrgNumber": "987654321", "Division": "D", "Operator": "O")";
const std::string kIsoSettings =
    R"("Companyname": "Firma AS", "OrgNumber": "999888777", "msgid": "M1",
       "ISOInitgPtyID": "999888777",
       "CompanyAddress": {"adresse": "Storgata 1", "postnr": "0150", "poststed": "Oslo",
                          "landkode": "NO"})";

// `lines` must be a whole `"SubPayments": [...]` member. `more` is put straight after the BIC
// value, so a non-empty one has to begin with a comma.
std::string Payment(const std::string& lines, const std::string& more = "") {
  return R"({"Name": "Mottaker AS", "Giro": "98765432101", "GiroPaidFrom": "12345678903",
            "paymentdate": "2024-03-15", "Reference": "R1", "PostalCode": "0150",
            "City": "OSLO", "countrycode": "NO", "GiroPaidFromBIC": "DNBANOKK")" +
         more + ", " + lines + "}";
}

// Writes the document; the written file's bytes (ISO 20022: standard output).
std::string Written(const std::string& args, const std::string& json) {
  const std::string dir = test::TempDir("written-totals");
  test::WriteFileBytes(dir + "/in.json", json);
  // The two file formats get an output folder and report the path they wrote, while ISO 20022
  // comes back on standard output and needs no file.
  const bool to_stdout = args.find("iso20022") != std::string::npos;
  const test::CliRun r =
      RunSorvalen(kNow + "write " + args + (to_stdout ? " --stdout" : " --out '" + dir + "'") +
                  " '" + dir + "/in.json'");
  // An EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
  // After a failure the callers still run, and their totals then miss the expected numbers.
  EXPECT_EQ(r.status, 0) << r.err;
  if (to_stdout) return r.out;
  // The path is cut out of the program's output as plain text, from this prefix to the next quote,
  // without undoing JSON escapes. Only the first file named is read. With no file named the result
  // is empty.
  const std::string prefix = "\"file\": \"";
  const auto at = r.out.find(prefix);
  if (at == std::string::npos) return {};
  const auto from = at + prefix.size();
  return test::ReadFileBytes(r.out.substr(from, r.out.find('"', from) - from));
}

// Splits at LF, drops one CR before it and leaves out empty lines, so "a\r\n\r\nb" gives "a" and
// "b". A last line without a line end is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

// Field positions count from 1 and substr from 0, hence the minus one. The record is indexed by
// bytes, so this holds while each character before the field takes one byte. stoll throws when the
// field does not begin with a number.
std::int64_t Number(const std::string& record, const Field& f) {
  return std::stoll(
      record.substr(static_cast<std::size_t>(f.start - 1), static_cast<std::size_t>(f.width())));
}

// An ISO 20022 amount text in ten-thousandths.
std::int64_t Amount(const std::string& text) {
  // The fraction is padded or cut to four digits: "10.125" gives 10 * 10000 + 1250 = 101250, and
  // "7" gives 70000. A sign is not expected, as the patterns that supply the text match digits and
  // dots only.
  const auto dot = text.find('.');
  std::string frac = dot == std::string::npos ? "" : text.substr(dot + 1);
  frac.resize(4, '0');
  return std::stoll(text.substr(0, dot)) * 10000 + std::stoll(frac);
}

// Adds up the type 50 records, taking transaction type 17 as a credit, and holds the sum against
// the totals in records 30, 88 and 89: 1001 + 1001 - 333 = 1669.
TEST(WrittenTotals, BbsCompositeTransactionAndSumsAreItsRecords50) {
  using namespace bbs;
  const auto lines =
      Lines(Written("--format bbs --type domestic", Document(kBbsSettings, Payment(kLines))));
  // The totals start at -1, which no expected value equals, so a record that is missing from the
  // file fails the test instead of passing as zero.
  std::int64_t rec30 = -1, rec50 = 0, rec88 = -1, rec89 = -1;
  for (const std::string& l : lines) {
    // Offset 6 holds the record type and offset 4 the transaction type, two characters each.
    const std::string type = l.substr(6, 2);
    if (type == "30") rec30 = Number(l, FieldOf(kRec30, "amount_ore"));
    if (type == "50")
      rec50 += (l.substr(4, 2) == "17" ? -1 : 1) * Number(l, FieldOf(kRec50, "amount_ore"));
    if (type == "88") rec88 = Number(l, FieldOf(kRec88, "sum_ore"));
    if (type == "89") rec89 = Number(l, FieldOf(kRec89, "sum_ore"));
  }
  EXPECT_EQ(rec50, 1669);
  EXPECT_EQ(rec30, 1669);
  EXPECT_EQ(rec88, 1669);
  EXPECT_EQ(rec89, 1669);
}

TEST(WrittenTotals, TelepayTransferIsItsBetfor23Lines) {
  using namespace telepay;
  const auto lines = Lines(
      Written("--format telepay --type domestic", Document(kTelepaySettings, Payment(kLines))));
  // A Telepay record spans four lines of the file. A count that is no multiple of four would shift
  // the later groups, so the test stops here.
  ASSERT_EQ(lines.size() % 4, 0u);
  std::int64_t transfer = -1, sum = 0;
  for (std::size_t i = 0; i + 3 < lines.size(); i += 4) {
    // Joined without line breaks, because the positions in the field tables run through the whole
    // record and not through one line.
    const std::string rec = lines[i] + lines[i + 1] + lines[i + 2] + lines[i + 3];
    if (rec.compare(40, 8, "BETFOR21") == 0) transfer = Number(rec, FieldOf(kBetfor21, "amount"));
    if (rec.compare(40, 8, "BETFOR23") == 0) {
      // The amount field holds a magnitude; the K in the sign field is what makes the line a
      // credit and has it subtracted.
      const Field& sign = FieldOf(kBetfor23, "sign");
      sum += (rec[static_cast<std::size_t>(sign.start - 1)] == 'K' ? -1 : 1) *
             Number(rec, FieldOf(kBetfor23, "amount"));
    }
  }
  EXPECT_EQ(sum, 1669);
  EXPECT_EQ(transfer, 1669);
}

// A negative payment is written as its magnitude in InstdAmt; CtrlSum adds what is written.
TEST(WrittenTotals, Pain001ControlSumIsItsInstructedAmounts) {
  const std::string credit =
      Payment(R"("SubPayments": [{"Amount": "-5.25", "InvoiceNumber": "9"}])");
  const std::string debit =
      Payment(R"("SubPayments": [{"Amount": "10.125", "InvoiceNumber": "8"}])");
  for (const char* version : {"03", "09"}) {
    const std::string xml =
        Written(std::string("--format iso20022 --type domestic --iso-version ") + version,
                Document(kIsoSettings, credit + "," + debit));
    std::smatch m;
    std::int64_t instructed = 0;
    // Matches in the whole message, so the amounts of both payments are added whichever block they
    // stand in.
    const std::regex amt("<InstdAmt Ccy=\"NOK\">([0-9.]+)</InstdAmt>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), amt); it != std::sregex_iterator();
         ++it)
      instructed += Amount((*it)[1]);
    // Starting at PmtInf skips a control sum in the group header before it. [\s\S] is used because
    // a dot does not match line breaks, and the lazy repeat stops at the first CtrlSum. That sum
    // covers both payments only while they share one PmtInf block.
    ASSERT_TRUE(
        std::regex_search(xml, m, std::regex(R"(<PmtInf>[\s\S]*?<CtrlSum>([0-9.]+)</CtrlSum>)")))
        << xml;
    // 5.25 + 10.125 = 15.375, or 52500 + 101250 in ten-thousandths. The credit is added and not
    // subtracted, and the third decimal is kept, unlike in the two fixed-width formats.
    EXPECT_EQ(instructed, 153750) << version;
    EXPECT_EQ(Amount(m[1]), instructed) << version;
  }
}

// A KID longer than its field fails the payment with the record and the KID, nothing written.
struct KidCase {
  // More than a label: a name that begins with "bbs" selects the 26-digit KID, others the 36-digit
  // one. It also names the test and its folder.
  const char* name;
  const char* args;
  // A pointer, so the table holds only the address and the string is read when the test runs,
  // after static initialisation.
  const std::string* settings;
  // The whole of standard error, final line break included.
  const char* err;
};
// One digit above the 25 that record 30 takes.
const std::string kKid26 = "12345678901234567890123456";
// One digit above the ISO 20022 limit of 35, and nine above the 27 of BETFOR23.
const std::string kKid36 = "123456789012345678901234567890123456";
const KidCase kKids[] = {
    {"bbs_record_30", "--format bbs --type domestic", &kBbsSettings,
     "sorvalen: Rec30: KID longer than 25 characters: 12345678901234567890123456\n"},
    {"telepay_betfor23", "--format telepay --type domestic", &kTelepaySettings,
     "sorvalen: BETFOR23: KID longer than 27 characters: "
     "123456789012345678901234567890123456\n"},
    {"pain001_ref", "--format iso20022 --type domestic --stdout", &kIsoSettings,
     "sorvalen: KID longer than 35 characters: 123456789012345678901234567890123456\n"},
};
class LongKid : public ::testing::TestWithParam<KidCase> {};
TEST_P(LongKid, IsRefusedNotCut) {
  const KidCase& c = GetParam();
  const std::string kid = std::string(c.name).starts_with("bbs") ? kKid26 : kKid36;
  const std::string dir = test::TempDir(std::string("long-kid-") + c.name);
  test::WriteFileBytes(
      dir + "/in.json",
      Document(*c.settings,
               Payment(R"("SubPayments": [{"Amount": "100", "KID": ")" + kid + R"("}])")));
  // The ISO case already carries --stdout in its arguments, so it gets no output folder.
  const std::string out =
      std::string(c.args).find("--stdout") != std::string::npos ? "" : " --out '" + dir + "/out'";
  // Made for each case, since is_empty below throws on a missing folder. The input lies one level
  // up and does not count as output.
  std::filesystem::create_directories(dir + "/out");
  const test::CliRun r = RunSorvalen(kNow + "write " + c.args + out + " '" + dir + "/in.json'");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, c.err);
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/out"));
}
// gtest needs these names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Writers, LongKid, ::testing::ValuesIn(kKids),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sorvalen
