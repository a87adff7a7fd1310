// pain.002 status report reader: statuses, inheritance from the block, the last reason.
#include <gtest/gtest.h>

#include <string>

#include "common/iso_codes.h"
#include "iso20022/in/readers.h"
#include "iso_in_support.h"
#include "support/paths.h"

namespace sorvalen::test {
namespace {

// The group status is PART throughout, so a test can tell whether a transaction wrongly takes it
// over. header_extra lands inside GrpHdr after MsgId; empty blocks leave a report with the group
// status alone.
std::string Report(const std::string& blocks, const std::string& header_extra = {}) {
  return R"(<?xml version="1.0"?><Document xmlns="urn:iso:std:iso:20022:tech:xsd:pain.002.001.03">
<CstmrPmtStsRpt><GrpHdr><MsgId>S1</MsgId>)" +
         header_extra +
         "</GrpHdr><OrgnlGrpInfAndSts><OrgnlMsgId>M1</OrgnlMsgId><GrpSts>PART</GrpSts>" +
         "</OrgnlGrpInfAndSts>" + blocks + "</CstmrPmtStsRpt></Document>";
}

// The second argument is pasted in as it is, so it can also carry a reason for the whole block
// ahead of its transactions. An empty status still writes the element, only without text.
std::string Block(const std::string& status, const std::string& transactions) {
  return "<OrgnlPmtInfAndSts><PmtInfSts>" + status + "</PmtInfSts>" + transactions +
         "</OrgnlPmtInfAndSts>";
}

struct StatusCase {
  const char* name;
  const char* block_status;
  const char* tx;  // inside TxInfAndSts
  const char* status;
  const char* code;
  const char* reason;  // "@" = ReasonCodeText(code)
};

// The rows fix the order of precedence. The transaction's own status beats the block's, and the
// group's PART is never used. Of several reasons the last one with a code counts, and an entry
// with text alone changes nothing: after AC01, the lone "x" leaves both the code and its table
// text. A code the table lacks, such as AM08, is kept with an empty reason.
constexpr StatusCase kStatusCases[] = {
    {"status_from_block", "RJCT", "<OrgnlEndToEndId>E</OrgnlEndToEndId>", "RJCT", "", ""},
    {"accepted_without_reason", "RJCT", "<TxSts>ACCP</TxSts>", "ACCP", "", ""},
    {"last_reason_wins", "PART",
     "<TxSts>RJCT</TxSts><StsRsnInf><Rsn><Cd>AC01</Cd></Rsn></StsRsnInf>"
     "<StsRsnInf><Rsn><Cd>AM04</Cd></Rsn><AddtlInf>No money. Try later.</AddtlInf></StsRsnInf>",
     "RJCT", "AM04", "No money. Try later."},
    {"reason_text_from_table", "RJCT", "<StsRsnInf><Rsn><Cd>AC01</Cd></Rsn></StsRsnInf>", "RJCT",
     "AC01", "@"},
    {"text_without_code_ignored", "RJCT", "<StsRsnInf><AddtlInf>Only text</AddtlInf></StsRsnInf>",
     "RJCT", "", ""},
    {"code_without_code_reason_kept", "RJCT",
     "<StsRsnInf><Rsn><Cd>AC01</Cd></Rsn></StsRsnInf><StsRsnInf><AddtlInf>x</AddtlInf></StsRsnInf>",
     "RJCT", "AC01", "@"},
    {"unknown_code_gives_empty_reason", "RJCT", "<StsRsnInf><Rsn><Cd>AM08</Cd></Rsn></StsRsnInf>",
     "RJCT", "AM08", ""},
    {"no_status_anywhere", "", "<OrgnlEndToEndId>E</OrgnlEndToEndId>", "", "", ""},
};

class Pain002StatusTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(Pain002StatusTest, ReadsStatusAndLastReason) {
  const StatusCase& c = GetParam();
  const std::string xml =
      Report(Block(c.block_status, std::string("<TxInfAndSts>") + c.tx + "</TxInfAndSts>"));
  // Each case is read twice, the second time with a prefix on the element names, so the reader may
  // not depend on the names being written without one.
  for (const std::string& doc : {xml, WithNamespacePrefix(xml)}) {
    cISOpain002 reader;
    auto payments = ReadText(reader, doc);
    ASSERT_TRUE(payments.has_value());
    // Has to stop here if it fails, since Item(1) needs a payment to exist.
    ASSERT_EQ(payments->Count(), 1u);
    const Payment& p = payments->Item(1);
    EXPECT_EQ(p.ISOstatus, c.status);
    EXPECT_EQ(p.ISOstatusdescription, StatusCodeText(c.status));
    EXPECT_EQ(p.ISOErrorCode, c.code);
    EXPECT_EQ(p.ISOErrorReason,
              std::string(c.reason) == "@" ? ReasonCodeText(c.code) : std::string(c.reason));
    EXPECT_TRUE(reader.m_error.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Pain002StatusTest, ::testing::ValuesIn(kStatusCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The second block has a reason of its own, which tests that its transactions inherit the status
// RJCT but not the code AM05.
TEST(Pain002Reader, TransactionsOfAllBlocksInDocumentOrder) {
  const std::string xml =
      Report(Block("ACCP",
                   "<TxInfAndSts><OrgnlEndToEndId>A</OrgnlEndToEndId></TxInfAndSts>"
                   "<TxInfAndSts><OrgnlEndToEndId>B</OrgnlEndToEndId></TxInfAndSts>") +
                 Block("RJCT",
                       "<StsRsnInf><Rsn><Cd>AM05</Cd></Rsn></StsRsnInf>"
                       "<TxInfAndSts><OrgnlEndToEndId>C</OrgnlEndToEndId></TxInfAndSts>"
                       "<TxInfAndSts><OrgnlEndToEndId>D</OrgnlEndToEndId></TxInfAndSts>"),
             "<InitgPty><Id><OrgId><Othr><Id>987654321</Id></Othr></OrgId></Id></InitgPty>");
  cISOpain002 reader;
  auto payments = ReadText(reader, xml);
  ASSERT_TRUE(payments.has_value());
  ASSERT_EQ(payments->Count(), 4u);
  const char* refs[] = {"A", "B", "C", "D"};
  const char* statuses[] = {"ACCP", "ACCP", "RJCT", "RJCT"};
  for (std::size_t i = 0; i < 4; ++i) {
    // Item counts from 1, the arrays from 0.
    EXPECT_EQ(payments->Item(i + 1).Reference, refs[i]);
    EXPECT_EQ(payments->Item(i + 1).ISOstatus, statuses[i]);
    EXPECT_EQ(payments->Item(i + 1).ISOErrorCode, "");  // block reason not copied
  }
  // Read from the initiating party in the header, which only this test fills in.
  EXPECT_EQ(reader.OrgNumber, "987654321");
  EXPECT_TRUE(reader.GiroSourceList.empty());
}

// A report without transactions is a success with nothing in it: the result holds a collection of
// size 0 and is not the empty optional of a failed read.
TEST(Pain002Reader, GroupStatusOnlyGivesEmptyCollection) {
  cISOpain002 reader;
  auto payments = ReadText(reader, Report(""));
  ASSERT_TRUE(payments.has_value());
  EXPECT_EQ(payments->Count(), 0u);
}

}  // namespace
}  // namespace sorvalen::test
