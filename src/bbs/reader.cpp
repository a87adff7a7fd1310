// The reading half of cBBS: OCR giro (service code 09), direct remittance (04) and AvtaleGiro
// ("NY219470") lines of a received "NY" file.
//
// Contract: a record that fails to read is dropped, m_error names it ("Rec30: line 7: ...") and
// reading goes on with the next line; only a failure of the loop itself returns nothing. An empty
// line (LF or CR LF) ends the reading.
//
// The control data is checked in the same pass (ControlCheck): start and end records paired and
// in order, records 88 and 89 against what was read, transaction numbers, record lengths and
// fields that cannot be read. What disagrees becomes a finding; the payments read stay the same.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "bbs/bbs_file.h"
#include "bbs/layout.h"
#include "bbs/reader_layout.h"
#include "common/errors.h"
#include "common/fixed_width.h"
#include "common/messages.h"
#include "common/record_line.h"
#include "common/subroutines.h"
#include "platform/codec.h"
#include "platform/text_table.h"

namespace sorvalen {
namespace {

using bbs::kReadAvtaleGiro, bbs::kReadJoined, bbs::kReadOcr, bbs::kReadRec50,
    bbs::kReadTransactionHead, bbs::kRec10, bbs::kRec20, bbs::kRec30, bbs::kRec31, bbs::kRec50,
    bbs::kRec88, bbs::kRec89, bbs::kRecordKind;

// The amount field in hundredths; a run-time error naming the field's text when it holds digits
// beyond the amount range, or (strict) anything but digits.
Currency AmountOfField(std::string_view text, bool strict) {
  const FieldAmount amount = FieldHundredths(text);
  if (amount.value) return *amount.value;
  if (amount.out_of_range)
    throw RuntimeError(std::string(msg::kBbsAmountOutOfRange) + std::string(text));
  if (strict) throw RuntimeError(std::string(msg::kBbsAmountNotNumber) + std::string(text));
  return Currency{};
}

std::string LineError(std::string_view record_type, std::size_t line_no, std::string_view reason) {
  std::string out(msg::kBbsRecPrefix);
  out += record_type;
  out += ": ";
  out += msg::kReadLine;
  out += std::to_string(line_no);
  out += ": ";
  out += reason;
  return out;
}

// A record that could not be read (the exception being handled says why): named in m_error and
// a finding.
void Dropped(cBBS& reader, std::string_view record_type, std::size_t line_no) {
  const std::string reason = CurrentExceptionText();
  reader.m_error = LineError(record_type, line_no, reason);
  reader.findings.Add(msg::kFindingRecordDropped, FlatPlace(line_no, record_type), reason);
}

// One transaction record into the payment. Only record 30 reports success.
bool ReadTransactionRecord(std::string_view record_type, const RecordLine& line, Payment& payment) {
  const bool ocr = line.View(FieldOf(kReadJoined, "format_service")) == "NY09";
  if (record_type == "30") {
    const std::string_view ore = line.View(FieldOf(kRec30, "amount_ore"));
    Currency amount = AmountOfField(ore, true);
    if (ocr) {
      if (line.View(FieldOf(kReadOcr, "sign")) == "-") amount = -amount;
      payment.BBSlopenr = line.View(FieldOf(kReadOcr, "serial_no"));
    } else {
      payment.Giro = line.View(FieldOf(kRec30, "credit_account"));
    }
    payment.KID = line.View(FieldOf(kRec30, "kid"));
    payment.Amount = amount;
    payment.paymentdate =
        DateFromDDMMYY(line.View(FieldOf(kRec30, "due_date"))).value_or(DateValue{});
    return true;
  }
  if (record_type == "31") {
    if (ocr) {
      payment.GiroPaidFrom = line.View(FieldOf(kReadOcr, "debit_acct"));
    } else {
      payment.Reference = line.View(FieldOf(kRec31, "reference"));
      payment.Name = line.View(FieldOf(kRec31, "short_name"));
    }
  } else if (record_type == "50") {
    // Not a number reads as 0; beyond the amount range drops the record.
    Currency amount = AmountOfField(line.View(FieldOf(kReadRec50, "amount_ore")), false);
    if (line.View(FieldOf(kRec50, "txn_type")) == "17") amount = -amount;
    Payment& sub = payment.AddSubPayment(amount);
    sub.KID = line.View(FieldOf(kRec50, "reference"));
  }
  return false;
}

// A reference of record 50 that is a KID: digits, the check digit "-" allowed last.
bool LooksLikeKid(std::string_view text) {
  if (!text.empty() && text.back() == '-') text.remove_suffix(1);
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// One transaction record of a file this system sends (a direct remittance, bbs/writer.cpp) or
// of an AvtaleGiro claim file, each field back into the property the writer took it from: the
// payment's own fields, and a sub-payment with the transaction's amount, KID and text, except
// for a composite payment (code 16), whose KID is its own and whose records 50 are its
// sub-payments. Only record 30 reports success.
bool ReadSentRecord(std::string_view record_type, const RecordLine& line, Payment& payment) {
  if (record_type == "30") {
    const Currency amount = AmountOfField(line.View(FieldOf(kRec30, "amount_ore")), true);
    payment.Giro = line.View(FieldOf(kRec30, "credit_account"));
    payment.Amount = amount;
    payment.paymentdate =
        DateFromDDMMYY(line.View(FieldOf(kRec30, "due_date"))).value_or(DateValue{});
    const std::string_view kid = line.View(FieldOf(kRec30, "kid"));
    if (line.View(FieldOf(kRec30, "txn_type")) == "16") {
      payment.KID = kid;
    } else {
      payment.AddSubPayment(amount).KID = kid;
    }
    return true;
  }
  if (record_type == "31") {
    payment.Reference = WithoutLeadingZeros(line.View(FieldOf(kRec31, "reference")));
    payment.Name = line.View(FieldOf(kRec31, "short_name"));  // cut; record 40 has it whole
  } else if (record_type == "40") {
    payment.Name = line.View(FieldOf(bbs::kRec40, "name"));
    payment.PostalCode = line.View(FieldOf(bbs::kRec40, "postal_code"));
    payment.City = line.View(FieldOf(bbs::kRec40, "city"));
  } else if (record_type == "41") {
    payment.Address = line.View(FieldOf(bbs::kRec41, "address"));
    payment.Address2 = line.View(FieldOf(bbs::kRec41, "address2"));
    payment.countrycode = line.View(FieldOf(bbs::kRec41, "countrycode"));
  } else if (record_type == "49") {
    Collection<Payment>& subs = payment.SubPayments();
    Payment& sub = subs.empty() ? payment.AddSubPayment(Currency{}) : subs.Item(subs.Count());
    const bool claim = line.View(FieldOf(kReadJoined, "format_service")) == "NY21";
    const std::string_view text =
        line.View(claim ? FieldOf(bbs::kReadClaim49, "message") : FieldOf(bbs::kRec49, "message"));
    if (!sub.TextTilGiro.empty()) sub.TextTilGiro += "\r\n";
    sub.TextTilGiro += text;
  } else if (record_type == "50") {
    Currency amount = AmountOfField(line.View(FieldOf(kReadRec50, "amount_ore")), false);
    if (line.View(FieldOf(kRec50, "txn_type")) == "17") amount = -amount;
    Payment& sub = payment.AddSubPayment(amount);
    // The writer's reference: the KID, else the invoice number, else the text.
    const std::string_view reference = line.View(FieldOf(kRec50, "reference"));
    if (LooksLikeKid(reference)) {
      sub.KID = reference;
    } else {
      sub.InvoiceNumber = reference;
    }
  }
  return false;
}

// Digits only (at least one, at most 18): their value; anything else gives nothing.
std::optional<std::int64_t> DigitsValue(std::string_view text) {
  if (text.empty() || text.size() > 18) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A DDMMYY date as yyyymmdd (two-digit years up to 90 are 20xx), for ordering; nothing when the
// text is not a real date ("000000", blanks, day 32, month 13, 30 February ...).
std::optional<std::int32_t> DateKey(std::string_view ddmmyy) {
  if (ddmmyy.size() != 6) return std::nullopt;
  for (const char c : ddmmyy) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  auto pair = [&](std::size_t at) { return (ddmmyy[at] - '0') * 10 + (ddmmyy[at + 1] - '0'); };
  const int dd = pair(0), mm = pair(2), yy = pair(4);
  const int year = yy <= 90 ? 2000 + yy : 1900 + yy;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (mm < 1 || mm > 12 || dd < 1) return std::nullopt;
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (dd > kDays[mm - 1] + (mm == 2 && leap ? 1 : 0)) return std::nullopt;
  return year * 10000 + mm * 100 + dd;
}

std::string DdmmyyOfKey(std::int32_t key) {
  const int dd = key % 100, mm = key / 100 % 100, yy = key / 10000 % 100;
  std::string out(6, '0');
  out[0] = static_cast<char>('0' + dd / 10);
  out[1] = static_cast<char>('0' + dd % 10);
  out[2] = static_cast<char>('0' + mm / 10);
  out[3] = static_cast<char>('0' + mm % 10);
  out[4] = static_cast<char>('0' + yy / 10);
  out[5] = static_cast<char>('0' + yy % 10);
  return out;
}

// The field's characters as they stand when the line is ASCII and holds the whole field (the
// usual case, no trimming needed); else its trimmed text.
std::string_view RawField(const RecordLine& line, const Field& f) {
  if (line.ascii() && line.text().size() >= static_cast<std::size_t>(f.end))
    return line.text().substr(static_cast<std::size_t>(f.start - 1),
                              static_cast<std::size_t>(f.width()));
  return line.View(f);
}

FindingPlace FieldPlace(std::size_t line_no, std::string_view record, const Field& f) {
  return FlatPlace(line_no, record, f.name, static_cast<std::size_t>(f.start),
                   static_cast<std::size_t>(f.end));
}

// What one transmission (10 ... 89) or assignment (20 ... 88) holds as far as read.
struct Tally {
  bool open = false;
  std::size_t start_line = 0;
  std::int64_t records = 0;       // "NY" records, start and end record included
  std::int64_t transactions = 0;  // records 30 (and AvtaleGiro mandates, "NY219470")
  std::int64_t sum_ore = 0;       // amounts of the records 30
  bool sum_known = true;          // false once an amount could not be read or the sum overflowed
  std::int32_t first_date = 0, last_date = 0;  // yyyymmdd; 0 when no due date was read

  void Open(std::size_t line_no) {
    *this = Tally{};
    open = true;
    start_line = line_no;
  }
  void AddAmount(std::optional<std::int64_t> ore) {
    if (!ore || __builtin_add_overflow(sum_ore, *ore, &sum_ore)) sum_known = false;
  }
  void AddDate(std::int32_t key) {
    if (first_date == 0 || key < first_date) first_date = key;
    if (last_date == 0 || key > last_date) last_date = key;
  }
};

// The control data of a BBS file, checked line by line as the reader reads it. Each finding
// names its line, record and (where one is concerned) field with its positions.
class ControlCheck {
 public:
  explicit ControlCheck(FindingList& findings) : findings_(findings) {}

  // A line that is no "NY" record; blanks and an end-of-file mark (Ctrl-Z) alone are no data.
  void OtherLine(const RecordLine& line, std::size_t line_no) {
    last_line_ = line_no;
    last_type_ = {};
    if (line.text().find_first_not_of(" \t\x1a") == std::string_view::npos) return;
    findings_.Add(msg::kBbsRecordUnknown, FlatPlace(line_no, {}));
  }

  // An "NY" record: type is positions 7-8, ocr tells an OCR giro record ("NY09"). read_ore is the
  // amount of a record 30 as the reader read it (in øre), when it did; dropped tells that the
  // reader dropped the record. type must stay valid until End.
  void Record(const RecordLine& line, std::size_t line_no, std::string_view type, bool ocr,
              std::optional<std::int64_t> read_ore, bool dropped) {
    last_line_ = line_no;
    last_type_ = type;
    const int code = TypeCode(type);
    if (code == 10) {
      StartTransmission(line, line_no);
    } else if (code == 89) {
      EndTransmission(line, line_no);
    } else {
      if (!transmission_.open) {
        findings_.Add(msg::kBbsNoTransmissionStart, FlatPlace(line_no, type));
        transmission_.Open(line_no);  // said once: what follows belongs to it
        transmission_.records = 0;    // no record 10 to count
      }
      if (code == 20) {
        StartAssignment(line_no, type);
      } else if (code == 88) {
        EndAssignment(line, line_no);
      } else {
        Transaction(line, line_no, type, code, ocr, read_ore, dropped);
      }
    }
    if (line.text().size() != static_cast<std::size_t>(bbs::kRecordLength) || !line.ascii())
      Length(line, line_no, type, ocr, dropped);
  }

  // After the last line read. blank_line: the line number of the blank line that ended the
  // reading (0: the text ended); rest: the text after it.
  void End(std::size_t blank_line, std::string_view rest) {
    CloseTransaction();
    std::size_t with_data = 0;
    for (std::size_t pos = 0; blank_line != 0 && pos < rest.size();) {
      std::size_t end = rest.find('\n', pos);
      if (end == std::string_view::npos) end = rest.size();
      if (rest.substr(pos, end - pos).find_first_not_of(" \t\r\x1a") != std::string_view::npos)
        ++with_data;
      pos = end + 1;
    }
    if (with_data != 0) {
      // The end records missing so far are in the rest not read: this finding says it all.
      findings_.Add(msg::kBbsDataAfterBlankLine, FlatPlace(blank_line + 1, {}),
                    std::to_string(with_data));
      return;
    }
    if (assignment_.open) {
      findings_.Add(assignment_.records == 1 ? msg::kBbsEmptyAssignmentEndMissing
                                             : msg::kBbsAssignmentEndMissing,
                    FlatPlace(last_line_, last_type_),
                    Began(msg::kBbsAfterThisRecord, assignment_.start_line));
    }
    if (transmission_.open) {
      findings_.Add(msg::kBbsTransmissionEndMissing, FlatPlace(last_line_, last_type_),
                    Began(msg::kBbsAfterThisRecord, transmission_.start_line));
    }
  }

 private:
  static std::string Began(std::string_view where, std::size_t line_no) {
    std::string out(where);
    out += msg::kBbsBeganAtLine;
    out += std::to_string(line_no);
    return out;
  }

  void StartTransmission(const RecordLine& line, std::size_t line_no) {
    if (transmission_.open) {
      if (assignment_.open) EndMissing(msg::kBbsAssignmentEndMissing, assignment_, line_no, "10");
      EndMissing(msg::kBbsTransmissionEndMissing, transmission_, line_no, "10");
    }
    transmission_.Open(line_no);
    transmission_.records = 1;
  }

  void StartAssignment(std::size_t line_no, std::string_view type) {
    CloseTransaction();
    if (assignment_.open) EndMissing(msg::kBbsAssignmentEndMissing, assignment_, line_no, type);
    ++transmission_.records;
    assignment_.Open(line_no);
    assignment_.records = 1;
    txn_no_ = 0;
  }

  void EndMissing(const FindingKind& kind, Tally& tally, std::size_t line_no,
                  std::string_view type) {
    CloseTransaction();
    const bool empty = &tally == &assignment_ && tally.records == 1;
    findings_.Add(empty ? msg::kBbsEmptyAssignmentEndMissing : kind, FlatPlace(line_no, type),
                  Began(msg::kBbsBeforeThisRecord, tally.start_line));
    tally.open = false;
  }

  void EndAssignment(const RecordLine& line, std::size_t line_no) {
    CloseTransaction();
    ++transmission_.records;
    if (!assignment_.open) {
      findings_.Add(msg::kBbsNoAssignmentStart, FlatPlace(line_no, "88"));
      return;
    }
    ++assignment_.records;
    Compare(line, line_no, "88", assignment_, FieldOf(kRec88, "txn_count"),
            FieldOf(kRec88, "record_count"), FieldOf(kRec88, "sum_ore"));
    // The dates must hold every due date of the assignment (a writer may give those of the
    // whole transmission).
    if (assignment_.first_date != 0) {
      CoversDates(line, line_no, FieldOf(kRec88, "first_date"), true);
      CoversDates(line, line_no, FieldOf(kRec88, "last_date"), false);
    }
    assignment_.open = false;
  }

  void EndTransmission(const RecordLine& line, std::size_t line_no) {
    CloseTransaction();
    if (!transmission_.open) {
      findings_.Add(msg::kBbsNoTransmissionStart, FlatPlace(line_no, "89"));
      return;
    }
    if (assignment_.open) EndMissing(msg::kBbsAssignmentEndMissing, assignment_, line_no, "89");
    ++transmission_.records;
    Compare(line, line_no, "89", transmission_, FieldOf(kRec89, "txn_count"),
            FieldOf(kRec89, "record_count"), FieldOf(kRec89, "sum_ore"));
    transmission_.open = false;
  }

  // A count or sum field of record 88 or 89: its digits, or a finding and nothing.
  std::optional<std::int64_t> ControlField(const RecordLine& line, std::size_t line_no,
                                           std::string_view type, const Field& f) {
    const std::string_view text = line.View(f);
    std::optional<std::int64_t> value;
    if (text.size() == static_cast<std::size_t>(f.width())) value = DigitsValue(text);
    if (!value) {
      findings_.Add(msg::kBbsFieldUnreadable, FieldPlace(line_no, type, f),
                    std::string(msg::kBbsNotDigits) + std::string(text));
    }
    return value;
  }

  void Compare(const RecordLine& line, std::size_t line_no, std::string_view type,
               const Tally& tally, const Field& txns, const Field& records, const Field& sum) {
    auto says_read = [](std::int64_t says, std::int64_t read) {
      std::string out(msg::kBbsSays);
      out += std::to_string(says);
      out += msg::kBbsRead;
      out += std::to_string(read);
      return out;
    };
    const auto says_txns = ControlField(line, line_no, type, txns);
    if (says_txns && *says_txns != tally.transactions) {
      findings_.Add(msg::kBbsCountMismatch, FieldPlace(line_no, type, txns),
                    says_read(*says_txns, tally.transactions));
    }
    const auto says_records = ControlField(line, line_no, type, records);
    if (says_records && *says_records != tally.records) {
      findings_.Add(msg::kBbsCountMismatch, FieldPlace(line_no, type, records),
                    says_read(*says_records, tally.records));
    }
    const auto says_sum = ControlField(line, line_no, type, sum);
    if (says_sum && tally.sum_known && *says_sum != tally.sum_ore) {
      findings_.Add(msg::kBbsSumMismatch, FieldPlace(line_no, type, sum),
                    says_read(*says_sum, tally.sum_ore));
    }
  }

  // first: the field must be on or before the earliest due date; else on or after the latest.
  void CoversDates(const RecordLine& line, std::size_t line_no, const Field& f, bool first) {
    const std::optional<std::int32_t> key = DateKey(line.View(f));
    if (key && (first ? *key <= assignment_.first_date : *key >= assignment_.last_date)) return;
    std::string details(msg::kBbsSays);
    details += line.View(f);
    details += msg::kBbsDatesRead;
    details += DdmmyyOfKey(assignment_.first_date);
    details += msg::kBbsDatesTo;
    details += DdmmyyOfKey(assignment_.last_date);
    findings_.Add(msg::kBbsDateMismatch, FieldPlace(line_no, "88", f), details);
  }

  // A record 30 whose amount item 2 (record 31) has not followed yet.
  void CloseTransaction() {
    if (awaiting_31_) {
      findings_.Add(msg::kBbsAmountItem2Missing, FlatPlace(txn_line_, "30"));
      awaiting_31_ = false;
    }
  }

  void Transaction(const RecordLine& line, std::size_t line_no, std::string_view type, int code,
                   bool ocr, std::optional<std::int64_t> read_ore, bool dropped) {
    ++transmission_.records;
    const bool mandate = code == 70 && line.View(FieldOf(kReadJoined, "record_code")) == "NY219470";
    if (!assignment_.open) {
      findings_.Add(msg::kBbsNoAssignmentStart, FlatPlace(line_no, type));
      assignment_.Open(line_no);  // said once: what follows belongs to it
      assignment_.records = 0;    // no record 20 to count
      txn_no_ = 0;
    }
    ++assignment_.records;
    if (mandate) {
      ++assignment_.transactions;
      ++transmission_.transactions;
      return;
    }
    const Field& txn_field = FieldOf(kReadTransactionHead, "txn_no");
    const std::string_view txn_text = RawField(line, txn_field);
    // -1: not the field's full width of digits.
    const std::int64_t txn_no = txn_text.size() == static_cast<std::size_t>(txn_field.width())
                                    ? DigitsValue(txn_text).value_or(-1)
                                    : -1;
    if (code == 30) {
      CloseTransaction();
      ++assignment_.transactions;
      ++transmission_.transactions;
      if (!dropped) {
        // The reader's amount (OCR sign applied) for the formats it reads; the field's digits
        // for the others (AvtaleGiro claims, "NY21").
        if (!read_ore) read_ore = DigitsValue(RawField(line, FieldOf(kRec30, "amount_ore")));
        const std::string_view date = RawField(line, FieldOf(kRec30, "due_date"));
        // Consecutive transactions mostly share their date: its key is worked out once.
        if (date != last_date_text_) {
          last_date_text_ = date;
          last_date_key_ = DateKey(date);
        }
        if (const auto key = last_date_key_) {
          assignment_.AddDate(*key);
        } else {
          findings_.Add(msg::kBbsFieldUnreadable,
                        FieldPlace(line_no, type, FieldOf(kRec30, "due_date")),
                        date.find_first_not_of('0') == std::string_view::npos
                            ? std::string(msg::kBbsNoDate)
                            : std::string(msg::kBbsNotADate) + std::string(date));
        }
      } else {
        read_ore.reset();  // the reader already named the record
      }
      assignment_.AddAmount(read_ore);
      transmission_.AddAmount(read_ore);
      if (txn_no < 0) {
        findings_.Add(msg::kBbsFieldUnreadable, FieldPlace(line_no, type, txn_field),
                      std::string(msg::kBbsNotDigits) + std::string(txn_text));
        txn_no_ = -1;
      } else {
        // Numbering goes on from the number found: one gap gives one finding.
        const std::int64_t expected = txn_no_ > 0 ? txn_no_ + 1 : assignment_.transactions;
        if (txn_no != expected) {
          findings_.Add(msg::kBbsSequenceGap, FieldPlace(line_no, type, txn_field),
                        ExpectedFound(expected, txn_no));
        }
        txn_no_ = txn_no;
      }
      awaiting_31_ = true;
      txn_line_ = line_no;
      return;
    }
    if (code == 31) awaiting_31_ = false;
    // A record that belongs to the record 30 before it: the same transaction number.
    if (txn_no_ > 0 && txn_no >= 0 && txn_no != txn_no_) {
      findings_.Add(msg::kBbsRecordUnpaired, FieldPlace(line_no, type, txn_field),
                    ExpectedFound(txn_no_, txn_no));
    }
    if (code == 50 && !dropped && !ocr) {
      const std::string_view amount = line.View(FieldOf(kReadRec50, "amount_ore"));
      if (!FieldHundredths(amount).value) {
        findings_.Add(msg::kBbsFieldUnreadable,
                      FieldPlace(line_no, type, FieldOf(kReadRec50, "amount_ore")),
                      std::string(msg::kBbsNotDigits) + std::string(amount));
      }
    }
  }

  // The record type as a number; -1 when it is not two digits.
  static int TypeCode(std::string_view type) {
    if (type.size() != 2 || type[0] < '0' || type[0] > '9' || type[1] < '0' || type[1] > '9')
      return -1;
    return (type[0] - '0') * 10 + (type[1] - '0');
  }

  static std::string ExpectedFound(std::int64_t expected, std::int64_t found) {
    std::string out(msg::kBbsExpected);
    out += std::to_string(expected);
    out += msg::kBbsFound;
    out += std::to_string(found);
    return out;
  }

  // The last position the reader (or this check) takes from a record of this type; 0 for none.
  static int LastPositionRead(std::string_view type, bool ocr) {
    if (type == "10") return FieldOf(kReadJoined, "shipment_id").end;
    if (type == "20") return FieldOf(kRec20, "debit_account").end;
    if (type == "30") return FieldOf(kRec30, "kid").end;
    if (type == "31")
      return ocr ? FieldOf(kReadOcr, "debit_acct").end : FieldOf(kRec31, "reference").end;
    if (type == "50") return FieldOf(kRec50, "amount_ore").end;
    if (type == "88") return FieldOf(kRec88, "last_date").end;
    if (type == "89") return FieldOf(kRec89, "sum_ore").end;
    return FieldOf(kReadTransactionHead, "txn_no").end;
  }

  // The field of a record of this type that holds position pos, for the place of a cut.
  static const Field* FieldAt(std::string_view type, bool ocr, int pos) {
    auto in = [pos](const auto& table) -> const Field* {
      for (const Field& f : table) {
        if (f.start <= pos && pos <= f.end) return &f;
      }
      return nullptr;
    };
    if (type == "10") return in(kRec10);
    if (type == "20") return in(kRec20);
    if (type == "30") {
      if (ocr) {
        if (const Field* f = in(kReadOcr); f && f->end <= FieldOf(kRec30, "credit_account").end)
          return f;
      }
      return in(kRec30);
    }
    if (type == "31")
      return ocr && pos >= FieldOf(kReadOcr, "debit_acct").start ? &FieldOf(kReadOcr, "debit_acct")
                                                                 : in(kRec31);
    if (type == "50") return in(kRec50);
    if (type == "88") return in(kRec88);
    if (type == "89") return in(kRec89);
    return in(kReadTransactionHead);
  }

  // A record of other than 80 characters: a field it cuts short is an error, else a warning.
  void Length(const RecordLine& line, std::size_t line_no, std::string_view type, bool ocr,
              bool dropped) {
    const std::size_t bytes = line.text().size();
    if (bytes == static_cast<std::size_t>(bbs::kRecordLength) && line.ascii()) return;
    const std::size_t chars = line.ascii() ? bytes : Utf8Length(line.text());
    if (chars == static_cast<std::size_t>(bbs::kRecordLength)) return;
    if (dropped) return;  // the reader named the record already
    const int length = static_cast<int>(std::min<std::size_t>(chars, 1000));
    if (length < LastPositionRead(type, ocr)) {
      // The first position missing lies in the field cut short.
      const Field* f = FieldAt(type, ocr, length + 1);
      std::string details(msg::kBbsEndsAt);
      details += std::to_string(length);
      findings_.Add(msg::kBbsFieldUnreadable,
                    f ? FieldPlace(line_no, type, *f) : FlatPlace(line_no, type), details);
      return;
    }
    findings_.Add(msg::kBbsRecordLength, FlatPlace(line_no, type), std::to_string(chars));
  }

  FindingList& findings_;
  Tally transmission_, assignment_;
  std::int64_t txn_no_ = 0;  // of the last record 30; -1 when unreadable
  bool awaiting_31_ = false;
  std::size_t txn_line_ = 0;
  std::size_t last_line_ = 0;
  std::string_view last_type_;       // into the text being read
  std::string_view last_date_text_;  // the due date of the last record 30 read, and its key
  std::optional<std::int32_t> last_date_key_;
};

void AddGiroSource(cBBS& reader, const std::string& account) {
  reader.GiroSourceList.Add(account, account);  // an account already listed is skipped
}

// Where ForEachLine stopped: at the blank line numbered blank_line (0: at the end of the text or
// because on_line asked to), with rest the text after that line.
struct LinesEnd {
  std::size_t blank_line = 0;
  std::string_view rest;
};

// The lines of the text, one by one: a trailing CR is dropped, an empty line or the end of the
// text ends the reading, and so does on_line returning false.
template <class F>
LinesEnd ForEachLine(std::string_view text, F&& on_line) {
  std::size_t pos = 0, line_no = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) {
      return {line_no + 1, end < text.size() ? text.substr(end + 1) : std::string_view{}};
    }
    if (!on_line(line, ++line_no)) return {};
    pos = end + 1;
  }
  return {};
}

// Reads the records, handing each payment to emit once the next record 30 (or the end) shows it
// complete; false when the reading failed (m_error says why).
bool ReadBBSRecords(cBBS& reader, std::string_view text, const PaymentSink& emit) {
  TextTable avtale_giro;
  avtale_giro.LoadFromText(reader.AvtaleGiroData);
  Payment* current = nullptr;
  std::unique_ptr<Payment> pending;   // the current payment, read well, not handed on yet
  std::unique_ptr<Payment> detached;  // a record 30 that failed stays current, never handed on
  std::string account;                // the last assignment start record's account
  bool go_on = true;
  ControlCheck check(reader.findings);
  const bool sent = reader.ReadOutgoing;
  const auto read_record = [sent](std::string_view type, const RecordLine& line, Payment& p) {
    return sent ? ReadSentRecord(type, line, p) : ReadTransactionRecord(type, line, p);
  };
  try {
    const LinesEnd stop = ForEachLine(text, [&](std::string_view text_line, std::size_t line_no) {
      const RecordLine line(text_line);
      const std::string_view format = line.View(FieldOf(kReadJoined, "format_service"));
      const std::string_view type = line.View(FieldOf(kRecordKind, "record_type"));
      std::optional<std::int64_t> read_ore;
      bool dropped = false;
      // AvtaleGiro claims ("NY21") are read only as a file sent.
      if (format == "NY04" || format == "NY09" || (sent && format == "NY21")) {
        if (type == "20") {
          account = line.View(FieldOf(kRec20, "debit_account"));
          reader.OrgNumber = line.View(FieldOf(kRec20, "contract_id"));
          AddGiroSource(reader, account);
          reader.BBSContractid = reader.OrgNumber;
        } else if (type == "30") {
          if (pending && !(go_on = emit(std::move(pending)))) return false;
          auto payment = std::make_unique<Payment>();
          payment->OrgNumber = reader.OrgNumber;
          if (format == "NY09") {
            payment->IsPaymentIn = true;
            payment->Giro = account;
          } else if (format == "NY21") {
            // A claim is paid into the assignment's account.
            payment->IsPaymentIn = true;
          } else {
            payment->GiroPaidFrom = account;
          }
          bool ok = false;
          try {
            ok = read_record(type, line, *payment);
            if (format == "NY21") payment->Giro = account;
          } catch (...) {
            Dropped(reader, type, line_no);
            dropped = true;
          }
          if (ok) {
            read_ore = payment->Amount.raw() / (Currency::kScale / 100);
            pending = std::move(payment);
            current = pending.get();
          } else {
            detached = std::move(payment);
            current = detached.get();
          }
        } else if (type == "31" || type == "40" || type == "50" ||
                   (sent && (type == "41" || type == "49"))) {
          try {
            if (!current) throw RuntimeError(msg::kBbsNoAmountItem1);
            read_record(type, line, *current);
          } catch (...) {
            Dropped(reader, type, line_no);
            dropped = true;
          }
        }
      } else if (line.View(FieldOf(kReadJoined, "record_code")) == "NY219470") {
        const std::size_t row = avtale_giro.RowCount() + 1;
        auto number = Currency::Parse(line.View(FieldOf(kReadAvtaleGiro, "number")), '.');
        avtale_giro.SetCell(1, row, number ? number->ToString() : "0");
        avtale_giro.SetCell(2, row, line.Take(FieldOf(kReadAvtaleGiro, "notification")));
      }
      // The file's identity: the transmission number of its first transmission start.
      if (type == "10" && reader.FileId.empty() &&
          line.View(FieldOf(kReadJoined, "record_code")) == "NY000010")
        reader.FileId = line.View(FieldOf(kReadJoined, "shipment_id"));
      if (reader.CheckControlData) {
        if (line.text().starts_with("NY")) {  // positions 1-2, kRecordKind's format
          check.Record(line, line_no, type, format == "NY09", read_ore, dropped);
        } else {
          check.OtherLine(line, line_no);
        }
      }
      return true;
    });
    if (go_on && reader.CheckControlData) check.End(stop.blank_line, stop.rest);
    if (go_on && pending) emit(std::move(pending));
  } catch (...) {
    reader.m_error = CurrentExceptionText();
    reader.AvtaleGiroData = avtale_giro.ToText();
    return false;
  }
  reader.AvtaleGiroData = avtale_giro.ToText();
  return true;
}

std::optional<Collection<Payment>> ReadBBSRecords(cBBS& reader, std::string_view text) {
  Collection<Payment> result;
  if (!ReadBBSRecords(reader, text, CollectInto(result))) return std::nullopt;
  return result;
}

}  // namespace

std::optional<Collection<Payment>> cBBS::EnumPayments(const std::string& filename) {
  try {
    BinaryBuffer bytes;
    if (!bytes.LoadFile(filename)) return std::nullopt;
    StringBuffer text(Latin1ToUtf8(bytes.bytes()));
    return ReadBBSRecords(*this, text.GetAsString());
  } catch (...) {
    try {
      m_error = CurrentExceptionText();
    } catch (...) {
    }
    return std::nullopt;
  }
}

bool cBBS::StreamPaymentsSB(const StringBuffer& sb, const PaymentSink& sink) {
  return Guarded(m_error, {}, [&] { return ReadBBSRecords(*this, sb.GetAsString(), sink); });
}

std::optional<Collection<Payment>> cBBS::EnumPaymentsSB(const StringBuffer& sb) {
  try {
    return ReadBBSRecords(*this, sb.GetAsString());
  } catch (...) {
    try {
      m_error = CurrentExceptionText();
    } catch (...) {
    }
    return std::nullopt;
  }
}

}  // namespace sorvalen
