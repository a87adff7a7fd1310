// Telepay foreign records (BETFOR01 to BETFOR04) and the foreign batch.
#include "common/errors.h"
#include "common/messages.h"
#include "platform/blanks.h"
#include "telepay/batch_writer.h"
#include "telepay/layout.h"

namespace sorvalen::telepay {
// Turns a collection of foreign payments into the lines of one batch. FormatForeignBatch writes
// the header, then for each payment a transfer, a bank and a beneficiary record, then one invoice
// record for each sub-payment, and last the trailer. Each builder fills a fixed-width RecordText
// and passes it to CompleteRecord, which adds its lines to lines_ and counts it. Starting a record
// takes the next sequence numbers, so the builders must run in file order.
bool BatchWriter::BuildBetfor01(std::int16_t paymenttype, const Payment& payment) {
  return Record(kBetfor01Name, [&] {
    RecordText rec = RecordText::Of<kBetfor01>();
    StartTransfer(rec, paymenttype, payment);
    rec.Set(FieldOf(kBetfor01, "payment_date"), PaymentDateText(payment));
    // Left blank when both currencies agree; the reader of a sent batch then takes currency_code
    // for both.
    if (payment.CurrencyCodePay != payment.CurrencyCode)
      rec.Set(FieldOf(kBetfor01, "currency_pay"), payment.CurrencyCodePay);
    rec.Set(FieldOf(kBetfor01, "currency_code"), payment.CurrencyCode);
    if (!CompleteRecord(kBetfor01Name, rec)) return false;
    // Counted after CompleteRecord, so a record refused for its length is not counted as a
    // payment.
    ++payment_count_;
    return true;
  });
}

bool BatchWriter::BuildBetfor02(std::int16_t paymenttype, const Payment& payment) {
  return Record(kBetfor02Name, [&] {
    RecordText rec = RecordText::Of<kBetfor02>();
    StartTransfer(rec, paymenttype, payment);
    rec.Set(FieldOf(kBetfor02, "swift"), payment.SWIFTcode);
    rec.Set(FieldOf(kBetfor02, "bank_name"), payment.Bankname);
    rec.Set(FieldOf(kBetfor02, "bank_address_1"), payment.Bankaddress);
    rec.Set(FieldOf(kBetfor02, "bank_address_2"), payment.Bankaddress2);
    rec.Set(FieldOf(kBetfor02, "bank_address_3"), payment.Bankaddress3);
    // A reimbursing bank of "0" counts as none and leaves 232-242 blank.
    if (TrimSpaces(payment.SWIFTcoderembbank) != "0")
      rec.Set(FieldOf(kBetfor02, "swift_reimbursement"), payment.SWIFTcoderembbank);
    rec.Set(FieldOf(kBetfor02, "bank_country"), payment.BankLandkode);
    rec.Set(FieldOf(kBetfor02, "bank_code"), payment.Bankkode);
    return CompleteRecord(kBetfor02Name, rec);
  });
}

bool BatchWriter::BuildBetfor03(const Payment& payment) {
  return Record(kBetfor03Name, [&] {
    RecordText rec = RecordText::Of<kBetfor03>();
    StartTransfer(rec, kForeign, payment);
    rec.Set(FieldOf(kBetfor03, "iban"), payment.IBAN);
    rec.Set(FieldOf(kBetfor03, "name"), payment.Name);
    rec.Set(FieldOf(kBetfor03, "address_1"), payment.Address);
    const std::string postal_line = payment.PostalCode + " " + payment.City;
    // The postal line moves up when Address2 is blank. The reader depends on this: a blank
    // address_3 tells it that address_2 holds the postal code and city.
    if (IsSpaces(payment.Address2)) {
      rec.Set(FieldOf(kBetfor03, "address_2"), postal_line);
    } else {
      rec.Set(FieldOf(kBetfor03, "address_2"), payment.Address2);
      rec.Set(FieldOf(kBetfor03, "address_3"), postal_line);
    }
    rec.Set(FieldOf(kBetfor03, "country_code"), payment.countrycode);
    return CompleteRecord(kBetfor03Name, rec);
  });
}

bool BatchWriter::BuildBetfor04(const Payment& payment, const Payment& sub) {
  return Record(kBetfor04Name, [&] {
    RecordText rec = RecordText::Of<kBetfor04>();
    StartTransfer(rec, kForeign, payment);
    std::string text;
    // A real invoice number wins over both texts, and TextTilGiro is used only when TextGiroAbroad
    // is blank too.
    if (IsRealInvoiceNumber(sub.InvoiceNumber))
      text = std::string(msg::kTelepayForeignInvoice) + sub.InvoiceNumber;
    else if (!IsSpaces(sub.TextGiroAbroad))
      text = sub.TextGiroAbroad;
    else
      text = sub.TextTilGiro;
    rec.Set(FieldOf(kBetfor04, "beneficiary_text"), text);
    rec.Set(FieldOf(kBetfor04, "reference"), sub.Reference);
    rec.SetNumber(FieldOf(kBetfor04, "amount"), AmountInMinorUnits(sub.CurrencyAmount));
    // The amount field has no sign of its own: -125.50 goes out as 12550 with "K". Zero gets "D".
    rec.Set(FieldOf(kBetfor04, "sign"), sub.CurrencyAmount < Currency{} ? "K" : "D");
    rec.Set(FieldOf(kBetfor04, "artcode"), sub.Artcode);
    rec.Set(FieldOf(kBetfor04, "message"), sub.message);
    if (!sub.KIDabroad.empty()) rec.Set(FieldOf(kBetfor04, "kid_flag"), "K");
    return CompleteRecord(kBetfor04Name, rec);
  });
}

std::optional<TextTable> BatchWriter::FormatForeignBatch(Collection<Payment>& payments) {
  try {
    if (!BuildBetfor00(kForeign)) return std::nullopt;
    for (const Payment& payment : payments) {
      if (!BuildBetfor01(kForeign, payment) || !BuildBetfor02(kForeign, payment) ||
          !BuildBetfor03(payment))
        return std::nullopt;
      // A payment without sub-payments ends after BETFOR03.
      if (const Collection<Payment>* subs = payment.SubPaymentsIfAny())
        for (const Payment& sub : *subs)
          if (!BuildBetfor04(payment, sub)) return std::nullopt;
    }
    if (!BuildBetfor99(kForeign)) return std::nullopt;
    // Moves the lines out, so this BatchWriter cannot deliver them a second time.
    return std::move(lines_);
  } catch (...) {
    w_.m_error = CurrentExceptionText();
    return std::nullopt;
  }
}

}  // namespace sorvalen::telepay
