// The control data of a Telepay return checked while it is read, through `sorvalen check`: a
// batch this system writes, returned by the bank, gives no finding; each alteration of it gives
// exactly its findings (code, severity, line of the record's first line, record, field).
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "json/json.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

using cli::Json;
using test::CliRun;
using test::RunSorvalen;

using Records = std::vector<std::string>;  // 320 characters each

// A fixed time keeps the written batches repeatable. Its 5 March is the "0305" that the first test
// expects as the creation date.
const std::string kNow = "--now 2024-03-05T10:15:00 ";

// Three transfers (two lines, one, one). Records and first lines: 0 BETFOR00 (1), 1 BETFOR21 (5),
// 2-3 BETFOR23 (9, 13), 4 BETFOR21 (17), 5 BETFOR23 (21), 6 BETFOR21 (25), 7 BETFOR23 (29),
// 8 BETFOR99 (33); sequence numbers 0042 to 0050.
constexpr const char* kDomestic = R"({
  "settings": {"OrgNumber": "987654321", "Division": "D", "Operator": "O",
               "TelepayTransSequence": 41, "HeadSequencenr": 1200},
  "payments": [
    {"Name": "Alfa AS", "Giro": "98765432109", "GiroPaidFrom": "12345678903",
     "paymentdate": "2024-03-15", "PostalCode": "0150", "City": "OSLO",
     "SubPayments": [{"Amount": "1234.5", "KID": "1234567890128"},
                     {"Amount": "250", "KID": "5555555555"}]},
    {"Name": "Beta AS", "Giro": "98765432109", "GiroPaidFrom": "12345678903",
     "paymentdate": "2024-03-15", "SubPayments": [{"Amount": "99.95", "KID": "5555555555"}]},
    {"Name": "Gamma AS", "Giro": "98765432109", "GiroPaidFrom": "12345678903",
     "paymentdate": "2024-03-15", "SubPayments": [{"Amount": "10", "KID": "5555555555"}]}]})";

// Writes the document with `sorvalen write`; the written file's bytes.
std::string Written(const std::string& type, const std::string& json_path) {
  // TempDir empties this folder on each call within a test, so the file's bytes are returned, not
  // its path.
  const std::string dir = test::TempDir("telepay-control-write");
  const CliRun r = RunSorvalen(kNow + "write --format telepay --type " + type + " --out '" + dir +
                               "' '" + json_path + "'");
  // ASSERT_EQ works only in functions returning void, so a failed write is recorded here and the
  // function goes on.
  EXPECT_EQ(r.status, 0) << r.err;
  const Json out = Json::parse(r.out);
  return test::ReadFileBytes(out.at("file").get<std::string>());
}

// The written batch as the bank returns it: its records, header positions 4-5 reading "02".
Records AsReturn(const std::string& written) {
  Records records;
  std::string record;
  std::size_t from = 0;
  while (from < written.size()) {
    std::size_t end = written.find("\r\n", from);
    // A last line without CR LF runs to the end of the text; from then passes the size and ends
    // the loop.
    if (end == std::string::npos) end = written.size();
    record += written.substr(from, end - from);
    from = end + 2;
    // Lines are joined without their CR LF until four of 80 characters make one record. A shorter
    // line would shift all later records, and the remainder then usually shows up in the check
    // after the loop.
    if (record.size() >= 320) {
      record.replace(3, 2, "02");
      records.push_back(record);
      record.clear();
    }
  }
  EXPECT_TRUE(record.empty()) << "written lines of other than 80 characters";
  return records;
}

Records DomesticReturn() {
  // Written once per process, on the first call. Callers get a copy, so altering it leaves the
  // stored batch unchanged.
  static const Records records = [] {
    const std::string dir = test::TempDir("telepay-control-doc");
    test::WriteFileBytes(dir + "/in.json", kDomestic);
    return AsReturn(Written("domestic", dir + "/in.json"));
  }();
  return records;
}

// The records as four lines of 80 each, ended by CR LF.
std::string Text(const Records& records) {
  std::string out;
  for (const std::string& r : records)
    for (std::size_t k = 0; k < r.size(); k += 80) out += r.substr(k, 80) + "\r\n";
  return out;
}

// `sorvalen check` on the text.
Json Check(const std::string& text, int* status = nullptr) {
  const std::string dir = test::TempDir("telepay-control-check");
  test::WriteFileBytes(dir + "/return.txt", text);
  const CliRun r = RunSorvalen("check '" + dir + "/return.txt'");
  if (status) *status = r.status;
  // The output is parsed whatever the exit status, because a check that finds errors exits with 1
  // and still prints its JSON.
  return Json::parse(r.out);
}

struct Expected {
  const char* code;
  const char* severity;
  int line;
  const char* record;  // "" when the finding names none
  const char* field;   // "" when the finding names none
  // Positions count from 1 and include both ends. A first of 0 means the finding must have no
  // positions at all.
  int first = 0, last = 0;
};

// Compares in order, so an expected list must follow the order in which the command reports its
// findings.
void ExpectFindings(const Json& check, const std::vector<Expected>& expected) {
  const Json& got = check.at("findings");
  // Stops this helper before the loop could index past the reported findings; the calling test
  // goes on.
  ASSERT_EQ(got.size(), expected.size()) << check.dump(2);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const Expected& e = expected[i];
    const Json& f = got[i];
    SCOPED_TRACE(f.dump());
    EXPECT_EQ(f.at("code"), e.code);
    EXPECT_EQ(f.at("severity"), e.severity);
    EXPECT_EQ(f.at("line"), e.line);
    // The default makes an absent key equal to the empty string in Expected.
    EXPECT_EQ(f.value("record", ""), e.record);
    EXPECT_EQ(f.value("field", ""), e.field);
    if (e.first > 0) {
      EXPECT_EQ(f.at("positions"), Json::array({e.first, e.last}));
    } else {
      EXPECT_FALSE(f.contains("positions"));
    }
  }
}

// pos counts from 1, as the record positions do. As many characters are replaced as text has, so a
// number needs its leading zeros to fill the field: "0004" at 85 covers positions 85-88.
void Put(std::string& record, std::size_t pos, const std::string& text) {
  record.replace(pos - 1, text.size(), text);
}

TEST(TelepayControlData, WrittenBatchesReturnedGiveNoFinding) {
  for (const char* type : {"domestic", "wages", "foreign"}) {
    SCOPED_TRACE(type);
    const std::string example = test::SourceDir() + "/examples/telepay-" + type + ".json";
    int status = -1;
    const Json check = Check(Text(AsReturn(Written(type, example))), &status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(check.at("findings").empty()) << check.dump(2);
    // The first batch's header sequence number (the one after HeadSequencenr) and date.
    const int head =
        Json::parse(test::ReadFileBytes(example)).at("settings").at("HeadSequencenr").get<int>();
    // Padded to six digits, so 1201 is expected as "001201"; a longer number would make the
    // padding length wrap around.
    const std::string id = std::to_string(head + 1);
    EXPECT_EQ(check.at("identity").at("id"), std::string(6 - id.size(), '0') + id);
    EXPECT_EQ(check.at("identity").at("created"), "0305");
  }
}

TEST(TelepayControlData, BankSumOfTheTransfersAgrees) {
  // 1234.50 + 250 + 99.95 + 10 = 1594.45
  Records r = DomesticReturn();
  // The sum is in hundredths without a decimal point, 15 digits wide: 1594.45 is 159445 after nine
  // zeros.
  Put(r[8], 89, "000000000159445");
  int status = -1;
  ExpectFindings(Check(Text(r), &status), {});
  EXPECT_EQ(status, 0);
}

// alter takes the records by value and may edit them freely. It returns text, not records, so that
// a case can also cut inside a line or add an empty one.
struct Alteration {
  const char* name;
  std::function<std::string(Records)> alter;  // the altered file's text
  std::vector<Expected> findings;
};

const Alteration kAlterations[] = {
    {"transfer removed",
     [](Records r) {
       r.erase(r.begin() + 4, r.begin() + 6);
       return Text(r);
     },
     {{"sequence-gap", "warning", 17, "BETFOR21", "sequence", 71, 74},
      {"count-mismatch", "error", 25, "BETFOR99", "payment_count", 85, 88},
      {"count-mismatch", "error", 25, "BETFOR99", "record_count", 104, 108}}},
    {"payment count changed",
     [](Records r) {
       Put(r[8], 85, "0004");
       return Text(r);
     },
     {{"count-mismatch", "error", 33, "BETFOR99", "payment_count", 85, 88}}},
    {"record count changed",
     [](Records r) {
       Put(r[8], 104, "00010");
       return Text(r);
     },
     {{"count-mismatch", "error", 33, "BETFOR99", "record_count", 104, 108}}},
    {"sum changed",
     [](Records r) {
       // One hundredth above the true sum of 1594.45: the comparison allows no tolerance.
       Put(r[8], 89, "000000000159446");
       return Text(r);
     },
     {{"sum-mismatch", "error", 33, "BETFOR99", "amount_total", 89, 103}}},
    {"BETFOR99 missing",
     [](Records r) {
       // With no end record to point at, the finding names the BETFOR00 that opened the batch.
       r.pop_back();
       return Text(r);
     },
     {{"end-record-missing", "error", 1, "BETFOR00", ""}}},
    {"lines of a transfer reordered",
     [](Records r) {
       // The numbers now run 0043, 0045, 0044, 0046. One finding is expected, at the first record
       // out of step, not one for each break.
       std::swap(r[2], r[3]);
       return Text(r);
     },
     {{"sequence-gap", "warning", 9, "BETFOR23", "sequence", 71, 74}}},
    {"record cut at the end of the text",
     [](Records r) {
       const std::string text = Text(r);
       // Drops the last two lines, leaving BETFOR99 half complete. It is reported as incomplete
       // and not also as a missing end record.
       return text.substr(0, text.size() - 2 * 82);
     },
     {{"record-incomplete", "error", 33, "BETFOR99", ""}}},
    {"BETFOR00 missing",
     [](Records r) {
       // One finding at the first stray record stands for the whole run; the records after it add
       // none.
       r.erase(r.begin());
       return Text(r);
     },
     {{"record-outside-batch", "error", 1, "BETFOR21", ""}}},
    {"second BETFOR00 before the BETFOR99",
     [](Records r) {
       Records first(r.begin(), r.end() - 1);
       // The second batch starts again at 0042 after 0049, and no sequence gap is expected across
       // the two batches.
       return Text(first) + Text(r);
     },
     {{"end-record-missing", "error", 1, "BETFOR00", ""}}},
    {"transfer after the batch",
     [](Records r) {
       r.push_back(r[6]);
       r.push_back(r[7]);
       return Text(r);
     },
     {{"record-outside-batch", "error", 37, "BETFOR21", ""}}},
    {"BETFOR99 after the batch",
     [](Records r) {
       // A stray end record is a warning, unlike a stray transfer, so the exit status stays 0.
       r.push_back(r[8]);
       return Text(r);
     },
     {{"start-record-missing", "warning", 37, "BETFOR99", ""}}},
    {"line cut short",
     [](Records r) {
       std::string text = Text(r);
       // Line 11, the third of record 2 (positions 161-240), keeps 60 characters.
       const std::size_t at = 10 * 82;
       // The CR LF stays, so later lines keep their place. Positions 161-220 survive and 221-240
       // are the ones reported.
       return text.erase(at + 60, 20);
     },
     {{"record-length", "warning", 9, "BETFOR23", "", 221, 240}}},
    {"line of a transfer missing",
     [](Records r) {
       // The execution date at 289-294 is lost with the same line, but the expected findings name
       // just the amount.
       std::string text = Text(r);
       // Line 8, the last of the first BETFOR21 (241-320: its amount and execution date).
       return text.erase(7 * 82, 82);
     },
     {{"record-incomplete", "error", 5, "BETFOR21", ""},
      {"field-unreadable", "error", 5, "BETFOR21", "amount", 269, 283}}},
    {"amount not digits",
     [](Records r) {
       // The amount 99.95 is stored as 9995 after zeros; the X takes the place of its last digit.
       Put(r[5], 258, "00000000000999X");
       return Text(r);
     },
     {{"field-unreadable", "error", 21, "BETFOR23", "amount", 258, 272}}},
    {"impossible execution date",
     [](Records r) {
       // Year, month, day: 30 February 2024 has six digits but is no date.
       Put(r[4], 289, "240230");
       return Text(r);
     },
     {{"field-unreadable", "error", 17, "BETFOR21", "execution_date", 289, 294}}},
    {"BETFOR00 date zero",
     [](Records r) {
       Put(r[0], 81, "0000");
       return Text(r);
     },
     {{"control-field-unreadable", "warning", 1, "BETFOR00", "date", 81, 84}}},
    {"payment count not digits",
     [](Records r) {
       // An unreadable count gives this warning alone, with no count mismatch beside it.
       Put(r[8], 85, "00A3");
       return Text(r);
     },
     {{"control-field-unreadable", "warning", 33, "BETFOR99", "payment_count", 85, 88}}},
    {"records after an empty line",
     [](Records r) {
       Records first(r.begin(), r.begin() + 4);
       Records rest(r.begin() + 4, r.end());
       return Text(first) + "\r\n" + Text(rest);
     },
     {{"data-after-blank-line", "error", 17, "", ""},
      {"end-record-missing", "error", 1, "BETFOR00", ""}}},
};

class TelepayAlteration : public ::testing::TestWithParam<Alteration> {};

TEST_P(TelepayAlteration, GivesExactlyItsFindings) {
  const Alteration& a = GetParam();
  const Records base = DomesticReturn();
  // The alterations index records up to r[8], so a batch of another size must stop the test here.
  ASSERT_EQ(base.size(), 9u);
  int status = -1;
  const Json check = Check(a.alter(base), &status);
  ExpectFindings(check, a.findings);
  bool error = false;
  // A single error makes the exit status 1; a case with warnings alone, such as "BETFOR00 date
  // zero", must exit with 0.
  for (const Expected& e : a.findings) error = error || std::string(e.severity) == "error";
  EXPECT_EQ(status, error ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TelepayAlteration, ::testing::ValuesIn(kAlterations),
                         [](const ::testing::TestParamInfo<Alteration>& info) {
                           // GoogleTest does not accept spaces in a parameter name, so "sum
                           // changed" becomes "sum_changed". The results must stay unique among
                           // the cases.
                           std::string name = info.param.name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
}  // namespace sorvalen
