// The reading half of cBBS: OCR giro (service code 09), direct remittance (04) and AvtaleGiro
// ("NY219470") lines of a received "NY" file.
//
// Contract: a record that fails to read is dropped, m_error names it ("Rec30: line 7: ...") and
// reading goes on with the next line; only a failure of the loop itself returns nothing. An empty
// line (LF or CR LF) ends the reading.
#include <algorithm>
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

using bbs::kReadAvtaleGiro, bbs::kReadJoined, bbs::kReadOcr, bbs::kReadRec50, bbs::kRec20,
    bbs::kRec30, bbs::kRec31, bbs::kRec50, bbs::kRecordKind;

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

void AddGiroSource(cBBS& reader, const std::string& account) {
  reader.GiroSourceList.Add(account, account);  // an account already listed is skipped
}

// The lines of the text, one by one: a trailing CR is dropped, an empty line or the end of the
// text ends the reading, and so does on_line returning false.
template <class F>
void ForEachLine(std::string_view text, F&& on_line) {
  std::size_t pos = 0, line_no = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return;
    if (!on_line(line, ++line_no)) return;
    pos = end + 1;
  }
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
  try {
    ForEachLine(text, [&](std::string_view text_line, std::size_t line_no) {
      const RecordLine line(text_line);
      const std::string_view format = line.View(FieldOf(kReadJoined, "format_service"));
      if (format == "NY04" || format == "NY09") {
        const std::string_view type = line.View(FieldOf(kRecordKind, "record_type"));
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
          } else {
            payment->GiroPaidFrom = account;
          }
          bool ok = false;
          try {
            ok = ReadTransactionRecord(type, line, *payment);
          } catch (...) {
            Dropped(reader, type, line_no);
          }
          if (ok) {
            pending = std::move(payment);
            current = pending.get();
          } else {
            detached = std::move(payment);
            current = detached.get();
          }
        } else if (type == "31" || type == "40" || type == "50") {
          try {
            if (!current) throw RuntimeError(msg::kBbsNoAmountItem1);
            ReadTransactionRecord(type, line, *current);
          } catch (...) {
            Dropped(reader, type, line_no);
          }
        }
      } else if (line.View(FieldOf(kReadJoined, "record_code")) == "NY219470") {
        const std::size_t row = avtale_giro.RowCount() + 1;
        auto number = Currency::Parse(line.View(FieldOf(kReadAvtaleGiro, "number")), '.');
        avtale_giro.SetCell(1, row, number ? number->ToString() : "0");
        avtale_giro.SetCell(2, row, line.Take(FieldOf(kReadAvtaleGiro, "notification")));
      }
      return true;
    });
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
