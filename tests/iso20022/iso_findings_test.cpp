// The control data of received ISO 20022 messages through `sorvalen check`: real samples, each
// altered in one place, give exactly the finding of that place (code, severity, line, path), and
// the real samples as published give no error.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "support/paths.h"

namespace sorvalen::test {
namespace {

using Json = nlohmann::json;

struct Edit {
  std::string from;  // replaced once: its first occurrence
  std::string to;
};

struct ExpectedFinding {
  std::string code;
  std::string severity;
  std::size_t line;
  std::string path;
};

struct AlteredSample {
  std::string name;
  std::string sample;  // below the samples folder
  std::vector<Edit> edits;
  ExpectedFinding finding;
};

constexpr const char* kMoov =
    "newer/camt054/"
    "moov-200519_camt054-ESR-ASR_P_CH2909000000250094239_1110092704_0_2019042500372179.xml";
constexpr const char* kGenkgoV8 = "newer/camt054/genkgo-camt054.v8.xml";
constexpr const char* kCorporatePain002 =
    "pain002/corporatejs-pain002-4-accepted-and-rejected-payments.xml";
constexpr const char* kMoovEntry = "Document/BkToCstmrDbtCdtNtfctn/Ntfctn/Ntry[1]";
// A summary put before the first entry, on that entry's line: the lines after stay as they were.
// The notification's entries: a credit of 1537.00 and a debit of 147.00 CHF.
constexpr const char* kMoovFirstEntry = "\t\t\t<Ntry>";
std::string MoovSummary(const std::string& count, const std::string& sum) {
  return "\t\t\t<TxsSummry><TtlNtries><NbOfNtries>" + count + "</NbOfNtries><Sum>" + sum +
         "</Sum></TtlNtries></TxsSummry><Ntry>";
}

// The check's JSON of the file.
Json Checked(const std::string& path) {
  const CliRun run = RunSorvalen("check '" + path + "'");
  EXPECT_TRUE(run.status == 0 || run.status == 1) << run.err;
  return Json::parse(run.out);
}

std::string Altered(const AlteredSample& c) {
  std::string text = ReadFileBytes(SamplesDir() + "/" + c.sample);
  for (const Edit& e : c.edits) {
    const auto at = text.find(e.from);
    if (at == std::string::npos) {
      ADD_FAILURE() << c.name << ": not in the sample: " << e.from;
      continue;
    }
    text.replace(at, e.from.size(), e.to);
  }
  return text;
}

// The moov sample's fifth transaction of its first entry, whole: from its start to the start of
// the entry's closing details.
std::vector<Edit> WithoutFifthTransaction(const std::string& sample) {
  const std::string text = ReadFileBytes(SamplesDir() + "/" + sample);
  std::size_t at = 0;
  for (int i = 0; i < 5 && at != std::string::npos; ++i) at = text.find("<TxDtls>", at + 1);
  const std::size_t end = text.find("</TxDtls>", at);
  if (at == std::string::npos || end == std::string::npos) return {};
  return {{text.substr(at, end + 9 - at), ""}};
}

TEST(IsoFindings, AlteredSamplesGiveTheirFinding) {
  SORVALEN_REQUIRE_SAMPLES();
  const std::string dir = TempDir("iso_findings");
  const std::vector<AlteredSample> cases = {
      {"batch counts a transaction more than its details give",
       kMoov,
       {{"<NbOfTxs>5</NbOfTxs>", "<NbOfTxs>6</NbOfTxs>"}},
       {"count-short", "error", 55, std::string(kMoovEntry) + "/NtryDtls/Btch/NbOfTxs"}},
      {"batch counts a transaction less than its details give",
       kMoov,
       {{"<NbOfTxs>5</NbOfTxs>", "<NbOfTxs>4</NbOfTxs>"}},
       {"count-mismatch", "warning", 55, std::string(kMoovEntry) + "/NtryDtls/Btch/NbOfTxs"}},
      {"a transaction detail removed from a batch",
       kMoov,
       WithoutFifthTransaction(kMoov),
       {"count-short", "error", 55, std::string(kMoovEntry) + "/NtryDtls/Btch/NbOfTxs"}},
      // The published sample counts 2 transactions of 6.3 where it details 3 of 9.5; made right
      // but for the total, the total is what is found.
      {"batch total differs from its transactions",
       kGenkgoV8,
       {{"<NbOfTxs>2</NbOfTxs>", "<NbOfTxs>3</NbOfTxs>"},
        {"<TtlAmt Ccy=\"CHF\">6.3</TtlAmt>", "<TtlAmt Ccy=\"CHF\">9.4</TtlAmt>"}},
       {"sum-mismatch", "error", 93,
        "Document/BkToCstmrDbtCdtNtfctn/Ntfctn/Ntry/NtryDtls/Btch/TtlAmt"}},
      {"batch total in another currency than its transactions",
       kGenkgoV8,
       {{"<NbOfTxs>2</NbOfTxs>", "<NbOfTxs>3</NbOfTxs>"},
        {"<TtlAmt Ccy=\"CHF\">6.3</TtlAmt>", "<TtlAmt Ccy=\"EUR\">9.5</TtlAmt>"}},
       {"currency-mixed", "warning", 93,
        "Document/BkToCstmrDbtCdtNtfctn/Ntfctn/Ntry/NtryDtls/Btch/TtlAmt"}},
      {"summary sum differs from the entries",
       kMoov,
       {{kMoovFirstEntry, MoovSummary("2", "1680.00")}},
       {"sum-mismatch", "error", 31,
        "Document/BkToCstmrDbtCdtNtfctn/Ntfctn/TxsSummry/TtlNtries/Sum"}},
      {"summary counts an entry more than the notification gives",
       kMoov,
       {{kMoovFirstEntry, MoovSummary("3", "1684.00")}},
       {"count-short", "error", 31,
        "Document/BkToCstmrDbtCdtNtfctn/Ntfctn/TxsSummry/TtlNtries/NbOfNtries"}},
      {"transaction amount not a number",
       kMoov,
       {{"<Amt Ccy=\"CHF\">250.00</Amt>", "<Amt Ccy=\"CHF\">250,00</Amt>"}},
       {"amount-unreadable", "error", 69, std::string(kMoovEntry) + "/NtryDtls/TxDtls[1]/Amt"}},
      {"transaction amount without its currency",
       kMoov,
       {{"<Amt Ccy=\"CHF\">250.00</Amt>", "<Amt>250.00</Amt>"}},
       {"currency-missing", "warning", 69, std::string(kMoovEntry) + "/NtryDtls/TxDtls[1]/Amt"}},
      {"booking date not a date",
       kMoov,
       {{"<Dt>2019-04-24</Dt>", "<Dt>2019-02-30</Dt>"}},
       {"date-unreadable", "error", 38, std::string(kMoovEntry) + "/BookgDt/Dt"}},
      {"pain.002 counts per status exceed the original count",
       kCorporatePain002,
       {{"<DtldNbOfTxs>1</DtldNbOfTxs>", "<DtldNbOfTxs>2</DtldNbOfTxs>"}},
       {"status-count-mismatch", "warning", 17,
        "Document/CstmrPmtStsRpt/OrgnlPmtInfAndSts[1]/OrgnlNbOfTxs"}},
      {"pain.002 sums per status differ from the original control sum",
       kCorporatePain002,
       {{"<DtldCtrlSum>22.11</DtldCtrlSum>", "<DtldCtrlSum>22.10</DtldCtrlSum>"}},
       {"status-sum-mismatch", "warning", 18,
        "Document/CstmrPmtStsRpt/OrgnlPmtInfAndSts[1]/OrgnlCtrlSum"}},
      {"pain.002 lists more rejections than its count for them",
       kCorporatePain002,
       {{"<DtldNbOfTxs>1</DtldNbOfTxs>\n        <DtldSts>RJCT</DtldSts>",
         "<DtldNbOfTxs>0</DtldNbOfTxs>\n        <DtldSts>RJCT</DtldSts>"},
        {"<DtldNbOfTxs>2</DtldNbOfTxs>", "<DtldNbOfTxs>3</DtldNbOfTxs>"}},
       {"status-count-mismatch", "warning", 26,
        "Document/CstmrPmtStsRpt/OrgnlPmtInfAndSts[1]/NbOfTxsPerSts[2]/DtldNbOfTxs"}},
  };
  int n = 0;
  for (const AlteredSample& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/altered" + std::to_string(++n) + ".xml";
    WriteFileBytes(path, Altered(c));
    const Json out = Checked(path);
    ASSERT_EQ(out["findings"].size(), 1u) << out["findings"].dump(1);
    const Json& f = out["findings"][0];
    EXPECT_EQ(f["code"], c.finding.code);
    EXPECT_EQ(f["severity"], c.finding.severity);
    EXPECT_EQ(f["line"], c.finding.line);
    EXPECT_EQ(f["path"], c.finding.path);
  }
}

// Every real ISO sample the readers take gives no error. Two published samples contradict
// themselves: the genkgo camt.054 v4 and v8 samples count 2 transactions in their batch entry
// and detail 3 (the batch total, 6.3, is then not compared).
TEST(IsoFindings, RealSamplesGiveNoError) {
  SORVALEN_REQUIRE_SAMPLES();
  struct Known {
    std::string sample;
    std::vector<ExpectedFinding> findings;
  };
  const std::string batch = "Document/BkToCstmrDbtCdtNtfctn/Ntfctn/Ntry/NtryDtls/Btch/NbOfTxs";
  const std::vector<Known> known = {
      {"newer/camt054/genkgo-camt054.v4.xml", {{"count-mismatch", "warning", 90, batch}}},
      {kGenkgoV8, {{"count-mismatch", "warning", 92, batch}}},
  };
  std::size_t seen = 0;
  for (const char* folder :
       {"camt054", "pain002", "newer/camt054", "newer/pain002", "newer/camt029"}) {
    for (const auto& file : std::filesystem::directory_iterator(SamplesDir() + "/" + folder)) {
      const std::string name = std::string(folder) + "/" + file.path().filename().string();
      SCOPED_TRACE(name);
      ++seen;
      const Json out = Checked(file.path().string());
      std::vector<ExpectedFinding> expected;
      for (const Known& k : known) {
        if (k.sample == name) expected = k.findings;
      }
      ASSERT_EQ(out["findings"].size(), expected.size()) << out["findings"].dump(1);
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const Json& f = out["findings"][i];
        EXPECT_EQ(f["code"], expected[i].code);
        EXPECT_EQ(f["severity"], expected[i].severity);
        EXPECT_EQ(f["line"], expected[i].line);
        EXPECT_EQ(f["path"], expected[i].path);
      }
    }
  }
  EXPECT_GE(seen, 11u);
}

}  // namespace
}  // namespace sorvalen::test
