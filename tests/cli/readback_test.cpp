// Reading back what we send: every file `sorvalen write` makes is recognised as outgoing, read
// into the payments it was written from (the fields docs/read-back.md lists, which this test
// reads), and passes `check`; control data that disagrees is an error finding.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_run.h"
#include "json/parse.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

using cli::Json;
using test::RunSorvalen;

// Fixes the clock for each write, so the output does not depend on the day the test runs. It goes
// before the subcommand, and the trailing space separates the two.
const std::string kNow = "--now 2024-03-05T10:15:00 ";

// Lets a path with spaces pass as one argument. Nothing is escaped, so the path must not contain a
// single quote itself.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// ---- The table of docs/read-back.md ----

struct Cell {
  bool sub = false;         // on the first sub-payment, else on the payment
  bool unless_kid = false;  // not for a payment paid with a KID
  bool with_kid = false;    // only for a payment paid with a KID
};

// One column of the table, which is one kind of file to write: `format` and `type` are passed on
// as the values of --format and --type.
struct Column {
  std::string format, type;
  // A property whose cell is empty has no entry here, and so is not compared for this column.
  std::map<std::string, Cell> cells;  // property -> where it comes back
};

// Splits one table row at its bars and trims the spaces: "| Name | payment | |" gives "Name",
// "payment" and "". Empty cells are kept, because a cell's index is what ties it to its column.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> out;
  // With no bar in the row, find gives npos and adding 1 wraps to 0; the loop then finds no bar
  // either and the result is empty.
  std::size_t from = row.find('|') + 1;
  while (from < row.size()) {
    const std::size_t bar = row.find('|', from);
    // Text after the last bar is not a cell, so a row has to end with a bar for its last cell to
    // count.
    if (bar == std::string::npos) break;
    std::string cell = row.substr(from, bar - from);
    while (!cell.empty() && cell.front() == ' ') cell.erase(0, 1);
    while (!cell.empty() && cell.back() == ' ') cell.pop_back();
    out.push_back(cell);
    from = bar + 1;
  }
  return out;
}

// Parses the table anew on each call, so the document itself decides what is compared. Without the
// header row the result is empty, which the caller's check of the column count turns into a
// failure.
std::vector<Column> ReadBackTable() {
  const std::string doc = test::ReadFileBytes(test::SourceDir() + "/docs/read-back.md");
  std::vector<Column> columns;
  std::size_t at = doc.find("| property |");
  if (at == std::string::npos) return columns;
  bool header = true;
  // The table ends at the first line that does not start with a bar.
  while (at < doc.size() && doc[at] == '|') {
    // On a last line without a newline `end` is npos: substr then takes the rest of the document,
    // and `at` moves to its end, which stops the loop.
    const std::size_t end = doc.find('\n', at);
    const std::vector<std::string> cells = Cells(doc.substr(at, end - at));
    at = end == std::string::npos ? doc.size() : end + 1;
    if (header) {
      // Starts at 1 to skip the "property" heading, so columns[0] belongs to cells[1]. The same
      // shift by one is used for the rows below.
      for (std::size_t i = 1; i < cells.size(); ++i) {
        // A heading is the format, one blank, then the type: "iso20022 foreign" becomes format
        // "iso20022" and type "foreign".
        const std::size_t blank = cells[i].find(' ');
        columns.push_back({cells[i].substr(0, blank), cells[i].substr(blank + 1), {}});
      }
      header = false;
      continue;
    }
    // Passes over the dashed line between heading and rows, which would otherwise be stored as a
    // property.
    if (cells.empty() || cells[0].starts_with("---")) continue;
    // Bounded by both sizes: a short row leaves its last columns without the property, and cells
    // beyond the headings are ignored.
    for (std::size_t i = 1; i < cells.size() && i <= columns.size(); ++i) {
      const std::string& text = cells[i];
      if (text.empty()) continue;
      Cell cell;
      // A cell is read by its words: "sub, unless KID" sets `sub` and `unless_kid`, while plain
      // "payment" leaves all three false.
      cell.sub = text.starts_with("sub");
      cell.unless_kid = text.find("unless KID") != std::string::npos;
      cell.with_kid = text.find("with KID") != std::string::npos;
      // A cell that starts with neither word would otherwise pass as "payment". It is an EXPECT
      // because gtest's ASSERT macros need a function returning void.
      EXPECT_TRUE(cell.sub || text.starts_with("payment")) << cells[0] << ": " << text;
      columns[i - 1].cells[cells[0]] = cell;
    }
  }
  return columns;
}

// ---- Generated payments ----

std::string Settings(const std::string& format) {
  // Each branch gives the members of the settings object without the braces around them, which
  // Write adds.
  if (format == "bbs")
    return R"("GiroFromSetting": "12345678903", "BBSCustomerid": "1234567",
              "BBSContractid": "123456789", "Companyname": "Firma AS")";
  if (format == "telepay") return R"("OrgNumber": "987654321", "Division": "D", "Operator": "O")";
  return R"("Companyname": "Firma AS", "OrgNumber": "999888777", "msgid": "M1",
            "CompanyAddress": {"adresse": "Storgata 1", "postnr": "0150", "poststed": "Oslo",
                               "landkode": "NO"})";
}

// Payment i of a column: every property of the table with a value each format carries whole
// (a name of at most 10 characters, digits where a field is filled with zeros). Even payments are
// paid with a KID.
Json Generated(const Column& c, int i) {
  // The caller repeats this even/odd rule to know which cells apply, so the two must change
  // together.
  const bool foreign = c.type == "foreign", wages = c.type == "wages", kid = i % 2 == 0;
  const std::string n = std::to_string(i);
  // The number in each value makes the payments differ, so payments returned in the wrong order
  // are noticed. With a single digit, "Mott 5 AS" is 9 characters, within the limit of 10.
  Json p = {{"Name", "Mott " + n + " AS"},
            {"Address", "Gate " + n},
            {"Address2", "Boks " + n},
            {"PostalCode", "0150"},
            {"City", "OSLO"},
            {"countrycode", foreign ? "SE" : "NO"},
            {"GiroPaidFrom", "12345678903"},
            {"GiroPaidFromBIC", "DNBANOKK"},
            {"paymentdate", "2024-03-15"},
            {"Reference", std::to_string(1000 + i)},
            {"ClientReference", std::to_string(10 + i)}};
  Json sub = Json::object();
  // Payment 3 gets "103.25". Amounts are compared as text, so the value ends in a nonzero digit
  // and leaves no trailing zero that could be written or dropped.
  const std::string amount = std::to_string(100 + i) + ".25";
  if (foreign) {
    p["IBAN"] = "SE4550000000058398257466";
    p["SWIFTcode"] = "ESSESESS";
    p["Bankname"] = "SEB";
    p["BankLandkode"] = "SE";
    p["CurrencyCode"] = "SEK";
    p["CurrencyCodePay"] = "SEK";
    // A foreign payment has its amount and text under other names than the domestic and wages
    // ones, and keeps the text even when it also has a KID.
    sub["CurrencyAmount"] = amount;
    sub["TextGiroAbroad"] = "Invoice text " + n;
    sub["Artcode"] = "14";
  } else {
    p["Giro"] = "98765432103";
    sub["Amount"] = amount;
    // Here the KID takes the place of the text, so payments 1, 3 and 5 have a text and 0, 2 and 4
    // a KID.
    if (!kid) sub["TextTilGiro"] = "Faktura " + n;
  }
  if (wages) {
    p["Wageperiod"] = "mars 2024";
    p["Remitsubtype"] = "1";
  }
  if (kid) sub["KID"] = "1234567890128";
  // Just one sub-payment, which is the one At looks into when a cell says "sub".
  p["SubPayments"] = Json::array({sub});
  return p;
}

// Writes the payments; the written file's path.
std::string Write(const Column& c, const Json& payments, const std::string& dir) {
  // `dir` holds both the input and the result. The ISO document is taken from standard output and
  // saved by the test; for the other formats the command writes into `dir` and prints JSON with
  // the path under "file".
  const std::string input = dir + "/in.json";
  test::WriteFileBytes(
      input, "{\"settings\": {" + Settings(c.format) + "}, \"payments\": " + payments.dump() + "}");
  if (c.format == "iso20022") {
    const test::CliRun r = RunSorvalen(kNow + "write --format iso20022 --type " + c.type +
                                       " --stdout " + Quoted(input));
    // An EXPECT, since this function returns a string: a failed write is recorded here and the
    // caller still goes on with the path.
    EXPECT_EQ(r.status, 0) << r.err;
    test::WriteFileBytes(dir + "/out.xml", r.out);
    return dir + "/out.xml";
  }
  const test::CliRun r = RunSorvalen(kNow + "write --format " + c.format + " --type " + c.type +
                                     " --out " + Quoted(dir) + " " + Quoted(input));
  EXPECT_EQ(r.status, 0) << r.err;
  return cli::ParseJson(r.out)["file"].get<std::string>();
}

// Looks a property up on the payment or its first sub-payment and gives null when either is
// absent. A missing field therefore shows up as an unequal value with a clear message, and one
// absent on both sides compares equal.
Json At(const Json& payment, bool sub, const std::string& property) {
  const Json* from = &payment;
  if (sub) {
    // Comes before the [0] below, so a payment read back without sub-payments gives null and not
    // an index out of range.
    if (!payment.contains("SubPayments") || payment["SubPayments"].empty()) return nullptr;
    from = &payment["SubPayments"][0];
  }
  return from->contains(property) ? (*from)[property] : Json();
}

// Every column of the table: written, read back, the marked fields equal; the file is outgoing
// and checks clean.
TEST(ReadBack, EveryWrittenFieldComesBack) {
  const std::vector<Column> columns = ReadBackTable();
  // Also keeps the test from passing with nothing done: if the table were not found, the loop
  // below would have no columns to run.
  ASSERT_EQ(columns.size(), 8u) << "docs/read-back.md: the table's columns";
  for (const Column& c : columns) {
    SCOPED_TRACE(c.format + " " + c.type);
    Json payments = Json::array();
    // Six payments give three with a KID and three without, so both kinds of conditional cell are
    // exercised.
    for (int i = 0; i < 6; ++i) payments.push_back(Generated(c, i));
    // A folder for each column keeps one column's in.json and output apart from the next one's.
    const std::string dir = test::TempDir("readback-" + c.format + "-" + c.type);
    const std::string file = Write(c, payments, dir);

    const test::CliRun read = RunSorvalen("read --strict " + Quoted(file));
    ASSERT_EQ(read.status, 0) << read.err;
    const Json out = cli::ParseJson(read.out);
    EXPECT_EQ(out["kind"]["IsOutgoing"], true);
    EXPECT_EQ(out["kind"]["IsReceipt"], false);
    const Json& back = out["payments"];
    // Has to stop the test on a mismatch, because the loop indexes `back` by the positions of
    // `payments`.
    ASSERT_EQ(back.size(), payments.size()) << read.out;
    for (std::size_t i = 0; i < payments.size(); ++i) {
      const bool kid = i % 2 == 0;
      for (const auto& [property, cell] : c.cells) {
        // For a cell marked "unless KID", payment 2 is skipped and payment 3 compared; for "with
        // KID" it is the other way round.
        if ((cell.unless_kid && kid) || (cell.with_kid && !kid)) continue;
        EXPECT_EQ(At(back[i], cell.sub, property), At(payments[i], cell.sub, property))
            << "payment " << i << (cell.sub ? ", sub-payment: " : ": ") << property;
      }
    }

    const test::CliRun check = RunSorvalen("check --strict " + Quoted(file));
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    // Tested beside the exit status, so the list has to be there and be empty.
    EXPECT_EQ(cli::ParseJson(check.out)["findings"], Json::array()) << check.out;
  }
}

// ---- Control data that disagrees, and the other shapes a file sent takes ----

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  // Changes the first match only; `text` is a copy, so one written file can serve several cases.
  const std::size_t at = text.find(from);
  // If the pattern is gone from the written file, no fault is put in. This points at that cause,
  // where the case itself would only report a missing finding.
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// A file written from the examples, then one fault put in: check gives exactly its finding.
TEST(ReadBack, ControlDataThatDisagreesIsAnErrorFinding) {
  const std::string dir = test::TempDir("readback-faults");
  // Returns standard output, which is the document itself with --stdout and, with --out, the JSON
  // that names the file.
  const auto written = [&](const std::string& args) {
    const test::CliRun r = RunSorvalen(kNow + "write " + args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  const std::string pain001 = written("--format iso20022 --type domestic --stdout " +
                                      test::SourceDir() + "/examples/iso-domestic.json");
  const Json telepay_out =
      cli::ParseJson(written("--format telepay --type domestic --out " + Quoted(dir) + " " +
                             test::SourceDir() + "/examples/telepay-domestic.json"));
  const std::string telepay = test::ReadFileBytes(telepay_out["file"].get<std::string>());
  const Json bbs_out = cli::ParseJson(written("--format bbs --type domestic --out " + Quoted(dir) +
                                              " " + test::SourceDir() + "/examples/domestic.json"));
  const std::string bbs = test::ReadFileBytes(bbs_out["file"].get<std::string>());
  // The BBS transmission end: record 89's sum (positions 25-41).
  const std::size_t rec89 = bbs.rfind("NY000089");
  std::string bbs_sum = bbs;
  // Index 40 from the record's start is position 41, the last digit of the sum. A 9 becomes 8 and
  // any other digit 9, so the sum surely changes while the field stays numeric and of the same
  // width.
  bbs_sum[rec89 + 40] = bbs_sum[rec89 + 40] == '9' ? '8' : '9';
  // The Telepay BETFOR99's payment count (positions 85-88 of the record: line 2, 5-8).
  const std::size_t b99 = telepay.rfind("BETFOR99");
  // Steps past the newline after the BETFOR99 line and then 4 characters. With lines of 80,
  // position 85 is the fifth character of the second line, at index 4.
  const std::size_t count_at = telepay.find('\n', b99) + 1 + 4;
  std::string telepay_count = telepay;
  // Four digits replace four, so the record keeps its length and the count is the only thing
  // wrong.
  telepay_count.replace(count_at, 4, "0009");

  struct Case {
    std::string name, text, code;
  };
  // Each text has a single fault. XXX is not among the payment methods the pain.001 schema lists,
  // so that file is still well-formed XML and fails on the schema alone.
  const std::vector<Case> cases = {
      {"pain001_group_count", Replaced(pain001, "<NbOfTxs>2</NbOfTxs>", "<NbOfTxs>3</NbOfTxs>"),
       "count-mismatch"},
      {"pain001_block_sum",
       Replaced(pain001, "<CtrlSum>1620.5</CtrlSum>", "<CtrlSum>1620.4</CtrlSum>"), "sum-mismatch"},
      {"pain001_schema", Replaced(pain001, "<PmtMtd>TRF</PmtMtd>", "<PmtMtd>XXX</PmtMtd>"),
       "schema-invalid"},
      {"telepay_count", telepay_count, "count-mismatch"},
      {"bbs_sum", bbs_sum, "sum-mismatch"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir + "/" + c.name;
    test::WriteFileBytes(path, c.text);
    const test::CliRun check = RunSorvalen("check " + Quoted(path));
    // An error finding makes `check` exit with 1, here without --strict.
    EXPECT_EQ(check.status, 1) << check.out;
    const Json findings = cli::ParseJson(check.out)["findings"];
    // Exactly one finding, so a fault must not set off others; it also guards the [0] below.
    ASSERT_EQ(findings.size(), 1u) << check.out;
    EXPECT_EQ(findings[0]["code"], c.code);
    EXPECT_EQ(findings[0]["severity"], "error");
  }
}

// A BBS payment with a credit note is one composite transaction: its lines come back as its
// sub-payments, a KID or an invoice number each, the credit note negative.
TEST(ReadBack, CompositeBbsPaymentKeepsItsLines) {
  const std::string dir = test::TempDir("readback-composite");
  const test::CliRun w =
      RunSorvalen(kNow + "write --format bbs --type domestic --out " + Quoted(dir) + " " +
                  test::SourceDir() + "/examples/domestic.json");
  ASSERT_EQ(w.status, 0) << w.err;
  const test::CliRun r = RunSorvalen("read " + Quoted(cli::ParseJson(w.out)["file"]));
  ASSERT_EQ(r.status, 0) << r.err;
  // The composite is the third payment read, so this index depends on the order in
  // examples/domestic.json.
  const Json composite = cli::ParseJson(r.out)["payments"][2];
  EXPECT_EQ(composite["Name"], "Kreditnota AS");
  // The net of the two lines tested below: 100 - 40 = 60.
  EXPECT_EQ(composite["Amount"], "60");
  ASSERT_EQ(composite["SubPayments"].size(), 2u);
  EXPECT_EQ(composite["SubPayments"][0]["KID"], "1234567890128");
  EXPECT_EQ(composite["SubPayments"][0]["Amount"], "100");
  // This line has no KID, so its invoice number is what identifies it.
  EXPECT_EQ(composite["SubPayments"][1]["InvoiceNumber"], "INV-77");
  EXPECT_EQ(composite["SubPayments"][1]["Amount"], "-40");
}

// A cancellation request gives the ids it names, and the block's account, date and currency
// when its identifier was not cut; one of a whole message names the message.
TEST(ReadBack, CancellationRequestNamesWhatItCancels) {
  const std::string dir = test::TempDir("readback-camt055");
  const std::string input = dir + "/in.json";
  // Both entries name message M1 but differ in payment id and date. The currency is given on the
  // first alone, and paymenttype and Remitsubtype on the second alone.
  test::WriteFileBytes(input, R"({"settings": {"Companyname": "Firma AS", "OrgNumber": "999888777",
      "msgid": "CXL1"}, "payments": [
      {"OrgMsgId": "M1", "OrgBatchID": "E2E-1", "GiroPaidFrom": "12345678903",
       "paymentdate": "2024-03-15", "CurrencyCode": "NOK"},
      {"OrgMsgId": "M1", "OrgBatchID": "E2E-2", "GiroPaidFrom": "12345678903",
       "paymentdate": "2024-03-20", "paymenttype": 1, "Remitsubtype": "1"}]})");
  // The same input is written in both versions, and the same fields are expected back from each.
  for (const char* version : {"01", "08"}) {
    SCOPED_TRACE(version);
    const test::CliRun w =
        RunSorvalen(kNow + "write --format iso20022 --type cancel-payments --iso-version " +
                    version + " --stdout " + Quoted(input));
    ASSERT_EQ(w.status, 0) << w.err;
    test::WriteFileBytes(dir + "/cxl.xml", w.out);
    const test::CliRun r = RunSorvalen("read --strict " + Quoted(dir + "/cxl.xml"));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json out = cli::ParseJson(r.out);
    EXPECT_EQ(out["kind"]["IsOutgoing"], true);
    EXPECT_EQ(out["header"]["ISOMsgID"], "CXL1");
    const Json& p = out["payments"];
    // Stops the test before p[0] and p[1] are used if an entry is lost or the two are merged.
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0]["OrgMsgId"], "M1");
    EXPECT_EQ(p[0]["OrgBatchID"], "E2E-1");
    EXPECT_EQ(p[0]["GiroPaidFrom"], "12345678903");
    EXPECT_EQ(p[0]["paymentdate"], "2024-03-15");
    EXPECT_EQ(p[0]["CurrencyCode"], "NOK");
    EXPECT_EQ(p[1]["OrgBatchID"], "E2E-2");
    // The entries have different dates, so this fails if the first one's date is carried over to
    // the second.
    EXPECT_EQ(p[1]["paymentdate"], "2024-03-20");
    // Compared as a number, as it was given in the input; the text "1" would not be equal.
    EXPECT_EQ(p[1]["paymenttype"], 1);
    const test::CliRun check = RunSorvalen("check --strict " + Quoted(dir + "/cxl.xml"));
    EXPECT_EQ(check.status, 0) << check.out;

    // The whole message cancelled: one payment naming it.
    const test::CliRun whole =
        RunSorvalen(kNow + "write --format iso20022 --type cancel-message --iso-version " +
                    version + " --stdout " + Quoted(input));
    ASSERT_EQ(whole.status, 0) << whole.err;
    test::WriteFileBytes(dir + "/whole.xml", whole.out);
    const test::CliRun back = RunSorvalen("read --strict " + Quoted(dir + "/whole.xml"));
    ASSERT_EQ(back.status, 0) << back.err;
    const Json one = cli::ParseJson(back.out)["payments"];
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]["OrgMsgId"], "M1");
    // The absent payment id is what tells the cancelling of a whole message from that of one
    // payment.
    EXPECT_FALSE(one[0].contains("OrgBatchID"));
  }
}

// The real pain.001 files of other writers read with their payments and check clean.
TEST(ReadBack, RealCreditTransfersReadAndCheck) {
  SORVALEN_REQUIRE_SAMPLES();
  // What is expected of one sample. An empty string means that value is not compared, while the
  // payment count and the presence of the main fields are tested for each sample.
  struct Sample {
    std::string path;
    std::size_t payments;
    std::string first_reference, first_amount, currency;
  };
  const std::vector<Sample> samples = {
      {"/pain001/sepaking-pain.001.001.03.xml", 2, "OriginatorID1234", "6543.14", "EUR"},
      {"/newer/pain001/sepaxml-test_00100109-SAMPLE_RESULT.xml", 2, "", "", "EUR"},
      {"/newer/pain001/dvbern-pain001TestReference.xml", 4, "", "", ""},
  };
  for (const Sample& s : samples) {
    const std::string path = test::SamplesDir() + s.path;
    SCOPED_TRACE(path);
    const test::CliRun r = RunSorvalen("read --strict " + Quoted(path));
    ASSERT_EQ(r.status, 0) << r.err;
    const Json out = cli::ParseJson(r.out);
    EXPECT_EQ(out["kind"]["IsOutgoing"], true);
    const Json& payments = out["payments"];
    // Guards payments[0] below as well as testing the count.
    ASSERT_EQ(payments.size(), s.payments);
    for (const Json& p : payments) {
      EXPECT_TRUE(p.contains("Reference")) << p.dump();
      // Either name will do, since the samples need not all give their amounts under the same one.
      EXPECT_TRUE(p.contains("CurrencyAmount") || p.contains("Amount")) << p.dump();
      EXPECT_TRUE(p.contains("GiroPaidFrom")) << p.dump();
      if (!s.currency.empty()) {
        EXPECT_EQ(p["CurrencyCode"], s.currency);
      }
    }
    if (!s.first_reference.empty()) {
      EXPECT_EQ(payments[0]["Reference"], s.first_reference);
      // The amount is expected on the payment and again on its first sub-payment: 6543.14 in both
      // places for the first sample.
      EXPECT_EQ(payments[0]["CurrencyAmount"], s.first_amount);
      EXPECT_EQ(payments[0]["SubPayments"][0]["CurrencyAmount"], s.first_amount);
    }
    const test::CliRun check = RunSorvalen("check --strict " + Quoted(path));
    EXPECT_EQ(check.status, 0) << check.out;
  }
}

}  // namespace
}  // namespace sorvalen
