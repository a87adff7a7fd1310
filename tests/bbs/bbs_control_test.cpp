// The control data of received BBS files, through `sorvalen check`: real files give no error, and
// each alteration of a real OCR file gives exactly the findings that name it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "bbs/bbs_file.h"
#include "cli/cli_run.h"
#include "json/json.h"
#include "support/paths.h"

namespace sorvalen::test {
namespace {

namespace fs = std::filesystem;
using cli::Json;

// code, severity, line, record, field, first and last position (0 when none).
using Expected = std::tuple<std::string, std::string, std::size_t, std::string, std::string,
                            std::size_t, std::size_t>;

// Keeps the findings in the order the command printed them, so the comparisons below check that
// order too. Code, severity and line must be there, as at() throws on a missing key; record and
// field may be absent and then become empty strings.
std::vector<Expected> FindingsOf(const Json& check) {
  std::vector<Expected> out;
  for (const Json& f : check.at("findings")) {
    std::size_t first = 0, last = 0;
    // Looked up first because [] on a const JSON object requires the key to exist. A finding
    // without positions keeps 0 and 0.
    if (f.contains("positions")) {
      first = f["positions"][0].get<std::size_t>();
      last = f["positions"][1].get<std::size_t>();
    }
    out.emplace_back(f.at("code").get<std::string>(), f.at("severity").get<std::string>(),
                     f.at("line").get<std::size_t>(), f.value("record", std::string()),
                     f.value("field", std::string()), first, last);
  }
  return out;
}

// Text for failure messages, one row per finding with its positions as first-last, such as 9-16.
// An empty list gives an empty string.
std::string Describe(const std::vector<Expected>& findings) {
  std::ostringstream out;
  for (const auto& [code, severity, line, record, field, first, last] : findings) {
    out << "  " << code << " " << severity << " line " << line << " record " << record << " field "
        << field << " " << first << "-" << last << "\n";
  }
  return out.str();
}

struct Checked {
  // Check overwrites this. The tests expect 0 or 1, so the initial -1 matches neither.
  int status = -1;
  Json json;
};

// The path goes between single quotes, so it must not contain one itself. Parsing runs without
// exceptions: output that is not JSON becomes a discarded value, which the EXPECT reports with the
// output and error text. That EXPECT does not stop the caller, so FindingsOf then throws at its
// first at().
Checked Check(const std::string& path) {
  const CliRun run = RunSorvalen("check '" + path + "'");
  Checked c;
  c.status = run.status;
  c.json = Json::parse(run.out, nullptr, false);
  EXPECT_FALSE(c.json.is_discarded()) << run.out << run.err;
  return c;
}

// Splits at "\n" and takes one "\r" off the end, so both kinds of line end give the same lines. A
// line end at the very end of the text adds no empty line, which the count of 45 below relies on.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The counterpart of Lines: puts "\r\n" after the last line as well, so a file with its end record
// removed still ends in a complete line.
std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  return out;
}

// Every real OCR giro and AvtaleGiro file: no finding at all, and its transmission number as id.
TEST(BbsControl, RealSamplesAgreeWithTheirControlRecords) {
  SORVALEN_REQUIRE_SAMPLES();
  struct Sample {
    const char* file;
    const char* id;
  };
  const Sample samples[] = {{"ocr/netsgiro-ocr_giro_transactions.txt", "0170031"},
                            {"ocr/javanetsgiro-ocr3.txt", "0170031"},
                            {"avtalegiro/netsgiro-avtalegiro_payment_request.txt", "1000081"}};
  // Counts the directory entries whatever their names, so a sample added to either folder without
  // a row in the table breaks the equality below instead of going unchecked.
  std::size_t seen = 0;
  for (const char* folder : {"ocr", "avtalegiro"}) {
    for (const auto& entry : fs::directory_iterator(fs::path(SamplesDir()) / folder)) {
      (void)entry;
      ++seen;
    }
  }
  EXPECT_EQ(seen, std::size(samples)) << "a new real BBS sample: add it here";
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.file);
    const Checked c = Check((fs::path(SamplesDir()) / s.file).string());
    const auto findings = FindingsOf(c.json);
    EXPECT_TRUE(findings.empty()) << Describe(findings);
    EXPECT_EQ(c.status, 0);
    // Compared as text, so the leading zero of 0170031 has to survive into the JSON.
    EXPECT_EQ(c.json["identity"]["id"], s.id);
  }
}

// Files the writer produced (three assignments A, B, A among them) read back agreeing with every
// control field. The writer leaves an assignment whose payments had no sub-payments without its
// record 88: a warning, since nothing of it can be lost.
TEST(BbsControl, WrittenFilesAgreeWithTheirControlRecords) {
  struct Written {
    const char* file;
    std::vector<Expected> findings;
  };
  const Written files[] = {
      {"wages.BBS", {}},
      {"domestic.BBS", {}},
      {"example-domestic.BBS", {}},
      {"assignments.BBS", {{"end-record-missing", "warning", 9, "20", "", 0, 0}}}};
  for (const Written& w : files) {
    SCOPED_TRACE(w.file);
    const Checked c = Check((fs::path(SourceDir()) / "tests/data/bbs" / w.file).string());
    const auto findings = FindingsOf(c.json);
    EXPECT_EQ(findings, w.findings) << Describe(findings);
    // Holds for the file with a warning too: a warning alone leaves the exit status at 0.
    EXPECT_EQ(c.status, 0);
  }
}

// One case: alter changes the lines of the real file in place, without their line ends, and
// expected is the full list of findings in the order they are reported. The name also becomes the
// file name, so it must be valid as one.
struct Alteration {
  const char* name;
  std::function<void(std::vector<std::string>&)> alter;
  std::vector<Expected> expected;
};

// The real OCR file: 10 (line 1), 20 (2), transaction 1 as 30, 31, 32 (3-5), transactions 2 to
// 20 as 30 and 31 (6-43), 88 (44), 89 (45).
const char* const kOcrSample = "ocr/netsgiro-ocr_giro_transactions.txt";

// Overwrites text.size() characters from the 1-based position pos, as the record layouts count
// them, so the line keeps its length when the text fits. Position 9 with "00000021" covers
// positions 9 to 16. A position more than one past the end makes replace throw.
void Put(std::string& line, std::size_t pos, const std::string& text) {
  line.replace(pos - 1, text.size(), text);
}

TEST(BbsControl, EachAlterationOfARealFileIsFound) {
  SORVALEN_REQUIRE_SAMPLES();
  const std::string E = "error", W = "warning";
  const Alteration cases[] = {
      {"transaction_10_removed",
       [](auto& l) { l.erase(l.begin() + 21, l.begin() + 23); },
       {{"sequence-gap", E, 22, "30", "txn_no", 9, 15},
        {"count-mismatch", E, 42, "88", "txn_count", 9, 16},
        {"count-mismatch", E, 42, "88", "record_count", 17, 24},
        {"sum-mismatch", E, 42, "88", "sum_ore", 25, 41},
        {"count-mismatch", E, 43, "89", "txn_count", 9, 16},
        {"count-mismatch", E, 43, "89", "record_count", 17, 24},
        {"sum-mismatch", E, 43, "89", "sum_ore", 25, 41}}},
      {"count_of_88_changed",
       [](auto& l) { Put(l[43], 9, "00000021"); },
       {{"count-mismatch", E, 44, "88", "txn_count", 9, 16}}},
      {"record_count_of_88_changed",
       [](auto& l) { Put(l[43], 17, "00000042"); },
       {{"count-mismatch", E, 44, "88", "record_count", 17, 24}}},
      {"sum_of_88_changed",
       [](auto& l) { Put(l[43], 25, "00000000005144800"); },
       {{"sum-mismatch", E, 44, "88", "sum_ore", 25, 41}}},
      {"sum_of_89_changed",
       [](auto& l) { Put(l[44], 25, "00000000005145900"); },
       {{"sum-mismatch", E, 45, "89", "sum_ore", 25, 41}}},
      {"count_of_88_not_digits",
       [](auto& l) { Put(l[43], 9, "0000002X"); },
       {{"field-unreadable", E, 44, "88", "txn_count", 9, 16}}},
      {"last_date_of_88_before_the_transactions",
       [](auto& l) { Put(l[43], 48, "190192"); },
       {{"date-mismatch", W, 44, "88", "last_date", 48, 53}}},
      {"end_record_88_missing",
       [](auto& l) { l.erase(l.begin() + 43); },
       {{"end-record-missing", E, 44, "89", "", 0, 0},
        {"count-mismatch", E, 44, "89", "record_count", 17, 24}}},
      {"end_record_89_missing",
       [](auto& l) { l.pop_back(); },
       {{"end-record-missing", E, 44, "88", "", 0, 0}}},
      {"start_record_10_missing",
       [](auto& l) { l.erase(l.begin()); },
       {{"start-record-missing", E, 1, "20", "", 0, 0},
        {"count-mismatch", E, 44, "89", "record_count", 17, 24}}},
      {"second_start_record_10",
       [](auto& l) { l.insert(l.begin() + 2, l[0]); },
       // The first transmission ends without 88 (of an assignment of its 20 alone: a warning)
       // and 89; the second has no record 20.
       {{"end-record-missing", W, 3, "10", "", 0, 0},
        {"end-record-missing", E, 3, "10", "", 0, 0},
        {"start-record-missing", E, 4, "30", "", 0, 0},
        {"count-mismatch", E, 45, "88", "record_count", 17, 24},
        {"count-mismatch", E, 46, "89", "record_count", 17, 24}}},
      {"record_31_before_its_30",
       [](auto& l) { std::swap(l[5], l[6]); },
       {{"record-unpaired", E, 6, "31", "txn_no", 9, 15},
        {"record-unpaired", E, 7, "30", "", 0, 0}}},
      {"record_30_cut_short_in_the_kid",
       [](auto& l) { l[5].resize(60); },
       {{"field-unreadable", E, 6, "30", "kid", 50, 74}}},
      {"record_30_cut_short_in_the_amount",
       [](auto& l) { l[5].resize(45); },
       {{"field-unreadable", E, 6, "30", "amount_ore", 33, 49},
        {"sum-mismatch", E, 44, "88", "sum_ore", 25, 41},
        {"sum-mismatch", E, 45, "89", "sum_ore", 25, 41}}},
      {"record_30_without_its_filler",
       [](auto& l) { l[5].resize(74); },
       {{"record-length", W, 6, "30", "", 0, 0}}},
      {"record_31_one_character_too_long",
       [](auto& l) { l[6] += " "; },
       {{"record-length", W, 7, "31", "", 0, 0}}},
      {"line_after_a_blank_line",
       [](auto& l) {
         l.push_back("");
         // A well-formed record 30, so the finding comes from where it stands and not from its
         // content.
         l.push_back(l[5]);
       },
       {{"data-after-blank-line", E, 47, "", "", 0, 0}}},
      // The end records are in the part not read: the one finding names the loss.
      {"blank_line_before_the_end_records",
       [](auto& l) { l.insert(l.begin() + 43, ""); },
       {{"data-after-blank-line", E, 45, "", "", 0, 0}}},
      {"transaction_number_out_of_sequence",
       [](auto& l) {
         Put(l[41], 9, "0000021");
         // Record 31 gets the same number so that the pair still matches and the gap is the one
         // finding.
         Put(l[42], 9, "0000021");
       },
       {{"sequence-gap", E, 42, "30", "txn_no", 9, 15}}},
      {"due_date_impossible",
       [](auto& l) { Put(l[5], 16, "300292"); },
       {{"field-unreadable", E, 6, "30", "due_date", 16, 21}}},
      {"line_not_a_record",
       [](auto& l) { l.insert(l.begin() + 44, "garbage"); },
       {{"record-unknown", E, 45, "", "", 0, 0}}},
  };
  const std::string original = ReadFileBytes((fs::path(SamplesDir()) / kOcrSample).string());
  const std::string dir = TempDir("bbs_control_altered");
  for (const Alteration& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so no alteration carries over into the next.
    std::vector<std::string> lines = Lines(original);
    // The alterations index fixed places up to l[44]; stopping here keeps them from reaching past
    // the end if the sample has another length.
    ASSERT_EQ(lines.size(), 45u);
    c.alter(lines);
    const std::string path = dir + "/" + c.name + ".txt";
    WriteFileBytes(path, Joined(lines));
    const Checked got = Check(path);
    const auto findings = FindingsOf(got.json);
    EXPECT_EQ(findings, c.expected) << "found:\n" << Describe(findings);
    bool error = false;
    // One error among the expected findings makes the exit status 1. Cases with warnings alone,
    // such as the last date of 88 or a record without its filler, must exit with 0.
    for (const auto& f : c.expected) error = error || std::get<1>(f) == E;
    EXPECT_EQ(got.status, error ? 1 : 0);
  }
}

// A record 50 amount that is no number still reads as 0 (the payment keeps its other lines), but
// the loss is an error at its field; a mandate ("NY219470") counts as a transaction of its
// assignment.
TEST(BbsControl, ReaderFindingsOfFieldsAndMandates) {
  // Starts from 80 zeros, so a field that is not given reads as zeros. Positions count bytes here,
  // which suits the plain ASCII texts used below.
  auto rec = [](std::vector<std::pair<std::size_t, std::string>> parts) {
    std::string line(80, '0');
    for (const auto& [pos, text] : parts) Put(line, pos, text);
    return line;
  };
  {
    cBBS reader;
    // The control values are right on purpose: 88 counts five records, 20 to 88, and 89 counts
    // seven, adding 10 and itself. The sum of 15000 is the amount of the record 30 alone. The
    // comma in the record 50 is thus the one thing left to find.
    const std::string text =
        Joined({rec({{1, "NY000010"}}), rec({{1, "NY040020"}, {25, "98765432109"}}),
                rec({{1, "NY041630"}, {9, "0000001"}, {16, "150324"}, {33, "00000000000015000"}}),
                rec({{1, "NY041631"}, {9, "0000001"}}),
                rec({{1, "NY041650"}, {9, "0000001"}, {41, "0000000000000000250,50000"}}),
                rec({{1, "NY040088"},
                     {9, "00000001"},
                     {17, "00000005"},
                     {25, "00000000000015000"},
                     {42, "150324150324"}}),
                rec({{1, "NY000089"},
                     {9, "00000001"},
                     {17, "00000007"},
                     {25, "00000000000015000"},
                     {42, "150324"}})});
    auto got = reader.EnumPaymentsSB(StringBuffer(text));
    // The && matters: got is an optional and may be looked into only when it holds a value.
    ASSERT_TRUE(got && got->Count() == 1);
    EXPECT_EQ(got->Item(1).SubPayments().Item(1).Amount, Currency{});
    ASSERT_EQ(reader.findings.all().size(), 1u);
    const Finding& f = reader.findings.all()[0];
    EXPECT_EQ(f.code, "field-unreadable");
    EXPECT_EQ(f.severity, Severity::kError);
    EXPECT_EQ(f.place.line, 5u);
    EXPECT_EQ(f.place.record, "50");
    EXPECT_EQ(f.place.field, "amount_ore");
    EXPECT_EQ(f.place.first, 41u);
    // The 25 characters from 41 to 65 are the whole amount field, not the place of the comma.
    EXPECT_EQ(f.place.last, 65u);
  }
  {
    cBBS reader;
    // Two mandates, one with J and one with N at position 16, make the 2 transactions of 88 and
    // 89. The records are 4 from 20 to 88 and 6 with 10 and 89. The sums stay zero, as mandates
    // bring no amount.
    const std::string text = Joined({rec({{1, "NY000010"}}), rec({{1, "NY219420"}}),
                                     rec({{1, "NY219470"}, {16, "J"}, {34, "0012345"}}),
                                     rec({{1, "NY219470"}, {16, "N"}, {34, "0012346"}}),
                                     rec({{1, "NY219488"}, {9, "00000002"}, {17, "00000004"}}),
                                     rec({{1, "NY000089"}, {9, "00000002"}, {17, "00000006"}})});
    auto got = reader.EnumPaymentsSB(StringBuffer(text));
    ASSERT_TRUE(got);
    // The message is evaluated only when the expectation fails, so all()[0] is not reached on an
    // empty list.
    EXPECT_TRUE(reader.findings.empty()) << reader.findings.all()[0].message;
  }
}

}  // namespace
}  // namespace sorvalen::test
