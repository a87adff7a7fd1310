// Shared payments, settings and the table of message versions for the ISO 20022 writer tests:
// every writer test runs once per version.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "iso20022/out/pain001_writer.h"
#include "sorvalen/collection.h"
#include "sorvalen/date_value.h"
#include "sorvalen/payment.h"
#include "support/paths.h"

namespace sorvalen::test {

// What one version of the writers writes differently.
struct IsoVersionCase {
  const char* name;
  iso_out::IsoVersion version;
  const char* pain;  // message name: namespace and schema file
  const char* camt;
  const char* bic;        // the element naming a bank by its BIC
  const char* exec_date;  // the requested execution date below PmtInf
};
inline const IsoVersionCase kIsoVersions[] = {
    {"v2009", iso_out::IsoVersion::k2009, "pain.001.001.03", "camt.055.001.01", "BIC",
     "ReqdExctnDt"},
    {"v2019", iso_out::IsoVersion::k2019, "pain.001.001.09", "camt.055.001.08", "BICFI",
     "ReqdExctnDt/Dt"},
};
inline std::string IsoVersionName(const ::testing::TestParamInfo<IsoVersionCase>& info) {
  return info.param.name;
}
inline std::string Namespace(const char* message) {
  return std::string("urn:iso:std:iso:20022:tech:xsd:") + message;
}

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

class IsoOutTest : public ::testing::TestWithParam<IsoVersionCase> {
 protected:
  void SetUp() override {
    SORVALEN_REQUIRE_SCHEMAS();
    SetFixedNow(DateValue::FromYmd(2024, 3, 5, 9, 7, 3));
    writer_.Companyname = "Firma ÆØÅ AS";
    writer_.CompanyAddress = "adresse\tpostnr\tpoststed\tlandkode\r\nStorgata 1\t0150\tOslo\tno";
    writer_.msgid = "MSG1 ORGNO:999";
    writer_.OrgNumber = "999888777";
    writer_.SchemaDir = SchemasDir();
    writer_.ISOVersion = V().version;
  }
  void TearDown() override { SetFixedNow(std::nullopt); }
  static const IsoVersionCase& V() { return GetParam(); }
  static std::string Xsd(const char* message) { return SchemasDir() + "/" + message + ".xsd"; }
  static std::string PainXsd() { return Xsd(V().pain); }

  cISO20022 writer_;
  const DateValue day1_ = DateValue::FromYmd(2024, 3, 15);
  const DateValue day2_ = DateValue::FromYmd(2024, 3, 16);
};

}  // namespace sorvalen::test
