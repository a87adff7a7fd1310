// The writing side of cTelepay: one BatchWriter per FormatData call. It owns the output lines
// and the per-call record and payment counts, and advances the writer's two sequence counters
// by one per record.
//
// Every BuildBetforNN appends one 320-character record as four 80-character lines and returns
// true, or leaves the reason in the writer's m_error ("BETFORNN: " + cause, or the length
// message) and returns false; the lines of a failed batch are dropped by the caller.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/errors.h"
#include "common/fixed_width.h"
#include "platform/text_table.h"
#include "sorvalen/collection.h"
#include "sorvalen/currency.h"
#include "sorvalen/payment.h"
#include "sorvalen/payment_codes.h"
#include "telepay/telepay_file.h"

namespace sorvalen::telepay {

// The next value of a sequence counter: a negative counter counts as 0, and one at its maximum
// wraps to 0, before the increment.
std::int32_t NextCounter(std::int32_t value);
// The last `digits` decimal digits of a non-negative number, zero-filled on the left.
std::string LastDigits(std::int64_t value, int digits);
// The decimal digits of value ("-" first when negative), written into buffer.
inline constexpr std::size_t kDecimalSize = 24;
std::string_view Decimal(char (&buffer)[kDecimalSize], std::int64_t value);
// The amount without sign in hundredths, halves away from zero.
std::int64_t AmountInMinorUnits(Currency amount);
// A real invoice number: trimmed, neither empty nor "0".
bool IsRealInvoiceNumber(std::string_view text);

class BatchWriter {
 public:
  explicit BatchWriter(cTelepay& writer);

  std::optional<TextTable> FormatDomesticBatch(Collection<Payment>& payments);
  std::optional<TextTable> FormatWageBatch(Collection<Payment>& payments);
  std::optional<TextTable> FormatForeignBatch(Collection<Payment>& payments);

  bool BuildBetfor00(std::int16_t paymenttype);
  bool BuildBetfor99(std::int16_t paymenttype);
  // A wage header for paymenttype 1, a domestic transfer otherwise. The amount is the
  // payment's AmountDetails, except in a wage batch: the transfer before a KID line carries
  // that line's amount and text code 601, a wage header the sum (hundredths) of its lines.
  // text_code: the payment's TextCode for paymenttype, when the caller has worked it out.
  bool BuildBetfor21(std::int16_t paymenttype, const Payment& payment,
                     const Payment* kid_line = nullptr,
                     std::optional<std::int64_t> wage_sum_minor = std::nullopt,
                     std::optional<int> text_code = std::nullopt);
  bool BuildBetfor22(const Payment& payment, const Payment& sub);
  // text_code: TextCode of the main payment for the paymenttype that decides the mode.
  bool BuildBetfor23(int text_code, const Payment& payment, const Payment& sub);
  bool BuildBetfor01(std::int16_t paymenttype, const Payment& payment);
  bool BuildBetfor02(std::int16_t paymenttype, const Payment& payment);
  bool BuildBetfor03(const Payment& payment);
  bool BuildBetfor04(const Payment& payment, const Payment& sub);

  // 601, 602, 604 or 699. A failure leaves its text in m_error and gives 602.
  int TextCode(std::int16_t paymenttype, const Payment& payment);
  // TextCode with 699 reported as 602: the code of BETFOR21.
  int TransferTextCode(std::int16_t paymenttype, const Payment& payment);

  // Record completion: checks the length (in characters), appends the four lines and counts
  // the record. A wrong length sets the "Unexpected amount of data" message and returns false.
  bool CompleteRecord(std::string_view record_name, std::string_view record);
  bool CompleteRecord(std::string_view record_name, RecordText& record);

  TextTable& lines() { return lines_; }
  std::int64_t record_count() const { return record_count_; }
  std::int64_t payment_count() const { return payment_count_; }

 private:
  // Advances HeadSequencenr and fills positions 1-40 for the header's payment type.
  void BuildApplicationHeader(RecordText& rec, std::int16_t paymenttype);
  // Positions 49-80: OrgNumber, the 60-70 value, and the next TelepayTransSequence.
  void FillPrefix(RecordText& rec, const Field& field_60, std::string_view value_60);
  // Header and prefix of a transfer record, whose 60-70 is a debtor account.
  void StartTransfer(RecordText& rec, std::int16_t header_type, const Payment& payment);
  // PaymentDateYYMMDD, kept for the next payment of the same date.
  const std::string& PaymentDateText(const Payment& payment);
  // Room in the line list for this many more records.
  void ReserveRecords(std::size_t records);
  // CompleteRecord of a text of chars characters.
  bool CompleteText(std::string_view record_name, std::string_view record, std::size_t chars);
  // Runs body (which builds, completes and returns true, or returns false); an exception
  // becomes m_error = record name + ": " + its text.
  template <class Body>
  bool Record(std::string_view record_name, Body&& body);

  cTelepay& w_;
  TextTable lines_;
  std::int64_t record_count_ = 0;
  std::int64_t payment_count_ = 0;
  std::string today_mmdd_;
  std::optional<double> payment_date_serial_;  // the date payment_date_ was made from
  std::string payment_date_;
  std::string scratch_;  // a record field's text being put together
};

// Sets an account field: blanks around it are dropped, and one longer than 11 characters fails.
void SetAccount(RecordText& rec, const Field& field, std::string_view account);
// paymentdate as YYMMDD; throws "paymentdate missing" when it holds no date.
std::string PaymentDateYYMMDD(const Payment& payment);

template <class Body>
bool BatchWriter::Record(std::string_view record_name, Body&& body) {
  try {
    return body();
  } catch (...) {
    w_.m_error = std::string(record_name) + ": " + CurrentExceptionText();
    return false;
  }
}

}  // namespace sorvalen::telepay
