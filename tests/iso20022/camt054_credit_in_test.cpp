// camt.054 credit notification reader: per-transaction values and arithmetic worked out by hand,
// and the structure of notifications and entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "iso20022/in/readers.h"
#include "iso_in_support.h"

namespace sorvalen::test {
namespace {

// The parse result is dereferenced unchecked, so every amount text in the tables has to be a valid
// number, "0" included; an empty string is not a way to write zero.
Currency C(std::string_view text) { return *Currency::Parse(text); }

// One transaction with the values expected from it. Amounts are kept as text and parsed by C, so
// they compare exactly as fixed-point values and no binary fraction slips in.
struct CreditCase {
  const char* name;
  const char* tx;  // inside TxDtls
  const char* amount;
  const char* provision;
  const char* currency_code;
  const char* currency_amount;
  // 0.0 means that the rate is not compared for this case.
  double rate;
  // The length is also the expected number of sub-payments. sub_currency_amounts is read with the
  // same index, so both lists need equal length.
  std::vector<std::string> sub_amounts;           // sub-payment Amount
  std::vector<std::string> sub_currency_amounts;  // sub-payment CurrencyAmount ("0" when none)
  const char* kid;
};

// Charges are deducted from the booked amount and reported as the provision: 1000 - 15 = 985.
// Foreign charges are first converted with the exchange rate: EUR 2 at 11.5 is 23, and 1150 - 23 =
// 1127. Credit notes become negative sub-payments. The table is const and not constexpr because
// its rows hold vectors.
const CreditCase kCreditCases[] = {
    {"nok_charges_reduce_amount",
     R"(<AmtDtls><TxAmt><Amt Ccy="NOK">1000.00</Amt></TxAmt></AmtDtls><Chrgs><Amt Ccy="NOK">15.00</Amt></Chrgs>)",
     "985",
     "15",
     "",
     "0",
     0.0,
     {},
     {},
     ""},
    {"charges_without_currency_are_nok",
     R"(<AmtDtls><TxAmt><Amt>1000.00</Amt></TxAmt></AmtDtls><Chrgs><Amt>15.50</Amt></Chrgs>)",
     "984.5",
     "15.5",
     "",
     "0",
     0.0,
     {},
     {},
     ""},
    {"rate_kept_with_4_decimals",
     R"(<AmtDtls><InstdAmt><Amt Ccy="EUR">100.00</Amt></InstdAmt><TxAmt><Amt Ccy="NOK">1123.46</Amt>)"
     R"(<CcyXchg><XchgRate>11.23456</XchgRate></CcyXchg></TxAmt></AmtDtls>)",
     "1123.46",
     "0",
     "EUR",
     "100",
     11.2346,
     {},
     {},
     ""},
    {"nok_instructed_amount_not_taken",
     R"(<AmtDtls><InstdAmt><Amt Ccy="Nok">100.00</Amt></InstdAmt><TxAmt><Amt Ccy="NOK">100.00</Amt></TxAmt></AmtDtls>)",
     "100",
     "0",
     "",
     "0",
     0.0,
     {},
     {},
     ""},
    {"foreign_charges_times_rate",
     R"(<AmtDtls><InstdAmt><Amt Ccy="EUR">100.00</Amt></InstdAmt><TxAmt><Amt Ccy="NOK">1150.00</Amt>)"
     R"(<CcyXchg><XchgRate>11.5</XchgRate></CcyXchg></TxAmt></AmtDtls><Chrgs><Amt Ccy="EUR">2.00</Amt></Chrgs>)",
     "1127",
     "23",
     "EUR",
     "100",
     11.5,
     {},
     {},
     ""},
    {"nok_invoice_and_credit_note_with_kid",
     R"(<AmtDtls><TxAmt><Amt Ccy="NOK">400.00</Amt></TxAmt></AmtDtls><RmtInf>)"
     R"(<Strd><RfrdDocAmt><DuePyblAmt Ccy="NOK">500.00</DuePyblAmt></RfrdDocAmt><CdtrRefInf><Ref>000000012345</Ref></CdtrRefInf></Strd>)"
     R"(<Strd><RfrdDocAmt><CdtNoteAmt Ccy="NOK">100.00</CdtNoteAmt></RfrdDocAmt></Strd></RmtInf>)",
     "400",
     "0",
     "",
     "0",
     0.0,
     {"500", "-100"},
     {"0", "0"},
     "000000012345"},
    {"remitted_amount_used",
     R"(<AmtDtls><TxAmt><Amt Ccy="NOK">70.00</Amt></TxAmt></AmtDtls><RmtInf><Strd><RfrdDocAmt>)"
     R"(<RmtdAmt Ccy="NOK">70.00</RmtdAmt></RfrdDocAmt><CdtrRefInf><Ref>K7</Ref></CdtrRefInf></Strd></RmtInf>)",
     "70",
     "0",
     "",
     "0",
     0.0,
     {"70"},
     {"0"},
     "K7"},
    {"structured_without_amount_takes_transaction_amount",
     R"(<AmtDtls><TxAmt><Amt Ccy="NOK">250.00</Amt></TxAmt></AmtDtls><RmtInf><Strd><CdtrRefInf><Ref>K4</Ref></CdtrRefInf></Strd></RmtInf>)",
     "250",
     "0",
     "",
     "0",
     0.0,
     {"250"},
     {"0"},
     "K4"},
    // RateFactor (1150 - 50) / 100 = 11: the EUR 200 credit note is -2200.
    {"foreign_credit_note_converted_by_rate_factor",
     R"(<AmtDtls><InstdAmt><Amt Ccy="EUR">100.00</Amt></InstdAmt><TxAmt><Amt Ccy="NOK">1150.00</Amt></TxAmt></AmtDtls>)"
     R"(<Chrgs><Amt Ccy="NOK">50.00</Amt></Chrgs><RmtInf><Strd><RfrdDocAmt><CdtNoteAmt Ccy="EUR">200.00</CdtNoteAmt>)"
     R"(</RfrdDocAmt></Strd></RmtInf>)",
     "1100",
     "50",
     "EUR",
     "100",
     0.0,
     {"-2200"},
     {"-200"},
     ""},
    // RateFactor 1000 / 3 = 333.333...: USD 1 is 333.3333 and USD 2 is 666.6667, each rounded once.
    {"inexact_rate_factor_rounded_once",
     R"(<AmtDtls><InstdAmt><Amt Ccy="USD">3.00</Amt></InstdAmt><TxAmt><Amt Ccy="NOK">1000.00</Amt></TxAmt></AmtDtls>)"
     R"(<RmtInf><Strd><RfrdDocAmt><DuePyblAmt Ccy="USD">1.00</DuePyblAmt></RfrdDocAmt></Strd>)"
     R"(<Strd><RfrdDocAmt><DuePyblAmt Ccy="USD">2.00</DuePyblAmt></RfrdDocAmt></Strd></RmtInf>)",
     "1000",
     "0",
     "USD",
     "3",
     0.0,
     {"333.3333", "666.6667"},
     {"1", "2"},
     ""},
    // Without an instructed amount RateFactor is 0, so a foreign document amount converts to 0.
    {"foreign_document_without_currency_amount",
     R"(<AmtDtls><TxAmt><Amt Ccy="NOK">10.00</Amt></TxAmt></AmtDtls><RmtInf><Strd><RfrdDocAmt>)"
     R"(<DuePyblAmt Ccy="EUR">1.00</DuePyblAmt></RfrdDocAmt></Strd></RmtInf>)",
     "10",
     "0",
     "",
     "0",
     0.0,
     {"0"},
     {"1"},
     ""},
};

class CreditCaseTest : public ::testing::TestWithParam<CreditCase> {};

// Each case passes through the reader as the single transaction of a single entry, in plain and
// prefixed form, so Count must be 1 before the first payment is looked at.
TEST_P(CreditCaseTest, ReadsAmountsWorkedOutByHand) {
  const CreditCase& c = GetParam();
  const std::string xml = OneEntry(std::string("<TxDtls>") + c.tx + "</TxDtls>");
  for (const std::string& doc : {xml, WithNamespacePrefix(xml)}) {
    cISOcamt54in reader;
    auto payments = ReadText(reader, doc);
    // m_error is printed here because it tells why a reading gave no collection.
    ASSERT_TRUE(payments.has_value()) << reader.m_error;
    ASSERT_EQ(payments->Count(), 1u);
    Payment& p = payments->Item(1);
    EXPECT_EQ(p.Amount, C(c.amount));
    EXPECT_EQ(p.ProvisionAmount(), C(c.provision));
    EXPECT_EQ(p.CurrencyCode, c.currency_code);
    EXPECT_EQ(p.CurrencyAmount, C(c.currency_amount));
    if (c.rate != 0.0) {
      EXPECT_DOUBLE_EQ(p.currencyRate, c.rate);
    }
    EXPECT_EQ(p.KID, c.kid);
    const std::size_t subs = p.SubPayments().Count();
    // This has to be an ASSERT: the loop below uses the sub-payment number as index into the
    // expected lists, and a longer result would read past their end.
    ASSERT_EQ(subs, c.sub_amounts.size());
    // AmountDetails must equal the sum of the sub-payments as rounded, for example 500 - 100 =
    // 400, or 333.3333 + 666.6667 = 1000.
    Currency total;
    for (std::size_t i = 0; i < subs; ++i) {
      // Collections count from 1 while the expected lists count from 0.
      const Payment& s = p.SubPayments().Item(i + 1);
      EXPECT_EQ(s.Amount, C(c.sub_amounts[i])) << "sub-payment " << i + 1;
      EXPECT_EQ(s.CurrencyAmount, C(c.sub_currency_amounts[i])) << "sub-payment " << i + 1;
      total += s.Amount;
    }
    EXPECT_EQ(p.AmountDetails, total);
  }
}

// GoogleTest builds the test names from the name field, so names must be unique and hold nothing
// but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, CreditCaseTest, ::testing::ValuesIn(kCreditCases),
                         [](const auto& i) { return std::string(i.param.name); });

// Three transactions in one entry show the order of the fallbacks. A debtor name is used when
// there is one, then the transaction's own bank code, then the code of the entry. EndToEndId is
// preferred to PmtInfId as the reference.
TEST(Camt54inReader, TextsReferencesAndNames) {
  const std::string xml = Camt054(Ntfctn(Ntry(
      "<TxDtls><Refs><PmtInfId>PI</PmtInfId></Refs><BkTxCd><Prtry><Cd>TXCODE</Cd></Prtry></BkTxCd>"
      "<RltdPties><DbtrAcct><Id><Othr><Id>12345678903</Id></Othr></Id></DbtrAcct></RltdPties>"
      "<RmtInf><Ustrd>Faktura 1</Ustrd><Ustrd>Faktura 2</Ustrd></RmtInf></TxDtls>"
      "<TxDtls><Refs><EndToEndId>E2E</EndToEndId><PmtInfId>PI</PmtInfId></Refs>"
      "<RltdPties><Dbtr><Nm>Kari Nordmann</Nm></Dbtr></RltdPties></TxDtls>"
      "<TxDtls><Refs><AcctSvcrRef>TXREF</AcctSvcrRef></Refs></TxDtls>",
      "<BkTxCd><Prtry><Cd>ENTRYCODE</Cd></Prtry></BkTxCd>")));
  cISOcamt54in reader;
  auto payments = ReadText(reader, xml);
  ASSERT_TRUE(payments.has_value());
  ASSERT_EQ(payments->Count(), 3u);
  const Payment& a = payments->Item(1);
  EXPECT_EQ(a.Name, "TXCODE");
  EXPECT_EQ(a.Reference, "PI");
  EXPECT_EQ(a.GiroPaidFrom, "12345678903");
  // Every Ustrd line is followed by a full stop, the last one too, and no space is put between
  // them.
  EXPECT_EQ(a.TextTilGiro, "Faktura 1.Faktura 2.");
  EXPECT_EQ(a.Giro, "86011117947");
  EXPECT_EQ(a.BankRef, "BREF-1");
  EXPECT_TRUE(a.paymentdate.IsText());
  EXPECT_EQ(a.paymentdate.Text(), "2024-03-15");
  EXPECT_EQ(payments->Item(2).Name, "Kari Nordmann");
  EXPECT_EQ(payments->Item(2).Reference, "E2E");
  EXPECT_EQ(payments->Item(3).Name, "ENTRYCODE");
  EXPECT_EQ(payments->Item(3).BankRef, "BREF-1");  // the entry's reference comes first
  EXPECT_EQ(reader.OrgNumber, "999888777");
}

// Three notifications with five entries give four payments: two from the first, whose batch entry
// has no TxDtls, and one from each of the others.
TEST(Camt54inReader, NotificationsAccountsAndEntries) {
  const std::string tx = "<TxDtls><Refs><EndToEndId>T</EndToEndId></Refs></TxDtls>";
  // The booking date is given as DtTm and not as Dt, and the entry has no reference of its own.
  // The date therefore stays an empty text, and BankRef falls back to the transaction's
  // AcctSvcrRef.
  const std::string no_date_entry =
      "<Ntry><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><DtTm>2024-03-17T08:00:00</DtTm></BookgDt>"
      "<NtryDtls><TxDtls><Refs><AcctSvcrRef>TXREF</AcctSvcrRef></Refs></TxDtls></NtryDtls></Ntry>";
  const std::string xml = Camt054(
      Ntfctn(Ntry(tx) + "<Ntry><NtryDtls><Btch><NbOfTxs>1</NbOfTxs></Btch></NtryDtls></Ntry>" +
                 no_date_entry,
             "<IBAN>NO9386011117947</IBAN>", "111111111") +
      Ntfctn(Ntry(tx), "<Othr><Id>86011117947</Id></Othr>", "222222222") +
      Ntfctn(Ntry(tx), "<Othr><Id>12345678903</Id></Othr><IBAN>NO9386011117947</IBAN>", "333"));
  cISOcamt54in reader;
  auto payments = ReadText(reader, xml);
  ASSERT_TRUE(payments.has_value());
  ASSERT_EQ(payments->Count(), 4u);  // the entry without transaction details gives none
  // The account is the IBAN without its first four characters: NO9386011117947 becomes
  // 86011117947.
  EXPECT_EQ(payments->Item(1).Giro, "86011117947");
  EXPECT_TRUE(payments->Item(2).paymentdate.IsText());
  EXPECT_EQ(payments->Item(2).paymentdate.Text(), "");
  EXPECT_EQ(payments->Item(2).BankRef, "TXREF");
  EXPECT_EQ(payments->Item(3).Giro, "86011117947");
  // When an account has both an Othr number and an IBAN, the Othr number is the one used.
  EXPECT_EQ(payments->Item(4).Giro, "12345678903");
  // The first two notifications name the same account, once as IBAN and once as a plain number, so
  // it is listed once and three notifications give two accounts.
  ASSERT_EQ(reader.GiroSourceList.Count(), 2u);
  EXPECT_EQ(reader.GiroSourceList.Item(1), "86011117947");
  EXPECT_NE(reader.GiroSourceList.Find("86011117947"), nullptr);  // keyed by itself
  EXPECT_EQ(reader.GiroSourceList.Item(2), "12345678903");
  // The reader keeps one OrgNumber, and the last notification's value replaces the earlier ones.
  EXPECT_EQ(reader.OrgNumber, "333");
}

// The text is cut to the date part and not converted. The empty TxDtls still counts as a
// transaction and gives a payment.
TEST(Camt54inReader, BookingDateTextKeepsTenCharacters) {
  const std::string xml =
      Camt054(Ntfctn("<Ntry><BookgDt><Dt>2024-03-18T00:00:00</Dt></BookgDt><NtryDtls><TxDtls/></"
                     "NtryDtls></Ntry>"));
  cISOcamt54in reader;
  auto payments = ReadText(reader, xml);
  ASSERT_TRUE(payments.has_value());
  ASSERT_EQ(payments->Count(), 1u);
  EXPECT_EQ(payments->Item(1).paymentdate.Text(), "2024-03-18");
}

// A converted amount outside the fixed-point range ends the whole reading with the reason.
TEST(Camt54inReader, OverflowEndsTheReadingWithReason) {
  // The first transaction is valid on its own, yet no collection comes back, so callers do not get
  // a partial result. In the second, the rate factor is 900000000000000 / 0.0001, and the EUR 1000
  // document amount is multiplied by that.
  const std::string xml = OneEntry(
      "<TxDtls><AmtDtls><TxAmt><Amt>1.00</Amt></TxAmt></AmtDtls></TxDtls>"
      R"(<TxDtls><AmtDtls><InstdAmt><Amt Ccy="EUR">0.0001</Amt></InstdAmt><TxAmt><Amt Ccy="NOK">)"
      R"(900000000000000</Amt></TxAmt></AmtDtls><RmtInf><Strd><RfrdDocAmt><DuePyblAmt Ccy="EUR">)"
      R"(1000</DuePyblAmt></RfrdDocAmt></Strd></RmtInf></TxDtls>)");
  cISOcamt54in reader;
  EXPECT_FALSE(ReadText(reader, xml).has_value());
  // The reason is preceded by the name of the reading step, which differs between the credit and
  // the debit reader.
  EXPECT_EQ(reader.m_error, "ReadCreditNotification: Overflow");
}

}  // namespace
}  // namespace sorvalen::test
