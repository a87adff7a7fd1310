// camt.054 debit notification reader: AmountAfterCharges against values worked out by hand, the
// per-transaction values, and the current account and entry rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iso20022/in/readers.h"
#include "iso_in_support.h"

namespace sorvalen::test {
namespace {

// Lives in the unnamed namespace, so the helper of the same name in another test file does not
// clash with it. The text must parse, because the result is dereferenced unchecked.
Currency C(std::string_view text) { return *Currency::Parse(text); }

struct DecimalCase {
  const char* value;
  int places;
};
// Trailing zeros do not count, so 11.20 has one decimal and 100 has none; the sign makes no
// difference. AmountAfterCharges depends on this count, as it sets the precision at which the
// ratios are compared with the rate.
constexpr DecimalCase kDecimalCases[] = {{"8.5432", 4}, {"1234.5", 1}, {"100", 0},
                                         {"11.20", 1},  {"-0.25", 2},  {"0", 0}};

TEST(DecimalPlaces, CountsDigitsWithoutTrailingZeros) {
  for (const auto& c : kDecimalCases) EXPECT_EQ(DecimalPlaces(C(c.value)), c.places) << c.value;
}

// The arguments of one AmountAfterCharges call and its result. The result is either the amount
// unchanged or the amount less the charges.
struct ChargesCase {
  const char* name;
  const char *rate, *amount, *currency_amount, *charges, *expected;
};

// The rate tells whether the booked amount includes the charges. With d decimals in the rate,
// amount / currency amount is compared at d decimals with the rate per unit, and at d + 2 decimals
// with the rate per 100. If the ratio fits once the charges are taken off, they are deducted; if
// it fits as it stands, or nothing fits, the amount is kept.
constexpr ChargesCase kChargesCases[] = {
    // d = 1; 1130/100 = 11.3 is not the rate, (1130 - 10)/100 = 11.2 is: charges included.
    {"per_unit_includes_charges", "11.20", "1130", "100", "10", "1120"},
    // 1120/100 = 11.2 is the rate: booked without the charges.
    {"per_unit_excludes_charges", "11.20", "1120", "100", "10", "1120"},
    // d = 1; 955/1000 = 0.955 to 3 decimals equals 95.5/100.
    {"per_100_excludes_charges", "95.50", "955", "1000", "5", "955"},
    // 960/1000 = 0.96 is not 0.955, (960 - 5)/1000 = 0.955 is.
    {"per_100_includes_charges", "95.50", "960", "1000", "5", "955"},
    // Neither ratio matches: the amount stays.
    {"no_match_keeps_amount", "10", "1130", "100", "10", "1130"},
    // d = 4 from the rate: 1123.4567/100 = 11.234567 rounds to 11.2346 = the rate.
    {"four_decimals", "11.2346", "1123.4567", "100", "1", "1123.4567"},
    // d + 2 = 6 decimals held with 4: 1.0046/100 = 0.010046 is 0.0100 when held, as is
    // 1.0046/100 = 0.010046 for the rate: booked without charges.
    {"per_100_beyond_four_decimals", "1.0046", "1.0046", "100", "0.5", "1.0046"},
    // M21: no currency amount to compare with.
    {"zero_currency_amount_keeps_amount", "11.2", "300", "0", "15", "300"},
    {"zero_rate_keeps_amount", "0", "1015", "1000", "15", "1015"},
};

class AmountAfterChargesTest : public ::testing::TestWithParam<ChargesCase> {};

TEST_P(AmountAfterChargesTest, WorkedOutByHand) {
  const ChargesCase& c = GetParam();
  // All four parameters have the same type, so a swapped pair would still compile. The order is
  // rate, amount, currency amount, charges.
  EXPECT_EQ(AmountAfterCharges(C(c.rate), C(c.amount), C(c.currency_amount), C(c.charges)),
            C(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, AmountAfterChargesTest, ::testing::ValuesIn(kChargesCases),
                         [](const auto& i) { return std::string(i.param.name); });

// One debit transaction with its expected values. Unlike the credit table it has no KID column,
// because every case expects an empty KID on the payment and its sub-payments.
struct DebitCase {
  const char* name;
  const char* tx;  // inside TxDtls
  const char* amount;
  const char* provision;
  const char* currency_code;
  const char* currency_amount;
  // Compared in every case, so 0.0 here means that the reader must leave the rate at zero.
  double rate;
  std::vector<std::string> sub_amounts;
};

// A debit amount is not simply reduced by the charges as a credit amount is. NOK 300 with 15 in
// charges stays 300 because there is no currency amount to compare with, while NOK 1130 for EUR
// 100 at 11.20 becomes 1120. The provision is reported either way, except for charge type 2, which
// is left out. The rate may stand under InstdAmt or under TxAmt.
const DebitCase kDebitCases[] = {
    {"eur_booked_with_charges",
     R"(<AmtDtls><InstdAmt><Amt Ccy="EUR">100.00</Amt><CcyXchg><XchgRate>11.20</XchgRate></CcyXchg></InstdAmt>)"
     R"(<TxAmt><Amt Ccy="NOK">1130.00</Amt></TxAmt></AmtDtls><Chrgs><Amt Ccy="NOK">10.00</Amt></Chrgs>)",
     "1120",
     "10",
     "EUR",
     "100",
     11.2,
     {}},
    {"eur_booked_without_charges",
     R"(<AmtDtls><InstdAmt><Amt Ccy="EUR">100.00</Amt><CcyXchg><XchgRate>11.20</XchgRate></CcyXchg></InstdAmt>)"
     R"(<TxAmt><Amt Ccy="NOK">1120.00</Amt></TxAmt></AmtDtls><Chrgs><Amt Ccy="NOK">10.00</Amt></Chrgs>)",
     "1120",
     "10",
     "EUR",
     "100",
     11.2,
     {}},
    {"sek_per_100_rate_from_transaction_amount",
     R"(<AmtDtls><InstdAmt><Amt Ccy="SEK">1000.00</Amt></InstdAmt><TxAmt><Amt Ccy="NOK">955.00</Amt>)"
     R"(<CcyXchg><XchgRate>95.50</XchgRate></CcyXchg></TxAmt></AmtDtls><Chrgs><Amt>5.00</Amt></Chrgs>)",
     "955",
     "5",
     "SEK",
     "1000",
     95.5,
     {}},
    {"charge_type_2_ignored",
     R"(<AmtDtls><TxAmt><Amt Ccy="NOK">500.00</Amt></TxAmt></AmtDtls>)"
     R"(<Chrgs><Amt Ccy="NOK">25.00</Amt><Tp><Prtry><Id>2</Id></Prtry></Tp></Chrgs>)",
     "500",
     "0",
     "",
     "0",
     0.0,
     {}},
    {"foreign_charges_times_rate",
     R"(<AmtDtls><InstdAmt><Amt Ccy="EUR">100.00</Amt><CcyXchg><XchgRate>11.25</XchgRate></CcyXchg></InstdAmt>)"
     R"(<TxAmt><Amt Ccy="NOK">1125.00</Amt></TxAmt></AmtDtls><Chrgs><Amt Ccy="EUR">1.00</Amt><Tp><Prtry><Id>1</Id></Prtry></Tp></Chrgs>)",
     "1125",
     "11.25",
     "EUR",
     "100",
     11.25,
     {}},
    {"charges_without_currency_amount",
     R"(<AmtDtls><TxAmt><Amt Ccy="NOK">300.00</Amt></TxAmt></AmtDtls><Chrgs><Amt Ccy="NOK">15.00</Amt></Chrgs>)",
     "300",
     "15",
     "",
     "0",
     0.0,
     {}},
    {"upper_case_nok_taken_over",
     R"(<AmtDtls><InstdAmt><Amt Ccy="NOK">1000.00</Amt></InstdAmt><TxAmt><Amt Ccy="NOK">1015.00</Amt></TxAmt></AmtDtls>)"
     R"(<Chrgs><Amt Ccy="NOK">15.00</Amt></Chrgs>)",
     "1015",
     "15",
     "NOK",
     "1000",
     0.0,
     {}},
    {"lower_case_nok_not_taken",
     R"(<AmtDtls><InstdAmt><Amt Ccy=" nok ">1000.00</Amt></InstdAmt><TxAmt><Amt>1000.00</Amt></TxAmt></AmtDtls>)",
     "1000",
     "0",
     "",
     "0",
     0.0,
     {}},
    // RateFactor (1130 - 10) / 100 = 11.2: the EUR 200 credit note is -2240.
    {"credit_note_converted_by_rate_factor",
     R"(<AmtDtls><InstdAmt><Amt Ccy="EUR">100.00</Amt><CcyXchg><XchgRate>11.20</XchgRate></CcyXchg></InstdAmt>)"
     R"(<TxAmt><Amt Ccy="NOK">1130.00</Amt></TxAmt></AmtDtls><Chrgs><Amt Ccy="NOK">10.00</Amt></Chrgs>)"
     R"(<RmtInf><Strd><RfrdDocAmt><CdtNoteAmt Ccy="EUR">200.00</CdtNoteAmt></RfrdDocAmt></Strd></RmtInf>)",
     "1120",
     "10",
     "EUR",
     "100",
     11.2,
     {"-2240"}},
};

class DebitCaseTest : public ::testing::TestWithParam<DebitCase> {};

// The same round as for credits, but with a DBIT entry and the debit reader: plain and prefixed
// documents must give equal payments.
TEST_P(DebitCaseTest, ReadsAmountsWorkedOutByHand) {
  const DebitCase& c = GetParam();
  const std::string xml = OneEntry(std::string("<TxDtls>") + c.tx + "</TxDtls>", "DBIT");
  for (const std::string& doc : {xml, WithNamespacePrefix(xml)}) {
    cISOcamt54out reader;
    auto payments = ReadText(reader, doc);
    ASSERT_TRUE(payments.has_value()) << reader.m_error;
    ASSERT_EQ(payments->Count(), 1u);
    Payment& p = payments->Item(1);
    EXPECT_EQ(p.Amount, C(c.amount));
    EXPECT_EQ(p.ProvisionAmount(), C(c.provision));
    EXPECT_EQ(p.CurrencyCode, c.currency_code);
    EXPECT_EQ(p.CurrencyAmount, C(c.currency_amount));
    EXPECT_DOUBLE_EQ(p.currencyRate, c.rate);
    // Must stop the test on a mismatch, since the loop fetches as many sub-payments as the case
    // expects.
    ASSERT_EQ(p.SubPayments().Count(), c.sub_amounts.size());
    for (std::size_t i = 0; i < c.sub_amounts.size(); ++i) {
      EXPECT_EQ(p.SubPayments().Item(i + 1).Amount, C(c.sub_amounts[i]));
      EXPECT_EQ(p.SubPayments().Item(i + 1).KID, "");
    }
    // No case carries a creditor reference or free text, so KID and TextTilGiro have to stay
    // empty.
    EXPECT_EQ(p.KID, "");
    EXPECT_EQ(p.TextTilGiro, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DebitCaseTest, ::testing::ValuesIn(kDebitCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The first transaction names debtor account A, and the second names none. A then stays in force
// for the rest of that notification, until the next one sets its own account.
TEST(Camt54outReader, DebtorAccountBecomesCurrentAccount) {
  const std::string xml = Camt054(
      Ntfctn(
          Ntry(
              "<TxDtls><Refs><EndToEndId>T1</EndToEndId></Refs><RltdPties><DbtrAcct><Id><Othr><Id>A"
              "</Id></Othr></Id></DbtrAcct><Cdtr><Nm>Leverandør AS</Nm></Cdtr><CdtrAcct><Id><Othr>"
              "<Id>98765432109</Id></Othr></Id></CdtrAcct></RltdPties></TxDtls>"
              "<TxDtls><Refs><EndToEndId>T2</EndToEndId></Refs></TxDtls>",
              "<BkTxCd><Prtry><Cd>ENTRY-D</Cd></Prtry></BkTxCd>", "DBIT"),
          "<Othr><Id>15030000001</Id></Othr>") +
      Ntfctn(Ntry("<TxDtls/>", {}, "DBIT"), "<IBAN>NO9386011117947</IBAN>", "555"));
  cISOcamt54out reader;
  auto payments = ReadText(reader, xml);
  ASSERT_TRUE(payments.has_value());
  ASSERT_EQ(payments->Count(), 3u);
  const Payment& t1 = payments->Item(1);
  EXPECT_EQ(t1.GiroPaidFrom, "A");
  EXPECT_EQ(t1.Name, "Leverandør AS");
  // For a debit, Giro is the creditor's account and GiroPaidFrom the account charged. The credit
  // reader puts the notification's own account in Giro instead.
  EXPECT_EQ(t1.Giro, "98765432109");
  EXPECT_EQ(t1.OrgNumber, "999888777");
  EXPECT_EQ(t1.BankRef, "BREF-1");
  EXPECT_EQ(t1.paymentdate.Text(), "2024-03-15");
  EXPECT_EQ(payments->Item(2).GiroPaidFrom, "A");
  // This transaction has no creditor name and no code of its own, so the name comes from the bank
  // code of the entry.
  EXPECT_EQ(payments->Item(2).Name, "ENTRY-D");
  EXPECT_EQ(payments->Item(3).GiroPaidFrom, "86011117947");  // a new notification starts afresh
  EXPECT_EQ(payments->Item(3).OrgNumber, "555");
  // The list holds both kinds of account in the order met: the notification's own 15030000001,
  // then A from the transaction, then the account of the second notification.
  ASSERT_EQ(reader.GiroSourceList.Count(), 3u);
  EXPECT_EQ(reader.GiroSourceList.Item(1), "15030000001");
  EXPECT_EQ(reader.GiroSourceList.Item(2), "A");
  EXPECT_EQ(reader.GiroSourceList.Item(3), "86011117947");
}

// An entry is skipped when its domain is CAMT and its family is ACCB. Either code alone is not
// enough, and the comparison is case-sensitive, so "camt" with ACCB is still read.
TEST(Camt54outReader, AccountServicingEntriesSkipped) {
  // Builds a debit entry whose reference says why it should be kept or skipped, so a wrong result
  // shows which rule failed.
  auto entry = [](const char* domain, const char* family, const char* ref) {
    return Ntry(std::string("<TxDtls><Refs><EndToEndId>") + ref + "</EndToEndId></Refs></TxDtls>",
                std::string("<BkTxCd><Domn><Cd>") + domain + "</Cd><Fmly><Cd>" + family +
                    "</Cd></Fmly></Domn></BkTxCd>",
                "DBIT");
  };
  const std::string xml =
      Camt054(Ntfctn(entry("CAMT", "ACCB", "skipped") + entry("CAMT", "OTHR", "other-family") +
                     entry("PMNT", "ACCB", "other-domain") + entry("camt", "ACCB", "lower-case")));
  cISOcamt54out reader;
  auto payments = ReadText(reader, xml);
  ASSERT_TRUE(payments.has_value());
  ASSERT_EQ(payments->Count(), 3u);
  EXPECT_EQ(payments->Item(1).Reference, "other-family");
  EXPECT_EQ(payments->Item(2).Reference, "other-domain");
  EXPECT_EQ(payments->Item(3).Reference, "lower-case");
}

TEST(Camt54outReader, OverflowEndsTheReadingWithReason) {
  // The charge of EUR 10 is converted with the rate 900000000000000, and the product
  // 9000000000000000 is outside the range of Currency. The failure must come back as an empty
  // result with a reason in m_error.
  const std::string xml = OneEntry(
      R"(<TxDtls><AmtDtls><InstdAmt><Amt Ccy="EUR">900000000000000</Amt><CcyXchg><XchgRate>)"
      R"(900000000000000</XchgRate></CcyXchg></InstdAmt><TxAmt><Amt>1</Amt></TxAmt></AmtDtls>)"
      R"(<Chrgs><Amt Ccy="EUR">10</Amt></Chrgs></TxDtls>)",
      "DBIT");
  cISOcamt54out reader;
  EXPECT_FALSE(ReadText(reader, xml).has_value());
  EXPECT_EQ(reader.m_error, "ReadDebitNotification: Overflow");
}

}  // namespace
}  // namespace sorvalen::test
