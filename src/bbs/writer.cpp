// The writing half of cBBS: one BBS direct remittance transmission (service code 04) of
// 80-character "NY" records, for wage runs (paymenttype 1) and domestic payments (3).
//
// Structure of a transmission: record 10; per run of consecutive payments with the same debit
// account an assignment (record 20, the transactions, record 88); record 89. Every record of one
// transaction carries the same transaction number, counted from 1 within its assignment.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "bbs/bbs_file.h"
#include "bbs/layout.h"
#include "common/errors.h"
#include "common/fixed_width.h"
#include "common/messages.h"
#include "common/payment_lookahead.h"
#include "common/subroutines.h"
#include "platform/blanks.h"
#include "platform/codec.h"
#include "sorvalen/date_value.h"
#include "sorvalen/payment_codes.h"

namespace sorvalen {
namespace {

using namespace bbs;

// Transaction type codes, positions 5-6 of records 30 to 50.
constexpr int kCodeWithAccount = 1;  // wages to an account
constexpr int kCodeNoAccount = 4;    // no credit account: name and address records follow
constexpr int kCodeDomestic = 3;
constexpr int kCodeKid = 12;
constexpr int kCodeComposite = 16;
constexpr int kCodeCreditNote = 17;  // record 50 of a negative sub-payment

std::string TwoDigits(int n) {
  std::string s = std::to_string(n % 100);
  return s.size() < 2 ? "0" + s : s;
}

std::string Ddmm(const DateValue& d) { return TwoDigits(d.Day()) + TwoDigits(d.Month()); }
std::string Ddmmyy(const DateValue& d) { return Ddmm(d) + TwoDigits(d.Year() % 100); }

// A sub-payment with a negative Amount (a credit note) makes the payment composite.
bool IsComposite(const Payment& payment) noexcept {
  const Collection<Payment>* subs = payment.SubPaymentsIfAny();
  if (subs == nullptr) return false;
  return std::any_of(subs->begin(), subs->end(),
                     [](const Payment& s) { return s.Amount < Currency(); });
}

// Positions 5-6 of records 30, 31, 40, 41 and 49. subject is the sub-payment for records 30, 31
// and 49, the payment itself for records 40 and 41. For domestic payments a blank credit account
// wins over a KID.
int TransactionTypeCode(std::int16_t paymenttype, const Payment& payment, const Payment& subject,
                        bool composite) {
  if (paymenttype == kWages) return IsSpaces(payment.Giro) ? kCodeNoAccount : kCodeWithAccount;
  if (paymenttype == kDomestic) {
    if (composite) return kCodeComposite;
    if (IsSpaces(payment.Giro)) return kCodeNoAccount;
    if (!IsSpaces(subject.KID)) return kCodeKid;
    return kCodeDomestic;
  }
  return kCodeDomestic;
}

// Every amount field holds a magnitude; the sign of a sub-payment shows only in the code of
// record 50.
std::int64_t AmountInOre(Currency amount) { return MagnitudeInHundredths(amount); }

std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::numeric_limits<std::int64_t>::max();
  return sum;
}

struct RecordKind {
  std::string_view prefix;          // before a run-time error's description
  std::string_view length_message;  // when the assembled text is not 80 characters
  bool in_assignment;               // counted in the assignment record count (20 to 88)
};

constexpr RecordKind kKind10{msg::kBbsRec10Prefix, msg::kBbsRec10Length, false};
constexpr RecordKind kKind20{msg::kBbsRec20Prefix, msg::kBbsRec20Length, true};
constexpr RecordKind kKind30{msg::kBbsRec30Prefix, msg::kBbsRec30Length, true};
constexpr RecordKind kKind31{msg::kBbsRec31Prefix, msg::kBbsRec31Length, true};
constexpr RecordKind kKind40{msg::kBbsRec40Prefix, msg::kBbsRec40Length, true};
constexpr RecordKind kKind41{msg::kBbsRec41Prefix, msg::kBbsRec41Length, true};
constexpr RecordKind kKind49{msg::kBbsRec49Prefix, msg::kBbsRec49Length, true};
constexpr RecordKind kKind50{msg::kBbsRec50Prefix, msg::kBbsRec50Length, true};
constexpr RecordKind kKind88{msg::kBbsRec88Prefix, msg::kBbsRec88Length, true};
constexpr RecordKind kKind89{msg::kBbsRec89Prefix, msg::kBbsRec89Length, false};

// The working state of one FormatData call.
class Remittance {
 public:
  Remittance(cBBS& writer, TextTable& table, std::int16_t paymenttype)
      : w_(writer), table_(table), type_(paymenttype) {
    payer_text_ = type_ == kWages ? msg::kBbsWagePayerText : msg::kBbsDomesticPayerText;
    payer_text_ += w_.Companyname;
  }

  // A run-time error outside the record builders leaves its description alone in m_error.
  bool FormatWageRemittance(Collection<Payment>& payments) { return GuardedRun(payments); }
  bool FormatDomesticRemittance(Collection<Payment>& payments) { return GuardedRun(payments); }

 private:
  bool GuardedRun(Collection<Payment>& payments) {
    try {
      return Transmission(payments);
    } catch (...) {
      w_.m_error = CurrentExceptionText();
      return false;
    }
  }

  bool Transmission(Collection<Payment>& payments) {
    if (!BuildRecord10()) return false;
    PaymentLookahead ahead(payments);
    for (Payment& payment : payments) {
      ahead.Next();
      if (payment.GiroPaidFrom.empty()) payment.GiroPaidFrom = w_.GiroFromSetting;
      // An assignment is a run of consecutive payments with the same debit account. One that
      // got no transaction is not closed when the account changes again.
      if (payment.GiroPaidFrom != current_account_) {
        if (txn_no_ > 0 && !BuildRecord88()) return false;
        assignment_records_ = 0;
        if (!BuildRecord20(payment.GiroPaidFrom)) return false;
        txn_no_ = 0;
        assignment_sum_ = 0;
        current_account_ = payment.GiroPaidFrom;
      }
      const bool ok = type_ == kWages ? WageTransactions(payment) : DomesticTransactions(payment);
      if (!ok) return false;
    }
    return BuildRecord88() && BuildRecord89();
  }

  void NextTransaction() {
    ++txn_no_;
    ++transmission_txns_;
  }

  // Per sub-payment: 30 and 31; without a credit account also 40, 41 and 49.
  bool WageTransactions(Payment& payment) {
    const Collection<Payment>* subs = payment.SubPaymentsIfAny();
    if (subs == nullptr) return true;
    for (const Payment& sub : *subs) {
      NextTransaction();
      const int code = TransactionTypeCode(type_, payment, sub, false);
      if (!BuildRecord30(payment, sub.Amount, sub.KID, code) || !BuildRecord31(payment, code))
        return false;
      if (TransactionTypeCode(type_, payment, payment, false) == kCodeNoAccount &&
          !AddressAndMessage(payment, sub))
        return false;
    }
    return true;
  }

  // A composite payment (one with a credit note) is one transaction: 30 and 31 with code 16
  // over the payment's own amount, one 50 per sub-payment, then 40 and 41. Otherwise one
  // transaction per sub-payment: 30 and 31, and unless it is paid with a KID, 40, 41 and 49.
  bool DomesticTransactions(Payment& payment) {
    const Collection<Payment>* subs = payment.SubPaymentsIfAny();
    if (subs == nullptr) return true;
    if (IsComposite(payment)) {
      NextTransaction();
      if (!BuildRecord30(payment, payment.AmountDetails, payment.KID, kCodeComposite, subs) ||
          !BuildRecord31(payment, kCodeComposite))
        return false;
      for (const Payment& sub : *subs)
        if (!BuildRecord50(sub)) return false;
      const int code = TransactionTypeCode(type_, payment, payment, false);
      return BuildRecord40(payment, code) && BuildRecord41(payment, code);
    }
    for (const Payment& sub : *subs) {
      NextTransaction();
      const int code = TransactionTypeCode(type_, payment, sub, false);
      if (!BuildRecord30(payment, sub.Amount, sub.KID, code) || !BuildRecord31(payment, code))
        return false;
      if (code != kCodeKid && !AddressAndMessage(payment, sub)) return false;
    }
    return true;
  }

  // Records 40 and 41 take their code from the payment, record 49 from the sub-payment.
  bool AddressAndMessage(const Payment& payment, const Payment& sub) {
    const int payment_code = TransactionTypeCode(type_, payment, payment, false);
    return BuildRecord40(payment, payment_code) && BuildRecord41(payment, payment_code) &&
           BuildRecord49(sub, TransactionTypeCode(type_, payment, sub, false));
  }

  // Counts the record, assembles it through fill and appends it as the next row. A run-time
  // error gives the record's prefix + its description, a wrong length the record's message.
  template <const auto& Layout, class Fill>
  bool Build(const RecordKind& kind, Fill&& fill) {
    try {
      ++transmission_records_;
      if (kind.in_assignment) ++assignment_records_;
      RecordText rec = RecordText::Of<Layout>();
      fill(rec);
      if (rec.CharCount() != kRecordLength) {
        w_.m_error = std::string(kind.length_message);
        return false;
      }
      table_.AddLine(rec.View());
      return true;
    } catch (...) {
      w_.m_error = std::string(kind.prefix) + CurrentExceptionText();
      return false;
    }
  }

  // Malformed UTF-8 from the host is replaced first, so each counted character is one byte of
  // the written line.
  static void SetText(RecordText& rec, const Field& f, std::string_view value) {
    if (IsWellFormed(value))
      rec.Set(f, value);
    else
      rec.Set(f, SanitizeUtf8(value));
  }
  // Digits that must fit their field (counts, amounts).
  static void SetNumber(RecordText& rec, const Field& f, std::int64_t value) {
    rec.SetNumber(f, value);
  }
  // An identification or account: longer than its field fails with `too_long` and the value.
  static void SetLimited(RecordText& rec, const Field& f, std::string_view value,
                         std::string_view too_long) {
    value = TrimSpaces(value);
    if (!IsWellFormed(value)) return SetLimited(rec, f, SanitizeUtf8(value), too_long);
    if (Utf8Length(value) > static_cast<std::size_t>(f.width()))
      throw RuntimeError(std::string(too_long) + std::string(value));
    rec.Set(f, value);
  }
  static void SetCode(RecordText& rec, const Field& f, int code) {
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, code).ptr;
    rec.Set(f, std::string_view(text, static_cast<std::size_t>(end - text)));
  }
  static bool IsWellFormed(std::string_view value) {
    for (const char c : value)
      if (static_cast<unsigned char>(c) >= 0x80) return IsValidUtf8(value);
    return true;
  }
  // HeadSequencenr keeps its rightmost 3 digits.
  std::string SequenceText() const { return std::to_string(w_.HeadSequencenr % 1000); }

  bool BuildRecord10() {
    // A negative counter counts as 0; one at its maximum wraps to 0 before the increment.
    if (w_.HeadSequencenr < 0 || w_.HeadSequencenr == std::numeric_limits<std::int32_t>::max())
      w_.HeadSequencenr = 0;
    ++w_.HeadSequencenr;
    return Build<kRec10>(kKind10, [&](RecordText& rec) {
      SetLimited(rec, FieldOf(kRec10, "customer_id"), w_.BBSCustomerid, msg::kBbsCustomeridTooLong);
      rec.Set(FieldOf(kRec10, "transmission_date"), Ddmm(Today()));
      rec.Set(FieldOf(kRec10, "transmission_seq"), SequenceText());
    });
  }

  bool BuildRecord20(const std::string& debit_account) {
    return Build<kRec20>(kKind20, [&](RecordText& rec) {
      SetLimited(rec, FieldOf(kRec20, "contract_id"), w_.BBSContractid, msg::kBbsContractidTooLong);
      rec.Set(FieldOf(kRec20, "assignment_date"), Ddmm(Today()));
      rec.Set(FieldOf(kRec20, "assignment_seq"), SequenceText());
      SetLimited(rec, FieldOf(kRec20, "debit_account"), debit_account, msg::kAccountTooLong);
    });
  }

  // The payment's date moves the transmission's first and last date; the øre written here
  // make up the sums of records 88 and 89. A composite transaction's amount is that of its
  // records 50 (composite_lines).
  bool BuildRecord30(const Payment& payment, Currency amount, const std::string& kid, int code,
                     const Collection<Payment>* composite_lines = nullptr) {
    return Build<kRec30>(kKind30, [&](RecordText& rec) {
      const std::optional<DateValue> due = payment.paymentdate.AsDate();
      if (!due) throw RuntimeError(msg::kBbsPaymentdateMissing);
      const std::int64_t ore =
          composite_lines ? LinesInHundredths(*composite_lines) : AmountInOre(amount);
      SetCode(rec, FieldOf(kRec30, "txn_type"), code);
      rec.SetCount(FieldOf(kRec30, "txn_no"), txn_no_);
      rec.Set(FieldOf(kRec30, "due_date"), DueDateText(*due));
      SetLimited(rec, FieldOf(kRec30, "credit_account"), payment.Giro, msg::kAccountTooLong);
      SetNumber(rec, FieldOf(kRec30, "amount_ore"), ore);
      CheckKidFits(kid, static_cast<std::size_t>(FieldOf(kRec30, "kid").width()));
      SetText(rec, FieldOf(kRec30, "kid"), kid);
      const double day = due->Serial();
      if (!first_date_ || day < first_date_->Serial()) first_date_ = *due;
      if (!last_date_ || day > last_date_->Serial()) last_date_ = *due;
      assignment_sum_ = SaturatingAdd(assignment_sum_, ore);
      transmission_sum_ = SaturatingAdd(transmission_sum_, ore);
    });
  }

  bool BuildRecord31(const Payment& payment, int code) {
    return Build<kRec31>(kKind31, [&](RecordText& rec) {
      SetCode(rec, FieldOf(kRec31, "txn_type"), code);
      rec.SetCount(FieldOf(kRec31, "txn_no"), txn_no_);
      SetText(rec, FieldOf(kRec31, "short_name"), payment.Name);
      SetText(rec, FieldOf(kRec31, "reference"), payment.Reference);
      SetText(rec, FieldOf(kRec31, "payer_text"), payer_text_);
    });
  }

  bool BuildRecord40(const Payment& payment, int code) {
    return Build<kRec40>(kKind40, [&](RecordText& rec) {
      SetCode(rec, FieldOf(kRec40, "txn_type"), code);
      rec.SetCount(FieldOf(kRec40, "txn_no"), txn_no_);
      SetText(rec, FieldOf(kRec40, "name"), payment.Name);
      SetText(rec, FieldOf(kRec40, "postal_code"), payment.PostalCode);
      SetText(rec, FieldOf(kRec40, "city"), payment.City);
    });
  }

  bool BuildRecord41(const Payment& payment, int code) {
    return Build<kRec41>(kKind41, [&](RecordText& rec) {
      SetCode(rec, FieldOf(kRec41, "txn_type"), code);
      rec.SetCount(FieldOf(kRec41, "txn_no"), txn_no_);
      SetText(rec, FieldOf(kRec41, "address"), payment.Address);
      SetText(rec, FieldOf(kRec41, "address2"), payment.Address2);
      SetText(rec, FieldOf(kRec41, "countrycode"), payment.countrycode);
    });
  }

  bool BuildRecord49(const Payment& sub, int code) {
    return Build<kRec49>(kKind49, [&](RecordText& rec) {
      SetCode(rec, FieldOf(kRec49, "txn_type"), code);
      rec.SetCount(FieldOf(kRec49, "txn_no"), txn_no_);
      SetText(rec, FieldOf(kRec49, "message"), sub.TextTilGiro);
    });
  }

  bool BuildRecord50(const Payment& sub) {
    return Build<kRec50>(kKind50, [&](RecordText& rec) {
      SetCode(rec, FieldOf(kRec50, "txn_type"),
              sub.Amount < Currency() ? kCodeCreditNote : kCodeComposite);
      rec.SetCount(FieldOf(kRec50, "txn_no"), txn_no_);
      const std::string& reference = !IsSpaces(sub.KID)             ? sub.KID
                                     : !IsSpaces(sub.InvoiceNumber) ? sub.InvoiceNumber
                                                                    : sub.TextTilGiro;
      if (!IsSpaces(sub.KID))
        CheckKidFits(sub.KID, static_cast<std::size_t>(FieldOf(kRec50, "reference").width()));
      SetText(rec, FieldOf(kRec50, "reference"), reference);
      SetNumber(rec, FieldOf(kRec50, "amount_ore"), AmountInOre(sub.Amount));
    });
  }

  // Ddmmyy of a due date; consecutive payments mostly share one.
  const std::string& DueDateText(const DateValue& due) {
    if (!due_text_valid_ || due.Serial() != due_serial_) {
      due_text_ = Ddmmyy(due);
      due_serial_ = due.Serial();
      due_text_valid_ = true;
    }
    return due_text_;
  }

  std::string DateText(const std::optional<DateValue>& d) const {
    return d ? Ddmmyy(*d) : std::string();  // the field's "0" fill: no record 30 was written
  }

  bool BuildRecord88() {
    return Build<kRec88>(kKind88, [&](RecordText& rec) {
      rec.SetCount(FieldOf(kRec88, "txn_count"), txn_no_);
      rec.SetCount(FieldOf(kRec88, "record_count"), assignment_records_);
      SetNumber(rec, FieldOf(kRec88, "sum_ore"), assignment_sum_);
      rec.Set(FieldOf(kRec88, "first_date"), DateText(first_date_));
      rec.Set(FieldOf(kRec88, "last_date"), DateText(last_date_));
    });
  }

  bool BuildRecord89() {
    return Build<kRec89>(kKind89, [&](RecordText& rec) {
      rec.SetCount(FieldOf(kRec89, "txn_count"), transmission_txns_);
      rec.SetCount(FieldOf(kRec89, "record_count"), transmission_records_);
      SetNumber(rec, FieldOf(kRec89, "sum_ore"), transmission_sum_);
      rec.Set(FieldOf(kRec89, "first_date"), DateText(first_date_));
    });
  }

  cBBS& w_;
  TextTable& table_;
  const std::int16_t type_;
  std::int64_t transmission_records_ = 0;
  std::int64_t assignment_records_ = 0;
  std::int64_t txn_no_ = 0;
  std::int64_t transmission_txns_ = 0;
  std::int64_t assignment_sum_ = 0;    // øre
  std::int64_t transmission_sum_ = 0;  // øre
  std::optional<DateValue> first_date_;
  std::optional<DateValue> last_date_;
  std::string current_account_;
  bool due_text_valid_ = false;
  double due_serial_ = 0.0;
  std::string due_text_;
  std::string payer_text_;  // record 31's payer text, the same for every transaction
};

}  // namespace

std::optional<TextTable> cBBS::FormatData(Collection<Payment>& payments, std::int16_t paymenttype) {
  try {
    if (paymenttype == kForeign) {
      m_error = std::string(msg::kBbsForeignNotSupported);
      return std::nullopt;
    }
    if (paymenttype != kWages && paymenttype != kDomestic) return std::nullopt;
    TextTable table;
    // Room for a domestic payment of two sub-payments, one paid with a KID (seven lines), with
    // a fifth more bytes than characters for names beyond ASCII: a list that outgrows its room
    // is copied whole into a new one. Room not written to costs address space only.
    const std::size_t lines = payments.Count() * 7 + 4;
    table.ReserveLines(lines, lines * (kRecordLength + kRecordLength / 5));
    Remittance run(*this, table, paymenttype);
    const bool ok = paymenttype == kWages ? run.FormatWageRemittance(payments)
                                          : run.FormatDomesticRemittance(payments);
    if (!ok) return std::nullopt;
    return table;
  } catch (...) {
    try {
      m_error = std::string(msg::kBbsFormatdataPrefix) + CurrentExceptionText() + "\r\n" + m_error;
    } catch (...) {
    }
    return std::nullopt;
  }
}

}  // namespace sorvalen
