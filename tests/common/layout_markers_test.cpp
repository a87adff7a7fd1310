// Every field of every BBS and Telepay table holds a marker of its own, and reads it back: the
// writer's record text is built through the table, read through the same table, through the
// shared prefix tables the readers use before they know the record, and through the joined runs
// of reader_layout.h. Positions that only a reader takes are read from one record together with
// the written fields the reader takes from it. An overlap, a gap or an off-by-one position leaves
// some marker cut or carrying a neighbour's character.
#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bbs/layout.h"
#include "bbs/reader_layout.h"
#include "common/fixed_width.h"
#include "common/record_line.h"
#include "telepay/layout.h"
#include "telepay/reader_layout.h"

namespace sorvalen {
namespace {

using Table = std::span<const Field>;

// The marker of the i-th field: one character repeated over the whole width, a different one for
// each field of a table; every seventh is "Ø", so positions count characters, not bytes.
std::string Marker(std::size_t i, int width) {
  static constexpr std::string_view kChars =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789#$%&*+=?@";
  std::string one = i % 7 == 3 ? std::string("Ø") : std::string(1, kChars[i % kChars.size()]);
  std::string out;
  for (int k = 0; k < width; ++k) out += one;
  return out;
}

// The record text of written table T with each field set to its marker, built as the writers
// build it.
template <const auto& T>
std::string MarkedRecord() {
  RecordText rec = RecordText::Of<T>();
  for (std::size_t i = 0; i < T.size(); ++i) rec.Set(T[i], Marker(i, T[i].width()));
  return rec.Text();
}

struct WrittenTable {
  const char* name;
  Table fields;
  int length;
  std::string (*marked)();
};

template <const auto& T>
WrittenTable Written(const char* name, int length) {
  return {name, T, length, &MarkedRecord<T>};
}

const WrittenTable kWritten[] = {
    Written<bbs::kRec10>("Rec10", bbs::kRecordLength),
    Written<bbs::kRec20>("Rec20", bbs::kRecordLength),
    Written<bbs::kRec30>("Rec30", bbs::kRecordLength),
    Written<bbs::kRec31>("Rec31", bbs::kRecordLength),
    Written<bbs::kRec40>("Rec40", bbs::kRecordLength),
    Written<bbs::kRec41>("Rec41", bbs::kRecordLength),
    Written<bbs::kRec49>("Rec49", bbs::kRecordLength),
    Written<bbs::kRec50>("Rec50", bbs::kRecordLength),
    Written<bbs::kRec88>("Rec88", bbs::kRecordLength),
    Written<bbs::kRec89>("Rec89", bbs::kRecordLength),
    Written<telepay::kBetfor00>("BETFOR00", telepay::kRecordLength),
    Written<telepay::kBetfor01>("BETFOR01", telepay::kRecordLength),
    Written<telepay::kBetfor02>("BETFOR02", telepay::kRecordLength),
    Written<telepay::kBetfor03>("BETFOR03", telepay::kRecordLength),
    Written<telepay::kBetfor04>("BETFOR04", telepay::kRecordLength),
    Written<telepay::kBetfor21>("BETFOR21", telepay::kRecordLength),
    Written<telepay::kBetfor22>("BETFOR22", telepay::kRecordLength),
    Written<telepay::kBetfor23>("BETFOR23", telepay::kRecordLength),
    Written<telepay::kBetfor99>("BETFOR99", telepay::kRecordLength),
};

// The marker a field of table holds once every field of table is set to its own marker: the
// markers of the table's fields it covers, in order. Empty when the field does not begin and
// end on field bounds of the table.
std::string MarkerOfRun(Table table, const Field& run) {
  std::string out;
  bool begun = false;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Field& f = table[i];
    if (f.start == run.start) begun = true;
    if (!begun) continue;
    if (f.end > run.end) return {};
    out += Marker(i, f.width());
    if (f.end == run.end) return out;
  }
  return {};
}

// Reads field from the record text both ways the code does, and compares with want.
void ExpectReads(std::string_view text, const Field& field, const std::string& want,
                 const std::string& where) {
  EXPECT_EQ(Take(text, field), want)
      << where << " " << field.name << " " << field.start << "-" << field.end;
  EXPECT_EQ(RecordLine(text).View(field), want) << where << " " << field.name << " (RecordLine)";
}

// A blank record of length characters with a marker at each field's positions, for positions
// that only a reader takes (no written table holds them).
std::string PlacedRecord(const std::vector<const Field*>& fields, int length) {
  std::vector<std::string> chars(static_cast<std::size_t>(length), " ");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& f = *fields[i];
    EXPECT_TRUE(f.start >= 1 && f.end <= length) << f.name << " lies outside the record";
    const std::string one = Marker(i, 1);
    for (int p = f.start; p <= f.end && p <= length; ++p) chars[p - 1] = one;
  }
  std::string out;
  for (const std::string& c : chars) out += c;
  return out;
}

TEST(LayoutMarkers, EveryFieldOfEveryTableReadsBackItsOwnMarker) {
  for (const WrittenTable& t : kWritten) {
    SCOPED_TRACE(t.name);
    const std::string text = t.marked();
    ASSERT_EQ(Utf8Length(text), static_cast<std::size_t>(t.length));
    for (std::size_t i = 0; i < t.fields.size(); ++i)
      ExpectReads(text, t.fields[i], Marker(i, t.fields[i].width()), "written field");

    // The prefix tables read the same positions as the table's fields of the same name.
    const bool bbs = t.length == bbs::kRecordLength;
    std::vector<Table> prefixes;
    if (bbs) {
      prefixes = {bbs::kRecordKind};
    } else {
      prefixes = {telepay::kApplicationHeader, telepay::kRecordHead};
    }
    for (Table prefix : prefixes) {
      for (const Field& p : prefix) {
        std::size_t same = 0;
        for (std::size_t i = 0; i < t.fields.size(); ++i) {
          if (t.fields[i].name != p.name) continue;
          ++same;
          EXPECT_EQ(p.start, t.fields[i].start) << p.name;
          EXPECT_EQ(p.end, t.fields[i].end) << p.name;
          ExpectReads(text, p, Marker(i, t.fields[i].width()), "prefix field");
        }
        EXPECT_EQ(same, 1u) << p.name << " is not a field of the table";
      }
    }

    // A joined run that lies on the table's field bounds reads the markers of the fields it
    // covers.
    for (const Field& run : bbs ? Table(bbs::kReadJoined) : Table(telepay::kReadJoined)) {
      const std::string want = MarkerOfRun(t.fields, run);
      if (!want.empty()) ExpectReads(text, run, want, "joined run");
    }
  }
}

// Each joined run lies on the field bounds of the table it is made from.
TEST(LayoutMarkers, JoinedRunsCoverWholeWrittenFields) {
  const std::pair<const Field*, Table> runs[] = {
      {&FieldOf(bbs::kReadJoined, "format_service"), bbs::kRec30},
      {&FieldOf(bbs::kReadJoined, "record_code"), bbs::kRec20},
      {&FieldOf(bbs::kReadJoined, "shipment_id"), bbs::kRec10},
      {&FieldOf(telepay::kReadJoined, "receipt_header"), telepay::kBetfor00},
      {&FieldOf(telepay::kReadJoined, "return_header"), telepay::kBetfor21},
      {&FieldOf(telepay::kReadJoined, "betfor23_message"), telepay::kBetfor23},
  };
  for (const auto& [run, table] : runs) EXPECT_NE(MarkerOfRun(table, *run), "") << run->name;
  EXPECT_EQ(std::size(runs), bbs::kReadJoined.size() + telepay::kReadJoined.size());
}

// What the BBS reader takes from one received record, written fields and reader-only positions
// together: no two overlap, and every one lies inside the record.
TEST(LayoutMarkers, ReaderOnlyPositionsReadBackBesideTheWrittenFields) {
  using bbs::kReadAvtaleGiro, bbs::kReadJoined, bbs::kReadOcr, bbs::kReadRec50, bbs::kRec30,
      bbs::kRec31, bbs::kRec50, bbs::kRecordKind;
  const Field& format_service = FieldOf(kReadJoined, "format_service");
  const Field& record_type = FieldOf(kRecordKind, "record_type");
  const Field& record_code = FieldOf(kReadJoined, "record_code");
  const struct {
    const char* record;
    std::vector<const Field*> fields;
  } kRecords[] = {
      {"OCR record 30",
       {&format_service, &record_type, &FieldOf(kRec30, "due_date"),
        &FieldOf(kReadOcr, "serial_no"), &FieldOf(kReadOcr, "sign"), &FieldOf(kRec30, "amount_ore"),
        &FieldOf(kRec30, "kid")}},
      {"OCR record 31", {&format_service, &record_type, &FieldOf(kReadOcr, "debit_acct")}},
      {"record 31",
       {&format_service, &record_type, &FieldOf(kRec31, "short_name"),
        &FieldOf(kRec31, "reference")}},
      {"record 50",
       {&FieldOf(kRecordKind, "format"), &FieldOf(kRecordKind, "service_code"),
        &FieldOf(kRec50, "txn_type"), &record_type, &FieldOf(kRec50, "reference"),
        &FieldOf(kReadRec50, "amount_ore")}},
      {"AvtaleGiro",
       {&record_code, &FieldOf(kReadAvtaleGiro, "notification"),
        &FieldOf(kReadAvtaleGiro, "number")}},
  };
  for (const auto& r : kRecords) {
    SCOPED_TRACE(r.record);
    const std::string text = PlacedRecord(r.fields, bbs::kRecordLength);
    for (std::size_t i = 0; i < r.fields.size(); ++i)
      ExpectReads(text, *r.fields[i], Marker(i, r.fields[i]->width()), "read field");
  }
  // Every reader-only field is read in one of the records above.
  for (Table t : {Table(kReadOcr), Table(kReadRec50), Table(kReadAvtaleGiro)}) {
    for (const Field& f : t) {
      bool read = false;
      for (const auto& r : kRecords)
        for (const Field* g : r.fields) read = read || g == &f;
      EXPECT_TRUE(read) << f.name;
    }
  }
}

}  // namespace
}  // namespace sorvalen
