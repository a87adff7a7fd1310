// cTelepay reading: return records "AH202", assembled from four lines of 80.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/fixed_width.h"
#include "support/paths.h"
#include "telepay/telepay_file.h"

namespace sorvalen {
namespace {

using Parts = std::vector<std::pair<int, std::string>>;

// A 320-character return record of the type ("00", "21", ...): blanks, "AH202" in 1-5, the
// record name in 41-48, then each ASCII text at its 1-based position.
// Positions count characters (a UTF-8 sequence is one).
std::string Record(const std::string& type, const Parts& parts = {}, const char* header = "AH202") {
  // One string per character, not per byte, so that a letter of several UTF-8 bytes still takes a
  // single position.
  std::vector<std::string> chars(320, " ");
  // Parts are laid down in order and a later one overwrites an earlier one. A part {41, "XETFOR"}
  // therefore turns "BETFOR21" into "XETFOR21".
  Parts all = {{1, header}, {41, "BETFOR" + type}};
  all.insert(all.end(), parts.begin(), parts.end());
  for (const auto& [pos, text] : all) {
    std::size_t at = static_cast<std::size_t>(pos - 1);
    for (std::size_t i = 0; i < text.size(); ++at) {
      // Takes a lead byte with the continuation bytes (10xxxxxx) after it: "Ø" is C3 98, so n
      // becomes 2 while the position moves on by one. A raw Latin-1 byte such as C6 is no
      // continuation byte and counts as one character.
      std::size_t n = 1;
      while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
      // A part that runs past position 320 throws here instead of making the record longer.
      chars.at(at) = text.substr(i, n);
      i += n;
    }
  }
  std::string rec;
  for (const auto& c : chars) rec += c;
  return rec;
}

// The record as four lines of 80 characters, each ended by eol.
std::string Lines(const std::string& rec, const char* eol = "\n") {
  std::string out;
  // The pieces start at positions 1, 81, 161 and 241.
  for (int i = 0; i < 4; ++i) out += SubField(rec, i * 80 + 1, 80, false) + eol;
  return out;
}

std::string Batch(const std::vector<std::string>& records, const char* eol = "\n") {
  std::string out = Lines(Record("00", {{49, "00123456789"}}), eol);
  for (const auto& r : records) out += Lines(r, eol);
  return out + Lines(Record("99"), eol);
}

// A transfer of 123.45 dated 31 January 2024. Since more comes last, it can replace a default
// field, but only as many characters as it has: four letters at 129 replace "Kari" and leave "
// Nordmann".
std::string B21(const std::string& debit, const Parts& more = {}) {
  Parts p = {{60, debit},   {118, "12345678903"}, {129, "Kari Nordmann"},   {159, "Gate 1"},
             {219, "0150"}, {223, "OSLO"},        {269, "000000000012345"}, {289, "240131"}};
  p.insert(p.end(), more.begin(), more.end());
  return Record("21", p);
}

// An invoice line. The amount should be 15 digits, which fill 258-272 and leave the sign in 273
// blank, read as positive; a "K" put there through more makes it negative.
std::string B23(const std::string& amount, const Parts& more = {}) {
  Parts p = {{81, "Faktura 1"}, {201, "1234567890"}, {228, "REF-1"}, {258, amount}, {274, "INV-1"}};
  p.insert(p.end(), more.begin(), more.end());
  return Record("23", p);
}

// Hands the text over in memory, so these tests do not go through a file.
// EnumPaymentsReadsLatin1File covers that way in.
std::optional<Collection<Payment>> Read(cTelepay& reader, const std::string& text) {
  return reader.EnumPaymentsSB(StringBuffer(text));
}

TEST(TelepayReader, DomesticTransferWithTwoInvoices) {
  // Both line endings must give the same result. Each pass has its own reader, because the error
  // text and the account list are kept in the reader.
  for (const char* eol : {"\n", "\r\n"}) {
    cTelepay reader;
    auto got = Read(reader, Batch({B21("98765432109", {{301, "D"}}), B23("000000000010000"),
                                   B23("000000000012345", {{273, "K"}, {297, "S"}})},
                                  eol));
    ASSERT_TRUE(got) << eol;
    ASSERT_EQ(got->Count(), 1u);
    Payment& p = got->Item(1);
    EXPECT_EQ(p.OrgNumber, "");  // BETFOR21 49-59 are blank here
    EXPECT_EQ(p.Name, "Kari Nordmann");
    EXPECT_EQ(p.Address, "Gate 1");
    EXPECT_EQ(p.PostalCode, "0150");
    EXPECT_EQ(p.City, "OSLO");
    EXPECT_EQ(p.Giro, "12345678903");
    EXPECT_EQ(p.GiroPaidFrom, "98765432109");
    // The payment keeps the amount of its own BETFOR21 field, even though the invoices below add
    // up to something else.
    EXPECT_EQ(p.Amount.ToString(), "123.45");
    EXPECT_EQ(p.paymentdate, DateValue::FromYmd(2024, 1, 31));
    EXPECT_EQ(p.DeleteMessage,
              "Melding fra bank: Cancellation cause(D);Cancelled due to lack of funds.");
    ASSERT_EQ(p.SubPayments().Count(), 2u);
    const Payment& s1 = p.SubPayments().Item(1);
    EXPECT_EQ(s1.Amount.ToString(), "100");
    EXPECT_EQ(s1.message, "Faktura 1");
    EXPECT_EQ(s1.KID, "1234567890");
    EXPECT_EQ(s1.Reference, "REF-1");
    EXPECT_EQ(s1.InvoiceNumber, "INV-1");
    EXPECT_EQ(s1.DeleteMessage, "");
    const Payment& s2 = p.SubPayments().Item(2);
    EXPECT_EQ(s2.Amount.ToString(), "-123.45");  // "K" in 273
    EXPECT_EQ(s2.DeleteMessage,                  // the cause of a BETFOR23 goes to the sub-payment
              "Melding fra bank: Cancellation cause(S);Electronic cancellation sent in file by "
              "customer.");
    // The sum of the sub-payments with their signs: 100 - 123.45 = -23.45.
    EXPECT_EQ(p.AmountDetails.ToString(), "-23.45");
    EXPECT_EQ(reader.OrgNumber, "00123456789");  // leading zeros kept
    EXPECT_EQ(reader.m_error, "");
  }
}

struct CauseCase {
  const char* cause;
  const char* want;
};

// The code is case-sensitive: "D" has a text in the test above, while "d" here gives none. An
// unknown code such as "X" leaves the message empty and the payment is still returned.
TEST(TelepayReader, CancellationCauses) {
  const CauseCase cases[] = {
      {"B", "Melding fra bank: Cancellation cause(B);Cancelled by the bank."},
      {"F", "Melding fra bank: Cancellation cause(F);Expired unclaimed money order."},
      {"K",
       "Melding fra bank: Cancellation cause(K);Payee\xE2\x80\x99s account closed or "
       "non-existent."},
      {"O", "Melding fra bank: Cancellation cause(O);Cancelled online by customer."},
      {"d", ""},
      {"X", ""},
  };
  for (const auto& c : cases) {
    cTelepay reader;
    auto got = Read(reader, Batch({B21("1", {{301, c.cause}})}));
    ASSERT_TRUE(got && got->Count() == 1) << c.cause;
    EXPECT_EQ(got->Item(1).DeleteMessage, c.want) << c.cause;
  }
}

struct DateCase {
  const char* field;
  DateValue want;
};

// The field is yymmdd with a two-digit year: 24 is read as 2024 and 95 as 1995. Zeros and blanks
// both mean no date and give a default DateValue, without losing the payment.
TEST(TelepayReader, ExecutionDates) {
  const DateCase cases[] = {{"000000", DateValue{}},
                            {"240131", DateValue::FromYmd(2024, 1, 31)},
                            {"950101", DateValue::FromYmd(1995, 1, 1)},
                            {"      ", DateValue{}}};
  for (const auto& c : cases) {
    cTelepay reader;
    auto got = Read(reader, Batch({B21("1", {{289, c.field}})}));
    ASSERT_TRUE(got && got->Count() == 1) << c.field;
    EXPECT_EQ(got->Item(1).paymentdate, c.want) << c.field;
  }
}

// The list follows first appearance, not numeric order, and the third transfer adds nothing to it
// because its account is already there. The payments themselves are not merged.
TEST(TelepayReader, DebtorAccountsOncePerAccountInOrder) {
  cTelepay reader;
  auto got = Read(reader, Batch({B21("22222222222"), B21("11111111111"), B21("22222222222")}));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Count(), 3u);
  ASSERT_EQ(reader.GiroSourceList.Count(), 2u);
  EXPECT_EQ(reader.GiroSourceList.Item(1), "22222222222");
  EXPECT_EQ(reader.GiroSourceList.Item(2), "11111111111");
}

// The structure of the file: which records reach the result.
struct StructureCase {
  const char* name;
  std::string text;
  // The number of payments expected in the result, over the whole text.
  std::size_t payments;
};

TEST(TelepayReader, RecordAssembly) {
  const std::string b21 = Lines(B21("1"));
  const std::string b00 = Lines(Record("00"));
  const std::string b99 = Lines(Record("99"));
  // A transfer counts only after a BETFOR00 and before the next BETFOR99, so two batches give 1 +
  // 2 = 3. An empty line where a record would start ends reading, and the transfer behind it is
  // lost. A record cut off after one of its four lines is skipped, but the last case shows that
  // neither the closing BETFOR99 nor the final line break is required.
  const StructureCase cases[] = {
      {"outgoing_batch_AH200", Lines(Record("00", {}, "AH200")) + Lines(Record("21", {}, "AH200")),
       0},
      {"empty_line_ends_reading", b00 + b21 + "\n" + b21 + b99, 1},
      {"crlf_empty_line_ends_reading", b00 + b21 + "\r\n" + b21 + b99, 1},
      {"transfer_outside_batch", b21 + b00 + b99 + b21, 0},
      {"betfor02_skipped", b00 + Lines(Record("02", {{60, "x"}})) + b21 + b99, 1},
      {"not_betfor_skipped", b00 + Lines(Record("21", {{41, "XETFOR"}})) + b21 + b99, 1},
      {"two_batches", b00 + b21 + b99 + b00 + b21 + b21 + b99, 3},
      {"one_line_record_skipped", b00 + Record("21").substr(0, 80) + "\n", 0},
      {"no_trailing_line_break", b00 + b21.substr(0, b21.size() - 1), 1},
  };
  for (const auto& c : cases) {
    cTelepay reader;
    auto got = Read(reader, c.text);
    // A text without payments still gives a result, an empty one. No result at all is a different
    // outcome, as for the missing file further down.
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(got->Count(), c.payments) << c.name;
  }
}

// A bank that trims trailing blanks sends short lines: each is padded back to 80.
TEST(TelepayReader, ShortLinesArePadded) {
  std::string text = Lines(Record("00", {{49, "00123456789"}}));
  const std::string rec = B21("98765432109");
  // Trimming leaves the lines at 70, 80, 66 and 54 characters. Joined without padding, each field
  // after the first line would sit at least 10 positions too early, so City at 223 and the date at
  // 289 would be misread.
  for (int i = 0; i < 4; ++i) {
    std::string line = rec.substr(i * 80, 80);
    // For a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line
    // is erased.
    line.erase(line.find_last_not_of(' ') + 1);  // a line of blanks becomes empty
    text += line + "\r\n";
  }
  cTelepay reader;
  auto got = Read(reader, text);
  ASSERT_TRUE(got && got->Count() == 1);
  EXPECT_EQ(got->Item(1).City, "OSLO");
  EXPECT_EQ(got->Item(1).paymentdate, DateValue::FromYmd(2024, 1, 31));
  EXPECT_EQ(got->Item(1).Amount.ToString(), "123.45");
}

TEST(TelepayReader, ForeignTransfer) {
  // BETFOR01 opens the payment and carries its money fields. With the implied decimals 105000 is
  // 1050.00, 10000 is 100.00 and 1500 is 15.00; the rate 001050000000 is read as 1050000000 /
  // 100000000 = 10.5.
  const std::string b01 = Record("01", {{49, "00123456789"},
                                        {60, "98765432109"},
                                        {81, "240315"},
                                        {87, "MY-REF"},
                                        {120, "USD"},
                                        {191, "001050000000"},
                                        {215, "0000000000105000"},
                                        {231, "0000000000010000"},
                                        {272, "000001500"},
                                        {310, "2"}});
  // The payee comes in a record of its own and is added to the payment that BETFOR01 opened, so
  // the count stays at one.
  const std::string b03 = Record("03", {{60, "98765432109"},
                                        {81, "DE89370400440532013000"},
                                        {116, "ÆØÅ GmbH"},
                                        {151, "Strasse 1"},
                                        {221, "Berlin"},
                                        {256, "DE"}});
  // The invoice gives its amount only in the transfer's currency: 10000 is 100.00 USD.
  const std::string b04 = Record("04", {{60, "98765432109"},
                                        {116, "INV-9"},
                                        {151, "000000000010000"},
                                        {173, "Invoice 9"},
                                        {234, "B"}});
  cTelepay reader;
  auto got = Read(reader, Batch({b01, b03, b04}));
  ASSERT_TRUE(got);
  ASSERT_EQ(got->Count(), 1u);
  Payment& p = got->Item(1);
  EXPECT_EQ(p.OrgNumber, "00123456789");
  EXPECT_EQ(p.Reference, "MY-REF");
  EXPECT_EQ(p.paymentdate, DateValue::FromYmd(2024, 3, 15));
  EXPECT_EQ(p.CurrencyCode, "USD");
  EXPECT_DOUBLE_EQ(p.currencyRate, 10.5);
  EXPECT_EQ(p.Amount.ToString(), "1050");
  EXPECT_EQ(p.CurrencyAmount.ToString(), "100");
  EXPECT_DOUBLE_EQ(p.Provision(), 15.0);
  EXPECT_EQ(p.StoredProvisionCode(), 2);
  EXPECT_EQ(p.Name, "ÆØÅ GmbH");
  EXPECT_EQ(p.Giro, "DE89370400440532013000");
  EXPECT_EQ(p.Address, "Strasse 1\r\nBerlin");
  EXPECT_EQ(p.countrycode, "DE");
  ASSERT_EQ(p.SubPayments().Count(), 1u);
  const Payment& s = p.SubPayments().Item(1);
  EXPECT_EQ(s.CurrencyAmount.ToString(), "100");
  // The local amount is derived from the two totals of BETFOR01, not read from BETFOR04.
  EXPECT_EQ(s.Amount.ToString(), "1050");  // 100 at the rate 1050 / 100
  EXPECT_EQ(s.CurrencyCode, "USD");
  EXPECT_EQ(s.Reference, "INV-9");
  // The text at 173 and the cause at 234 are looked for on the transfer, whereas the cause of a
  // BETFOR23 goes to its sub-payment.
  EXPECT_EQ(p.message, "Invoice 9");
  EXPECT_EQ(p.DeleteMessage, "Melding fra bank: Cancellation cause(B);Cancelled by the bank.");
  // The three records name the same debit account, which is listed once.
  ASSERT_EQ(reader.GiroSourceList.Count(), 1u);
}

TEST(TelepayReader, ForeignTransferWithBlankAmountIsDroppedAndNamed) {
  // Positions 215-230 are left blank. This amount is read strictly, so a blank is an error and not
  // zero.
  const std::string b01 = Record("01", {{60, "98765432109"}, {231, "0000000000010000"}});
  const std::string b04 = Record("04", {{151, "000000000010000"}});
  cTelepay reader;
  auto got = Read(reader, Batch({b01, b04}));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Count(), 0u);
  // Nothing follows the last colon because the rejected field is blank. The BETFOR04 after the
  // dropped transfer adds no message of its own.
  EXPECT_EQ(reader.m_error, "BETFOR01: line 5: amount is not a number: ");
}

// Amount fields are digits only, whatever the locale: a lenient amount with a decimal separator
// reads as 0, a strict one (BETFOR01) drops its transfer.
struct AmountFieldCase {
  const char* name;
  std::vector<std::string> records;
  // An empty text also sets the expected number of payments to 0, so it must not be nullptr: the
  // test dereferences it.
  const char* amount;      // of the one payment kept, "" when none is
  const char* sub_amount;  // of its first sub-payment, "" when none, nullptr: not looked at
  const char* error;
};

TEST(TelepayReader, AmountFieldsAreDigitsOnly) {
  // Both amounts are parameters, so a case can spoil one of them and leave the other valid.
  auto b01 = [](const std::string& debited, const std::string& transferred) {
    return Record("01", {{60, "98765432109"}, {215, debited}, {231, transferred}});
  };
  const std::string b04 = Record("04", {{60, "98765432109"}, {151, "000000000010000"}});
  // A lenient field with a separator keeps its record and reports nothing: the BETFOR23 with
  // "00000000100,000" still gives a sub-payment, of amount 0. In BETFOR01 one bad amount of the
  // two is enough to drop the transfer, and the error quotes the field as it stood.
  const AmountFieldCase cases[] = {
      {"b21_digits", {B21("1"), B23("000000000010000")}, "123.45", "100", ""},
      {"b21_comma_reads_0", {B21("1", {{269, "0000000123,4500"}})}, "0", "", ""},
      {"b21_point_reads_0", {B21("1", {{269, "0000000123.4500"}})}, "0", "", ""},
      {"b23_comma_reads_0", {B21("1"), B23("00000000100,000")}, "123.45", "0", ""},
      {"b01_digits", {b01("0000000000010000", "0000000000010000"), b04}, "100", nullptr, ""},
      {"b01_debited_comma",
       {b01("000000000100,000", "0000000000010000"), b04},
       "",
       "",
       "BETFOR01: line 5: amount is not a number: 000000000100,000"},
      {"b01_transferred_point",
       {b01("0000000000010000", "000000000100.000"), b04},
       "",
       "",
       "BETFOR01: line 5: amount is not a number: 000000000100.000"},
  };
  for (const auto& c : cases) {
    cTelepay reader;
    auto got = Read(reader, Batch(c.records));
    ASSERT_TRUE(got) << c.name;
    ASSERT_EQ(got->Count(), *c.amount ? 1u : 0u) << c.name;
    if (*c.amount) {
      const Payment& p = got->Item(1);
      EXPECT_EQ(p.Amount.ToString(), c.amount) << c.name;
      const Collection<Payment>* subs = p.SubPaymentsIfAny();
      if (c.sub_amount) {
        // The pointer can be null when there are no sub-payments, which counts as 0 here. The
        // check on the next line keeps it from being dereferenced in that case.
        ASSERT_EQ(subs ? subs->Count() : 0u, *c.sub_amount ? 1u : 0u) << c.name;
        if (*c.sub_amount) {
          EXPECT_EQ(subs->Item(1).Amount.ToString(), c.sub_amount) << c.name;
        }
      }
    }
    EXPECT_EQ(reader.m_error, c.error) << c.name;
  }
}

TEST(TelepayReader, InvoiceBeforeAnyTransferIsNamed) {
  cTelepay reader;
  auto got = Read(reader, Batch({B23("000000000010000"), B21("1")}));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->Count(), 1u);
  // The invoice is not kept for the transfer that follows. The error does not stop reading either,
  // since that transfer is returned.
  EXPECT_EQ(got->Item(1).SubPayments().Count(), 0u);
  EXPECT_EQ(reader.m_error,
            "BETFOR23: line 5: no transfer record (BETFOR01 or BETFOR21) before this record");
}

// The result is true when the record starts a new transfer that could be read. False covers two
// cases: a record that adds to the payment passed in, such as BETFOR23, and a BETFOR01 whose
// amounts are rejected.
TEST(TelepayReader, InterpretBetforResult) {
  cTelepay reader;
  Payment p;
  EXPECT_TRUE(reader.InterpretBetfor(21, B21("11111111111"), p));
  EXPECT_FALSE(reader.InterpretBetfor(23, B23("000000000010000"), p));
  EXPECT_EQ(p.SubPayments().Count(), 1u);
  EXPECT_FALSE(reader.InterpretBetfor(1, Record("01"), p));  // blank strict amounts
  // One digit followed by blanks is enough for a strict amount; the field need not be filled with
  // zeros.
  EXPECT_TRUE(reader.InterpretBetfor(1, Record("01", {{215, "1"}, {231, "2"}}), p));
  // Only the BETFOR21 had an account at position 60. The blank field of the BETFOR01 records adds
  // no entry.
  EXPECT_EQ(reader.GiroSourceList.Count(), 1u);
}

TEST(TelepayReader, WageLinesAndForeignRate) {
  // A wage line: 50000 is 500.00. The "Ø" in "LØNN" takes one position, so the cause still lands
  // at 297.
  const std::string b22 = Record(
      "22",
      {{81, "12345678903"}, {92, "Ola"}, {122, "000000000050000"}, {138, "LØNN"}, {297, "O"}});
  cTelepay reader;
  auto got = Read(reader, Batch({B21("1"), b22}));
  ASSERT_TRUE(got && got->Count() == 1);
  Payment& p = got->Item(1);
  ASSERT_EQ(p.SubPayments().Count(), 1u);
  EXPECT_EQ(p.SubPayments().Item(1).Amount.ToString(), "500");
  EXPECT_EQ(p.SubPayments().Item(1).Giro, "12345678903");
  EXPECT_EQ(p.SubPayments().Item(1).Name, "Ola");
  EXPECT_EQ(p.SubPayments().Item(1).Reference, "LØNN");
  // The cause of a BETFOR22 is expected on the transfer, not on the wage line's sub-payment as
  // with a BETFOR23.
  EXPECT_EQ(p.DeleteMessage,
            "Melding fra bank: Cancellation cause(O);Cancelled online by customer.");
}

TEST(TelepayReader, EnumPaymentsReadsLatin1File) {
  const std::string dir = test::TempDir("telepay_reader_latin1");
  // The name is written as raw Latin-1 bytes, not UTF-8. Four of them cover "Kari", so the reader
  // must convert them to get "ÆØÅÆ Nordmann".
  std::string text = Batch({B21("1", {{129, "\xC6\xD8\xC5\xC6"}})}, "\r\n");
  test::WriteFileBytes(dir + "/ret.txt", text);
  cTelepay reader;
  auto got = reader.EnumPayments(dir + "/ret.txt");
  ASSERT_TRUE(got && got->Count() == 1);
  EXPECT_EQ(got->Item(1).Name, "ÆØÅÆ Nordmann");
  // A file that is not there gives no result, which a caller can tell from a file without
  // payments.
  EXPECT_FALSE(reader.EnumPayments(dir + "/missing"));
}

// Positions count characters: a record with letters beyond ASCII, in a field and past the 80th
// character of a line, reads its later fields at the same positions as an ASCII record.
TEST(TelepayReader, NonAsciiRecordKeepsPositions) {
  // The name's six characters cover "Kari N", which leaves "ordmann" behind them. The address
  // starts at 159, so "Ga" ends the second line and "te øst" begins the third.
  const std::string rec = B21("1", {{129, "\u00C6r\u00F8 \u00C5s"}, {159, "Gate \u00F8st"}});
  std::string text = Lines(Record("00", {{49, "00123456789"}}), "\r\n");
  // Two extra letters follow the 80th character of each line. They have to be dropped: if they
  // were kept, the later fields would move by two positions per line.
  for (int i = 0; i < 4; ++i) text += SubField(rec, i * 80 + 1, 80, false) + "\u00D8\u00D8\r\n";
  text += Lines(B23("000000000000100", {{81, "Fakt\u00FAra"}}), "\r\n");
  text += Lines(Record("99"), "\r\n");
  cTelepay reader;
  auto got = Read(reader, text);
  ASSERT_TRUE(got && got->Count() == 1) << reader.m_error;
  Payment& p = got->Item(1);
  EXPECT_EQ(p.Name, "\u00C6r\u00F8 \u00C5sordmann");
  EXPECT_EQ(p.Address, "Gate \u00F8st");
  EXPECT_EQ(p.PostalCode, "0150");
  EXPECT_EQ(p.City, "OSLO");
  EXPECT_EQ(p.Amount.ToString(), "123.45");
  EXPECT_EQ(p.paymentdate, DateValue::FromYmd(2024, 1, 31));
  ASSERT_EQ(p.SubPayments().Count(), 1u);
  // Seven characters replace the seven of "Faktura", and the " 1" of the default text stays.
  EXPECT_EQ(p.SubPayments().Item(1).message, "Fakt\u00FAra 1");
  EXPECT_EQ(p.SubPayments().Item(1).KID, "1234567890");
}

}  // namespace
}  // namespace sorvalen
