// The reading half of cTelepay: return and receipt files whose records begin "AH202".
//
// A record is four lines of 80 characters; a short line is padded to 80 with blanks before the
// four are joined, so a bank that trims trailing blanks does not shift later fields. A record that
// fails to read is dropped and named in m_error ("BETFOR21: line 5: ..."), the others are still
// returned. An empty line (LF or CR LF) ends the reading.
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
#include "telepay/layout.h"
#include "telepay/reader_layout.h"
#include "telepay/telepay_file.h"

namespace sorvalen {
namespace {

using telepay::kBetfor00, telepay::kBetfor01, telepay::kBetfor03, telepay::kBetfor04,
    telepay::kBetfor21, telepay::kBetfor22, telepay::kBetfor23, telepay::kReadJoined,
    telepay::kRecordHead;

// Lenient currency in hundredths: 0 when the field holds anything but digits.
Currency LenientHundredths(std::string_view text) {
  return FieldHundredths(text).value.value_or(Currency{});
}

// Strict number in hundredths: a field that holds anything but digits (the empty field
// included) fails.
Currency StrictHundredths(std::string_view text) {
  const FieldAmount amount = FieldHundredths(text);
  if (!amount.value) throw RuntimeError(std::string(msg::kTelepayNotNumber) + std::string(text));
  return *amount.value;
}

// A real from the text with `decimals` implied decimals ("012345678900" with 8 is 123.456789);
// 0 when no number. Exact decimal digits up to the double's precision.
double LenientReal(std::string_view text, int decimals) {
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
      return 0.0;
    }
  }
  if (!any) return 0.0;
  long double scale = 1;
  for (int i = 0; i < decimals + frac_digits; ++i) scale *= 10;
  double out = static_cast<double>(value / scale);
  return neg ? -out : out;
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
bool InterpretRecord(cTelepay& reader, std::int16_t type, const RecordLine& rec, Payment& p) {
  switch (type) {
    case 1: {
      p.OrgNumber = rec.View(FieldOf(kBetfor01, "org_number"));
      p.GiroPaidFrom = rec.View(FieldOf(kBetfor01, "debit_account"));
      AddGiroSourceIfAny(reader, p.GiroPaidFrom);
      p.Reference = rec.View(FieldOf(kBetfor01, "reference"));
      p.paymentdate =
          DateFromYYMMDD(rec.View(FieldOf(kBetfor01, "payment_date"))).value_or(DateValue{});
      p.CurrencyCode = rec.View(FieldOf(kBetfor01, "currency_code"));
      p.currencyRate = LenientReal(rec.View(FieldOf(kBetfor01, "currency_rate")), 8);
      p.SetProvision(LenientHundredths(rec.View(FieldOf(kBetfor01, "provision"))).ToDouble());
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
      Currency amount = LenientHundredths(rec.View(FieldOf(kBetfor04, "amount")));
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
      p.paymentdate =
          DateFromYYMMDD(rec.View(FieldOf(kBetfor21, "execution_date"))).value_or(DateValue{});
      p.Amount = LenientHundredths(rec.View(FieldOf(kBetfor21, "amount")));
      ApplyCancellationCause(rec.View(FieldOf(kBetfor21, "cancellation_cause")), p);
      return true;
    }
    case 22: {
      Payment& sub = p.AddSubPayment(LenientHundredths(rec.View(FieldOf(kBetfor22, "amount"))));
      sub.Giro = rec.View(FieldOf(kBetfor22, "credit_account"));
      sub.Name = rec.View(FieldOf(kBetfor22, "name"));
      sub.Reference = rec.View(FieldOf(kBetfor22, "reference"));
      ApplyCancellationCause(rec.View(FieldOf(kBetfor22, "cancellation_cause")), p);
      return false;
    }
    case 23: {
      Currency amount = LenientHundredths(rec.View(FieldOf(kBetfor23, "amount")));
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

// Reads the records, handing each transfer to emit once the next transfer, the batch end or the
// end of the text shows it complete; false when emit stopped the reading.
bool ReadBetforRecords(cTelepay& reader, std::string_view text, const PaymentSink& emit) {
  LineCursor lines(text);
  bool batch = false;
  Payment* current = nullptr;
  std::unique_ptr<Payment> pending;   // the current transfer, read well, not handed on yet
  std::unique_ptr<Payment> detached;  // the current payment when it is not handed on
  std::string record;
  record.reserve(telepay::kRecordLength + 8);
  std::size_t line_no = 0;  // of the line read last
  std::string_view line;
  while (lines.Next(line)) {
    ++line_no;
    if (line.empty()) break;
    if (RecordLine(line).View(FieldOf(kReadJoined, "receipt_header")) != "AH202") continue;
    const std::size_t record_line_no = line_no;
    // The record's other three lines (empty past the end of the text).
    std::string_view rest[3];
    for (std::string_view& r : rest) {
      if (!lines.Next(r)) r = {};
      ++line_no;
    }
    const bool rest_empty = rest[0].empty() && rest[1].empty() && rest[2].empty();
    record.clear();
    bool ascii = AppendLine80(record, line);
    for (std::string_view r : rest) ascii = AppendLine80(record, r) && ascii;
    if (rest_empty) continue;  // a record of one line
    const RecordLine rec(record, ascii);
    constexpr const Field& record_id = FieldOf(kRecordHead, "record_id");
    if (rec.View(record_id) != record_id.constant) continue;
    const std::int16_t type = RecordType(rec.View(FieldOf(kRecordHead, "record_type")));
    try {
      if (type == 0) {
        reader.OrgNumber = rec.View(FieldOf(kBetfor00, "org_number"));
        batch = true;
      } else if (!batch) {
        // outside a batch: ignored
      } else if (type == 1 || type == 21 || type == 99) {
        if (pending && !emit(std::move(pending))) return false;
        detached = std::make_unique<Payment>();
        current = detached.get();
        if (type == 99) {
          batch = false;
        } else if (InterpretRecord(reader, type, rec, *current)) {
          pending = std::move(detached);
        }
      } else if (type == 3 || type == 4 || type == 22 || type == 23) {
        if (!current) throw RuntimeError(msg::kTelepayNoTransfer);
        InterpretRecord(reader, type, rec, *current);
      }
    } catch (...) {
      const std::string reason = CurrentExceptionText();
      reader.m_error = RecordError(type, record_line_no, reason);
      reader.findings.Add(msg::kFindingRecordDropped,
                          FlatPlace(record_line_no, BetforName(type)), reason);
    }
  }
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
    return InterpretRecord(*this, record_type, RecordLine(record), payment);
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
