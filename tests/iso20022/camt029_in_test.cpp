// camt.029 resolution reader: status with group fallback, proprietary and standard reasons.
#include <gtest/gtest.h>

#include <string>

#include "common/iso_codes.h"
#include "iso20022/in/readers.h"
#include "iso_in_support.h"

namespace sorvalen::test {
namespace {

// Puts group_status in Sts/Conf and details right after Sts, so blocks such as CxlDtls become
// siblings of the group status. The assignee's organisation number is fixed at 912345678, which
// the cases read back as OrgNumber.
std::string Resolution(const std::string& group_status, const std::string& details) {
  return R"(<?xml version="1.0"?><Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.029.001.03">
<RsltnOfInvstgtn><Assgnmt><Id>A1</Id><Assgne><Pty><Id><OrgId><Othr><Id>912345678</Id></Othr>
</OrgId></Id></Pty></Assgne></Assgnmt><Sts><Conf>)" +
         group_status + "</Conf></Sts>" + details + "</RsltnOfInvstgtn></Document>";
}

struct ResolutionCase {
  const char* name;
  const char* group_status;
  // An empty code or reason below means the field is expected to be empty, not that it goes
  // unchecked.
  const char* tx;  // inside TxInfAndSts
  const char* status;
  const char* code;
  const char* reason;  // "@X" = ReasonCodeText("X")
};

// When a proprietary code and a standard one are both given, the proprietary one becomes
// ISOErrorCode and the standard one supplies the reason text: Cd AC01 with Prtry X1 gives code X1
// and the text of AC01. AddtlInf is taken beside a proprietary code but not beside a lone standard
// code.
constexpr ResolutionCase kCases[] = {
    {"group_status_fallback", "CNCL", "<OrgnlEndToEndId>E</OrgnlEndToEndId>", "CNCL", "", ""},
    {"own_status_wins", "CNCL", "<TxCxlSts>RJCR</TxCxlSts>", "RJCR", "", ""},
    {"proprietary_with_text", "CNCL",
     "<TxCxlSts>RJCR</TxCxlSts><CxlStsRsnInf><Rsn><Prtry>LEGL</Prtry></Rsn>"
     "<AddtlInf>Already paid</AddtlInf></CxlStsRsnInf>",
     "RJCR", "LEGL", "Already paid"},
    {"proprietary_alone", "CNCL", "<CxlStsRsnInf><Rsn><Prtry>X1</Prtry></Rsn></CxlStsRsnInf>",
     "CNCL", "X1", ""},
    {"proprietary_with_code_text", "CNCL",
     "<CxlStsRsnInf><Rsn><Cd>AC01</Cd><Prtry>X1</Prtry></Rsn></CxlStsRsnInf>", "CNCL", "X1",
     "@AC01"},
    {"standard_code_text_not_taken", "CNCL",
     "<CxlStsRsnInf><Rsn><Cd>AC01</Cd></Rsn><AddtlInf>Ignored</AddtlInf></CxlStsRsnInf>", "CNCL",
     "AC01", ""},
    {"status_compared_as_given", "", "<TxCxlSts>accr</TxCxlSts>", "accr", "", ""},
};

class Camt029Test : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(Camt029Test, ReadsStatusAndReason) {
  const ResolutionCase& c = GetParam();
  const std::string xml = Resolution(
      c.group_status, std::string("<CxlDtls><TxInfAndSts>") + c.tx + "</TxInfAndSts></CxlDtls>");
  // The prefixed form of the document must give the same payment as the plain one.
  for (const std::string& doc : {xml, WithNamespacePrefix(xml)}) {
    cISOcamt029 reader;
    auto payments = ReadText(reader, doc);
    ASSERT_TRUE(payments.has_value());
    ASSERT_EQ(payments->Count(), 1u);
    const Payment& p = payments->Item(1);
    EXPECT_EQ(p.ISOstatus, c.status);
    // The expected text comes from the same lookup table function, so this checks that the
    // description follows the chosen status, not how it is worded.
    EXPECT_EQ(p.ISOstatusdescription, CancellationStatusText(c.status));
    EXPECT_EQ(p.ISOErrorCode, c.code);
    const std::string reason = c.reason;
    EXPECT_EQ(p.ISOErrorReason,
              reason.starts_with("@") ? ReasonCodeText(reason.substr(1)) : reason);
    EXPECT_EQ(reader.OrgNumber, "912345678");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Camt029Test, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// C sits one level deeper than its sibling D but stands before it in the document, so document
// order and not depth decides the item numbers.
TEST(Camt029Reader, TransactionsAtAnyDepthOfEveryBlockInOrder) {
  const std::string xml = Resolution(
      "CNCL",
      "<CxlDtls><TxInfAndSts><OrgnlEndToEndId>A</OrgnlEndToEndId></TxInfAndSts>"
      "<TxInfAndSts><OrgnlEndToEndId>B</OrgnlEndToEndId></TxInfAndSts></CxlDtls>"
      "<CxlDtls><OrgnlPmtInfAndSts><TxInfAndSts><OrgnlEndToEndId>C</OrgnlEndToEndId></TxInfAndSts>"
      "</OrgnlPmtInfAndSts><TxInfAndSts><OrgnlEndToEndId>D</OrgnlEndToEndId></TxInfAndSts>"
      "</CxlDtls>");
  cISOcamt029 reader;
  auto payments = ReadText(reader, xml);
  ASSERT_TRUE(payments.has_value());
  ASSERT_EQ(payments->Count(), 4u);
  EXPECT_EQ(payments->Item(1).Reference, "A");
  EXPECT_EQ(payments->Item(3).Reference, "C");
  EXPECT_EQ(payments->Item(4).Reference, "D");
  EXPECT_TRUE(reader.GiroSourceList.empty());
}

// A resolution without CxlDtls is a successful reading with no payments, which callers can tell
// apart from a failed one.
TEST(Camt029Reader, NoCancellationDetailsGivesEmptyCollection) {
  cISOcamt029 reader;
  auto payments = ReadText(reader, Resolution("CNCL", ""));
  ASSERT_TRUE(payments.has_value());
  EXPECT_EQ(payments->Count(), 0u);
}

}  // namespace
}  // namespace sorvalen::test
