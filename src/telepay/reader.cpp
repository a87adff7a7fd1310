// The reading half of cTelepay: return and receipt files whose records begin "AH202".
//
// A record is four lines of 80 characters; a short line is padded to 80 with blanks before the
// four are joined, so a bank that trims trailing blanks does not shift later fields. A record that
// fails to read is dropped and named in m_error ("BETFOR21: line 5: ..."), the others are still
// returned. An empty line (LF or CR LF) ends the reading.
//
// The control data is checked in the same pass and what disagrees becomes a finding: every batch
// runs from BETFOR00 to BETFOR99, whose payment count, record count and sum (when given) agree
// with the batch as read; the sequence numbers (71-74) rise by one from record to record of a
// batch; every record has its four lines of 80; the fields read hold what they should. A line
// that opens a record ("AH202" ... "BETFOR") where the record before still wants lines begins
// the next record, so a missing line costs one record's fields, not the record after it.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "common/fixed_width.h"
#include "common/messages.h"
#include "common/record_line.h"
#include "common/subroutines.h"
#include "platform/blanks.h"
#include "platform/codec.h"
#include "sorvalen/payment_codes.h"
#include "telepay/layout.h"
#include "telepay/reader_layout.h"
#include "telepay/telepay_file.h"

namespace sorvalen {
namespace {

using telepay::kBetfor00, telepay::kBetfor01, telepay::kBetfor03, telepay::kBetfor04,
    telepay::kBetfor21, telepay::kBetfor22, telepay::kBetfor23, telepay::kReadJoined,
    telepay::kRecordHead;

// Where InterpretRecord reports a field that does not read: the findings of the reading and the
// record's first line. The split interprets records without one.
struct FieldReport {
  FindingList& findings;
  std::size_t line;
};

FindingPlace FieldPlace(std::size_t line, std::string_view record, const Field& f) {
  return FlatPlace(line, record, f.name, static_cast<std::size_t>(f.start),
                   static_cast<std::size_t>(f.end));
}

std::string Quoted(std::string_view text) {
  std::string out(msg::kTelepayQuote);
  out += text;
  out += msg::kTelepayQuote;
  return out;
}

void Unreadable(const FieldReport* report, std::string_view record, const Field& f,
                std::string_view text) {
  if (report)
    report->findings.Add(msg::kTelepayFieldUnreadable, FieldPlace(report->line, record, f),
                         Quoted(text));
}

// Lenient currency in hundredths: 0 when the field holds anything but digits (reported; a
// field the bank fills in may be blank when blank_ok).
Currency Hundredths(const RecordLine& rec, const Field& f, std::string_view record,
                    const FieldReport* report, bool blank_ok = false) {
  const std::string_view text = rec.View(f);
  const FieldAmount amount = FieldHundredths(text);
  if (amount.value) return *amount.value;
  if (!(blank_ok && text.empty())) Unreadable(report, record, f, text);
  return Currency{};
}

// Strict number in hundredths: a field that holds anything but digits (the empty field
// included) fails.
Currency StrictHundredths(std::string_view text) {
  const FieldAmount amount = FieldHundredths(text);
  if (!amount.value) throw RuntimeError(std::string(msg::kTelepayNotNumber) + std::string(text));
  return *amount.value;
}

// A real from the text with `decimals` implied decimals ("012345678900" with 8 is 123.456789);
// nothing when no number. Exact decimal digits up to the double's precision.
std::optional<double> ReadReal(std::string_view text, int decimals) {
  text = TrimSpaces(text);
  bool neg = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+'))
    neg = text.front() == '-', text.remove_prefix(1);
  long double value = 0;
  int frac_digits = 0;
  bool separator = false, any = false;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      value = value * 10 + (c - '0');
      any = true;
      if (separator) ++frac_digits;
    } else if ((c == '.' || c == ',') && !separator) {
      separator = true;
    } else {
      return std::nullopt;
    }
  }
  if (!any) return std::nullopt;
  long double scale = 1;
  for (int i = 0; i < decimals + frac_digits; ++i) scale *= 10;
  double out = static_cast<double>(value / scale);
  return neg ? -out : out;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

int Pair(std::string_view digits, std::size_t at) {
  return (digits[at] - '0') * 10 + (digits[at + 1] - '0');
}

// A YYMMDD date that names a day of the calendar (years up to 90 are 20yy).
bool IsDateYYMMDD(std::string_view text) {
  if (text.size() != 6 || !AllDigits(text)) return false;
  const int yy = Pair(text, 0), mm = Pair(text, 2), dd = Pair(text, 4);
  return mm >= 1 && mm <= 12 && dd >= 1 && dd <= DaysInMonth(yy <= 90 ? 2000 + yy : 1900 + yy, mm);
}

// A MMDD date that names a day of some year (29 February included).
bool IsDateMMDD(std::string_view text) {
  if (text.size() != 4 || !AllDigits(text)) return false;
  const int mm = Pair(text, 0), dd = Pair(text, 2);
  return mm >= 1 && mm <= 12 && dd >= 1 && dd <= DaysInMonth(2000, mm);
}

// The YYMMDD date of the field; a field that holds something else than a date, blanks and (when
// zero_ok) "000000" aside, is reported.
std::optional<DateValue> ReadDate(const RecordLine& rec, const Field& f, std::string_view record,
                                  const FieldReport* report, bool zero_ok) {
  const std::string_view text = rec.View(f);
  if (IsDateYYMMDD(text)) return DateFromYYMMDD(text);
  if (!text.empty() && !(zero_ok && text == "000000")) Unreadable(report, record, f, text);
  return DateFromYYMMDD(text);
}

// The record type (positions 47-48) as IntegerOrZero reads it; digits are read directly.
std::int16_t RecordType(std::string_view text) {
  if (!text.empty() && text.size() <= 4 &&
      text.find_first_not_of("0123456789") == std::string_view::npos) {
    std::int16_t v = 0;
    for (char c : text) v = static_cast<std::int16_t>(v * 10 + (c - '0'));
    return v;
  }
  return IntegerOrZero(std::string(text));
}

void ApplyCancellationCause(std::string_view cause, Payment& payment) {
  if (cause.size() != 1) return;
  switch (cause.front()) {
    case 'B':
      payment.DeleteMessage = msg::kCancelB;
      break;
    case 'D':
      payment.DeleteMessage = msg::kCancelD;
      break;
    case 'F':
      payment.DeleteMessage = msg::kCancelF;
      break;
    case 'K':
      payment.DeleteMessage = msg::kCancelK;
      break;
    case 'O':
      payment.DeleteMessage = msg::kCancelO;
      break;
    case 'S':
      payment.DeleteMessage = msg::kCancelS;
      break;
    default:
      break;
  }
}

void AddGiroSource(cTelepay& reader, const std::string& account) {
  reader.GiroSourceList.Add(account, account);  // an account already listed is skipped
}

void AddGiroSourceIfAny(cTelepay& reader, const std::string& account) {
  if (!account.empty()) AddGiroSource(reader, account);
}

// Fills the payment from one record; throws on a failure (assignments made so far stay).
// True for an interpreted BETFOR01, 03 or 21.
// Fields that do not read are reported to report when given.
bool InterpretRecord(cTelepay& reader, std::int16_t type, const RecordLine& rec, Payment& p,
                     const FieldReport* report) {
  using telepay::kBetfor01Name, telepay::kBetfor04Name, telepay::kBetfor21Name,
      telepay::kBetfor22Name, telepay::kBetfor23Name;
  switch (type) {
    case 1: {
      p.OrgNumber = rec.View(FieldOf(kBetfor01, "org_number"));
      p.GiroPaidFrom = rec.View(FieldOf(kBetfor01, "debit_account"));
      AddGiroSourceIfAny(reader, p.GiroPaidFrom);
      p.Reference = rec.View(FieldOf(kBetfor01, "reference"));
      p.paymentdate =
          ReadDate(rec, FieldOf(kBetfor01, "payment_date"), kBetfor01Name, report, false)
              .value_or(DateValue{});
      p.CurrencyCode = rec.View(FieldOf(kBetfor01, "currency_code"));
      constexpr const Field& rate = FieldOf(kBetfor01, "currency_rate");
      const std::optional<double> rate_read = ReadReal(rec.View(rate), 8);
      if (!rate_read && !rec.View(rate).empty())
        Unreadable(report, kBetfor01Name, rate, rec.View(rate));
      p.currencyRate = rate_read.value_or(0.0);
      p.SetProvision(
          Hundredths(rec, FieldOf(kBetfor01, "provision"), kBetfor01Name, report, true).ToDouble());
      p.Amount = StrictHundredths(rec.View(FieldOf(kBetfor01, "amount_debited")));
      p.CurrencyAmount = StrictHundredths(rec.View(FieldOf(kBetfor01, "currency_amount")));
      p.SetProvisionCode(IntegerOrZero(rec.Take(FieldOf(kBetfor01, "provision_code"))));
      return true;
    }
    case 3: {
      p.Name = rec.View(FieldOf(kBetfor03, "name"));
      p.Giro = rec.View(FieldOf(kBetfor03, "iban"));
      p.GiroPaidFrom = rec.View(FieldOf(kBetfor03, "debit_account"));
      AddGiroSourceIfAny(reader, p.GiroPaidFrom);
      std::string address(rec.View(FieldOf(kBetfor03, "address_1")));
      for (const Field* f : {&FieldOf(kBetfor03, "address_2"), &FieldOf(kBetfor03, "address_3")}) {
        std::string more(rec.View(*f));
        if (!more.empty()) address += "\r\n" + more;
      }
      p.Address = std::move(address);
      p.countrycode = rec.View(FieldOf(kBetfor03, "country_code"));
      return true;
    }
    case 4: {
      Currency amount = Hundredths(rec, FieldOf(kBetfor04, "amount"), kBetfor04Name, report);
      if (rec.View(FieldOf(kBetfor04, "sign")) == "K") amount = -amount;
      const double rate = p.RateFactor();
      Payment& sub = p.AddSubPayment(Currency::FromDouble(amount.ToDouble() * rate));
      sub.CurrencyAmount = amount;
      sub.CurrencyCode = p.CurrencyCode;
      sub.Reference = rec.View(FieldOf(kBetfor04, "reference"));
      sub.message = rec.View(FieldOf(kBetfor04, "message"));
      sub.GiroPaidFrom = rec.View(FieldOf(kBetfor04, "debit_account"));
      AddGiroSourceIfAny(reader, p.GiroPaidFrom);
      ApplyCancellationCause(rec.View(FieldOf(kBetfor04, "cancellation_cause")), p);
      if (p.Reference.empty()) p.Reference = sub.Reference;
      p.message = sub.message;
      return false;
    }
    case 21: {
      p.OrgNumber = rec.View(FieldOf(kBetfor21, "org_number"));
      p.Name = rec.View(FieldOf(kBetfor21, "name"));
      std::string address(rec.View(FieldOf(kBetfor21, "address_1")));
      std::string more(rec.View(FieldOf(kBetfor21, "address_2")));
      if (!more.empty()) address += "\r\n" + more;
      p.Address = std::move(address);
      p.PostalCode = rec.View(FieldOf(kBetfor21, "postal_code"));
      p.City = rec.View(FieldOf(kBetfor21, "city"));
      p.Giro = rec.View(FieldOf(kBetfor21, "credit_account"));
      p.GiroPaidFrom = rec.View(FieldOf(kBetfor21, "debit_account"));
      AddGiroSourceIfAny(reader, p.GiroPaidFrom);
      // "000000" until the bank has executed the transfer.
      p.paymentdate =
          ReadDate(rec, FieldOf(kBetfor21, "execution_date"), kBetfor21Name, report, true)
              .value_or(DateValue{});
      p.Amount = Hundredths(rec, FieldOf(kBetfor21, "amount"), kBetfor21Name, report);
      ApplyCancellationCause(rec.View(FieldOf(kBetfor21, "cancellation_cause")), p);
      return true;
    }
    case 22: {
      Payment& sub =
          p.AddSubPayment(Hundredths(rec, FieldOf(kBetfor22, "amount"), kBetfor22Name, report));
      sub.Giro = rec.View(FieldOf(kBetfor22, "credit_account"));
      sub.Name = rec.View(FieldOf(kBetfor22, "name"));
      sub.Reference = rec.View(FieldOf(kBetfor22, "reference"));
      ApplyCancellationCause(rec.View(FieldOf(kBetfor22, "cancellation_cause")), p);
      return false;
    }
    case 23: {
      Currency amount = Hundredths(rec, FieldOf(kBetfor23, "amount"), kBetfor23Name, report);
      if (rec.View(FieldOf(kBetfor23, "sign")) == "K") amount = -amount;
      Payment& sub = p.AddSubPayment(amount);
      sub.message = rec.View(FieldOf(kReadJoined, "betfor23_message"));
      sub.Reference = rec.View(FieldOf(kBetfor23, "reference"));
      sub.InvoiceNumber = rec.View(FieldOf(kBetfor23, "invoice_number"));
      sub.KID = rec.View(FieldOf(kBetfor23, "kid"));
      ApplyCancellationCause(rec.View(FieldOf(kBetfor23, "cancellation_cause")), sub);
      return false;
    }
    default:
      return false;
  }
}

// A batch sent: fills the payment from one record as the writer filled the record from it
// (telepay/domestic.cpp, telepay/foreign.cpp); throws on a failure. True for a transfer
// (BETFOR01, or a BETFOR21 that is no wage header); a wage header (BETFOR21 "L") fills the
// payment its lines are read into.
bool InterpretSentRecord(cTelepay& reader, std::int16_t type, const RecordLine& rec, Payment& p,
                         const FieldReport& report) {
  using telepay::kBetfor01Name, telepay::kBetfor04Name, telepay::kBetfor21Name,
      telepay::kBetfor22Name, telepay::kBetfor23Name, telepay::kBetfor02, telepay::kBetfor03;
  switch (type) {
    case 1: {
      p.paymenttype = kForeign;
      p.OrgNumber = rec.View(FieldOf(kBetfor01, "org_number"));
      p.GiroPaidFrom = rec.View(FieldOf(kBetfor01, "debit_account"));
      AddGiroSourceIfAny(reader, p.GiroPaidFrom);
      p.paymentdate =
          ReadDate(rec, FieldOf(kBetfor01, "payment_date"), kBetfor01Name, &report, false)
              .value_or(DateValue{});
      p.CurrencyCode = rec.View(FieldOf(kBetfor01, "currency_code"));
      // Written only when it differs from the currency of the amounts.
      p.CurrencyCodePay = rec.View(FieldOf(kBetfor01, "currency_pay"));
      if (p.CurrencyCodePay.empty()) p.CurrencyCodePay = p.CurrencyCode;
      return true;
    }
    case 2: {
      p.SWIFTcode = rec.View(FieldOf(kBetfor02, "swift"));
      p.Bankname = rec.View(FieldOf(kBetfor02, "bank_name"));
      p.Bankaddress = rec.View(FieldOf(kBetfor02, "bank_address_1"));
      p.Bankaddress2 = rec.View(FieldOf(kBetfor02, "bank_address_2"));
      p.Bankaddress3 = rec.View(FieldOf(kBetfor02, "bank_address_3"));
      p.SWIFTcoderembbank = rec.View(FieldOf(kBetfor02, "swift_reimbursement"));
      p.BankLandkode = rec.View(FieldOf(kBetfor02, "bank_country"));
      p.Bankkode = rec.View(FieldOf(kBetfor02, "bank_code"));
      return false;
    }
    case 3: {
      p.IBAN = rec.View(FieldOf(kBetfor03, "iban"));
      p.Name = rec.View(FieldOf(kBetfor03, "name"));
      p.Address = rec.View(FieldOf(kBetfor03, "address_1"));
      // The postal code and place share a line: the second, or the third after Address2.
      std::string_view postal_line = rec.View(FieldOf(kBetfor03, "address_3"));
      if (postal_line.empty()) {
        postal_line = rec.View(FieldOf(kBetfor03, "address_2"));
      } else {
        p.Address2 = rec.View(FieldOf(kBetfor03, "address_2"));
      }
      const std::size_t blank = postal_line.find(' ');
      p.PostalCode = postal_line.substr(0, blank);
      if (blank != std::string_view::npos) p.City = TrimSpaces(postal_line.substr(blank + 1));
      p.countrycode = rec.View(FieldOf(kBetfor03, "country_code"));
      return false;
    }
    case 4: {
      Currency amount = Hundredths(rec, FieldOf(kBetfor04, "amount"), kBetfor04Name, &report);
      if (rec.View(FieldOf(kBetfor04, "sign")) == "K") amount = -amount;
      // The amounts are in the payment's currency; the batch gives none in kroner.
      Payment& sub = p.AddSubPayment(Currency{});
      sub.CurrencyAmount = amount;
      p.CurrencyAmount += amount;
      const std::string_view text = rec.View(FieldOf(kBetfor04, "beneficiary_text"));
      if (text.starts_with(msg::kTelepayForeignInvoice)) {
        sub.InvoiceNumber = text.substr(msg::kTelepayForeignInvoice.size());
      } else {
        sub.TextGiroAbroad = text;
      }
      sub.Reference = WithoutLeadingZeros(rec.View(FieldOf(kBetfor04, "reference")));
      sub.Artcode = rec.View(FieldOf(kBetfor04, "artcode"));
      sub.message = rec.View(FieldOf(kBetfor04, "message"));
      return false;
    }
    case 21: {
      p.OrgNumber = rec.View(FieldOf(kBetfor21, "org_number"));
      p.GiroPaidFrom = rec.View(FieldOf(kBetfor21, "debit_account"));
      AddGiroSourceIfAny(reader, p.GiroPaidFrom);
      p.paymentdate =
          ReadDate(rec, FieldOf(kBetfor21, "payment_date"), kBetfor21Name, &report, false)
              .value_or(DateValue{});
      if (rec.View(FieldOf(kBetfor21, "transaction_kind")) == "L") {
        p.paymenttype = kWages;
        const std::string_view text = rec.View(FieldOf(kBetfor21, "wage_text"));
        if (text.starts_with(TrimSpaces(msg::kTelepayWageText)))
          p.Wageperiod = TrimSpaces(text.substr(TrimSpaces(msg::kTelepayWageText).size()));
        return false;
      }
      p.paymenttype = kDomestic;
      p.Giro = rec.View(FieldOf(kBetfor21, "credit_account"));
      p.Name = rec.View(FieldOf(kBetfor21, "name"));
      p.Address = rec.View(FieldOf(kBetfor21, "address_1"));
      p.Address2 = rec.View(FieldOf(kBetfor21, "address_2"));
      // Written as "0000" when the payment gives none.
      p.PostalCode = rec.View(FieldOf(kBetfor21, "postal_code"));
      if (p.PostalCode == "0000") p.PostalCode.clear();
      p.City = rec.View(FieldOf(kBetfor21, "city"));
      p.Amount = Hundredths(rec, FieldOf(kBetfor21, "amount"), kBetfor21Name, &report);
      p.ClientReference = WithoutLeadingZeros(rec.View(FieldOf(kBetfor21, "client_reference")));
      return true;
    }
    case 22: {
      p.Giro = rec.View(FieldOf(kBetfor22, "credit_account"));
      p.Name = rec.View(FieldOf(kBetfor22, "name"));
      p.Amount = Hundredths(rec, FieldOf(kBetfor22, "amount"), kBetfor22Name, &report);
      Payment& sub = p.AddSubPayment(p.Amount);
      sub.Reference = WithoutLeadingZeros(rec.View(FieldOf(kBetfor22, "reference")));
      return true;
    }
    case 23: {
      Currency amount = Hundredths(rec, FieldOf(kBetfor23, "amount"), kBetfor23Name, &report);
      if (rec.View(FieldOf(kBetfor23, "sign")) == "K") amount = -amount;
      Payment& sub = p.AddSubPayment(amount);
      // A free-text line as written, an invoice's text built by the writer included.
      sub.TextTilGiro = rec.View(FieldOf(kReadJoined, "betfor23_message"));
      sub.KID = rec.View(FieldOf(kBetfor23, "kid"));
      sub.Reference = WithoutLeadingZeros(rec.View(FieldOf(kBetfor23, "reference")));
      sub.InvoiceNumber = rec.View(FieldOf(kBetfor23, "invoice_number"));
      sub.CustomerNo = rec.View(FieldOf(kBetfor23, "customer_no"));
      // YYYYMMDD as written; given back as dd.mm.yyyy.
      const std::string_view date = rec.View(FieldOf(kBetfor23, "invoice_date"));
      if (date.size() == 8 && AllDigits(date)) {
        std::string text(date.substr(6, 2));
        text += '.';
        text += date.substr(4, 2);
        text += '.';
        text += date.substr(0, 4);
        sub.InvoiceDate = std::move(text);
      } else {
        sub.InvoiceDate = date;
      }
      return false;
    }
    default:
      return false;
  }
}

// The lines of the text one by one, split at LF; a trailing CR is dropped from each. A text
// ending in LF has no empty line after it.
class LineCursor {
 public:
  explicit LineCursor(std::string_view text) : text_(text) {}
  // The next line, or nothing past the last.
  bool Next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(pos_, end - pos_);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    pos_ = end + 1;
    return true;
  }
  // The text after the line read last.
  std::string_view Rest() const {
    return pos_ < text_.size() ? text_.substr(pos_) : std::string_view{};
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// The first 80 characters of the line, padded with blanks to 80; false when the characters
// taken are not all ASCII.
bool AppendLine80(std::string& record, std::string_view line) {
  const std::string_view bytes = line.substr(0, telepay::kLineLength);
  if (IsAscii(bytes)) {
    record.append(bytes);
    record.append(telepay::kLineLength - bytes.size(), ' ');
    return true;
  }
  std::string_view head = Utf8Prefix(line, telepay::kLineLength);
  record.append(head);
  record.append(telepay::kLineLength - Utf8Length(head), ' ');
  return false;
}

// "BETFOR21": the record type as the format names it.
std::string BetforName(std::int16_t type) {
  std::string out(msg::kBetforPrefix);
  if (type < 10) out += '0';
  out += std::to_string(type);
  return out;
}

std::string RecordError(std::int16_t type, std::size_t line_no, std::string_view reason) {
  std::string out = BetforName(type);
  out += ": ";
  out += msg::kReadLine;
  out += std::to_string(line_no);
  out += ": ";
  out += reason;
  return out;
}

// A line that opens a record: the header ("AH202", or "AH200" in a batch sent) and the record
// name's "BETFOR" at 41-46.
bool OpensRecord(std::string_view line, std::string_view header_text) {
  constexpr const Field& header = FieldOf(kReadJoined, "receipt_header");
  constexpr const Field& record_id = FieldOf(kRecordHead, "record_id");
  return line.size() >= static_cast<std::size_t>(record_id.end) &&
         line.substr(0, header.width()) == header_text &&
         line.substr(static_cast<std::size_t>(record_id.start - 1),
                     static_cast<std::size_t>(record_id.width())) == record_id.constant;
}

// A count field: digits only.
std::optional<std::int64_t> Count(std::string_view text) {
  if (!AllDigits(text) || text.size() > 18) return std::nullopt;
  std::int64_t v = 0;
  for (char c : text) v = v * 10 + (c - '0');
  return v;
}

// The control data of the batch being read, which its BETFOR99 is checked against, and of the
// runs of records outside a batch.
class BatchCheck {
 public:
  explicit BatchCheck(cTelepay& reader) : reader_(reader) {}

  // Line lengths of one record: its first line and the other lines present.
  void Lines(std::size_t line_no, std::int16_t type, const std::string_view* lines, int present) {
    for (int i = 0; i < present; ++i) {
      if (lines[i].size() == telepay::kLineLength) continue;
      const std::size_t chars = IsAscii(lines[i]) ? lines[i].size() : Utf8Length(lines[i]);
      if (chars == telepay::kLineLength) continue;
      const auto first = static_cast<std::size_t>(i * telepay::kLineLength) + 1;
      const std::size_t last = first + telepay::kLineLength - 1;
      std::string details(msg::kReadLine);
      details += std::to_string(i + 1);
      details += msg::kTelepayOfFourHas;
      details += std::to_string(chars);
      details += msg::kTelepayCharacters;
      reader_.findings.Add(msg::kTelepayLineLength,
                           FlatPlace(line_no, BetforName(type), {},
                                     chars < telepay::kLineLength ? first + chars : first, last),
                           details);
      return;  // one finding a record
    }
  }

  // A record of the type whose first line is line_no; false when it is outside a batch.
  bool Record(std::int16_t type, std::size_t line_no, const RecordLine& rec) {
    if (type == 0) {
      if (open_) EndMissing(msg::kTelepayEndMissingNewBatch);
      Open(line_no, rec);
      return true;
    }
    if (!open_) {
      if (type == 99) {
        if (!outside_reported_)
          reader_.findings.Add(msg::kTelepayStartMissing,
                               FlatPlace(line_no, telepay::kBetfor99Name));
        outside_reported_ = false;  // what follows is another run
      } else if (!outside_reported_) {
        reader_.findings.Add(msg::kTelepayOutsideBatch, FlatPlace(line_no, BetforName(type)));
        outside_reported_ = true;
      }
      return false;
    }
    ++records_;
    if (type == 1) ++transfers01_;
    if (type == 21) ++transfers21_;
    Sequence(type, line_no, rec);
    return true;
  }

  // A transfer read (BETFOR01, BETFOR21): its amount counts towards the batch's sum.
  void Transfer(Currency amount) {
    sum_overflow_ = sum_overflow_ || __builtin_add_overflow(sum_, amount.raw(), &sum_);
  }

  // BETFOR99 of the open batch: its counts, sum and date against the batch; the batch ends.
  void Trailer(std::size_t line_no, const RecordLine& rec) {
    using telepay::kBetfor99, telepay::kBetfor99Name;
    open_ = false;
    ControlDate(line_no, kBetfor99Name, rec, FieldOf(kBetfor99, "date"));
    constexpr const Field& payments = FieldOf(kBetfor99, "payment_count");
    if (const auto count = ReadCount(line_no, rec, payments)) {
      // A foreign batch carries no payment count ("0000").
      const std::int64_t has = transfers01_ + transfers21_;
      if (*count != has && !(*count == 0 && transfers21_ == 0))
        Mismatch(msg::kTelepayCountMismatch, line_no, payments, std::to_string(*count),
                 std::to_string(has));
    }
    constexpr const Field& records = FieldOf(kBetfor99, "record_count");
    if (const auto count = ReadCount(line_no, rec, records); count && *count != records_)
      Mismatch(msg::kTelepayCountMismatch, line_no, records, std::to_string(*count),
               std::to_string(records_));
    // Zeros (as this system writes it) or blanks: no sum given.
    constexpr const Field& total = FieldOf(kBetfor99, "amount_total");
    const std::string_view text = rec.View(total);
    const FieldAmount amount = FieldHundredths(text);
    if (!text.empty() && (!amount.value || !AllDigits(text))) {
      Control(line_no, kBetfor99Name, total, text);
    } else if (amount.value && amount.value->raw() != 0 &&
               (sum_overflow_ || amount.value->raw() != sum_)) {
      Mismatch(msg::kTelepaySumMismatch, line_no, total, amount.value->ToString(),
               sum_overflow_ ? std::string(msg::kTelepaySumBeyondRange)
                             : Currency::FromRaw(sum_).ToString());
    }
  }

  // The end of the reading: a batch still open lacks its BETFOR99.
  void End() {
    if (open_) EndMissing(msg::kTelepayEndMissingEndOfText);
  }

 private:
  void Open(std::size_t line_no, const RecordLine& rec) {
    using telepay::kBetfor00, telepay::kBetfor00Name;
    open_ = true;
    outside_reported_ = false;
    start_line_ = line_no;
    records_ = 1;
    transfers01_ = transfers21_ = 0;
    sum_ = 0;
    sum_overflow_ = false;
    sequence_reported_ = false;
    sequence_ = -1;
    Sequence(0, line_no, rec);
    constexpr const Field& date = FieldOf(kBetfor00, "date");
    const bool dated = ControlDate(line_no, kBetfor00Name, rec, date);
    // The file's identity is its first batch's: the header sequence number and the date.
    if (!identified_) {
      identified_ = true;
      reader_.FileId = rec.View(FieldOf(telepay::kApplicationHeader, "ah_sequence"));
      if (dated) reader_.FileCreated = rec.View(date);
    }
  }

  void EndMissing(std::string_view how) {
    std::string details = std::to_string(start_line_);
    details += how;
    reader_.findings.Add(msg::kTelepayEndMissing, FlatPlace(start_line_, telepay::kBetfor00Name),
                         details);
    open_ = false;
  }

  // 71-74 rise by one from the batch's BETFOR00 on, 9999 followed by 0000.
  void Sequence(std::int16_t type, std::size_t line_no, const RecordLine& rec) {
    constexpr const Field& field = telepay::kRecordSequence;
    constexpr int kWrap = 10000;
    const std::string_view text = rec.View(field);
    if (text.size() != static_cast<std::size_t>(field.width()) || !AllDigits(text)) {
      if (!sequence_reported_) Control(line_no, BetforName(type), field, text);
      sequence_reported_ = true;
      sequence_ = -1;
      return;
    }
    const int got = static_cast<int>(*Count(text));
    if (sequence_ >= 0 && got != (sequence_ + 1) % kWrap && !sequence_reported_) {
      sequence_reported_ = true;  // the first break of a batch: those after it follow from it
      std::string details(msg::kTelepayExpected);
      details +=
          PadField(std::to_string((sequence_ + 1) % kWrap), field.width(), Align::Right, '0');
      details += msg::kTelepayFoundAfter;
      details += text;
      reader_.findings.Add(msg::kTelepaySequenceGap, FieldPlace(line_no, BetforName(type), field),
                           details);
    }
    sequence_ = got;
  }

  // A MMDD date of BETFOR00 or BETFOR99; false (reported) when it names no day.
  bool ControlDate(std::size_t line_no, std::string_view record, const RecordLine& rec,
                   const Field& field) {
    const std::string_view text = rec.View(field);
    if (IsDateMMDD(text)) return true;
    Control(line_no, record, field, text);
    return false;
  }

  std::optional<std::int64_t> ReadCount(std::size_t line_no, const RecordLine& rec,
                                        const Field& field) {
    const std::string_view text = rec.View(field);
    std::optional<std::int64_t> count = Count(text);
    if (!count) Control(line_no, telepay::kBetfor99Name, field, text);
    return count;
  }

  void Control(std::size_t line_no, std::string_view record, const Field& field,
               std::string_view text) {
    reader_.findings.Add(msg::kTelepayControlUnreadable, FieldPlace(line_no, record, field),
                         Quoted(text));
  }

  void Mismatch(const FindingKind& kind, std::size_t line_no, const Field& field,
                const std::string& found, const std::string& has) {
    std::string details(msg::kTelepayFound);
    details += found;
    details += msg::kTelepayBatchHas;
    details += has;
    reader_.findings.Add(kind, FieldPlace(line_no, telepay::kBetfor99Name, field), details);
  }

  cTelepay& reader_;
  bool open_ = false;
  bool outside_reported_ = false;  // the run of records outside a batch is reported
  bool identified_ = false;
  std::size_t start_line_ = 0;  // the batch's BETFOR00
  std::int64_t records_ = 0;    // records of the batch read so far, BETFOR00 included
  std::int64_t transfers01_ = 0, transfers21_ = 0;
  std::int64_t sum_ = 0;       // the transfers' amounts (raw Currency)
  bool sum_overflow_ = false;  // beyond the amount range
  int sequence_ = -1;          // of the record before; -1 when unknown
  bool sequence_reported_ = false;
};

// Reads the records, handing each transfer to emit once the next transfer, the batch end or the
// end of the text shows it complete; false when emit stopped the reading. The control data is
// checked in the same pass (BatchCheck).
bool ReadBetforRecords(cTelepay& reader, std::string_view text, const PaymentSink& emit) {
  const std::string_view header_text =
      reader.ReadOutgoing ? telepay::kSentHeader : telepay::kReceiptHeader;
  const bool sent = reader.ReadOutgoing;
  // A batch sent: the wage header (BETFOR21 "L") whose lines (BETFOR22) are read now.
  std::optional<Payment> wage_header;
  LineCursor lines(text);
  BatchCheck check(reader);
  Payment* current = nullptr;
  std::unique_ptr<Payment> pending;   // the current transfer, read well, not handed on yet
  std::unique_ptr<Payment> detached;  // the current payment when it is not handed on
  std::string record;
  record.reserve(telepay::kRecordLength + 8);
  std::size_t line_no = 0;  // of the line read last
  std::string_view line;
  // A line that opened a record while the record before still wanted lines: read next.
  std::string_view held;
  bool holding = false;
  for (;;) {
    if (holding) {
      line = held;
      holding = false;
    } else if (!lines.Next(line)) {
      break;
    }
    ++line_no;
    if (line.empty()) {
      // Records after the empty line are not read.
      if (lines.Rest().find(header_text) != std::string_view::npos)
        reader.findings.Add(msg::kTelepayAfterBlankLine, FlatPlace(line_no, {}));
      break;
    }
    if (RecordLine(line).View(FieldOf(kReadJoined, "receipt_header")) != header_text) continue;
    const std::size_t record_line_no = line_no;
    // The record's four lines; a line that opens the next record, or the end of the text, ends
    // it early.
    std::string_view four[telepay::kLinesPerRecord] = {line};
    int present = 1;
    bool cut = false;
    while (present < telepay::kLinesPerRecord) {
      std::string_view next;
      if (!lines.Next(next)) {
        cut = true;
        break;
      }
      if (OpensRecord(next, header_text)) {
        held = next;
        holding = true;
        break;
      }
      four[present++] = next;
      ++line_no;
    }
    const bool rest_empty = four[1].empty() && four[2].empty() && four[3].empty();
    record.clear();
    bool ascii = true;
    for (std::string_view r : four) ascii = AppendLine80(record, r) && ascii;
    const RecordLine rec(record, ascii);
    constexpr const Field& record_id = FieldOf(kRecordHead, "record_id");
    const bool betfor = rec.View(record_id) == record_id.constant;
    const std::int16_t type =
        betfor ? RecordType(rec.View(FieldOf(kRecordHead, "record_type"))) : std::int16_t{0};
    if (betfor && present < telepay::kLinesPerRecord) {
      std::string details(cut ? msg::kTelepayTextEndsAfter : msg::kTelepayNextRecordAfter);
      details += std::to_string(present);
      details += msg::kTelepayOfFour;
      reader.findings.Add(msg::kTelepayRecordIncomplete,
                          FlatPlace(record_line_no, BetforName(type)), details);
    } else if (betfor && rest_empty) {
      reader.findings.Add(msg::kTelepayRecordIncomplete,
                          FlatPlace(record_line_no, BetforName(type)), msg::kTelepayOnlyFirstLine);
    } else if (betfor) {
      check.Lines(record_line_no, type, four, present);
    }
    if (rest_empty) continue;  // a record of one line
    if (!betfor) continue;
    if (!check.Record(type, record_line_no, rec)) continue;  // outside a batch: ignored
    const FieldReport report{reader.findings, record_line_no};
    try {
      if (type == 0) {
        reader.OrgNumber = rec.View(FieldOf(kBetfor00, "org_number"));
      } else if (type == 1 || type == 21 || type == 99 || (sent && type == 22)) {
        if (pending && !emit(std::move(pending))) return false;
        detached = std::make_unique<Payment>();
        current = detached.get();
        if (type == 99) {
          wage_header.reset();
          check.Trailer(record_line_no, rec);
        } else if (type == 22) {
          // A wage line of a batch sent: a payment of its own, paid as its header says.
          if (!wage_header) throw RuntimeError(msg::kTelepayNoTransfer);
          *current = *wage_header;
          InterpretSentRecord(reader, type, rec, *current, report);
          check.Transfer(current->Amount);
          pending = std::move(detached);
        } else if (sent) {
          wage_header.reset();
          if (InterpretSentRecord(reader, type, rec, *current, report)) {
            check.Transfer(current->Amount);
            pending = std::move(detached);
          } else if (type == 21) {
            wage_header = std::move(*current);
            current = nullptr;
          }
        } else if (InterpretRecord(reader, type, rec, *current, &report)) {
          check.Transfer(current->Amount);
          pending = std::move(detached);
        }
      } else if (type == 2 || type == 3 || type == 4 || type == 22 || type == 23) {
        if (!current) throw RuntimeError(msg::kTelepayNoTransfer);
        if (sent) {
          InterpretSentRecord(reader, type, rec, *current, report);
        } else {
          InterpretRecord(reader, type, rec, *current, &report);
        }
      }
    } catch (...) {
      const std::string reason = CurrentExceptionText();
      reader.m_error = RecordError(type, record_line_no, reason);
      reader.findings.Add(msg::kFindingRecordDropped, FlatPlace(record_line_no, BetforName(type)),
                          reason);
    }
  }
  check.End();
  return !pending || emit(std::move(pending));
}

std::optional<Collection<Payment>> ReadBetforRecords(cTelepay& reader, std::string_view text) {
  Collection<Payment> result;
  ReadBetforRecords(reader, text, CollectInto(result));
  return result;
}

}  // namespace

bool cTelepay::InterpretBetfor(std::int16_t record_type, const std::string& record,
                               Payment& payment) {
  try {
    return InterpretRecord(*this, record_type, RecordLine(record), payment, nullptr);
  } catch (...) {
    return false;
  }
}

std::optional<Collection<Payment>> cTelepay::EnumPayments(const std::string& filename) {
  try {
    BinaryBuffer bytes;
    if (!bytes.LoadFile(filename)) return std::nullopt;
    return ReadBetforRecords(*this, Latin1ToUtf8(bytes.bytes()));
  } catch (...) {
    try {
      m_error = CurrentExceptionText();
    } catch (...) {
    }
    return std::nullopt;
  }
}

bool cTelepay::StreamPaymentsSB(const StringBuffer& sb, const PaymentSink& sink) {
  return Guarded(m_error, {}, [&] {
    ReadBetforRecords(*this, sb.GetAsString(), sink);
    return true;
  });
}

std::optional<Collection<Payment>> cTelepay::EnumPaymentsSB(const StringBuffer& sb) {
  try {
    return ReadBetforRecords(*this, sb.GetAsString());
  } catch (...) {
    try {
      m_error = CurrentExceptionText();
    } catch (...) {
    }
    return std::nullopt;
  }
}

}  // namespace sorvalen
