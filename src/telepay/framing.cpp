// Telepay batch frame: dispatch by payment type, application header, common record prefix,
// BETFOR00, BETFOR99, record completion and the two sequence counters.
#include <charconv>
#include <cstdio>
#include <limits>

#include "common/errors.h"
#include "common/messages.h"
#include "common/subroutines.h"
#include "platform/blanks.h"
#include "sorvalen/date_value.h"
#include "telepay/batch_writer.h"
#include "telepay/layout.h"
#include "telepay/telepay_file.h"

namespace sorvalen {

// Frames Telepay batches and cuts their records into lines. FormatData makes a BatchWriter for the
// one call and lets the payment type choose the batch. A record starts with the application header
// and the prefix, which take the next sequence numbers, and ends in CompleteRecord, which checks
// its length, appends four lines and counts it. The sequence counters belong to the cTelepay
// object and run on from batch to batch, while the lines and counts belong to the BatchWriter.
// BETFOR99 reports those counts, so it has to be written last.
std::optional<TextTable> cTelepay::FormatData(Collection<Payment>& payments,
                                              std::int16_t paymenttype) {
  return Guarded(m_error, msg::kTelepayFormatDataPrefix, [&]() -> std::optional<TextTable> {
    telepay::BatchWriter batch(*this);
    switch (paymenttype) {
      case kWages:
        return batch.FormatWageBatch(payments);
      case kForeign:
        return batch.FormatForeignBatch(payments);
      case kDomestic:
        return batch.FormatDomesticBatch(payments);
      default:
        m_error = std::string(msg::kTelepayUnknownPaymenttype) + std::to_string(paymenttype);
        return std::nullopt;
    }
  });
}

namespace telepay {

std::int32_t NextCounter(std::int32_t value) {
  // The largest value and anything negative restart at 1, so the addition below cannot overflow.
  if (value < 0 || value == std::numeric_limits<std::int32_t>::max()) value = 0;
  return value + 1;
}

std::string LastDigits(std::int64_t value, int digits) {
  char buffer[kDecimalSize];
  const std::string_view text = Decimal(buffer, value < 0 ? 0 : value);
  const auto want = static_cast<std::size_t>(digits);
  // Keeps the low digits: 1234567 with 6 digits gives "234567", while 42 with 4 digits is padded
  // to "0042". A field thus wraps while its counter goes on rising.
  if (text.size() > want) return std::string(text.substr(text.size() - want));
  std::string out(want - text.size(), '0');
  out += text;
  return out;
}

std::string_view Decimal(char (&buffer)[kDecimalSize], std::int64_t value) {
  // to_chars writes no terminator, so the length comes from the end pointer. The view points into
  // the caller's buffer and is valid only as long as that is. A 64-bit value can take 20
  // characters with its sign.
  const char* end = std::to_chars(buffer, buffer + kDecimalSize, value).ptr;
  return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

std::int64_t AmountInMinorUnits(Currency amount) { return MagnitudeInHundredths(amount); }

bool IsRealInvoiceNumber(std::string_view text) {
  text = TrimSpaces(text);
  // Blanks around the text do not matter, so " 0 " is no invoice number, but "00" is one.
  return !text.empty() && text != "0";
}

void SetAccount(RecordText& rec, const Field& field, std::string_view account) {
  account = TrimSpaces(account);
  // Counts characters, not bytes, after trimming. The field at 60-70 holds 11, so an account of 12
  // throws.
  if (Utf8Length(account) > static_cast<std::size_t>(field.width()))
    throw RuntimeError(std::string(msg::kTelepayAccountTooLong) + std::string(account));
  rec.Set(field, account);
}

std::string PaymentDateYYMMDD(const Payment& payment) {
  const auto date = payment.paymentdate.AsDate();
  if (!date) throw RuntimeError(msg::kTelepayPaymentdateMissing);
  char text[16];
  // 7 March 2025 becomes "250307"; the century is lost.
  std::snprintf(text, sizeof text, "%02d%02d%02d", date->Year() % 100, date->Month(), date->Day());
  return text;
}

BatchWriter::BatchWriter(cTelepay& writer) : w_(writer) {
  // The date is read once, so the records of a batch agree on it even when the export runs past
  // midnight.
  const DateValue today = Today();
  char text[16];
  std::snprintf(text, sizeof text, "%02d%02d", today.Month(), today.Day());
  today_mmdd_ = text;
}

void BatchWriter::BuildApplicationHeader(RecordText& rec, std::int16_t paymenttype) {
  w_.HeadSequencenr = NextCounter(w_.HeadSequencenr);
  rec.Set(FieldOf(kApplicationHeader, "ah_routine"), paymenttype == kForeign ? "TBIU" : "TBII");
  rec.Set(FieldOf(kApplicationHeader, "ah_date"), today_mmdd_);
  rec.Set(FieldOf(kApplicationHeader, "ah_sequence"), LastDigits(w_.HeadSequencenr, 6));
}

void BatchWriter::FillPrefix(RecordText& rec, const Field& field_60, std::string_view value_60) {
  rec.Set(FieldOf(kBetfor00, "org_number"), w_.OrgNumber);
  rec.Set(field_60, value_60);
  // The names looked up here are BETFOR00's, but BETFOR99 has the same fields at the same
  // positions. Only 60-70 differ, which is why the caller passes that field.
  w_.TelepayTransSequence = NextCounter(w_.TelepayTransSequence);
  rec.Set(FieldOf(kBetfor00, "sequence"), LastDigits(w_.TelepayTransSequence, 4));
}

void BatchWriter::StartTransfer(RecordText& rec, std::int16_t header_type, const Payment& payment) {
  BuildApplicationHeader(rec, header_type);
  // BETFOR21's table serves each transfer record, because TransferBody gives them all the same
  // positions 41-80.
  rec.Set(FieldOf(kBetfor21, "org_number"), w_.OrgNumber);
  SetAccount(rec, FieldOf(kBetfor21, "debit_account"), payment.GiroPaidFrom);
  w_.TelepayTransSequence = NextCounter(w_.TelepayTransSequence);
  rec.Set(FieldOf(kBetfor21, "sequence"), LastDigits(w_.TelepayTransSequence, 4));
}

const std::string& BatchWriter::PaymentDateText(const Payment& payment) {
  // Remembers the last date formatted, so a run of payments on one day formats it once. The
  // returned reference holds only until the next call.
  if (payment.paymentdate.IsDate() && payment_date_serial_ == payment.paymentdate.Serial())
    return payment_date_;
  // Formatted before the cache is touched: a missing date throws and leaves the earlier entry
  // whole.
  std::string text = PaymentDateYYMMDD(payment);
  payment_date_ = std::move(text);
  if (payment.paymentdate.IsDate())
    payment_date_serial_ = payment.paymentdate.Serial();
  else
    payment_date_serial_.reset();
  // When the date had no serial, the stored serial was cleared, so this text cannot be returned
  // for a later payment by mistake.
  return payment_date_;
}

void BatchWriter::ReserveRecords(std::size_t records) {
  // A fifth more bytes than characters, for names beyond ASCII: a list that outgrows its room is
  // copied whole into a new one. Room not written to costs address space only.
  lines_.ReserveLines(records * kLinesPerRecord,
                      records * static_cast<std::size_t>(kRecordLength + kRecordLength / 5));
}

bool BatchWriter::CompleteRecord(std::string_view record_name, std::string_view record) {
  return CompleteText(record_name, record, Utf8Length(record));
}

bool BatchWriter::CompleteRecord(std::string_view record_name, RecordText& record) {
  return CompleteText(record_name, record.View(), record.CharCount());
}

bool BatchWriter::CompleteText(std::string_view record_name, std::string_view record,
                               std::size_t chars) {
  // Checked before a line is added, so a refused record leaves neither lines nor a count behind.
  if (chars != static_cast<std::size_t>(kRecordLength)) {
    w_.m_error = std::string(msg::kTelepayUnexpectedAmountOfData) + std::string(record_name) +
                 std::string(msg::kTelepayTerminatingExport);
    return false;
  }
  if (record.size() == static_cast<std::size_t>(kRecordLength)) {  // one byte per character
    for (int i = 0; i < kLinesPerRecord; ++i)
      lines_.AddLine(record.substr(i * kLineLength, kLineLength));
  } else {
    std::string_view rest = record;
    for (int i = 0; i < kLinesPerRecord; ++i) {
      // With characters beyond ASCII a line of 80 characters takes more than 80 bytes, so it is
      // measured in characters and the rest advanced by bytes. One "ø" makes a line of 81 bytes.
      const std::string_view line = Utf8Prefix(rest, kLineLength);
      lines_.AddLine(line);
      rest.remove_prefix(line.size());
    }
  }
  ++record_count_;
  return true;
}

bool BatchWriter::BuildBetfor00(std::int16_t paymenttype) {
  return Record(kBetfor00Name, [&] {
    RecordText rec = RecordText::Of<kBetfor00>();
    BuildApplicationHeader(rec, paymenttype);
    FillPrefix(rec, FieldOf(kBetfor00, "division"), w_.Division);
    rec.Set(FieldOf(kBetfor00, "date"), today_mmdd_);
    rec.Set(FieldOf(kBetfor00, "operator"), w_.Operator);
    return CompleteRecord(kBetfor00Name, rec);
  });
}

bool BatchWriter::BuildBetfor99(std::int16_t paymenttype) {
  return Record(kBetfor99Name, [&] {
    RecordText rec = RecordText::Of<kBetfor99>();
    BuildApplicationHeader(rec, paymenttype);
    FillPrefix(rec, FieldOf(kBetfor99, "blank_60"), "");
    // The same day as in BETFOR00, since both take it from today_mmdd_.
    rec.Set(FieldOf(kBetfor99, "date"), today_mmdd_);
    // A foreign batch reports no payment count.
    rec.SetCount(FieldOf(kBetfor99, "payment_count"),
                 paymenttype == kForeign ? std::int64_t{0} : payment_count_);
    // The trailer counts itself.
    rec.SetCount(FieldOf(kBetfor99, "record_count"), record_count_ + 1);
    return CompleteRecord(kBetfor99Name, rec);
  });
}

}  // namespace telepay
}  // namespace sorvalen
