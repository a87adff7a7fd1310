// Telepay domestic and wage records (BETFOR21, BETFOR22, BETFOR23), the text code, and the
// domestic and wage batches.
#include <cstdio>
#include <exception>
#include <limits>
#include <variant>
#include <vector>

#include "common/errors.h"
#include "common/messages.h"
#include "common/payment_lookahead.h"
#include "common/subroutines.h"
#include "platform/blanks.h"
#include "sorvalen/date_value.h"
#include "telepay/batch_writer.h"
#include "telepay/layout.h"

namespace sorvalen::telepay {
namespace {

constexpr int kCodeKid = 601;
constexpr int kCodeFreeText = 602;
constexpr int kCodeWages = 604;
// Written to no record: BETFOR21 reports it as 602, while BETFOR23 receives 699 itself and so
// fills the KID or invoice fields instead of a free text.
constexpr int kCodeInvoices = 699;

// The invoice date as YYYYMMDD, read leniently; a text that is no date gives the date value 0
// (18991230).
std::string InvoiceDateText(const std::string& text) {
  const Value read = ParseDateLoose(Value(text), Value(0));
  const auto* date = std::get_if<DateValue>(&read.get());
  // Both an unreadable text and a result that is no date end at serial 0, so the caller gets eight
  // digits to write instead of an error.
  const DateValue value = date && date->IsDate() ? *date : DateValue::FromSerial(0);
  char out[32];
  std::snprintf(out, sizeof out, "%04d%02d%02d", value.Year(), value.Month(), value.Day());
  return out;
}

// The free-text line of a BETFOR23: the first rule that applies. Built in text when it is not
// the sub-payment's own TextTilGiro.
std::string_view FreeText(const Payment& sub, std::string& text) {
  // The returned view points either into sub or into text, so it must be used before either one
  // changes. A TextTilGiro that is not blank wins over everything built below.
  if (!IsSpaces(sub.TextTilGiro)) return sub.TextTilGiro;
  text.clear();
  if (IsRealInvoiceNumber(sub.InvoiceNumber)) {
    text += sub.Amount < Currency{} ? msg::kTelepayCreditNote : msg::kTelepayInvoice;
    text += sub.InvoiceNumber;
    if (!IsSpaces(sub.CustomerNo)) {
      text += msg::kTelepayCustomerNoAfterInvoice;
      text += sub.CustomerNo;
    }
  } else if (!IsSpaces(sub.CustomerNo)) {
    text += msg::kTelepayCustomerNo;
    text += sub.CustomerNo;
    text += msg::kTelepayUnspecifiedInvoice;
  } else if (!IsSpaces(sub.KID)) {
    text += msg::kTelepayKid;
    text += sub.KID;
  }
  // Stays empty when the sub-payment has no text, real invoice number, customer number or KID.
  return text;
}

// How a wage payment's Giro is taken: digits decide, blanks and "." aside.
enum class WageAccount { kEmpty, kNineteen, kReal };

// Separators and leading zeros don't count: "0000.00.00019" becomes "00000000019", then "19", and
// gives kNineteen. An empty text or one of zeros only gives kEmpty. Any other character, such as a
// letter or "-", makes the account kReal, so it goes on to the ordinary wage records.
WageAccount ClassifyWageAccount(std::string_view giro) {
  std::string digits;
  for (char c : giro)
    if (c != ' ' && c != '.') digits += c;
  const auto significant = digits.find_first_not_of('0');
  if (significant == std::string::npos) return WageAccount::kEmpty;
  if (digits.find_first_not_of("0123456789") != std::string::npos) return WageAccount::kReal;
  return digits.substr(significant) == "19" ? WageAccount::kNineteen : WageAccount::kReal;
}

// Filled to the 11 characters that SetAccount allows, and itself classified as kNineteen.
constexpr std::string_view kAccount19 = "00000000019";

}  // namespace

int BatchWriter::TextCode(std::int16_t paymenttype, const Payment& payment) {
  try {
    if (paymenttype == kWages) return kCodeWages;
    const Collection<Payment>* subs = payment.SubPaymentsIfAny();
    // A payment without a sub-payment collection counts as a KID payment. An empty collection ends
    // the same way, because the loop then finds no blank KID.
    if (subs == nullptr) return kCodeKid;
    bool any_blank_kid = false, any_loose = false;
    // Both flags look at all lines, not only those without a KID. With one line holding a KID but
    // no invoice number and another holding only invoice 1001, any_blank_kid and any_loose are
    // both true and the result is 602. If both had real invoice numbers and neither were merged,
    // it would be 699.
    for (const Payment& sub : *subs) {
      any_blank_kid = any_blank_kid || IsSpaces(sub.KID);
      any_loose = any_loose || sub.IsMerged || !IsRealInvoiceNumber(sub.InvoiceNumber);
    }
    if (!any_blank_kid) return kCodeKid;
    return any_loose ? kCodeFreeText : kCodeInvoices;
  } catch (...) {
    w_.m_error = CurrentExceptionText();
    return kCodeFreeText;
  }
}

int BatchWriter::TransferTextCode(std::int16_t paymenttype, const Payment& payment) {
  const int code = TextCode(paymenttype, payment);
  return code == kCodeInvoices ? kCodeFreeText : code;
}

bool BatchWriter::BuildBetfor21(std::int16_t paymenttype, const Payment& payment,
                                const Payment* kid_line, std::optional<std::int64_t> wage_sum_minor,
                                std::optional<int> text_code) {
  return Record(kBetfor21Name, [&] {
    const bool wage_header = paymenttype == kWages;
    RecordText rec = RecordText::Of<kBetfor21>();
    StartTransfer(rec, paymenttype, payment);
    if (wage_header) {
      // The subtype is checked for wage headers only. Blank text that reads as 0 is refused like
      // any other value outside 1, 2 and 4.
      const std::int16_t subtype = IntegerOrZero(Value(payment.Remitsubtype));
      if (subtype != 1 && subtype != 2 && subtype != 4) {
        w_.m_error = std::string(msg::kTelepayUndefinedSubtype) + payment.Remitsubtype;
        return false;
      }
    }
    rec.Set(FieldOf(kBetfor21, "payment_date"), PaymentDateText(payment));
    if (wage_header) {
      rec.Set(FieldOf(kBetfor21, "wage_text"),
              std::string(msg::kTelepayWageText) + payment.Wageperiod);
      // A shared wage header names no single receiver. The accounts and names stand in the
      // BETFOR22 records that follow it.
      rec.Set(FieldOf(kBetfor21, "credit_account"), "00000000000");
      rec.Set(FieldOf(kBetfor21, "postal_code"), "0000");
    } else {
      SetAccount(rec, FieldOf(kBetfor21, "credit_account"), payment.Giro);
      rec.Set(FieldOf(kBetfor21, "name"), payment.Name);
      rec.Set(FieldOf(kBetfor21, "address_1"), payment.Address);
      rec.Set(FieldOf(kBetfor21, "address_2"), payment.Address2);
      rec.Set(FieldOf(kBetfor21, "postal_code"), payment.PostalCode);
      rec.Set(FieldOf(kBetfor21, "city"), payment.City);
    }
    int code = kCodeKid;
    // A transfer made for one KID line is always 601, whatever the payment's other lines hold.
    // Otherwise the caller's code is used if given, which saves going through the lines a second
    // time, and 699 is turned into 602.
    if (!kid_line) {
      code = text_code ? *text_code : TextCode(paymenttype, payment);
      if (code == kCodeInvoices) code = kCodeFreeText;
    }
    char digits[kDecimalSize];
    rec.Set(FieldOf(kBetfor21, "text_code"), Decimal(digits, code));
    rec.Set(FieldOf(kBetfor21, "transaction_kind"), wage_header ? "L" : "F");
    // A transfer with lines carries the sum of its BETFOR23 lines as they are written.
    const Collection<Payment>* lines = payment.SubPaymentsIfAny();
    // The order of the cases matters. A wage sum is used even when it is 0, because only its
    // presence is tested. A KID transfer must take its own line's amount before the sum of all
    // lines is considered, or each KID line would be paid with the whole total. AmountDetails is
    // left for payments with no lines.
    const std::int64_t amount = wage_sum_minor ? *wage_sum_minor
                                : kid_line     ? AmountInMinorUnits(kid_line->Amount)
                                : lines && !lines->empty()
                                    ? LinesInHundredths(*lines)
                                    : AmountInMinorUnits(payment.AmountDetails);
    rec.SetNumber(FieldOf(kBetfor21, "amount"), amount);
    rec.Set(FieldOf(kBetfor21, "client_reference"), payment.ClientReference);
    if (!CompleteRecord(kBetfor21Name, rec)) return false;
    // Counted only once the record is complete. BETFOR22 and BETFOR23 leave this count alone, so
    // it follows transfers and wage headers, not their lines.
    ++payment_count_;
    return true;
  });
}

// Account and name come from the payment, amount and reference from the sub-payment, so a payment
// with three wage lines repeats its receiver three times.
bool BatchWriter::BuildBetfor22(const Payment& payment, const Payment& sub) {
  return Record(kBetfor22Name, [&] {
    RecordText rec = RecordText::Of<kBetfor22>();
    StartTransfer(rec, kWages, payment);
    SetAccount(rec, FieldOf(kBetfor22, "credit_account"), payment.Giro);
    rec.Set(FieldOf(kBetfor22, "name"), payment.Name);
    rec.SetNumber(FieldOf(kBetfor22, "amount"), AmountInMinorUnits(sub.Amount));
    rec.Set(FieldOf(kBetfor22, "reference"), sub.Reference);
    return CompleteRecord(kBetfor22Name, rec);
  });
}

bool BatchWriter::BuildBetfor23(int text_code, const Payment& payment, const Payment& sub) {
  return Record(kBetfor23Name, [&] {
    const bool free_text = text_code == kCodeFreeText;
    // Decided line by line: under code 699 a line with a KID carries just that, and a line without
    // one carries invoice number, customer number and date.
    const bool invoice_fields = !free_text && IsSpaces(sub.KID);
    RecordText rec = RecordText::Of<kBetfor23>();
    StartTransfer(rec, kDomestic, payment);
    if (free_text) {
      // FreeText may return a view into scratch_, which the next free-text record overwrites, so
      // the text is set into the record at once.
      rec.Set(FieldOf(kBetfor23, "message_1"), FreeText(sub, scratch_));
    } else {
      CheckKidFits(sub.KID, static_cast<std::size_t>(FieldOf(kBetfor23, "kid").width()));
      rec.Set(FieldOf(kBetfor23, "kid"), sub.KID);
    }
    rec.Set(FieldOf(kBetfor23, "reference"), sub.Reference);
    rec.SetNumber(FieldOf(kBetfor23, "amount"), AmountInMinorUnits(sub.Amount));
    // The amount field holds no sign, so this letter carries it: -125.50 is written as 12550 with
    // "K", and 125.50 as 12550 with "D".
    rec.Set(FieldOf(kBetfor23, "sign"), sub.Amount < Currency{} ? "K" : "D");
    if (invoice_fields) {
      rec.Set(FieldOf(kBetfor23, "invoice_number"), sub.InvoiceNumber);
      rec.Set(FieldOf(kBetfor23, "customer_no"), sub.CustomerNo);
      // A blank date leaves the field as the new record has it. Without this test InvoiceDateText
      // would write 18991230.
      if (!IsSpaces(sub.InvoiceDate))
        rec.Set(FieldOf(kBetfor23, "invoice_date"), InvoiceDateText(sub.InvoiceDate));
    }
    return CompleteRecord(kBetfor23Name, rec);
  });
}

std::optional<TextTable> BatchWriter::FormatDomesticBatch(Collection<Payment>& payments) {
  try {
    if (!BuildBetfor00(kDomestic)) return std::nullopt;
    // An estimate of three records per payment plus two more, so 10 payments reserve room for 32.
    ReserveRecords(payments.Count() * 3 + 2);
    PaymentLookahead ahead(payments);
    for (const Payment& payment : payments) {
      ahead.Next();
      // Worked out once and handed to both record types, so that the transfer and its lines agree
      // on the mode. It is passed on unconverted because BETFOR23 must be able to tell 699 from
      // 602.
      const int code = TextCode(kDomestic, payment);
      if (!BuildBetfor21(kDomestic, payment, nullptr, std::nullopt, code)) return std::nullopt;
      if (const Collection<Payment>* subs = payment.SubPaymentsIfAny(); subs && !subs->empty()) {
        for (const Payment& sub : *subs)
          if (!BuildBetfor23(code, payment, sub)) return std::nullopt;
      }
    }
    if (!BuildBetfor99(kDomestic)) return std::nullopt;
    return std::move(lines_);
  } catch (...) {
    w_.m_error = std::string(msg::kTelepayDomesticPrefix) + CurrentExceptionText();
    return std::nullopt;
  }
}

std::optional<TextTable> BatchWriter::FormatWageBatch(Collection<Payment>& payments) {
  try {
    // The records in order, worked out first so that a shared wage header can carry the sum of
    // the lines it heads.
    enum class Kind { kAccount19, kKidTransfer, kWageHeader, kWageLine };
    // Holds pointers into the caller's collections, so no payment or sub-payment may be added or
    // removed until the second pass has run. payment is not const because an empty account is
    // filled in there.
    struct Step {
      Kind kind;
      Payment* payment;
      const Payment* sub = nullptr;
      bool empty_account = false;
      std::int64_t wage_sum = 0;
    };
    std::vector<Step> steps;
    // Kept across payments: consecutive wage lines share one header even when their payments
    // differ, and that header is built from the first of them. Lines of 100.00 and 50.00, a KID
    // line, then 30.00 give a header of 15000 with two lines, the KID transfer, and a new header
    // of 3000 with one line.
    bool header_needed = true;
    std::size_t header = 0;
    for (Payment& payment : payments) {
      const WageAccount account = ClassifyWageAccount(payment.Giro);
      if (account != WageAccount::kReal) {
        steps.push_back({Kind::kAccount19, &payment, nullptr, account == WageAccount::kEmpty});
        // The records of this payment break the run, so the next wage line must open a header of
        // its own.
        header_needed = true;
        continue;
      }
      const Collection<Payment>* subs = payment.SubPaymentsIfAny();
      // A payment with a real account but no sub-payments adds no record to the batch.
      if (subs == nullptr) continue;
      for (const Payment& sub : *subs) {
        if (!IsSpaces(sub.KID)) {
          steps.push_back({Kind::kKidTransfer, &payment, &sub});
          header_needed = true;
          continue;
        }
        if (header_needed) {
          // An index, not a pointer, because later push_back calls may move the steps in memory.
          header = steps.size();
          steps.push_back({Kind::kWageHeader, &payment});
          header_needed = false;
        }
        steps.push_back({Kind::kWageLine, &payment, &sub});
        // An amount that cannot be converted makes the header's sum too large for its field.
        std::int64_t line = std::numeric_limits<std::int64_t>::max();
        try {
          line = AmountInMinorUnits(sub.Amount);
        } catch (const std::exception&) {
        }
        // The builtin stores the wrapped result even when it reports overflow, so the sum is set
        // back to the maximum. Line amounts carry no sign, so once there it cannot fall again.
        if (__builtin_add_overflow(steps[header].wage_sum, line, &steps[header].wage_sum))
          steps[header].wage_sum = std::numeric_limits<std::int64_t>::max();
      }
    }

    if (!BuildBetfor00(kWages)) return std::nullopt;
    for (const Step& step : steps) {
      Payment& payment = *step.payment;
      switch (step.kind) {
        case Kind::kAccount19: {
          // Must come before the records are built, since they read payment.Giro. The change stays
          // in the caller's payment. An account already classified as 19 keeps the text it came
          // with.
          if (step.empty_account) payment.Giro = kAccount19;
          if (!BuildBetfor21(kDomestic, payment)) return std::nullopt;
          const Collection<Payment>* subs = payment.SubPaymentsIfAny();
          if (subs == nullptr || subs->empty()) break;
          // Asked for as a domestic payment, because kWages would give 604 whatever the lines
          // hold.
          const int code = TextCode(kDomestic, payment);
          for (const Payment& sub : *subs)
            if (!BuildBetfor23(code, payment, sub)) return std::nullopt;
          break;
        }
        case Kind::kKidTransfer:
          if (!BuildBetfor21(kDomestic, payment, step.sub)) return std::nullopt;
          // kWages makes this 604, which is not the free-text code, so BETFOR23 writes the line's
          // KID, while the transfer before it carries 601.
          if (!BuildBetfor23(TextCode(kWages, payment), payment, *step.sub)) return std::nullopt;
          break;
        case Kind::kWageHeader:
          // The sum is already complete here, because the first pass has gone through all the
          // lines under this header.
          if (!BuildBetfor21(kWages, payment, nullptr, step.wage_sum)) return std::nullopt;
          break;
        case Kind::kWageLine:
          if (!BuildBetfor22(payment, *step.sub)) return std::nullopt;
          break;
      }
    }
    if (!BuildBetfor99(kWages)) return std::nullopt;
    return std::move(lines_);
  } catch (...) {
    w_.m_error = std::string(msg::kTelepayWagePrefix) + CurrentExceptionText();
    return std::nullopt;
  }
}

}  // namespace sorvalen::telepay
