/*
 * Checks the cancellation request that cISOcamt55 builds from payments sent earlier. The central
 * rule is that a cancellation must name the original payment block by the very identifier pain.001
 * gave it, so one test runs both writers and compares the two. Type 99 cancels single payments,
 * giving one block for each, while type 98 cancels the whole message named by the first payment.
 * The remaining tests cover refused input, how m_error is built up, and the schema check made for
 * the newer message version. Every test runs once for each version in kIsoVersions.
 */
#include <gtest/gtest.h>

#include "iso20022/iso_out_fixture.h"
#include "iso20022/out/camt055_writer.h"
#include "iso20022/out/pain001_writer.h"
#include "support/xml_assert.h"

namespace sorvalen::test {
namespace {

// Holds a filled-in cancellation writer beside the pain.001 writer_ that comes from the base
// fixture. Tests that change settings work on a copy of cancel_.
class Camt055Test : public IsoOutTest {
 protected:
  void SetUp() override {
    IsoOutTest::SetUp();
    cancel_.Companyname = "Firma ÆØÅ AS";
    cancel_.msgid = "CXL1";
    cancel_.OrgNumber = "999888777";
    cancel_.Division = "AVD1";  // adds nothing to the assigner
    cancel_.SchemaDir = SchemasDir();
    cancel_.ISOVersion = V().version;
  }
  // Makes a payment as it looks after sending. Reference R1 and account 1111 are fixed to match
  // the original payment in the first test, because the account is part of the block identifier.
  static Payment Cancelled(std::int16_t type, std::string org_msg_id, DateValue date,
                           std::string currency = "", std::string subtype = "") {
    Payment p;
    p.paymenttype = type;
    p.OrgMsgId = std::move(org_msg_id);
    p.OrgBatchID = "R1";
    p.GiroPaidFrom = "1111";
    p.paymentdate = date;
    p.CurrencyCode = std::move(currency);
    p.Remitsubtype = std::move(subtype);
    return p;
  }
  cISOcamt55 cancel_;
};

TEST_P(Camt055Test, SinglePaymentsMatchTheirOriginalBlocks) {
  // The identifiers equal those the pain.001 writer gave the original blocks.
  Collection<Payment> original;
  // Same reference, account and date as Cancelled gives, so both writers must arrive at the same
  // block identifier.
  original.Add(MakePayment("R1", "1111", day1_, {{"10", "", "", "x"}}));
  auto pain = writer_.FormatData(original, 3);
  ASSERT_TRUE(pain) << writer_.m_error;

  Collection<Payment> payments;
  payments.Add(Cancelled(3, "MSG1 ORGNO:999", day1_));
  // A date held as text must give the same identifier as a real date value.
  payments.Add(Cancelled(3, "MSG1 ORGNO:999", DateValue::FromText("2024-03-15")));
  // The leading blank in " 1" is accepted and gives SALA, while 2 gives SUPP.
  payments.Add(Cancelled(1, "MSG1 orgno:999", day1_, "", " 1"));
  payments.Add(Cancelled(1, "MSG1", day1_, "", "2"));
  auto doc = cancel_.FormatData(payments, 99);
  ASSERT_TRUE(doc) << cancel_.m_error;
  const std::string xml = doc->ToXml();
  // rfind with position 0 looks at the start of the string and nowhere else, so this pins the
  // declaration, namespaces and indentation exactly.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Document "
                      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                      "xmlns=\"" +
                          Namespace(V().camt) +
                          "\">\n  "
                          "<CstmrPmtCxlReq>\n    <Assgnmt>\n      <Id>CXL1</Id>\n",
                      0),
            0u)
      << xml;
  EXPECT_TRUE(ValidatesAgainst(xml, Xsd(V().camt)));

  EXPECT_TRUE(HasText(xml, "Assgnr/Pty/Nm", "Firma ÆØÅ AS"));
  EXPECT_TRUE(HasText(xml, "Assgnr/Pty/Id/OrgId/Othr/Id", "999888777"));
  EXPECT_EQ(CountAt(xml, "Assgnr/Pty/Id/OrgId/Othr"), 1);
  EXPECT_TRUE(HasText(xml, "Assgne/Agt/FinInstnId", ""));
  EXPECT_TRUE(HasText(xml, "Assgnmt/CreDtTm", "2024-03-05T09:07:03"));

  ASSERT_EQ(CountAt(xml, "Undrlyg/OrgnlPmtInfAndCxl"), 4);
  // The part from ORGNO on is cut from the message id before the block identifier is built, in
  // upper or lower case, but OrgnlMsgId below keeps the full text. Nothing follows the last plus
  // sign because these payments have no currency code.
  const std::string block_id = "MSG1+1111+2024-03-15+";
  EXPECT_TRUE(HasText(pain->ToXml(), "PmtInf/PmtInfId", block_id));
  EXPECT_TRUE(HasText(xml, "OrgnlPmtInfAndCxl[1]/OrgnlPmtInfId", block_id));
  EXPECT_TRUE(HasText(xml, "OrgnlPmtInfAndCxl[2]/OrgnlPmtInfId", block_id));
  EXPECT_TRUE(HasText(xml, "OrgnlPmtInfAndCxl[1]/OrgnlGrpInf/OrgnlMsgId", "MSG1 ORGNO:999"));
  EXPECT_TRUE(HasText(xml, "OrgnlPmtInfAndCxl[1]/OrgnlGrpInf/OrgnlMsgNmId", V().pain));
  EXPECT_TRUE(HasText(xml, "OrgnlPmtInfAndCxl[1]/TxInf/OrgnlInstrId", "I:R1"));
  EXPECT_TRUE(HasText(xml, "OrgnlPmtInfAndCxl[1]/TxInf/OrgnlEndToEndId", "R1"));
  // Wage payments: the plain date, SALA or SUPP, and no instruction id.
  EXPECT_TRUE(HasText(xml, "OrgnlPmtInfAndCxl[3]/OrgnlPmtInfId", "MSG1+1111+15.03.2024+SALA"));
  EXPECT_TRUE(HasText(xml, "OrgnlPmtInfAndCxl[4]/OrgnlPmtInfId", "MSG1+1111+15.03.2024+SUPP"));
  EXPECT_EQ(CountAt(xml, "OrgnlPmtInfAndCxl[3]/TxInf/OrgnlInstrId"), 0);
}

// The cancellation names the block by the identifier pain.001 gave it, placeholders filled alike.
TEST_P(Camt055Test, BlockIdentifierFillsPlaceholders) {
  // The %1 inside the account is replaced by the message id as well, so A%1B%3 becomes AMSG1B%3,
  // while %3 is left as it is. Subtype 2 shows up as SUPP for wage payments (type 1) and is
  // ignored for type 3.
  const struct {
    std::int16_t type;
    const char* account;
    const char* id;
  } cases[] = {
      {3, "1111", "MSG1+1111+2024-03-15+"},
      {3, "A%1B%3", "MSG1+AMSG1B%3+2024-03-15+"},
      {1, "A%1B%3", "MSG1+AMSG1B%3+15.03.2024+SUPP"},
  };
  for (const auto& c : cases) {
    Collection<Payment> payments;
    Payment p = Cancelled(c.type, "MSG1 ORGNO:999", day1_, "", "2");
    p.GiroPaidFrom = c.account;
    payments.Add(std::move(p));
    auto doc = cancel_.FormatData(payments, 99);
    ASSERT_TRUE(doc) << cancel_.m_error;
    EXPECT_TRUE(HasText(doc->ToXml(), "OrgnlPmtInfAndCxl/OrgnlPmtInfId", c.id)) << c.account;
  }
}

// The third payment has a date that would be refused for single payments. The message still
// succeeds, which shows that later payments are not examined.
TEST_P(Camt055Test, WholeMessageUsesTheFirstPaymentOnly) {
  Collection<Payment> payments;
  payments.Add(Cancelled(3, "FIRST", day1_));
  payments.Add(Cancelled(3, "SECOND", day1_));
  payments.Add(Cancelled(3, "THIRD", DateValue::FromText("not a date")));
  auto doc = cancel_.FormatData(payments, 98);
  ASSERT_TRUE(doc) << cancel_.m_error;
  const std::string xml = doc->ToXml();
  EXPECT_TRUE(ValidatesAgainst(xml, Xsd(V().camt)));
  EXPECT_EQ(CountAt(xml, "Undrlyg/OrgnlGrpInfAndCxl"), 1);
  EXPECT_EQ(CountAt(xml, "Undrlyg/OrgnlPmtInfAndCxl"), 0);
  EXPECT_TRUE(HasText(xml, "Undrlyg/OrgnlGrpInfAndCxl/OrgnlMsgId", "FIRST"));
  EXPECT_TRUE(HasText(xml, "Undrlyg/OrgnlGrpInfAndCxl/OrgnlMsgNmId", V().pain));
}

// Nothing to cancel is not an error here: Undrlyg is written without children. For a whole message
// the same empty collection is refused, as there is no message id to take.
TEST_P(Camt055Test, EmptyCollectionForSinglePaymentsGivesEmptyUnderlying) {
  Collection<Payment> payments;
  auto doc = cancel_.FormatData(payments, 99);
  ASSERT_TRUE(doc);
  EXPECT_EQ(CountAt(doc->ToXml(), "Undrlyg"), 1);
  EXPECT_EQ(CountAt(doc->ToXml(), "Undrlyg[not(*)]"), 1);
}

TEST_P(Camt055Test, Failures) {
  struct Case {
    const char* name;
    std::int16_t type;
    std::vector<Payment> payments;
    std::string reason;
  } cases[] = {
      {"whole_message_without_payment", 98, {}, "no payment to cancel the message of"},
      {"wage_subtype_letter",
       99,
       {Cancelled(1, "M", day1_, "", "A")},
       "Remitsubtype is not numeric: A"},
      {"wage_subtype_empty", 99, {Cancelled(1, "M", day1_)}, "Remitsubtype is not numeric: "},
      {"date_text",
       99,
       {Cancelled(3, "M", DateValue::FromText("x"))},
       "paymentdate is not a date: x"},
  };
  for (const auto& c : cases) {
    cISOcamt55 w = cancel_;
    // A new reason goes in front of the text already in m_error, separated by a line break, so
    // earlier messages are kept.
    w.m_error = "old";
    Collection<Payment> payments;
    for (const auto& p : c.payments) payments.Add(p);
    EXPECT_FALSE(w.FormatData(payments, c.type)) << c.name;
    EXPECT_EQ(w.m_error, "Formatdata: " + c.reason + "\r\nold") << c.name;
  }
}

// camt.055.001.01 goes out as it is built; camt.055.001.08 only when its schema accepts it, with
// the validator's text (and no prefix) as pain.001 gives it.
TEST_P(Camt055Test, OnlyTheNewerVersionIsCheckedAgainstItsSchema) {
  const bool checked = V().version != iso_out::IsoVersion::k2009;
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing. Each changes the
    // writer or the payments just before the call.
    void (*change)(cISOcamt55&, Collection<Payment>&);
    const char* refusal;  // the start of m_error when the version is checked
  } cases[] = {
      {"empty_assignment_id", [](cISOcamt55& w, Collection<Payment>&) { w.msgid = ""; },
       "Element '{urn:iso:std:iso:20022:tech:xsd:camt.055.001.08}Id': [facet 'minLength']"},
      {"instruction_id_over_35",
       [](cISOcamt55&, Collection<Payment>& p) { p.Item(1).OrgBatchID = std::string(34, 'R'); },
       "Element '{urn:iso:std:iso:20022:tech:xsd:camt.055.001.08}OrgnlInstrId'"},
      {"missing_schema",
       [](cISOcamt55& w, Collection<Payment>&) { w.SchemaDir = TempDir("camt055_noschema"); },
       "Load XSD failed: Cannot open"},
  };
  for (const auto& c : cases) {
    cISOcamt55 w = cancel_;
    w.m_error = "old";
    Collection<Payment> payments;
    payments.Add(Cancelled(3, "MSG1", day1_));
    c.change(w, payments);
    auto doc = w.FormatData(payments, 99);
    // The older version is written even with a missing schema or values the schema would refuse,
    // and m_error keeps its earlier text untouched.
    if (!checked) {
      EXPECT_TRUE(doc) << c.name << ": " << w.m_error;
      EXPECT_EQ(w.m_error, "old") << c.name;
      continue;
    }
    EXPECT_FALSE(doc) << c.name;
    // Compares the start of the message, so the validator's text must come first, without the
    // "Formatdata: " prefix that the other failures carry.
    EXPECT_EQ(w.m_error.rfind(c.refusal, 0), 0u) << c.name << ": " << w.m_error;
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, Camt055Test, ::testing::ValuesIn(kIsoVersions), IsoVersionName);

}  // namespace
}  // namespace sorvalen::test
