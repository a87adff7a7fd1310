// Paymentfile reading: detection of the kind of a received file, header data, lazy enumeration.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/iso_codes.h"
#include "json/output.h"
#include "sorvalen/paymentfile.h"
#include "support/golden.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

std::shared_ptr<BinaryBuffer> Bytes(const std::string& s) {
  return std::make_shared<BinaryBuffer>(s);
}

// An 80-character line: zeros, then each text at its 1-based position.
std::string Line(std::vector<std::pair<int, std::string>> parts) {
  std::string line(80, '0');
  // The replaced stretch is as long as the text, so the line stays 80 characters if each text ends
  // by position 80. {9, "001008566"} fills positions 9 to 17.
  for (const auto& [pos, text] : parts) line.replace(pos - 1, text.size(), text);
  return line;
}

// One assignment with one transaction, spread over two records ending in 30 and 31. The sender at
// position 9 and the service code choose the detected kind, and most tests vary only these. The
// amount has two implied decimals, so 00000000000102000 is read as 1020, and the KID is padded
// with spaces on the left.
std::string OcrFile(const std::string& sender, const std::string& service = "NY09") {
  return Line({{1, "NY000010"}, {9, sender}, {17, "0170031"}}) + "\r\n" +
         Line({{1, service + "0020"}, {9, "001008566"}, {25, "12345678903"}}) + "\r\n" +
         Line({{1, service + "1030"},
               {16, "200192"},
               {33, "00000000000102000"},
               {50, "                  0000531"}}) +
         "\r\n" + Line({{1, service + "1031"}, {48, "99990512341"}}) + "\r\n";
}

// A Telepay record as four lines: header start, BETFOR name and the given fields.
std::string Telepay(const std::string& header, const std::string& type,
                    std::vector<std::pair<int, std::string>> parts = {}) {
  // Positions count through the whole 320-character record, not within one line: 269 lands in the
  // fourth line, at column 29. The type must be two characters, since BETFOR and the type together
  // replace exactly eight.
  std::string rec(320, ' ');
  rec.replace(0, header.size(), header);
  rec.replace(40, 8, "BETFOR" + type);
  for (const auto& [pos, text] : parts) rec.replace(pos - 1, text.size(), text);
  std::string out;
  for (int i = 0; i < 4; ++i) out += rec.substr(i * 80, 80) + "\r\n";
  return out;
}

// Record 00 carries the organisation number, each 21 record becomes one payment from the given
// account, and 99 closes the file. The amount 000000000010000 has two implied decimals and reads
// as 100.
std::string TelepayReturn(const std::vector<std::string>& debit_accounts) {
  std::string out = Telepay("AH202", "00", {{49, "00987654321"}});
  for (const auto& acct : debit_accounts)
    out += Telepay("AH202", "21", {{60, acct}, {269, "000000000010000"}});
  return out + Telepay("AH202", "99");
}

// Both blocks are raw XML. The first goes inside the group status element, after GrpSts PART, and
// the second follows that element. The creation time has a fraction and a zone offset, which the
// expected 20240305 10:15:30 leaves out without shifting the hour.
std::string Pain002(const std::string& group_block, const std::string& info_block) {
  return R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:pain.002.001.03"><CstmrPmtStsRpt>
<GrpHdr><MsgId>MSG-1</MsgId><CreDtTm>2024-03-05T10:15:30.123+01:00</CreDtTm></GrpHdr>
<OrgnlGrpInfAndSts><OrgnlMsgId>ORIG-1</OrgnlMsgId><GrpSts>PART</GrpSts>)" +
         group_block + "</OrgnlGrpInfAndSts>" + info_block + "</CstmrPmtStsRpt></Document>";
}

struct Pain002Case {
  const char* name;
  std::string xml;
  const char* status;
  const char* description;  // nullptr: whatever the status code's text is
};

// GrpSts is PART in each case, yet it is not always the answer. A group reason code replaces it
// with DU01. A payment status without transactions replaces it with RJCT. Once a transaction
// carries its own status, PART stands.
TEST(PaymentfileDetect, Pain002GroupStatus) {
  const Pain002Case cases[] = {
      {"group_reason_code",
       Pain002("<StsRsnInf><Rsn><Cd>DU01</Cd></Rsn><AddtlInf>Duplicate</AddtlInf></StsRsnInf>", ""),
       "DU01", "Duplicate"},
      {"payment_info_status_without_transactions",
       Pain002("", "<OrgnlPmtInfAndSts><PmtInfSts>RJCT</PmtInfSts></OrgnlPmtInfAndSts>"), "RJCT",
       nullptr},
      {"transaction_statuses_give_group_status",
       Pain002("",
               "<OrgnlPmtInfAndSts><PmtInfSts>RJCT</PmtInfSts><TxInfAndSts><TxSts>RJCT"
               "</TxSts></TxInfAndSts></OrgnlPmtInfAndSts>"),
       "PART", nullptr},
  };
  for (const auto& c : cases) {
    Paymentfile pf;
    pf.SetfileSB(std::make_shared<StringBuffer>(c.xml));
    EXPECT_EQ(pf.ISOCreDtTm(), "20240305 10:15:30") << c.name;  // the first query detects
    EXPECT_TRUE(pf.IsISO20022()) << c.name;
    EXPECT_TRUE(pf.IsReceptionReturn()) << c.name;
    EXPECT_FALSE(pf.IsReceipt()) << c.name;
    EXPECT_EQ(pf.ISOMsgID(), "MSG-1") << c.name;
    EXPECT_EQ(pf.ISOOriginalMsgId(), "ORIG-1") << c.name;
    EXPECT_EQ(pf.ISOGrpSts(), c.status) << c.name;
    if (c.description) {
      EXPECT_EQ(pf.ISOGrpStsDesc(), c.description) << c.name;
    } else {
      EXPECT_EQ(pf.ISOGrpStsDesc(), StatusCodeText(c.status)) << c.name;
      // Keeps the comparison above from passing on two empty texts, which would hide a status code
      // that has no description.
      EXPECT_NE(pf.ISOGrpStsDesc(), "") << c.name;
    }
  }
}

// The second entry is CRDT whatever the argument, so DBIT gives a file with both directions and
// shows that the first entry alone settles the kind.
std::string Camt054(const std::string& indicator) {
  return R"(<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.054.001.02"><BkToCstmrDbtCdtNtfctn>
<GrpHdr><MsgId>CAMT-1</MsgId><CreDtTm>2024-03-05T10:15:30Z</CreDtTm></GrpHdr>
<Ntfctn><Ntry><CdtDbtInd>)" +
         indicator + "</CdtDbtInd></Ntry><Ntry><CdtDbtInd>CRDT</CdtDbtInd></Ntry></Ntfctn>" +
         "</BkToCstmrDbtCdtNtfctn></Document>";
}

TEST(PaymentfileDetect, Camt054KindByFirstEntry) {
  Paymentfile credit;
  credit.SetfileSB(std::make_shared<StringBuffer>(Camt054("CRDT")));
  EXPECT_TRUE(credit.IsOcr());
  EXPECT_FALSE(credit.IsReceipt());
  EXPECT_EQ(credit.ISOMsgID(), "CAMT-1");
  EXPECT_EQ(credit.ISOCreDtTm(), "20240305 10:15:30");
  Paymentfile debit;
  debit.SetfileSB(std::make_shared<StringBuffer>(Camt054("DBIT")));
  EXPECT_TRUE(debit.IsReceipt());
  EXPECT_FALSE(debit.IsOcr());
  EXPECT_TRUE(debit.IsISO20022());
}

// This message has no GrpHdr, so its id comes from the assignment, the original id from the
// resolved case and the group status from the Conf element.
TEST(PaymentfileDetect, Camt029) {
  Paymentfile pf;
  pf.SetfileSB(std::make_shared<StringBuffer>(
      R"(<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.029.001.03"><RsltnOfInvstgtn>
<Assgnmt><Id>ASG-1</Id><CreDtTm>2024-03-05T10:15:30</CreDtTm></Assgnmt>
<RslvdCase><Id>CASE-1</Id></RslvdCase><Sts><Conf>CNCL</Conf></Sts></RsltnOfInvstgtn></Document>)"));
  EXPECT_TRUE(pf.IsCancelationReturn());
  EXPECT_FALSE(pf.IsReceptionReturn());
  EXPECT_EQ(pf.ISOMsgID(), "ASG-1");
  EXPECT_EQ(pf.ISOOriginalMsgId(), "CASE-1");
  EXPECT_EQ(pf.ISOGrpSts(), "CNCL");
}

// Without a namespace the file must still be recognised as ISO 20022. Reason code OK comes out as
// AMLOK, and as there is no OrgnlMsgId, the file's own message id answers both id queries.
TEST(PaymentfileDetect, NamespaceFreeAmlReport) {
  Paymentfile pf;
  pf.SetfileSB(std::make_shared<StringBuffer>(
      "<Document><CstmrPmtStsRpt><GrpHdr><MsgId>DJ:123</MsgId><CreDtTm>2024-03-05T10:15:30"
      "</CreDtTm></GrpHdr><OrgnlGrpInfAndSts><StsRsnInf><Rsn><Cd>OK</Cd></Rsn></StsRsnInf>"
      "</OrgnlGrpInfAndSts></CstmrPmtStsRpt></Document>"));
  EXPECT_TRUE(pf.IsISO20022());
  EXPECT_TRUE(pf.IsReceptionReturn());
  EXPECT_EQ(pf.ISOGrpSts(), "AMLOK");
  EXPECT_EQ(pf.ISOGrpStsDesc(), "AML check OK");
  EXPECT_EQ(pf.ISOOriginalMsgId(), "DJ:123");
  EXPECT_EQ(pf.ISOMsgID(), "DJ:123");
}

TEST(PaymentfileDetect, XmlOnlyAsBytesIsRecognised) {  // M9
  Paymentfile pf;
  // Only bytes are handed in here, and it is the detection started by the next query that fills
  // fileSB.
  pf.SetfileBD(Bytes(Camt054("DBIT")));
  EXPECT_TRUE(pf.IsReceipt());
  EXPECT_EQ(pf.ISOMsgID(), "CAMT-1");
  ASSERT_TRUE(pf.fileSB());  // handed to the reader as text
}

struct TextCase {
  const char* name;
  std::string text;
  // The expected answers of IsTelepay, IsBBS, IsReceipt and IsOcr, in that order.
  bool telepay, bbs, receipt, ocr;
};

TEST(PaymentfileDetect, FlatFiles) {
  // AH202 makes a Telepay file a receipt and AH200 does not. For BBS the sender 00008080 does so,
  // whatever the service, while NY21 instead of NY09 turns IsOcr off. Only the first line can open
  // a file, so a blank line before NY000010 leaves the kind unknown. The binary case passes its
  // length, 7, because a string built from the literal alone would end at the leading zero byte.
  const TextCase cases[] = {
      {"telepay_receipt", Telepay("AH202", "00"), true, false, true, false},
      {"telepay_return_AH200", Telepay("AH200", "00"), true, false, false, false},
      {"bbs_ocr_from_clearing_house", OcrFile("00008080"), false, true, true, true},
      {"bbs_ocr_other_sender", OcrFile("00001234"), false, true, false, true},
      {"bbs_avtalegiro_claims", OcrFile("00008080", "NY21"), false, true, true, false},
      {"lf_only", "NY000010\nNY09", false, true, false, true},
      {"unknown", "HELLO\r\n", false, false, false, false},
      {"empty_first_line", "\nNY000010\n", false, false, false, false},
      {"empty", "", false, false, false, false},
      {"binary", std::string("\x00\xff\xfe<\x01NY", 7), false, false, false, false},
  };
  for (const auto& c : cases) {
    Paymentfile pf;
    pf.SetfileBD(Bytes(c.text));
    EXPECT_EQ(pf.IsTelepay(), c.telepay) << c.name;
    EXPECT_EQ(pf.IsBBS(), c.bbs) << c.name;
    EXPECT_EQ(pf.IsReceipt(), c.receipt) << c.name;
    EXPECT_EQ(pf.IsOcr(), c.ocr) << c.name;
    EXPECT_FALSE(pf.IsISO20022()) << c.name;
  }
}

// BBSContractid is both a setting of the host and a result of detection. A file from 00008080
// overwrites it with the agreement id at position 9 of the assignment record, while another sender
// leaves the host's value standing.
TEST(PaymentfileDetect, ClearingHouseFileSetsContractId) {
  Paymentfile pf;
  pf.BBSContractid = "mine";
  pf.SetfileBD(Bytes(OcrFile("00008080")));
  // Must come before the field is read: BBSContractid is a plain member, so looking at it starts
  // no detection.
  EXPECT_TRUE(pf.IsBBS());
  EXPECT_EQ(pf.BBSContractid, "001008566");
  EXPECT_EQ(pf.BBSshipmentid(), "0170031");
  Paymentfile other;
  other.BBSContractid = "mine";
  other.SetfileBD(Bytes(OcrFile("00001234")));
  EXPECT_TRUE(other.IsBBS());
  EXPECT_EQ(other.BBSContractid, "mine");
}

// A file from the clearing house is read once, by the detection that needs its agreement id;
// the payments of that pass belong to that input only.
TEST(PaymentfileDetect, ClearingHousePassServesItsOwnInput) {
  std::string second = OcrFile("00008080");
  // Both KIDs have seven characters, so the columns after them stay in place and the two inputs
  // differ in nothing else.
  second.replace(second.find("0000531"), 7, "0000777");
  Paymentfile pf;
  pf.SetfileBD(Bytes(OcrFile("00008080")));
  ASSERT_TRUE(pf.IsBBS());
  Paymentfile copy = pf;  // detected, not yet enumerated
  // The detection above has already read the first file. If its payments were kept past this call,
  // pf would show 0000531 below instead of 0000777.
  pf.SetfileBD(Bytes(second));
  ASSERT_TRUE(pf.payments());
  ASSERT_EQ(pf.payments()->Count(), 1u);
  EXPECT_EQ(pf.payments()->Item(1).KID, "0000777");
  ASSERT_TRUE(copy.payments());
  ASSERT_EQ(copy.payments()->Count(), 1u);
  EXPECT_EQ(copy.payments()->Item(1).KID, "0000531");
  EXPECT_EQ(copy.payments()->Item(1).Amount.ToString(), "1020");
  ASSERT_TRUE(copy.ListOfPaymentGiros());
  EXPECT_EQ(copy.ListOfPaymentGiros()->Item(1), "12345678903");
  // An OCR file has no separate organisation number here; the value is the agreement id from
  // position 9 of the assignment record.
  EXPECT_EQ(copy.OrgNumber(), "001008566");
}

// XML may arrive as text alone, but the flat formats are decoded from bytes or from a file. When
// the host sets both a string buffer and bytes, the bytes decide the kind.
TEST(PaymentfileDetect, HostStringBufferWithFlatTextIsReplaced) {
  Paymentfile alone;
  alone.SetfileSB(std::make_shared<StringBuffer>(OcrFile("00008080")));
  EXPECT_FALSE(alone.IsBBS());  // nothing to decode: no bytes, no file
  Paymentfile with_bytes;
  auto host_sb = std::make_shared<StringBuffer>("not this");
  with_bytes.SetfileSB(host_sb);
  with_bytes.SetfileBD(Bytes(OcrFile("00001234")));
  EXPECT_TRUE(with_bytes.IsBBS());
  EXPECT_EQ(host_sb->GetAsString(), "not this");  // the host's buffer itself is untouched
}

// One object goes through four inputs of different kinds, so a flag, buffer or payment list left
// over from the previous file shows up as a wrong answer at the next step.
TEST(PaymentfileDetect, NewInputResetsKind) {
  const std::string dir = test::TempDir("paymentfile_read_reset");
  test::WriteFileBytes(dir + "/pain002.xml", Pain002("", ""));
  test::WriteFileBytes(dir + "/return.txt", TelepayReturn({"11111111111"}));
  test::WriteFileBytes(dir + "/ocr.txt", OcrFile("00001234"));
  Paymentfile pf;
  pf.Setfilename(dir + "/pain002.xml");
  EXPECT_TRUE(pf.IsReceptionReturn());
  // A reception return without a reason or payment status gives an empty text and no error, so an
  // empty result does not by itself mean failure; m_error tells the two apart.
  EXPECT_EQ(pf.GetReceptionStatus(), "");
  EXPECT_EQ(pf.m_error, "");
  pf.Setfilename(dir + "/return.txt");
  EXPECT_FALSE(pf.IsReceptionReturn());
  EXPECT_TRUE(pf.IsTelepay());
  ASSERT_TRUE(pf.payments());
  EXPECT_EQ(pf.payments()->Count(), 1u);
  // A new file name drops the buffers the previous detection derived from the last file (M8).
  pf.Setfilename(dir + "/ocr.txt");
  EXPECT_TRUE(pf.IsBBS());
  EXPECT_FALSE(pf.IsTelepay());
  ASSERT_TRUE(pf.payments());
  EXPECT_EQ(pf.payments()->Item(1).KID, "0000531");
  // Not a reception return, but its payments were fetched just above, and then the call leaves
  // m_error empty. For the missing file below nothing has been enumerated, and the same call sets
  // the message.
  pf.GetReceptionStatus();
  EXPECT_EQ(pf.m_error, "");  // enumerated already
  pf.Setfilename(dir + "/missing.txt");
  // A missing file does not throw. It has no kind, the collections are null and the texts are
  // empty, so a host must test the pointers before using them.
  EXPECT_FALSE(pf.IsBBS());
  EXPECT_EQ(pf.payments(), nullptr);
  EXPECT_EQ(pf.ListOfPaymentGiros(), nullptr);
  EXPECT_EQ(pf.AvtaleGiroData(), "");
  EXPECT_EQ(pf.GetReceptionStatus(), "");
  EXPECT_EQ(pf.m_error, "This is not a receptionreturn file");
}

TEST(PaymentfileRead, TelepayReturnResults) {
  Paymentfile pf;
  pf.SetOrgNumber("setting");
  // Three payments over two distinct accounts: the payments keep the repeated account, while
  // ListOfPaymentGiros holds each account once and so counts 2.
  pf.SetfileBD(Bytes(TelepayReturn({"11111111111", "22222222222", "11111111111"})));
  // This first query starts both detection and reading, since the number comes from position 49 of
  // record 00.
  EXPECT_EQ(pf.OrgNumber(), "00987654321");  // the reader's value replaces the setting
  ASSERT_TRUE(pf.payments());
  EXPECT_EQ(pf.payments()->Count(), 3u);
  EXPECT_EQ(pf.payments()->Item(2).Amount.ToString(), "100");
  ASSERT_TRUE(pf.ListOfPaymentGiros());
  EXPECT_EQ(pf.ListOfPaymentGiros()->Count(), 2u);
  EXPECT_TRUE(pf.HasMultiplePaymentGiros());
  EXPECT_EQ(pf.m_error, "");
  Collection<Payment>* first = pf.payments();
  // Comparing addresses rather than contents shows that the second call does not build a new
  // collection.
  EXPECT_EQ(pf.payments(), first);  // cached: the same collection
}

TEST(PaymentfileRead, AvtaleGiroTable) {
  Paymentfile pf;
  // The record gives one row of the table: the number at position 34 without its leading zeros, a
  // tab, the character at position 16 and a line end. So 0012345 and 1 become 12345, tab, 1.
  pf.SetfileBD(Bytes(Line({{1, "NY000010"}}) + "\n" +
                     Line({{1, "NY219470"}, {16, "1"}, {34, "0012345"}}) + "\n"));
  ASSERT_TRUE(pf.payments());
  // Read, but without payments: the collection exists and is empty, unlike the null returned when
  // the file cannot be read. The account list is null even so, and HasMultiplePaymentGiros must
  // cope with that.
  EXPECT_EQ(pf.payments()->Count(), 0u);
  EXPECT_EQ(pf.AvtaleGiroData(), "12345\t1\r\n");
  EXPECT_EQ(pf.ListOfPaymentGiros(), nullptr);
  EXPECT_FALSE(pf.HasMultiplePaymentGiros());
}

// An amount that is not a number costs its own record, not the whole reading: the collection is
// there but empty, and m_error names the record, the line and the text.
TEST(PaymentfileRead, DroppedRecordReachesTheHost) {  // M20
  // Also from the clearing house, whose file the detection reads already.
  for (const char* sender : {"00001234", "00008080"}) {
    std::string text = OcrFile(sender);
    // The new text is also 17 characters long, so the X falls inside the amount field and no other
    // column moves.
    text.replace(text.find("00000000000102000"), 17, "0000000000010200X");
    Paymentfile pf;
    // The old message must give way to the new one. With sender 00008080 the record is dropped
    // during detection, so its message must also last until payments() is called.
    pf.m_error = "earlier";
    pf.SetfileBD(Bytes(text));
    ASSERT_TRUE(pf.payments()) << sender;
    EXPECT_EQ(pf.payments()->Count(), 0u) << sender;
    EXPECT_EQ(pf.m_error, "Rec30: line 3: amount is not a number: 0000000000010200X") << sender;
  }
}

// With no input the setting itself is returned; once a file has been read, the number found there
// takes its place.
TEST(PaymentfileRead, WritingSettingOrgNumberWithoutInput) {
  Paymentfile pf;
  pf.SetOrgNumber("123456789");
  EXPECT_EQ(pf.OrgNumber(), "123456789");
}

// The real OCR sample: one assignment, 20 transactions; the amounts add up to the 51 449.00
// of its record 88.
TEST(PaymentfileRead, OcrSample) {
  SORVALEN_REQUIRE_SAMPLES();
  Paymentfile pf;
  pf.Setfilename(test::SamplesDir() + "/ocr/netsgiro-ocr_giro_transactions.txt");
  EXPECT_TRUE(pf.IsBBS());
  EXPECT_TRUE(pf.IsReceipt());
  EXPECT_TRUE(pf.IsOcr());
  EXPECT_EQ(pf.BBSshipmentid(), "0170031");
  EXPECT_EQ(pf.BBSContractid, "001008566");
  ASSERT_TRUE(pf.payments());
  ASSERT_EQ(pf.payments()->Count(), 20u);
  Currency sum;
  // A transaction lost, doubled or scaled wrongly would move this sum away from the file's own
  // total, which the count of 20 alone would not show.
  for (const Payment& p : *pf.payments()) sum += p.Amount;
  EXPECT_EQ(sum.ToString(), "51449");
  const Payment& first = pf.payments()->Item(1);
  // Giro is the account that receives the money, and GiroPaidFrom is the payer's.
  EXPECT_EQ(first.Giro, "99991042764");
  EXPECT_EQ(first.GiroPaidFrom, "99990512341");
  EXPECT_EQ(first.KID, "0000531");
  EXPECT_EQ(first.BBSlopenr, "01464");
  EXPECT_EQ(first.Amount.ToString(), "1020");
  EXPECT_EQ(first.paymentdate, DateValue::FromYmd(1992, 1, 20));
  EXPECT_TRUE(first.IsPaymentIn);
  ASSERT_TRUE(pf.ListOfPaymentGiros());
  EXPECT_EQ(pf.ListOfPaymentGiros()->Item(1), "99991042764");
  EXPECT_EQ(pf.OrgNumber(), "001008566");
  EXPECT_EQ(pf.m_error, "");
}

// A claim file goes to the clearing house (record 10's recipient 00008080): read back as a file
// sent, each claim a payment into the assignment's account.
TEST(PaymentfileRead, AvtaleGiroClaimsSampleReadsAsOutgoing) {
  SORVALEN_REQUIRE_SAMPLES();
  Paymentfile pf;
  pf.Setfilename(test::SamplesDir() + "/avtalegiro/netsgiro-avtalegiro_payment_request.txt");
  EXPECT_TRUE(pf.IsBBS());
  EXPECT_TRUE(pf.IsOutgoing());
  // Here 00008080 is the recipient. As the sender, the same number makes a claim file a receipt,
  // as in the FlatFiles case for NY21.
  EXPECT_FALSE(pf.IsReceipt());
  EXPECT_FALSE(pf.IsOcr());
  ASSERT_TRUE(pf.payments());
  ASSERT_EQ(pf.payments()->Count(), 6u);
  const Payment& first = pf.payments()->Item(1);
  // The file goes out, but each claim brings money in, so the direction of the file and that of
  // the payment are separate facts.
  EXPECT_TRUE(first.IsPaymentIn);
  EXPECT_EQ(first.Giro, "88888888888");
  EXPECT_EQ(first.Amount.ToString(), "1");
  EXPECT_EQ(first.paymentdate.ToIso(), "2004-06-17");
  ASSERT_TRUE(first.SubPaymentsIfAny());
  // For a claim the KID and the text sit on the sub-payment, whereas an OCR transaction carries
  // its KID on the payment itself.
  EXPECT_EQ(first.SubPaymentsIfAny()->Item(1).KID, "008000011688373");
  EXPECT_EQ(first.SubPaymentsIfAny()->Item(1).TextTilGiro,
            "Gjelder Faktura: 168837  Dato: 19/03/04\r\nForfallsDato: 17/06/04");
  EXPECT_TRUE(pf.Findings().empty());
  EXPECT_EQ(pf.m_error, "");
}

// Golden files: the payments of a received file as the command prints them. Refresh with
// scripts/update-golden.sh and review the diff.
struct GoldenCase {
  const char* name;
  std::string input;     // path
  std::string expected;  // path of the .expected.json
};

TEST(PaymentfileRead, GoldenPayments) {
  const std::string data = test::SourceDir() + "/tests/data";
  std::vector<GoldenCase> cases = {{"telepay_return_mixed", data + "/telepay/return_mixed.txt",
                                    data + "/telepay/return_mixed.expected.json"}};
  // Samples are optional: when SamplesDir() is empty, only the Telepay file from the source tree
  // is compared.
  if (!test::SamplesDir().empty()) {
    cases.push_back({"ocr_sample", test::SamplesDir() + "/ocr/netsgiro-ocr_giro_transactions.txt",
                     data + "/bbs/netsgiro-ocr_giro_transactions.expected.json"});
    cases.push_back({"ocr3_sample", test::SamplesDir() + "/ocr/javanetsgiro-ocr3.txt",
                     data + "/bbs/javanetsgiro-ocr3.expected.json"});
  }
  for (const auto& c : cases) {
    Paymentfile pf;
    pf.Setfilename(c.input);
    const std::string got = cli::DumpJson(cli::PaymentsToJson(pf.payments())) + "\n";
    // Checked after payments(), because it is the reading that reports dropped records; a golden
    // file must not be matched by a reading that lost some.
    EXPECT_EQ(pf.m_error, "") << c.name;
    EXPECT_TRUE(test::MatchesGolden(c.expected, got)) << c.name;
  }
}

TEST(PaymentfileRead, CommandPrintsKindAndFailsOnUnknownFile) {
  const std::string dir = test::TempDir("read_command");
  test::WriteFileBytes(dir + "/empty.txt", "");
  const std::string cli = test::CliPath();
  // On POSIX systems std::system returns a wait status with the exit code in the second byte, so
  // exit code 1 arrives as 256 and the shift brings it back to 1. Success is 0 with or without the
  // shift, as in the call further down.
  EXPECT_EQ(std::system((cli + " read " + dir + "/empty.txt 2>" + dir + "/err.txt").c_str()) >> 8,
            1);
  EXPECT_EQ(test::ReadFileBytes(dir + "/err.txt"), "sorvalen: no known kind of file\n");
  const std::string input = test::SourceDir() + "/tests/data/telepay/return_mixed.txt";
  // The dash makes the command read standard input, here redirected from the file.
  EXPECT_EQ(std::system((cli + " read - <" + input + " >" + dir + "/out.json").c_str()), 0);
  // ordered_json keeps the keys in the order they were printed, which the last check needs to find
  // kind first. The plain json type would sort them.
  const auto out = nlohmann::ordered_json::parse(test::ReadFileBytes(dir + "/out.json"));
  EXPECT_EQ(out["kind"]["IsTelepay"], true);
  EXPECT_EQ(out["OrgNumber"], "00987654321");
  EXPECT_EQ(out["ListOfPaymentGiros"].size(), 2u);
  EXPECT_EQ(out["payments"].size(), 3u);
  EXPECT_EQ(out.begin().key(), "kind");
}


// What a reader reports besides the payments, as the host sees it.
std::string Totals(Paymentfile& pf) {
  std::string out = pf.OrgNumber() + "|" + (pf.HasMultiplePaymentGiros() ? "many" : "one") + "|" +
                    pf.AvtaleGiroData() + "|";
  if (const Collection<std::string>* giros = pf.ListOfPaymentGiros()) {
    for (const std::string& g : *giros) out += g + ",";
  } else {
    // Tells a null list from an empty one, which would otherwise give the same text.
    out += "none";
  }
  // Read last, since the calls above have by then run the detection that may fill this plain
  // field.
  return out + "|" + pf.BBSContractid;
}

// Streaming the payments gives, payment for payment, what the enumeration keeps, and the same
// totals afterwards without a second reading; stopping early is reported and the collection is
// still there to ask for.
TEST(PaymentfileReadTest, VisitPaymentsStreamsWhatPaymentsHolds) {
  std::vector<std::pair<std::string, std::shared_ptr<BinaryBuffer>>> inputs = {
      {"ocr from the clearing house", Bytes(OcrFile("00008080"))},
      {"telepay return", Bytes(TelepayReturn({"12345678903", "98765432103", "12345678903"}))},
  };
  const std::string src = test::SourceDir() + "/tests/data/";
  for (const char* f : {"telepay/return_mixed.txt", "bbs/assignments.BBS", "bbs/domestic.BBS",
                        "iso20022/in/camt029_resolution.xml", "iso20022/in/camt054_credit_cases.xml",
                        "iso20022/in/camt054_debit_cases.xml", "iso20022/in/pain002_statuses.xml"})
    inputs.emplace_back(f, Bytes(test::ReadFileBytes(src + f)));
  if (const std::string samples = test::SamplesDir(); !samples.empty()) {
    for (const char* f : {"ocr", "avtalegiro", "pain002", "camt054"}) {
      for (const auto& e : std::filesystem::directory_iterator(samples + "/" + f))
        inputs.emplace_back(e.path().string(), Bytes(test::ReadFileBytes(e.path().string())));
    }
  }
  // The Paymentfiles below share one buffer per input, so a reading that altered its bytes would
  // make the later ones differ.
  for (const auto& [name, bytes] : inputs) {
    SCOPED_TRACE(name);
    Paymentfile kept;
    kept.SetfileBD(bytes);
    Collection<Payment>* all = kept.payments();
    ASSERT_NE(all, nullptr);

    Paymentfile streamed;
    streamed.SetfileBD(bytes);
    std::vector<std::string> seen;
    EXPECT_TRUE(streamed.VisitPayments([&](Payment& p) {
      // The text is stored instead of the reference, so the comparison does not depend on the
      // payment living on after the visit.
      seen.push_back(cli::DumpJson(cli::PaymentToJson(p)));
      return true;
    }));
    // Stops here on a different count; otherwise the loop could ask for an item past the end. Item
    // counts from 1, hence i + 1.
    ASSERT_EQ(seen.size(), all->Count());
    for (std::size_t i = 0; i < seen.size(); ++i)
      EXPECT_EQ(seen[i], cli::DumpJson(cli::PaymentToJson(all->Item(i + 1)))) << i;
    EXPECT_EQ(Totals(streamed), Totals(kept));
    EXPECT_EQ(streamed.m_error, kept.m_error);

    // Stopping early needs a second payment: with only one, the visitor below would never return
    // false and the visit would count as complete.
    if (all->Count() < 2) continue;
    Paymentfile stopped;
    stopped.SetfileBD(bytes);
    int visits = 0;
    // The first visit gives 1 < 2 and goes on, the second gives 2 < 2 and stops, so exactly two
    // payments are seen.
    EXPECT_FALSE(stopped.VisitPayments([&](Payment&) { return ++visits < 2; }));
    EXPECT_EQ(visits, 2);
    ASSERT_NE(stopped.payments(), nullptr);
    // The full count, not 2: a stopped visit must not leave its partial result behind as the
    // collection.
    EXPECT_EQ(stopped.payments()->Count(), all->Count());
    EXPECT_EQ(Totals(stopped), Totals(kept));
  }

  Paymentfile unknown;
  unknown.SetfileBD(Bytes("hello\n"));
  // False covers more than an early stop: an unknown kind and an object without input give it too,
  // even with a visitor that always returns true.
  EXPECT_FALSE(unknown.VisitPayments([](Payment&) { return true; }));
  Paymentfile none;
  EXPECT_FALSE(none.VisitPayments([](Payment&) { return true; }));
}


// A visit may ask the same object for anything, even hand it a new input, or throw: the reading
// neither reads freed memory (the sanitizer build checks) nor goes on with a replaced input.
TEST(PaymentfileReadTest, VisitPaymentsSurvivesWhatTheVisitDoes) {
  const std::string src = test::SourceDir() + "/tests/data/";
  for (const char* f : {"telepay/return_mixed.txt", "iso20022/in/pain002_statuses.xml",
                        "iso20022/in/camt054_credit_cases.xml"}) {
    SCOPED_TRACE(f);
    const auto bytes = Bytes(test::ReadFileBytes(src + f));
    Paymentfile kept;
    kept.SetfileBD(bytes);
    ASSERT_NE(kept.payments(), nullptr);
    const std::size_t count = kept.payments()->Count();
    // With a single payment, a visit that wrongly went on after a replaced input or an exception
    // would also end at one call, and the checks below would prove nothing.
    ASSERT_GE(count, 2u);

    Paymentfile asks;
    asks.SetfileBD(bytes);
    std::size_t visits = 0;
    EXPECT_TRUE(asks.VisitPayments([&](Payment&) {
      // The nested queries run once, while the outer reading is under way. They must yield the
      // complete collection, and the outer visit must still reach each payment.
      if (++visits == 1) {
        EXPECT_EQ(asks.OrgNumber(), kept.OrgNumber());  // enumerates in the middle of the reading
        EXPECT_EQ(asks.payments()->Count(), count);
      }
      return true;
    }));
    EXPECT_EQ(visits, count);

    Paymentfile replaced;
    replaced.SetfileBD(bytes);
    visits = 0;
    // The visitor returns true, so the false result and the single call come from the changed
    // input alone. The payments asked for afterwards belong to the new OCR file, which has one.
    EXPECT_FALSE(replaced.VisitPayments([&](Payment&) {
      if (++visits == 1) replaced.SetfileBD(Bytes(OcrFile("00008080")));
      return true;
    }));
    EXPECT_EQ(visits, 1u);
    ASSERT_NE(replaced.payments(), nullptr);
    EXPECT_TRUE(replaced.IsBBS());
    EXPECT_EQ(replaced.payments()->Count(), 1u);

    Paymentfile throws;
    throws.SetfileBD(bytes);
    visits = 0;
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not convert to the bool a visitor must return.
    EXPECT_FALSE(throws.VisitPayments([&](Payment&) -> bool {
      ++visits;
      throw std::runtime_error("the host says no");
    }));
    EXPECT_EQ(visits, 1u);
    // The exception stays inside VisitPayments and comes back as false with its text in m_error.
    // Searching for the text leaves room for other words around it.
    EXPECT_NE(throws.m_error.find("the host says no"), std::string::npos) << throws.m_error;
  }
}

}  // namespace
}  // namespace sorvalen
