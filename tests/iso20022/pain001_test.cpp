/*
 * Builds payments in memory, lets the fixture's writer turn them into a pain.001 document and
 * checks the XML by element path and, for the main forms, against the schema. The second argument
 * of FormatData chooses the form: 3 is domestic, 2 foreign and 1 wages. Every test runs once per
 * message version, with the element names that differ taken from V(). A failed call gives an empty
 * result and leaves its reason in m_error, which the failure tests compare.
 */
#include <gtest/gtest.h>

#include "common/messages.h"
#include "iso20022/iso_out_fixture.h"
#include "iso20022/out/pain001_writer.h"
#include "support/xml_assert.h"

namespace sorvalen::test {
namespace {

using Pain001Test = IsoOutTest;

// Blocks are keyed by the paying account and the date and stand in the order in which a key first
// appears. R1 and R3 share account 1111 and the day, so they form block 1 although R2 with account
// 2222 comes between them.
TEST_P(Pain001Test, DomesticBlocksFollowFirstOccurrence) {
  Collection<Payment> payments;
  // The negative amount is a credit note: the transaction comes to 100 + 50 - 30 = 120.
  payments.Add(
      MakePayment("R1", "1111", day1_,
                  {{"100", "", "F-1", ""}, {"50", "", "F-2", ""}, {"-30", "", "K-9", ""}}));
  payments.Add(MakePayment("R2", "2222", day1_, {{"1500.5", "", "", "Tekst & mer"}}));
  payments.Add(MakePayment("R3", "1111", DateValue::FromText("15.03.2024"),
                           {{"0.05", "1234567890128", "", ""}}));
  auto doc = writer_.FormatData(payments, 3);
  ASSERT_TRUE(doc) << writer_.m_error;
  const std::string xml = doc->ToXml();
  EXPECT_TRUE(ValidatesAgainst(xml, PainXsd()));
  // rfind with position 0 matches only at the start, so this compares the opening of the document
  // exactly, indentation included. The creation time is the one that SetUp fixed.
  EXPECT_EQ(
      xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Document "
                "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                "xmlns=\"" +
                    Namespace(V().pain) +
                    "\">\n  "
                    "<CstmrCdtTrfInitn>\n    <GrpHdr>\n      <MsgId>MSG1 ORGNO:999</MsgId>\n     "
                    " <CreDtTm>2024-03-05T09:07:03</CreDtTm>\n",
                0),
      0u)
      << xml;

  // Counts payments, not sub-payments: the three payments hold five sub-payments between them.
  EXPECT_TRUE(HasText(xml, "GrpHdr/NbOfTxs", "3"));
  // The total is left out of the header; the sums stand in the blocks.
  EXPECT_EQ(CountAt(xml, "GrpHdr/CtrlSum"), 0);
  EXPECT_TRUE(HasText(xml, "InitgPty/Nm", "Firma ÆØÅ AS"));
  EXPECT_TRUE(HasText(xml, "InitgPty/Id/OrgId/Othr/Id", "999888777"));
  EXPECT_TRUE(HasText(xml, "InitgPty/Id/OrgId/Othr/SchmeNm/Cd", "CUST"));
  EXPECT_EQ(CountAt(xml, "InitgPty/Id/OrgId/Othr"), 1);

  ASSERT_EQ(CountAt(xml, "CstmrCdtTrfInitn/PmtInf"), 2);
  // Only the part of msgid before the blank is used, so "MSG1 ORGNO:999" gives MSG1. The fourth
  // part is empty for a domestic block, which leaves the plus sign at the end.
  EXPECT_TRUE(HasText(xml, "PmtInf/PmtInfId", "MSG1+1111+2024-03-15+"));
  EXPECT_TRUE(HasText(xml, "PmtInf/BtchBookg", "false"));
  // R1 and R3 together: 120 + 0.05.
  EXPECT_TRUE(HasText(xml, "PmtInf/CtrlSum", "120.05"));
  EXPECT_TRUE(HasText(xml, "PmtInf/PmtTpInf/InstrPrty", "NORM"));
  EXPECT_TRUE(HasText(xml, std::string("PmtInf/") + V().exec_date, "2024-03-15"));
  EXPECT_EQ(CountAt(xml, "PmtInf/NbOfTxs"), 0);
  // Payments 1 and 3 share the first block; the text date reads as the same day.
  EXPECT_EQ(CountAt(xml, "PmtInf[1]/CdtTrfTxInf"), 2);
  EXPECT_TRUE(HasText(xml, "PmtInf[2]/CdtTrfTxInf/PmtId/EndToEndId", "R2"));
  // Amounts are written without padding zeros, 1500.5 and not 1500.50.
  EXPECT_TRUE(HasText(xml, "PmtInf[2]/CtrlSum", "1500.5"));

  // Debtor from the company address; the country upper-cased; Division empty: scheme BANK.
  EXPECT_TRUE(HasText(xml, "Dbtr/PstlAdr/StrtNm", "Storgata 1"));
  EXPECT_TRUE(HasText(xml, "Dbtr/PstlAdr/Ctry", "NO"));
  EXPECT_TRUE(HasText(xml, "Dbtr/Id/OrgId/Othr/SchmeNm/Cd", "BANK"));
  EXPECT_TRUE(HasText(xml, "DbtrAcct/Id/Othr/SchmeNm/Cd", "BBAN"));
  EXPECT_TRUE(HasText(xml, "DbtrAcct/Ccy", "NOK"));
  // The fixture's BIC is "DNBA NOKK"; the blank is taken out on writing.
  EXPECT_TRUE(HasText(xml, std::string("DbtrAgt/FinInstnId/") + V().bic, "DNBANOKK"));

  // First transaction: two invoices and a credit note.
  const std::string tx = "PmtInf[1]/CdtTrfTxInf[1]/";
  EXPECT_TRUE(HasText(xml, tx + "PmtId/InstrId", "I:R1"));
  EXPECT_TRUE(HasText(xml, tx + "Amt/InstdAmt", "120"));
  EXPECT_EQ(CountAt(xml, tx + "CdtrAgt"), 0);
  EXPECT_TRUE(HasText(xml, tx + "Cdtr/Nm", "Ærlig Øl Ås"));
  EXPECT_TRUE(HasText(xml, tx + "CdtrAcct/Id/Othr/Id", "12345678903"));
  EXPECT_EQ(CountAt(xml, tx + "RmtInf/Strd"), 3);
  // The third sub-payment, -30, becomes a CREN entry with the sign dropped, while the positive
  // ones are CINV. The sign of the amount thus decides both the document type and the amount
  // element.
  EXPECT_TRUE(HasText(xml, tx + "RmtInf/Strd[3]/RfrdDocInf/Tp/CdOrPrtry/Cd", "CREN"));
  EXPECT_TRUE(HasText(xml, tx + "RmtInf/Strd[3]/RfrdDocAmt/CdtNoteAmt", "30"));
  EXPECT_TRUE(HasText(xml, tx + "RmtInf/Strd[1]/RfrdDocInf/Tp/CdOrPrtry/Cd", "CINV"));
  EXPECT_TRUE(HasText(xml, tx + "RmtInf/Strd[1]/RfrdDocAmt/DuePyblAmt", "100"));
  EXPECT_TRUE(HasText(xml, tx + "RmtInf/Strd[1]/RfrdDocAmt/RmtdAmt", "100"));
  // None of the three has a KID, so no creditor reference is written for them.
  EXPECT_EQ(CountAt(xml, tx + "RmtInf/Strd/CdtrRefInf"), 0);
  // KID without invoice number: Nb is the KID and a creditor reference follows.
  EXPECT_TRUE(HasText(xml, "PmtInf[1]/CdtTrfTxInf[2]/RmtInf/Strd/RfrdDocInf/Nb", "1234567890128"));
  EXPECT_TRUE(HasText(xml, "PmtInf[1]/CdtTrfTxInf[2]/RmtInf/Strd/CdtrRefInf/Ref", "1234567890128"));
  EXPECT_TRUE(HasText(xml, "PmtInf[2]/CdtTrfTxInf/RmtInf/Ustrd", "Tekst & mer"));
}

// The foreign form takes its amounts, texts and bank details from other fields than the domestic
// one. Both payments have the same payer and day, so only the currency can part them into two
// blocks.
TEST_P(Pain001Test, ForeignMessage) {
  // With a Division, the identification has two entries, CUST first and then BANK. In the domestic
  // test it is empty and the debtor has BANK alone.
  writer_.Division = "AVD1";
  writer_.BatchBooking = true;
  Collection<Payment> payments;
  Payment eur = MakePayment("F1", "1111", day1_, {{"1000", "", "", "Faktura"}});
  eur.CurrencyCode = "EUR";
  eur.IBAN = "DE89 3704 0044 0532 0130 00";
  eur.SWIFTcode = "COBA DEFF XXX";
  eur.BankLandkode = "de";
  eur.countrycode = "de";
  // Item counts from 1. This amount differs from the 1000 given above on purpose: 90.5 in the
  // output shows that CurrencyAmount is the one written.
  eur.SubPayments().Item(1).CurrencyAmount = Amt("90.5");
  // The blanks around the code test two things: it is still found in the table of texts, giving
  // "Interest", yet Cd holds it just as it was given.
  eur.SubPayments().Item(1).Artcode = " 31 ";
  eur.SubPayments().Item(1).TextGiroAbroad = "Invoice 7";
  payments.Add(eur);
  Payment nok = MakePayment("F2", "1111", day1_, {{"10", "", "", "Tekst"}});
  nok.CurrencyCode = "NOK";
  nok.IBAN = "12345678903";
  nok.SWIFTcode = "DNBANOKK";
  nok.BankLandkode = "NO";
  nok.SubPayments().Item(1).CurrencyAmount = Amt("10");
  nok.SubPayments().Item(1).Artcode = "41";
  payments.Add(nok);
  auto doc = writer_.FormatData(payments, 2);
  ASSERT_TRUE(doc) << writer_.m_error;
  const std::string xml = doc->ToXml();
  EXPECT_TRUE(ValidatesAgainst(xml, PainXsd()));

  EXPECT_EQ(CountAt(xml, "PmtInf"), 2);  // EUR and NOK keys differ
  EXPECT_TRUE(HasText(xml, "PmtInf/BtchBookg", "true"));
  // The block sum is in the payment currency too: 90.5, not 1000.
  EXPECT_TRUE(HasText(xml, "PmtInf/CtrlSum", "90.5"));
  EXPECT_TRUE(HasText(xml, "InitgPty/Id/OrgId/Othr[2]/Id", "AVD1"));
  EXPECT_TRUE(HasText(xml, "Dbtr/Id/OrgId/Othr[1]/SchmeNm/Cd", "CUST"));
  EXPECT_TRUE(HasText(xml, "Dbtr/Id/OrgId/Othr[2]/SchmeNm/Cd", "BANK"));

  const std::string t1 = "PmtInf[1]/CdtTrfTxInf/";
  EXPECT_TRUE(HasText(xml, t1 + "Amt/InstdAmt", "90.5"));
  EXPECT_EQ(CountAt(xml, t1 + "Amt/InstdAmt[@Ccy='EUR']"), 1);
  // Blanks are removed from the BIC, and from the IBAN below.
  EXPECT_TRUE(HasText(xml, t1 + "CdtrAgt/FinInstnId/" + V().bic, "COBADEFFXXX"));
  EXPECT_TRUE(HasText(xml, t1 + "CdtrAgt/FinInstnId/PstlAdr/Ctry", "DE"));
  EXPECT_TRUE(HasText(xml, t1 + "Cdtr/PstlAdr/Ctry", "DE"));
  EXPECT_TRUE(HasText(xml, t1 + "CdtrAcct/Id/IBAN", "DE89370400440532013000"));
  EXPECT_TRUE(HasText(xml, t1 + "RgltryRptg/Dtls/Cd", " 31 "));
  EXPECT_TRUE(HasText(xml, t1 + "RgltryRptg/Dtls/Inf", "Interest"));
  // TextGiroAbroad is written here although the sub-payment also has the text "Faktura".
  EXPECT_TRUE(HasText(xml, t1 + "RmtInf/Ustrd", "Invoice 7"));

  // A NOK payment in a foreign message is foreign; an all-digit IBAN is a BBAN.
  const std::string t2 = "PmtInf[2]/CdtTrfTxInf/";
  EXPECT_EQ(CountAt(xml, t2 + "Amt/InstdAmt[@Ccy='NOK']"), 1);
  EXPECT_TRUE(HasText(xml, t2 + "CdtrAcct/Id/Othr/Id", "12345678903"));
  EXPECT_TRUE(HasText(xml, t2 + "CdtrAcct/Id/Othr/SchmeNm/Cd", "BBAN"));
  // Artcode 41: its text is cut to the schema's 35 characters.
  EXPECT_TRUE(HasText(xml, t2 + "RgltryRptg/Dtls/Inf", "Purchase/sale of property and asset"));
}

// Wage payments are grouped by Remitsubtype: 1 gives a SALA block and 2 a SUPP block. L1 and L3
// share the first block although their accounts and dates differ, so a block takes its account and
// date from its first payment.
TEST_P(Pain001Test, WageBlocksAndForms) {
  writer_.Division = "AVD1";
  Collection<Payment> payments;
  Payment a = MakePayment("L1", "1111", day1_, {{"25000", "", "", ""}});
  // The blanks must not matter: this payment has to land in the same block as L3, whose subtype is
  // a plain "1".
  a.Remitsubtype = " 1 ";
  a.Wageperiod = "2024-03";
  payments.Add(a);
  Payment b = MakePayment("L2", "1111", day1_, {{"300", "", "", ""}});
  b.Remitsubtype = "2";
  b.Giro = "";
  b.TextTilGiro = "Reiseregning";
  payments.Add(b);
  Payment c = MakePayment("L3", "2222", day2_, {{"700", "1234567890128", "", ""}});
  c.Remitsubtype = "1";
  payments.Add(c);
  auto doc = writer_.FormatData(payments, 1);
  ASSERT_TRUE(doc) << writer_.m_error;
  const std::string xml = doc->ToXml();
  EXPECT_TRUE(ValidatesAgainst(xml, PainXsd()));

  ASSERT_EQ(CountAt(xml, "PmtInf"), 2);
  // The wage form writes the date in the identifier as 15.03.2024, where the domestic one has
  // 2024-03-15, and fills the fourth part with the category. The execution date element itself
  // keeps the ISO form.
  EXPECT_TRUE(HasText(xml, "PmtInf[1]/PmtInfId", "MSG1+1111+15.03.2024+SALA"));
  EXPECT_TRUE(HasText(xml, "PmtInf[1]/PmtTpInf/CtgyPurp/Cd", "SALA"));
  // Wage blocks are booked as a batch even though BatchBooking is not set in this test; the
  // domestic block under the same settings says false.
  EXPECT_TRUE(HasText(xml, "PmtInf[1]/BtchBookg", "true"));
  EXPECT_TRUE(HasText(xml, std::string("PmtInf[1]/") + V().exec_date, "2024-03-15"));
  EXPECT_EQ(CountAt(xml, "PmtInf[1]/CtrlSum"), 0);
  EXPECT_EQ(CountAt(xml, "PmtInf[1]/CdtTrfTxInf"), 2);
  EXPECT_TRUE(HasText(xml, "PmtInf[2]/PmtTpInf/CtgyPurp/Cd", "SUPP"));

  const std::string wage = "PmtInf[1]/CdtTrfTxInf[1]/";
  EXPECT_TRUE(HasText(xml, wage + "PmtId/InstrId", "I:L1"));
  // L1 has neither text nor KID, so its remittance text is built from Wageperiod.
  EXPECT_TRUE(HasText(xml, wage + "RmtInf/Ustrd", "Lønnskjøring 2024-03"));
  EXPECT_EQ(CountAt(xml, wage + "CdtrAgt"), 0);
  // L3's first sub-payment has a KID: the full form with a structured entry.
  EXPECT_TRUE(HasText(xml, "PmtInf[1]/CdtTrfTxInf[2]/RmtInf/Strd/CdtrRefInf/Ref", "1234567890128"));
  // An empty Giro in the wage form: no creditor account.
  EXPECT_EQ(CountAt(xml, "PmtInf[2]/CdtTrfTxInf/CdtrAcct"), 0);
  EXPECT_TRUE(HasText(xml, "PmtInf[2]/CdtTrfTxInf/RmtInf/Ustrd", "Reiseregning"));

  // The same writer and payments are used once more: without a Division the plain wage form leaves
  // InstrId out.
  writer_.Division = "";
  doc = writer_.FormatData(payments, 1);
  ASSERT_TRUE(doc);
  EXPECT_EQ(CountAt(doc->ToXml(), "PmtInf[1]/CdtTrfTxInf[1]/PmtId/InstrId"), 0);
}

// The full identifier would be LONG-MESSAGE-ID-12345+12345678903+2024-03-15+, 45 characters. The
// message part takes 21, a plus 1, the account 11 and another plus 1, which makes 34, so a single
// digit of the date is left.
TEST_P(Pain001Test, BlockIdentifierIsCutTo35Characters) {
  writer_.msgid = "LONG-MESSAGE-ID-12345 orgno:1";
  Collection<Payment> payments;
  payments.Add(MakePayment("R1", "12345678903", day1_, {{"1", "", "", "x"}}));
  auto doc = writer_.FormatData(payments, 3);
  ASSERT_TRUE(doc) << writer_.m_error;
  EXPECT_TRUE(HasText(doc->ToXml(), "PmtInf/PmtInfId", "LONG-MESSAGE-ID-12345+12345678903+2"));
}

// The identifier is "%1+%2+%3+%4" filled from %4 down: a part holding a lower placeholder that
// the template has gets it filled as well; ordinary values are joined as written.
TEST_P(Pain001Test, BlockIdentifierFillsPlaceholders) {
  // Take the account A%1B%3: by the time it goes in for %2, the %3 step is over, so its own %3
  // stays; the %1 step comes last and fills both places, giving MSG1+AMSG1B%3. The last row holds
  // a backslash and an n as two characters, which must not turn into a line break.
  const struct {
    const char* account;
    const char* id;
  } cases[] = {
      {"12345678903", "MSG1+12345678903+2024-03-15+"},
      {"A%1B%3", "MSG1+AMSG1B%3+2024-03-15+"},
      {"%2", "MSG1+%2+2024-03-15+"},
      {"%4%5", "MSG1+%4%5+2024-03-15+"},
      {"A\\nB", "MSG1+A\\nB+2024-03-15+"},
  };
  for (const auto& c : cases) {
    Collection<Payment> payments;
    payments.Add(MakePayment("R1", c.account, day1_, {{"1", "", "", "x"}}));
    auto doc = writer_.FormatData(payments, 3);
    ASSERT_TRUE(doc) << writer_.m_error;
    EXPECT_TRUE(HasText(doc->ToXml(), "PmtInf/PmtInfId", c.id)) << c.account;
  }
}

// Each case spoils one thing in a payment or writer that would otherwise pass, then checks how the
// message begins and, where a hint belongs to the element, how it ends.
TEST_P(Pain001Test, Failures) {
  // A hint follows the validator's message after an empty line, with CR LF line ends.
  auto hint = [](std::string_view h) { return "\r\n\r\n" + std::string(h); };
  struct Case {
    const char* name;
    std::int16_t type;
    // A plain function pointer, so the lambdas in the table cannot capture anything; what they
    // change has to come in through the two parameters.
    void (*change)(Collection<Payment>&, cISO20022&);
    std::string starts, ends;
  } cases[] = {
      {"empty_collection", 3, [](Collection<Payment>& p, cISO20022&) { p = {}; }, "Element", ""},
      {"empty_city", 3, [](Collection<Payment>& p, cISO20022&) { p.Item(1).City = ""; }, "Element",
       hint(msg::kHintTwnNm)},
      {"empty_company_town", 3,
       [](Collection<Payment>&, cISO20022& w) { w.CompanyAddress = "adresse\tpoststed\r\nGate\t"; },
       "Element", hint(msg::kHintTwnNm)},
      {"empty_debtor_bic", 3,
       [](Collection<Payment>& p, cISO20022&) { p.Item(1).GiroPaidFromBIC = " "; }, "Element",
       hint(msg::kHintBIC)},
      {"empty_text", 3,
       [](Collection<Payment>& p, cISO20022&) { p.Item(1).SubPayments().Item(1).TextTilGiro = ""; },
       "Element", hint(msg::kHintUstrd)},
      {"subtype_letter", 1,
       [](Collection<Payment>& p, cISO20022&) { p.Item(1).Remitsubtype = "A"; },
       "Remitsubtype is not numeric: A", ""},
      {"subtype_empty", 1, [](Collection<Payment>& p, cISO20022&) { p.Item(1).Remitsubtype = ""; },
       "Remitsubtype is not numeric: ", ""},
      {"wage_without_subs", 1,
       [](Collection<Payment>& p, cISO20022&) {
         // Added as the second payment, so the reference W9 in the message shows that the failing
         // payment is the one named.
         Payment bare;
         bare.Reference = "W9";
         bare.Remitsubtype = "1";
         p.Add(bare);
       },
       "wage payment without sub-payments: W9", ""},
      {"date_text", 3,
       [](Collection<Payment>& p, cISO20022&) {
         p.Item(1).paymentdate = DateValue::FromText("snart");
       },
       "paymentdate is not a date: snart", ""},
      {"date_unset", 3,
       [](Collection<Payment>& p, cISO20022&) { p.Item(1).paymentdate = DateValue(); },
       "paymentdate missing", ""},
      {"missing_schema", 3,
       [](Collection<Payment>&, cISO20022& w) { w.SchemaDir = TempDir("pain001_noschema"); },
       "Load XSD failed: Cannot open", ""},
  };
  for (const auto& c : cases) {
    // A fresh copy per case, so a changed address or schema directory does not reach the next one.
    cISO20022 w = writer_;
    // An earlier text must be replaced, not added to: with "old" still in front, the check of the
    // beginning would fail.
    w.m_error = "old";
    Collection<Payment> payments;
    Payment p = MakePayment("R1", "1111", day1_, {{"10", "", "", "Tekst"}});
    // Keeps the payment valid for the wage cases, which need a numeric subtype.
    p.Remitsubtype = "1";
    payments.Add(p);
    c.change(payments, w);
    EXPECT_FALSE(w.FormatData(payments, c.type)) << c.name;
    EXPECT_EQ(w.m_error.rfind(c.starts, 0), 0u) << c.name << ": " << w.m_error;
    if (!c.ends.empty()) {
      // Must hold before the subtraction below: the sizes are unsigned and would wrap round if the
      // message were shorter than the hint.
      ASSERT_GE(w.m_error.size(), c.ends.size()) << c.name;
      EXPECT_EQ(w.m_error.substr(w.m_error.size() - c.ends.size()), c.ends) << c.name;
    } else {
      // Without an expected hint the message has to be a single line, which proves that none was
      // attached.
      EXPECT_EQ(w.m_error.find("\r\n"), std::string::npos) << c.name << ": " << w.m_error;
    }
  }
}

// A type the writer has no form for gives an empty result but leaves m_error as it was, so after
// such a call the text there may stem from an earlier one. Even 99, which the command line takes
// for a cancellation, is refused here. The empty collection does not matter: with type 3 it would
// have set an error.
TEST_P(Pain001Test, UnsupportedTypeLeavesErrorAlone) {
  Collection<Payment> payments;
  writer_.m_error = "old";
  EXPECT_FALSE(writer_.FormatData(payments, 7));
  EXPECT_FALSE(writer_.FormatData(payments, 99));
  EXPECT_EQ(writer_.m_error, "old");
}

INSTANTIATE_TEST_SUITE_P(Versions, Pain001Test, ::testing::ValuesIn(kIsoVersions), IsoVersionName);

}  // namespace
}  // namespace sorvalen::test
