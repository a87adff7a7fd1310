// Shared payments and settings for the ISO 20022 writer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "iso20022/out/pain001_writer.h"
#include "sorvalen/collection.h"
#include "sorvalen/date_value.h"
#include "sorvalen/payment.h"
#include "support/paths.h"

namespace sorvalen::test {

inline Currency Amt(const char* text) { return *Currency::Parse(text); }

// A payment with one sub-payment per (amount, KID, invoice number, text).
struct SubSpec {
  const char* amount;
  std::string KID = {}, InvoiceNumber = {}, TextTilGiro = {};
};

inline Payment MakePayment(std::string reference, std::string from, DateValue date,
                           std::initializer_list<SubSpec> subs) {
  Payment p;
  p.Reference = std::move(reference);
  p.GiroPaidFrom = std::move(from);
  p.GiroPaidFromBIC = "DNBA NOKK";
  p.paymentdate = date;
  p.Name = "Ærlig Øl Ås";
  p.Address = "Gate 1";
  p.PostalCode = "0150";
  p.City = "Oslo";
  p.Giro = "12345678903";
  for (const auto& s : subs) {
    Payment& sub = p.AddSubPayment(Amt(s.amount));
    sub.KID = s.KID;
    sub.InvoiceNumber = s.InvoiceNumber;
    sub.TextTilGiro = s.TextTilGiro;
  }
  return p;
}

class IsoOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SORVALEN_REQUIRE_SCHEMAS();
    SetFixedNow(DateValue::FromYmd(2024, 3, 5, 9, 7, 3));
    writer_.Companyname = "Firma ÆØÅ AS";
    writer_.CompanyAddress = "adresse\tpostnr\tpoststed\tlandkode\r\nStorgata 1\t0150\tOslo\tno";
    writer_.msgid = "MSG1 ORGNO:999";
    writer_.OrgNumber = "999888777";
    writer_.SchemaDir = SchemasDir();
  }
  void TearDown() override { SetFixedNow(std::nullopt); }
  std::string Xsd(const char* name = "pain.001.001.03.xsd") { return SchemasDir() + "/" + name; }

  cISO20022 writer_;
  const DateValue day1_ = DateValue::FromYmd(2024, 3, 15);
  const DateValue day2_ = DateValue::FromYmd(2024, 3, 16);
};

}  // namespace sorvalen::test
