/*
 * Packages pain.001 texts into zip archives, once through the builder cNetsAsic and once through
 * the facade Paymentfile, and checks the result down to the byte. The archive is read back with
 * ReadZip, and its entries are compared with expected texts written out here and with digests that
 * Sha256B64 computes from the unpacked bytes. Tests on AsicTest run at a fixed moment, because the
 * clock ends up in the archive bytes. Failure cases run from a table and check the return value,
 * the error text and what happens to the buffer the host passed in.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "asic/zip_read.h"
#include "platform/fault_hook.h"
#include "sorvalen/date_value.h"
#include "sorvalen/nets_asic.h"
#include "sorvalen/paymentfile.h"
#include "support/paths.h"
#include "support/xml_assert.h"

namespace sorvalen {
namespace {

// Digest computed here with OpenSSL directly, independent of the library's digest service.
std::string Sha256B64(const std::string& bytes) {
  // EVP_Digest writes the raw digest here and its length to len. For SHA-256 that is 32 bytes,
  // well within EVP_MAX_MD_SIZE.
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(bytes.data(), bytes.size(), md, &len, EVP_sha256(), nullptr);
  // Base64 turns 32 bytes into 4 * 11 = 44 characters, and EVP_EncodeBlock adds a NUL after them,
  // so 45 of the 64 bytes are used. A longer digest would need this size worked out again.
  unsigned char out[64] = {};
  const int n = EVP_EncodeBlock(out, md, static_cast<int>(len));
  // n leaves out the closing NUL, so the string has exactly the base64 characters and can be
  // compared directly with the manifest text.
  return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
}

// A wage message with both blocks (SALA, then a transfer block) and an initiating party with an
// identification and a division. Written compactly, with CR LF and a different declaration, so
// that the re-rendering shows.
constexpr const char* kWagePain001 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\"><CstmrCdtTrfInitn>"
    "<GrpHdr><MsgId>MSG-1</MsgId><NbOfTxs>2</NbOfTxs><InitgPty><Nm>Ærlig AS</Nm><Id><OrgId>"
    "<Othr><Id>987654321</Id><SchmeNm><Cd>CUST</Cd></SchmeNm></Othr>"
    "<Othr><Id>DIV1</Id><SchmeNm><Cd>BANK</Cd></SchmeNm></Othr>"
    "</OrgId></Id></InitgPty></GrpHdr>\r\n"
    "<PmtInf><PmtInfId>P1</PmtInfId><PmtTpInf><CtgyPurp><Cd>SALA</Cd></CtgyPurp></PmtTpInf>"
    "<Dbtr><Nm>X</Nm><Id><OrgId><Othr><Id>NOT-READ</Id></Othr></OrgId></Id></Dbtr>"
    "<DbtrAcct><Id><Othr><Id>12345678903</Id><SchmeNm><Cd>BBAN</Cd></SchmeNm></Othr></Id>"
    "</DbtrAcct></PmtInf>\r\n"
    "<PmtInf><PmtInfId>P2</PmtInfId><PmtTpInf><CtgyPurp><Cd>SUPP</Cd></CtgyPurp></PmtTpInf>"
    "<DbtrAcct><Id><Othr><Id>98765432109</Id><SchmeNm><Cd>BBAN</Cd></SchmeNm></Othr></Id>"
    "</DbtrAcct></PmtInf></CstmrCdtTrfInitn></Document>\r\n";

// kWagePain001 as the package must hold it: lower-case utf-8 in the declaration, two blanks per
// level, LF line ends, a final newline, and none of the CR LF between the blocks. It is compared
// byte for byte and also hashed, so one changed blank or an editor that rewrites the line ends
// breaks several tests at once.
constexpr const char* kWagePain001Rendered = R"(<?xml version="1.0" encoding="utf-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:pain.001.001.03">
  <CstmrCdtTrfInitn>
    <GrpHdr>
      <MsgId>MSG-1</MsgId>
      <NbOfTxs>2</NbOfTxs>
      <InitgPty>
        <Nm>Ærlig AS</Nm>
        <Id>
          <OrgId>
            <Othr>
              <Id>987654321</Id>
              <SchmeNm>
                <Cd>CUST</Cd>
              </SchmeNm>
            </Othr>
            <Othr>
              <Id>DIV1</Id>
              <SchmeNm>
                <Cd>BANK</Cd>
              </SchmeNm>
            </Othr>
          </OrgId>
        </Id>
      </InitgPty>
    </GrpHdr>
    <PmtInf>
      <PmtInfId>P1</PmtInfId>
      <PmtTpInf>
        <CtgyPurp>
          <Cd>SALA</Cd>
        </CtgyPurp>
      </PmtTpInf>
      <Dbtr>
        <Nm>X</Nm>
        <Id>
          <OrgId>
            <Othr>
              <Id>NOT-READ</Id>
            </Othr>
          </OrgId>
        </Id>
      </Dbtr>
      <DbtrAcct>
        <Id>
          <Othr>
            <Id>12345678903</Id>
            <SchmeNm>
              <Cd>BBAN</Cd>
            </SchmeNm>
          </Othr>
        </Id>
      </DbtrAcct>
    </PmtInf>
    <PmtInf>
      <PmtInfId>P2</PmtInfId>
      <PmtTpInf>
        <CtgyPurp>
          <Cd>SUPP</Cd>
        </CtgyPurp>
      </PmtTpInf>
      <DbtrAcct>
        <Id>
          <Othr>
            <Id>98765432109</Id>
            <SchmeNm>
              <Cd>BBAN</Cd>
            </SchmeNm>
          </Othr>
        </Id>
      </DbtrAcct>
    </PmtInf>
  </CstmrCdtTrfInitn>
</Document>
)";

// The organisation identification as it appears under InitiatingParty and every Debtor,
// indented by `indent` blanks.
std::string OrgIdentification(std::size_t indent) {
  // Both identifications come from InitgPty in kWagePain001, in the order of the message: CUST
  // first, then BANK. The debtor's own NOT-READ identification appears nowhere in the expected
  // text, which pins down that the debtor block is filled from the initiating party.
  constexpr const char* kLines[] = {"<Identification>",
                                    "  <OrganisationIdentification>",
                                    "    <Other>",
                                    "      <Identification>987654321</Identification>",
                                    "      <SchemeName>",
                                    "        <Code>CUST</Code>",
                                    "      </SchemeName>",
                                    "    </Other>",
                                    "    <Other>",
                                    "      <Identification>DIV1</Identification>",
                                    "      <SchemeName>",
                                    "        <Code>BANK</Code>",
                                    "      </SchemeName>",
                                    "    </Other>",
                                    "  </OrganisationIdentification>",
                                    "</Identification>"};
  std::string out;
  // The indent is put before each line on top of the line's own blanks. With indent 4, the first
  // line starts at column 4 and its child, which has two blanks of its own, at column 6.
  for (const char* line : kLines) out += std::string(indent, ' ') + line + "\n";
  return out;
}

// One expected approval block, where only account and purpose vary between payment blocks. The
// approver's number and the reference are the arguments that AsicTest::Package passes to GetAsic.
// That reference is REF-<42>, so the text here also proves that markup characters are escaped on
// the way into the XML. The vendor and method names are no arguments of GetAsic and are expected
// as fixed text.
std::string PaymentInformation(const std::string& account, const std::string& purpose) {
  return "  <PaymentInformation>\n    <Debtor>\n" + OrgIdentification(6) +
         "    </Debtor>\n"
         "    <DebtorAccount>\n"
         "      <Identification>\n"
         "        <Other>\n"
         "          <Identification>" +
         account +
         "</Identification>\n"
         "          <SchemeName>\n"
         "            <Code>BBAN</Code>\n"
         "          </SchemeName>\n"
         "        </Other>\n"
         "      </Identification>\n"
         "    </DebtorAccount>\n"
         "    <PaymentTypeInformation>\n"
         "      <CategoryPurpose>\n"
         "        <Code>" +
         purpose +
         "</Code>\n"
         "      </CategoryPurpose>\n"
         "    </PaymentTypeInformation>\n"
         "    <ApproverIdentification>\n"
         "      <Identification>\n"
         "        <PrivateIdentification>\n"
         "          <Other>\n"
         "            <Identification>01017012345</Identification>\n"
         "            <SchemeName>\n"
         "              <Code>SOSE</Code>\n"
         "            </SchemeName>\n"
         "          </Other>\n"
         "        </PrivateIdentification>\n"
         "      </Identification>\n"
         "      <AuthenticationInformation>\n"
         "        <AuthenticationMethodVendor>\n"
         "          <Name>VELDORAN</Name>\n"
         "        </AuthenticationMethodVendor>\n"
         "        <AuthenticationMethod>\n"
         "          <Name>BANKID</Name>\n"
         "        </AuthenticationMethod>\n"
         "        <AuthenticationReference>REF-&lt;42&gt;</AuthenticationReference>\n"
         "      </AuthenticationInformation>\n"
         "    </ApproverIdentification>\n"
         "  </PaymentInformation>\n";
}

// The whole approval document expected for kWagePain001 under the name wages.xml. The first
// payment block keeps its purpose SALA, while SUPP in the second comes out as OTHR. Attribute
// order counts as well, since the comparison is on bytes: xmlns, then xsi:schemaLocation, then the
// declaration of xsi.
std::string ExpectedApprovalData() {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
         "<Document xmlns=\"urn:std:dnb:xxxx:tech:xsd:yyyy\" "
         "xsi:schemaLocation=\"urn:std:dnb:xxxx:tech:xsd:yyyy approvaldata.xsd\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "  <MessageReference Format=\"ISO20022\">wages.xml</MessageReference>\n"
         "  <MessageIdentification>MSG-1</MessageIdentification>\n"
         "  <InitiatingParty>\n" +
         OrgIdentification(4) + "  </InitiatingParty>\n" +
         PaymentInformation("12345678903", "SALA") + PaymentInformation("98765432109", "OTHR") +
         "</Document>\n";
}

// The expected manifest, with the two digests handed in so that a caller can compute them from the
// entries it has just unpacked. The payment file is referenced before the approval data. The
// signature is referenced by name only: another test checks that the package carries no such
// entry.
std::string ExpectedManifest(const std::string& payment_digest,
                             const std::string& approval_digest) {
  // Builds the reference for one packaged file. The digest is inserted as given, so it must
  // already be base64 text.
  auto reference = [](const std::string& uri, const std::string& digest) {
    return "  <DataObjectReference URI=\"" + uri +
           "\" MimeType=\"application/xml\">\n"
           "    <ns2:DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\"/>\n"
           "    <ns2:DigestValue>" +
           digest +
           "</ns2:DigestValue>\n"
           "  </DataObjectReference>\n";
  };
  return "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
         "<ASiCManifest xmlns:ns2=\"http://www.w3.org/2000/09/xmldsig#\" "
         "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
         "  <SigReference URI=\"META-INF/signature.p7s\" "
         "MimeType=\"application/x-pkcs7-signature\"/>\n" +
         reference("wages.xml", payment_digest) +
         reference("ApprovalData/ApprovalData01.xml", approval_digest) + "</ASiCManifest>\n";
}

// Holds the clock at one moment for the length of a test, so that two packages of the same input
// can be compared as bytes. The clock and the fault hook outlive the fixture object, which is why
// TearDown puts both back: a test that runs later would otherwise see the fixed time or a fault
// that is still armed.
class AsicTest : public ::testing::Test {
 protected:
  void SetUp() override { SetFixedNow(DateValue::FromYmd(2024, 3, 15, 10, 0, 0)); }
  void TearDown() override {
    SetFixedNow(std::nullopt);
    fault::Reset();
  }

  // Packages xml with a fixed approver and reference, and gives the archive bytes. It uses EXPECT
  // because the ASSERT macros return without a value and so do not compile in a function that
  // returns a string. A failure is therefore recorded, and the caller goes on.
  std::string Package(const std::string& xml, const std::string& name = "wages.xml",
                      const std::string& auth_time = "") {
    cNetsAsic asic;
    std::shared_ptr<BinaryBuffer> bd;
    EXPECT_TRUE(asic.GetAsic(StringBuffer(xml), name, "01017012345", "REF-<42>", auth_time, bd))
        << asic.m_error;
    // Without a buffer the result is an empty string, from which ReadZip reads no entries. Callers
    // that index the entries must first assert their number, as the tests below do with ASSERT_EQ.
    return bd ? bd->bytes() : std::string();
  }
};

// Pins the names and the order of the entries, with mimetype last, and then the complete content
// of each of them.
TEST_F(AsicTest, ArchiveHoldsFourEntriesInOrderWithDocumentsAndDigests) {
  const std::string archive = Package(kWagePain001);
  const auto entries = test::ReadZip(archive);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].name, "wages.xml");
  EXPECT_EQ(entries[1].name, "ApprovalData/ApprovalData01.xml");
  EXPECT_EQ(entries[2].name, "META-INF/ASiCManifest.xml");
  EXPECT_EQ(entries[3].name, "mimetype");

  EXPECT_EQ(entries[0].bytes, kWagePain001Rendered);
  EXPECT_EQ(entries[1].bytes, ExpectedApprovalData());
  // The digests are taken from the unpacked entries and not from the expected texts. The manifest
  // must thus describe the bytes that a receiver gets after unpacking.
  EXPECT_EQ(entries[2].bytes,
            ExpectedManifest(Sha256B64(entries[0].bytes), Sha256B64(entries[1].bytes)));
  EXPECT_EQ(entries[3].bytes, "application/vnd.etsi.asic-e+zip");
}

// A host can ask for the hash without building a package. This test ties that hash to the
// re-rendered document, not to the text passed in, and to the digest in the manifest of a package
// made from the same text.
TEST_F(AsicTest, HashOfFileEqualsManifestDigestOfPaymentFile) {
  Paymentfile pf;
  const std::string hash = pf.GetHashOfFile(StringBuffer(kWagePain001));
  // Base64 of a 32-byte SHA-256 digest has 44 characters, padding included.
  EXPECT_EQ(hash.size(), 44u);
  EXPECT_EQ(hash, Sha256B64(kWagePain001Rendered));
  const auto entries = test::ReadZip(Package(kWagePain001));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_NE(entries[2].bytes.find("<ns2:DigestValue>" + hash + "</ns2:DigestValue>"),
            std::string::npos);
  EXPECT_EQ(pf.m_error, "");
}

// The byte form of a loaded document: every attribute, namespace declarations among them, in the
// order of the text, and the tree's own declaration (standalone only on the manifest).
TEST_F(AsicTest, ByteFormKeepsAttributeOrderAndOwnDeclaration) {
  // The first case puts namespace declarations between ordinary attributes and gives the input
  // standalone="yes", which must be gone from the payment file. The second has a comment and a
  // processing instruction with tag-like text before the root; both are dropped and their
  // attributes must not leak into Document. It also shows that single quotes become double, that >
  // and " in an attribute are escaped, and that CDATA turns into escaped text.
  const struct {
    const char* name;
    const char* input;
    const char* rendered;
  } cases[] = {
      {"declarations_after_attributes",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
       "<Document a=\"1\" xmlns=\"urn:x\" xmlns:p=\"urn:p\" b=\"2\"><p:A p:c=\"3\" "
       "xmlns:q=\"urn:q\" q:d=\"4\">t</p:A></Document>",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
       "<Document a=\"1\" xmlns=\"urn:x\" xmlns:p=\"urn:p\" b=\"2\">\n"
       "  <p:A p:c=\"3\" xmlns:q=\"urn:q\" q:d=\"4\">t</p:A>\n"
       "</Document>\n"},
      {"quotes_and_markup_that_is_no_tag",
       "<!-- <Document z=\"9\" xmlns=\"urn:fake\"> --><?pi <B c=\"1\"?>"
       "<Document x='a>b\"' xmlns = 'urn:x'\n y=\"2\"><![CDATA[<C k=\"v\">]]><A/></Document>",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
       "<Document x=\"a&gt;b&quot;\" xmlns=\"urn:x\" y=\"2\">&lt;C k=\"v\"&gt;\n"
       "  <A/>\n"
       "</Document>\n"},
  };
  // Every case goes through the hash and through the package, so the two ways of rendering a
  // document cannot drift apart unnoticed.
  for (const auto& c : cases) {
    Paymentfile pf;
    EXPECT_EQ(pf.GetHashOfFile(StringBuffer(c.input)), Sha256B64(c.rendered)) << c.name;
    const auto entries = test::ReadZip(Package(c.input));
    ASSERT_EQ(entries.size(), 4u) << c.name;
    EXPECT_EQ(entries[0].bytes, c.rendered) << c.name;
    // rfind with position 0 can match only at the very start, which makes this a test for the
    // prefix. The manifest alone keeps standalone="yes".
    EXPECT_EQ(
        entries[2].bytes.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>", 0),
        0u)
        << c.name;
  }
}

// The smallest inputs for the approval data: an initiating party with a name but no Id, one block
// with a purpose that is almost SALA, and one block that is entirely empty. Packaging must still
// succeed and write the elements empty instead of leaving them out.
TEST_F(AsicTest, TransferMessageWithoutPartyIdentificationGivesOthrAndEmptyIdentification) {
  const std::string xml =
      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\"><CstmrCdtTrfInitn>"
      "<GrpHdr><MsgId>T-9</MsgId><InitgPty><Nm>N</Nm></InitgPty></GrpHdr>"
      "<PmtInf><PmtTpInf><CtgyPurp><Cd>SALA </Cd></CtgyPurp></PmtTpInf></PmtInf>"
      "<PmtInf/></CstmrCdtTrfInitn></Document>";
  const auto entries = test::ReadZip(Package(xml, "t.xml"));
  ASSERT_EQ(entries.size(), 4u);
  const std::string& approval = entries[1].bytes;
  EXPECT_NE(approval.find("  <InitiatingParty>\n    <Identification>\n"
                          "      <OrganisationIdentification/>\n    </Identification>\n"),
            std::string::npos)
      << approval;
  // "SALA " is not exactly SALA; a block without a purpose is a transfer block too.
  std::size_t others = 0;
  // Counts the matches by starting each search one character after the last hit. The loop ends
  // when find gives npos.
  for (std::size_t at = approval.find("<Code>OTHR</Code>"); at != std::string::npos;
       at = approval.find("<Code>OTHR</Code>", at + 1)) {
    ++others;
  }
  // One OTHR for the block with "SALA " and one for the empty block.
  EXPECT_EQ(others, 2u);
  // The near miss must not be copied through either: the original purpose text may not turn up
  // anywhere in the approval data.
  EXPECT_EQ(approval.find("SALA"), std::string::npos);
  // A block without DbtrAcct still gets the full account structure, with an empty Identification
  // inside Other.
  EXPECT_NE(approval.find("<DebtorAccount>\n      <Identification>\n        <Other>\n"
                          "          <Identification/>\n"),
            std::string::npos);
}

// Two quite different values for the time argument, the second not even a date, must give
// identical archives. The comparison works only because the fixture holds the clock still, as the
// entries carry the time of writing.
TEST_F(AsicTest, NoSignatureEntryAndAuthDateTimeHasNoEffect) {
  const std::string a = Package(kWagePain001, "wages.xml", "2024-03-15T10:00:00");
  const std::string b = Package(kWagePain001, "wages.xml", "something else entirely");
  EXPECT_EQ(a, b);
  for (const auto& e : test::ReadZip(a)) EXPECT_NE(e.name, "META-INF/signature.p7s");
}

TEST_F(AsicTest, RealSamplePackagesAndUnzipReadsIt) {
  SORVALEN_REQUIRE_SAMPLES();
  const std::string xml =
      test::ReadFileBytes(test::SamplesDir() + "/pain001/sepaking-pain.001.001.03.xml");
  const std::string archive = Package(xml, "sepa.xml");
  const auto entries = test::ReadZip(archive);
  ASSERT_EQ(entries.size(), 4u);
  // The closing < is part of the search text, so a longer id that merely begins with
  // Message-ID-4711 would not pass.
  EXPECT_NE(entries[1].bytes.find("<MessageIdentification>Message-ID-4711<"), std::string::npos);
  Paymentfile pf;
  // Holds the hash against the entry itself, so no rendered copy of the sample has to be kept
  // here.
  EXPECT_EQ(pf.GetHashOfFile(StringBuffer(xml)), Sha256B64(entries[0].bytes));
  const std::string dir = test::TempDir("asic_sample");
  test::WriteFileBytes(dir + "/p.asice", archive);
  // The first call only finds out whether unzip can be run. Where it cannot, the check is left out
  // and the test still passes on the assertions above.
  if (std::system("unzip -v >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("unzip -tq '" + dir + "/p.asice' >/dev/null").c_str()), 0);
  }
}

// A user's way: write a pain.001 with the library, package it, open the archive with another
// tool. One approval block per payment block, the message id carried over.
TEST_F(AsicTest, GeneratedPain001PackagesAndOpens) {
  SORVALEN_REQUIRE_SCHEMAS();
  // The last argument overwrites a value that is already set. The variable is not put back, so it
  // stays in force for tests that run later in the same process.
  setenv("SORVALEN_SCHEMA_DIR", test::SchemasDir().c_str(), 1);
  Paymentfile pf;
  pf.Companyname = "Sorvalen AS";
  pf.SetOrgNumber("999888777");
  pf.msgid = "MSG-ASIC-1";
  pf.ISOInitgPtyID = "999888777";
  pf.ISODivision = "DIV7";
  pf.SetCompanyAddress("adresse\tpostnr\tpoststed\tlandkode\r\nStorgata 1\t0150\tOslo\tno");
  Collection<Payment> payments;
  // Two payments that differ in the account they are paid from. This is what makes the writer
  // produce two PmtInf blocks, and the approval data must then follow with two of its own.
  for (const char* from : {"12345678903", "98765432109"}) {
    Payment p;
    p.Name = "Ærlig Øl";
    p.Giro = "98765432101";
    p.Address = "Gate 1";
    p.PostalCode = "0150";
    p.City = "Oslo";
    p.GiroPaidFrom = from;
    p.GiroPaidFromBIC = "DNBANOKK";
    p.Reference = std::string("E2E-") + from;
    p.paymentdate = DateValue::FromYmd(2024, 3, 20);
    // Add hands back the stored payment, so the sub-payment goes onto the element in the
    // collection and not onto p, which has been moved from. The parsed amount is dereferenced
    // without a test, so the text here must be a valid amount.
    payments.Add(std::move(p)).AddSubPayment(*Currency::Parse("100")).KID = "12345";
  }
  StringBuffer xml;
  ASSERT_TRUE(pf.WritePaymentfileSB(3, 3, payments, "", xml)) << pf.m_error;
  // The count is kept, since the approval data further down must have just as many
  // PaymentInformation blocks.
  const int blocks = test::CountAt(xml.GetAsString(), "CstmrCdtTrfInitn/PmtInf");
  ASSERT_EQ(blocks, 2);  // one per debtor account

  std::shared_ptr<BinaryBuffer> bd;
  ASSERT_TRUE(pf.GetNetsAsicPackage(xml, "pain001.xml", "01017012345", "REF", "", bd))
      << pf.m_error;
  const auto entries = test::ReadZip(bd->bytes());
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_TRUE(test::HasText(entries[1].bytes, "Document/MessageIdentification", "MSG-ASIC-1"));
  EXPECT_EQ(test::CountAt(entries[1].bytes, "Document/PaymentInformation"), blocks);
  // The identification and the division.
  EXPECT_EQ(test::CountAt(entries[1].bytes,
                          "InitiatingParty/Identification/"
                          "OrganisationIdentification/Other"),
            2);
  // The hash is computed from the same text after packaging and must still be found in the
  // manifest, so a host may ask for it before or after.
  EXPECT_TRUE(test::HasText(entries[2].bytes, "ASiCManifest/DataObjectReference/DigestValue",
                            pf.GetHashOfFile(xml)));

  const std::string dir = test::TempDir("asic_generated");
  test::WriteFileBytes(dir + "/p.asice", bd->bytes());
  if (std::system("python3 -c 1 >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(
                  ("python3 -m zipfile -l '" + dir + "/p.asice' > '" + dir + "/list.txt'").c_str()),
              0);
    const std::string listing = test::ReadFileBytes(dir + "/list.txt");
    const std::size_t a = listing.find("pain001.xml"),
                      b = listing.find("ApprovalData/ApprovalData01.xml"),
                      c = listing.find("META-INF/ASiCManifest.xml"), d = listing.find("mimetype");
    // npos is the largest size_t, so a missing name earlier in the chain already fails one of the
    // comparisons. Only a missing mimetype would slip through c < d, which is why d is tested by
    // itself.
    EXPECT_TRUE(a < b && b < c && c < d && d != std::string::npos) << listing;
  }
}

// Failures: (input, name, fault, expected text); the host's buffer survives a load failure.
struct FailureCase {
  const char* case_name;
  const char* xml;
  const char* paymentfilename;
  bool force_zip_failure;
  const char* error;
  // True when the call swaps the host's buffer for a new, empty one before it fails. In the table
  // this holds for names and faults that stop the writing of the archive; input that does not load
  // and names reserved for the package leave the host's buffer alone.
  bool buffer_replaced;
};
// The smallest document that packages with success, so in the cases below the failure comes from
// the name or the fault and not from the XML.
constexpr const char* kSmall = "<Document><CstmrCdtTrfInitn/></Document>";
// The error texts are compared whole, including the name as the caller wrote it. MimeType and
// meta-inf/p.xml show that reserved names are matched without regard to case. The doctype case is
// well-formed XML and is still refused, with the same text as input that is no XML at all.
const FailureCase kFailures[] = {
    {"not_xml", "this is not xml", "p.xml", false, "Cant load paymentfileSB", false},
    {"empty_text", "", "p.xml", false, "Cant load paymentfileSB", false},
    {"doctype", "<!DOCTYPE Document [<!ENTITY e \"x\">]><Document>&e;</Document>", "p.xml", false,
     "Cant load paymentfileSB", false},
    {"empty_name", kSmall, "", false, "Cannot add to the archive: empty entry name", true},
    {"climbing_name", kSmall, "../p.xml", false,
     "Cannot add to the archive: entry name not allowed (absolute, \\, NUL or ..): ../p.xml", true},
    {"absolute_name", kSmall, "/tmp/p.xml", false,
     "Cannot add to the archive: entry name not allowed (absolute, \\, NUL or ..): /tmp/p.xml",
     true},
    {"backslash_name", kSmall, "a\\p.xml", false,
     "Cannot add to the archive: entry name not allowed (absolute, \\, NUL or ..): a\\p.xml", true},
    {"name_of_mimetype", kSmall, "MimeType", false,
     "Cannot add to the archive: entry name reserved for the package: MimeType", false},
    {"name_of_manifest", kSmall, "META-INF/ASiCManifest.xml", false,
     "Cannot add to the archive: entry name reserved for the package: META-INF/ASiCManifest.xml",
     false},
    {"name_in_package_folder", kSmall, "meta-inf/p.xml", false,
     "Cannot add to the archive: entry name reserved for the package: meta-inf/p.xml", false},
    {"name_of_dot_step", kSmall, "./p.xml", false,
     "Cannot add to the archive: entry name not unpacked as one file everywhere (not UTF-8, an "
     "empty or \".\" step, a control character or one of : * ? \" < > |, a step ending in a dot "
     "or blank, or a device name): ./p.xml",
     true},
    {"zip_write_fails", kSmall, "p.xml", true, "Cannot write the archive: forced failure", true},
};
// Clears the fault hook after each case, so that a fault a case armed but did not use up cannot
// make the next one fail.
class AsicFailureTest : public ::testing::TestWithParam<FailureCase> {
 protected:
  void TearDown() override { fault::Reset(); }
};

TEST_P(AsicFailureTest, FalseWithTextOnBuilderAndFacade) {
  const FailureCase& c = GetParam();
  auto host_buffer = std::make_shared<BinaryBuffer>(std::string("old"));
  // A second owner of the old buffer. It keeps the object alive when GetAsic replaces host_buffer,
  // so the pointers can be compared and the old content can still be read.
  auto original = host_buffer;

  if (c.force_zip_failure) fault::FailNext("zip");
  cNetsAsic asic;
  // The text left from before must be replaced by the new one, neither kept nor added to.
  asic.m_error = "earlier";
  EXPECT_FALSE(asic.GetAsic(StringBuffer(c.xml), c.paymentfilename, "1", "r", "", host_buffer));
  EXPECT_EQ(asic.m_error, c.error);
  if (c.buffer_replaced) {
    EXPECT_NE(host_buffer, original);
    EXPECT_TRUE(host_buffer && host_buffer->empty());
  } else {
    EXPECT_EQ(host_buffer, original);
    EXPECT_EQ(original->bytes(), "old");
  }

  // Armed anew for the facade, so that its result does not depend on what the builder call left
  // behind.
  if (c.force_zip_failure) fault::FailNext("zip");
  Paymentfile pf;
  std::shared_ptr<BinaryBuffer> bd = original;
  EXPECT_FALSE(pf.GetNetsAsicPackage(StringBuffer(c.xml), c.paymentfilename, "1", "r", "", bd));
  // The facade must pass on the builder's text unchanged, with no prefix of its own.
  EXPECT_EQ(pf.m_error, c.error);
}
// Google Test builds the test names from case_name, so those must be unique and consist of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, AsicFailureTest, ::testing::ValuesIn(kFailures),
                         [](const auto& i) { return std::string(i.param.case_name); });

// One Paymentfile serves both calls, because the rule is about what m_error keeps from one call to
// the next. The unclosed <a> gives an empty hash and sets the text.
TEST(AsicHashTest, NotXmlGivesEmptyTextAndKeepsOlderErrorOtherwise) {
  Paymentfile pf;
  EXPECT_EQ(pf.GetHashOfFile(StringBuffer("<a>")), "");
  EXPECT_EQ(pf.m_error, "Cant load paymentfileSB");
  EXPECT_EQ(pf.GetHashOfFile(StringBuffer("<a/>")).size(), 44u);
  EXPECT_EQ(pf.m_error, "Cant load paymentfileSB");  // a later success never clears it
}

// Starts from a null pointer, so the facade has to supply the buffer itself and leave m_error
// empty on success.
TEST(AsicPackageTest, FacadeHandsBackTheBuilderBuffer) {
  Paymentfile pf;
  std::shared_ptr<BinaryBuffer> bd;
  ASSERT_TRUE(pf.GetNetsAsicPackage(StringBuffer(kSmall), "p.xml", "1", "r", "", bd));
  ASSERT_TRUE(bd);
  EXPECT_EQ(test::ReadZip(bd->bytes()).size(), 4u);
  EXPECT_EQ(pf.m_error, "");
}

}  // namespace
}  // namespace sorvalen
