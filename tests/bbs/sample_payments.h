// The transmissions the BBS tests write: each with the settings it is written under. The
// expected files in tests/data/bbs/ were written by hand from the record layouts.
#pragma once

#include <string>

#include "sorvalen/collection.h"
#include "sorvalen/payment.h"

namespace sorvalen::test {

struct BbsSample {
  std::string BBSCustomerid = "1234567";
  std::string BBSContractid = "123456789";
  std::string Companyname = "Sorvalen AS";
  std::string GiroFromSetting;
  std::int32_t HeadSequencenr = 41;  // the call writes 42
  std::int16_t paymenttype = 3;
  Collection<Payment> payments;
};

inline Currency Kr(const char* text) { return *Currency::Parse(text); }

inline Payment& AddBbsPayment(Collection<Payment>& c, const std::string& paid_from,
                              const std::string& giro, DateValue date) {
  Payment p;
  p.GiroPaidFrom = paid_from;
  p.Giro = giro;
  p.paymentdate = date;
  return c.Add(std::move(p));
}

// One payment per domestic case: no KID (code 03 with address and message), composite (a credit
// note: 16 and 17), KID (12). Amount 12.345 rounds half away from zero.
inline BbsSample DomesticSample() {
  BbsSample s;
  Payment& p1 =
      AddBbsPayment(s.payments, "12345678903", "98765432101", DateValue::FromYmd(2024, 3, 15));
  p1.Name = "Ærlig Øl Å/S";
  p1.Reference = "REF1";
  p1.PostalCode = "0150";
  p1.City = "OSLO";
  p1.Address = "Storgata 1";
  p1.Address2 = "Postboks 7";
  p1.countrycode = "NO";
  p1.AddSubPayment(Kr("12.345")).TextTilGiro = "Faktura 1001";
  Payment& p2 =
      AddBbsPayment(s.payments, "12345678903", "11112222333", DateValue::FromYmd(2024, 3, 10));
  p2.Name = "Kreditnota AS";
  p2.AddSubPayment(Kr("100")).KID = "1234567890123";
  p2.AddSubPayment(Kr("-40")).InvoiceNumber = "INV-77";
  Payment& p3 =
      AddBbsPayment(s.payments, "12345678903", "22223333444", DateValue::FromYmd(2024, 3, 20));
  p3.Name = "Kid Mottaker";
  p3.AddSubPayment(Kr("250.50")).KID = "000123456789";
  return s;
}

// Wages under GiroFromSetting: a credit account (01, one negative line) and none (04).
inline BbsSample WageSample() {
  BbsSample s;
  s.paymenttype = 1;
  s.GiroFromSetting = "12345678903";
  s.Companyname = "Sorvalen Lønnstjenester AS";  // "LØNN FRA:" + 16 characters fill the field
  Payment& a = AddBbsPayment(s.payments, "", "12120012345", DateValue::FromYmd(2024, 3, 25));
  a.Name = "Åse Ødegård";
  a.Reference = "4711";
  a.AddSubPayment(Kr("25000"));
  a.AddSubPayment(Kr("-250"));
  Payment& b = AddBbsPayment(s.payments, "", "   ", DateValue::FromYmd(2024, 3, 25));
  b.Name = "Bo Kontantsen";
  b.PostalCode = "9990";
  b.City = "BÅTSFJORD";
  b.Address = "Havnegata 2";
  b.countrycode = "NO";
  b.AddSubPayment(Kr("1000")).TextTilGiro = "Lønn mars";
  return s;
}

// Debit accounts A, A, B (no sub-payments), C, A: KID payments of 1, 2, 4 and 8 kroner.
inline BbsSample AssignmentSample() {
  BbsSample s;
  const DateValue d = DateValue::FromYmd(2024, 3, 15);
  AddBbsPayment(s.payments, "11111111111", "98765432101", d).AddSubPayment(Kr("1")).KID = "1";
  AddBbsPayment(s.payments, "11111111111", "98765432101", d).AddSubPayment(Kr("2")).KID = "2";
  AddBbsPayment(s.payments, "22222222222", "98765432101", d);
  AddBbsPayment(s.payments, "33333333333", "98765432101", d).AddSubPayment(Kr("4")).KID = "4";
  AddBbsPayment(s.payments, "11111111111", "98765432101", d).AddSubPayment(Kr("8")).KID = "8";
  return s;
}

}  // namespace sorvalen::test
