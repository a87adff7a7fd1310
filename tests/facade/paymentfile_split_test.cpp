#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli_run.h"
#include "json/output.h"
#include "platform/fault_hook.h"
#include "sorvalen/paymentfile.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

namespace fs = std::filesystem;
using cli::Json;

Currency C(const char* s) { return *Currency::Parse(s); }

// ---- Generated Telepay receipts ----

// A 320-character return record: the application header "AH202" (40 characters), "BETFOR" and
// the two-digit type in 41-48, and the given fields at their 1-based positions.
std::string Record(int type, std::initializer_list<std::pair<int, std::string>> fields) {
  std::string r =
      "AH202" + std::string(35, ' ') + "BETFOR" + (type < 10 ? "0" : "") + std::to_string(type);
  r.resize(320, ' ');
  for (const auto& [pos, text] : fields) r.replace(pos - 1, text.size(), text);
  return r;
}

std::string Lines(const std::string& record) {
  std::string out;
  for (int i = 0; i < 4; ++i) out += record.substr(i * 80, 80) + "\r\n";
  return out;
}

std::string Betfor00() { return Lines(Record(0, {{49, "987654321"}})); }
std::string Betfor99() { return Lines(Record(99, {{49, "987654321"}})); }
std::string Betfor21(const std::string& from, const std::string& name, const std::string& ore) {
  return Lines(Record(21, {{49, "987654321"},
                           {60, from},
                           {118, "11112233334"},
                           {129, name},
                           {269, std::string(15 - ore.size(), '0') + ore},
                           {289, "000000"}}));
}
std::string Betfor23(const std::string& kid) { return Lines(Record(23, {{201, kid}})); }
std::string Betfor22(const std::string& name) { return Lines(Record(22, {{92, name}})); }
// A foreign transfer: NOK amount, currency amount and charges in hundredths.
std::string Betfor01(const std::string& from, const std::string& ore,
                     const std::string& currency_ore, const std::string& charges_ore) {
  return Lines(Record(1, {{49, "987654321"},
                          {60, from},
                          {81, "240315"},
                          {87, "FOREIGN-1"},
                          {120, "EUR"},
                          {215, std::string(16 - ore.size(), '0') + ore},
                          {231, std::string(16 - currency_ore.size(), '0') + currency_ore},
                          {272, std::string(9 - charges_ore.size(), '0') + charges_ore}}));
}

constexpr const char* kA = "12345678903";
constexpr const char* kB = "98765432109";

// Three batches: A and B in the first, B (foreign) and A in the second, only A in the third.
std::string TelepayReceipt() {
  return Betfor00() + Betfor21(kA, "Alfa", "10000") + Betfor23("1234") +
         Betfor21(kB, "Beta", "20000") + Betfor23("5678") + Betfor99() +  //
         Betfor00() + Betfor01(kB, "100000", "10000", "2500") + Betfor21(kA, "Gamma", "5000") +
         Betfor22("Delta") + Betfor99() +  //
         Betfor00() + Betfor21(kA, "Epsilon", "700") + Betfor99();
}

// ---- Helpers ----

// An 80-character BBS record: the given fields at their 1-based positions, zeros elsewhere.
std::string BbsLine(std::initializer_list<std::pair<int, std::string>> fields) {
  std::string line(80, '0');
  for (const auto& [pos, text] : fields) line.replace(pos - 1, text.size(), text);
  return line + "\r\n";
}

// One line per payment: accounts, name, amounts and sub-payment count; sorted, so that the
// payments of all parts can be compared with those of the whole file.
std::vector<std::string> Summaries(Paymentfile& pf) {
  std::vector<std::string> out;
  if (Collection<Payment>* list = pf.payments()) {
    for (Payment& p : *list) {
      out.push_back(p.GiroPaidFrom + "|" + p.Giro + "|" + p.Name + "|" + p.KID + "|" +
                    p.Amount.ToString() + "|" + p.CurrencyAmount.ToString() + "|" +
                    std::to_string(p.SubPayments().Count()));
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> Summaries(const std::string& path) {
  Paymentfile pf;
  pf.Setfilename(path);
  return Summaries(pf);
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

Paymentfile PartOf(const std::string& path) {
  Paymentfile part;
  part.Setfilename(path);
  return part;
}

// The parts' file names, in order, each checked to be the key of its part.
std::vector<std::string> Keys(Collection<Paymentfile>& parts) {
  std::vector<std::string> keys;
  for (std::size_t i = 1; i <= parts.Count(); ++i) {
    const std::string& name = parts.Item(i).filename();
    EXPECT_EQ(parts.Find(name), &parts.Item(i)) << name;
    keys.push_back(name);
  }
  return keys;
}

// The payments of every part together equal those of the whole file; each part's key is its
// file name.
void ExpectPartsCoverWhole(const std::string& whole, Collection<Paymentfile>& parts) {
  std::vector<std::string> together;
  for (std::size_t i = 1; i <= parts.Count(); ++i) {
    Paymentfile& part = parts.Item(i);
    EXPECT_EQ(parts.Find(part.filename()), &part);
    auto some = Summaries(part);
    EXPECT_FALSE(some.empty()) << part.filename();
    together.insert(together.end(), some.begin(), some.end());
  }
  std::sort(together.begin(), together.end());
  EXPECT_EQ(together, Summaries(whole));
}

class SplitTest : public ::testing::Test {
 protected:
  void TearDown() override { fault::Reset(); }
  std::string Dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return test::TempDir(name);
  }
};

// ---- Generated camt.054 notifications ----

struct Notification {
  std::string othr_id;  // empty: the account is given as IBAN
  std::string iban;
  std::vector<std::pair<std::string, std::string>> transfers;  // creditor name, amount
};

std::string Camt054(const std::vector<Notification>& notifications, const std::string& prefix = "",
                    const std::string& indicator = "DBIT") {
  auto t = [&](const std::string& name) { return prefix.empty() ? name : prefix + ":" + name; };
  std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + t("Document") + " xmlns" +
                  (prefix.empty() ? "" : ":" + prefix) +
                  "=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\">\n<" +
                  t("BkToCstmrDbtCdtNtfctn") + "><" + t("GrpHdr") + "><" + t("MsgId") +
                  ">CAMT-1</" + t("MsgId") + "><" + t("CreDtTm") + ">2024-03-15T10:00:00</" +
                  t("CreDtTm") + "></" + t("GrpHdr") + ">\n";
  int ref = 0;
  for (const Notification& n : notifications) {
    x += "<" + t("Ntfctn") + "><" + t("Id") + ">N" + std::to_string(++ref) + "</" + t("Id") + "><" +
         t("Acct") + "><" + t("Id") + ">";
    x += n.othr_id.empty() ? "<" + t("IBAN") + ">" + n.iban + "</" + t("IBAN") + ">"
                           : "<" + t("Othr") + "><" + t("Id") + ">" + n.othr_id + "</" + t("Id") +
                                 "></" + t("Othr") + ">";
    x += "</" + t("Id") + "></" + t("Acct") + ">\n";
    for (const auto& [name, amount] : n.transfers) {
      x += "<" + t("Ntry") + "><" + t("Amt") + " Ccy=\"NOK\">" + amount + "</" + t("Amt") + "><" +
           t("CdtDbtInd") + ">" + indicator + "</" + t("CdtDbtInd") + "><" + t("BookgDt") + "><" +
           t("Dt") + ">2024-03-15</" + t("Dt") + "></" + t("BookgDt") + "><" + t("NtryDtls") +
           "><" + t("TxDtls") + "><" + t("AmtDtls") + "><" + t("TxAmt") + "><" + t("Amt") +
           " Ccy=\"NOK\">" + amount + "</" + t("Amt") + "></" + t("TxAmt") + "></" + t("AmtDtls") +
           "><" + t("RltdPties") + "><" + t("Cdtr") + "><" + t("Nm") + ">" + name + "</" + t("Nm") +
           "></" + t("Cdtr") + "></" + t("RltdPties") + "></" + t("TxDtls") + "></" +
           t("NtryDtls") + "></" + t("Ntry") + ">\n";
    }
    x += "</" + t("Ntfctn") + ">\n";
  }
  return x + "</" + t("BkToCstmrDbtCdtNtfctn") + ">\n</" + t("Document") + ">\n";
}

// Three accounts, one of them given as IBAN and one met in two notifications.
std::vector<Notification> ThreeAccounts() {
  return {{"12345678903", "", {{"Alfa", "100.00"}, {"Beta", "20.50"}}},
          {"", "NO9386011117947", {{"Gamma", "300"}}},
          {"98765432109", "", {{"Delta", "4.25"}}},
          {"12345678903", "", {{"Epsilon", "7"}}}};
}

// ---- GetFileSum ----

TEST_F(SplitTest, FileSumOfOutgoingPaymentsAddsChargesFiltersOnPaidFromAccount) {
  const std::string path = Dir() + "/receipt.txt";
  test::WriteFileBytes(path, TelepayReceipt());
  Paymentfile pf;
  pf.Setfilename(path);
  EXPECT_EQ(pf.GetFileSum(), C("1382"));  // 100 + 200 + (1000 + 25) + 50 + 7
  EXPECT_EQ(pf.GetFileSum(kA), C("157"));
  EXPECT_EQ(pf.GetFileSum(kB), C("1225"));
  EXPECT_EQ(pf.GetFileSum(kB, true), C("100"));     // currency amount, no charges
  EXPECT_EQ(pf.GetFileSum("11112233334"), C("0"));  // a creditor account is no filter match
  EXPECT_EQ(pf.m_error, "");
}

TEST_F(SplitTest, FileSumOfIncomingPaymentsFiltersOnCreditAccount) {
  SORVALEN_REQUIRE_SAMPLES();
  Paymentfile pf;
  pf.Setfilename(test::SamplesDir() + "/ocr/netsgiro-ocr_giro_transactions.txt");
  ASSERT_TRUE(pf.IsOcr());
  const Currency all = pf.GetFileSum();
  EXPECT_GT(all, C("0"));
  EXPECT_EQ(pf.GetFileSum("99991042764"), all);  // the assignment account is each Giro
  EXPECT_EQ(pf.GetFileSum("00000000000"), C("0"));
}

// A credit notification's payments are incoming: the filter compares with the account they were
// paid to, and no charges are added.
TEST_F(SplitTest, FileSumOfCreditNotificationFiltersOnCreditAccount) {
  const std::string path = Dir() + "/credit.xml";
  test::WriteFileBytes(path, Camt054(ThreeAccounts(), "", "CRDT"));
  Paymentfile pf;
  pf.Setfilename(path);
  ASSERT_TRUE(pf.IsISO20022() && pf.IsOcr());
  EXPECT_EQ(pf.GetFileSum(), C("431.75"));
  EXPECT_EQ(pf.GetFileSum("12345678903"), C("127.5"));
  EXPECT_EQ(pf.GetFileSum("98765432109"), C("4.25"));
  // Split by the account credited, as a debit notification is by the account debited.
  Collection<Paymentfile> parts = pf.SplitFile();
  EXPECT_EQ(parts.Count(), 3u);
  ExpectPartsCoverWhole(path, parts);
}

TEST_F(SplitTest, FileSumWithoutPaymentsIsZero) {
  const std::string path = Dir() + "/x.txt";
  test::WriteFileBytes(path, "nothing known\r\n");
  Paymentfile pf;
  pf.Setfilename(path);
  EXPECT_EQ(pf.GetFileSum(), C("0"));
  EXPECT_EQ(pf.m_error, "");
}

// ---- Telepay receipt ----

TEST_F(SplitTest, TelepayReceiptGivesOnePartPerAccountWithItsBatchesOnly) {
  const std::string dir = Dir();
  const std::string path = dir + "/receipt.txt";
  test::WriteFileBytes(path, TelepayReceipt());
  Paymentfile pf;
  pf.Setfilename(path);
  Collection<Paymentfile> parts = pf.SplitFile("/somewhere/else");
  EXPECT_EQ(pf.m_error, "");
  ASSERT_EQ(parts.Count(), 2u);
  EXPECT_EQ(Keys(parts), (std::vector<std::string>{dir + "/receipt_" + kA + ".txt",
                                                   dir + "/receipt_" + kB + ".txt"}));
  EXPECT_EQ(test::ReadFileBytes(dir + "/receipt_" + std::string(kA) + ".txt"),
            Betfor00() + Betfor21(kA, "Alfa", "10000") + Betfor23("1234") + Betfor99() +  //
                Betfor00() + Betfor21(kA, "Gamma", "5000") + Betfor22("Delta") + Betfor99() +
                Betfor00() + Betfor21(kA, "Epsilon", "700") + Betfor99());
  // BETFOR99 once per batch; the batch of A alone is left out.
  EXPECT_EQ(test::ReadFileBytes(dir + "/receipt_" + std::string(kB) + ".txt"),
            Betfor00() + Betfor21(kB, "Beta", "20000") + Betfor23("5678") + Betfor99() +
                Betfor00() + Betfor01(kB, "100000", "10000", "2500") + Betfor99());
  ExpectPartsCoverWhole(path, parts);
  EXPECT_FALSE(fs::exists("/somewhere/else"));
}

TEST_F(SplitTest, TelepayShortLinesAndMissingLastLinesDoNotShiftOrCrash) {
  const std::string dir = Dir();
  const std::string path = dir + "/short.txt";
  // Trailing blanks cut from every line (as some transfers do); the last record lacks its last
  // two lines and a half.
  std::string text;
  const std::string full = Betfor00() + Betfor21(kA, "Alfa", "10000") + Betfor99();
  std::size_t at = 0;
  while (at < full.size()) {
    std::size_t end = full.find("\r\n", at);
    std::string line = full.substr(at, end - at);
    const std::size_t last = line.find_last_not_of(' ');
    line.erase(last == std::string::npos ? 1 : last + 1);  // an empty line would end the file
    text += line + "\r\n";
    at = end + 2;
  }
  text += Lines(Record(21, {{60, kB}})).substr(0, 164);
  test::WriteFileBytes(path, text);
  Paymentfile pf;
  pf.Setfilename(path);
  Collection<Paymentfile> parts = pf.SplitFile();
  ASSERT_GE(parts.Count(), 1u);
  EXPECT_EQ(Keys(parts)[0], dir + "/short_" + kA + ".txt");
  const std::string part = test::ReadFileBytes(Keys(parts)[0]);
  EXPECT_NE(part.find("Alfa"), std::string::npos);
  EXPECT_EQ(std::count(part.begin(), part.end(), '\n'), 12);
}

// ---- BBS receipt (OCR from the clearing house) ----

// The real OCR shipment with its assignment repeated under a second account.
std::string TwoAssignmentOcr(const std::string& ocr, const std::string& second_account) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < ocr.size();) {
    std::size_t end = ocr.find('\n', at);
    if (end == std::string::npos) end = ocr.size();
    std::string line = ocr.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    at = end + 1;
  }
  std::string out = lines.front() + "\r\n";
  std::string assignment;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) assignment += lines[i] + "\r\n";
  std::string second = assignment;
  second.replace(24, 11, second_account);  // positions 25-35 of the assignment start
  return out + assignment + second + lines.back() + "\r\n";
}

TEST_F(SplitTest, OcrReceiptSplitsByAssignmentAccount) {
  SORVALEN_REQUIRE_SAMPLES();
  const std::string dir = Dir();
  const std::string path = dir + "/ocr.txt";
  const std::string sample =
      test::ReadFileBytes(test::SamplesDir() + "/ocr/netsgiro-ocr_giro_transactions.txt");
  test::WriteFileBytes(path, TwoAssignmentOcr(sample, "12345678903"));
  Paymentfile pf;
  pf.Setfilename(path);
  ASSERT_TRUE(pf.IsBBS() && pf.IsReceipt());
  Collection<Paymentfile> parts = pf.SplitFileObject();  // flat parts are files either way
  EXPECT_EQ(pf.m_error, "");
  ASSERT_EQ(parts.Count(), 2u);
  EXPECT_EQ(Keys(parts),
            (std::vector<std::string>{dir + "/ocr_99991042764.txt", dir + "/ocr_12345678903.txt"}));
  for (std::size_t i = 1; i <= 2; ++i) {
    const std::string text = test::ReadFileBytes(Keys(parts)[i - 1]);
    EXPECT_EQ(text.rfind("NY000010", 0), 0u);
    EXPECT_NE(text.find("NY000089"), std::string::npos);
    EXPECT_EQ(parts.Item(i).payments()->Count(), 20u);
  }
  ExpectPartsCoverWhole(path, parts);
}

TEST_F(SplitTest, RealOcrSampleGivesOnePartWithEveryPayment) {
  SORVALEN_REQUIRE_SAMPLES();
  const std::string dir = Dir();
  fs::copy_file(test::SamplesDir() + "/ocr/javanetsgiro-ocr3.txt", dir + "/ocr3.txt");
  Paymentfile pf;
  pf.Setfilename(dir + "/ocr3.txt");
  Collection<Paymentfile> parts = pf.SplitFile();
  ASSERT_EQ(parts.Count(), 1u);
  ExpectPartsCoverWhole(dir + "/ocr3.txt", parts);
}

// ---- camt.054 debit notification ----

TEST_F(SplitTest, Camt054PartsInMemoryAreReadableAndCoverTheWholeFile) {
  for (const std::string prefix : {"", "c"}) {
    SCOPED_TRACE("prefix " + prefix);
    const std::string dir = Dir();
    const std::string path = dir + "/camt.xml";
    test::WriteFileBytes(path, Camt054(ThreeAccounts(), prefix));
    Paymentfile pf;
    pf.Setfilename(path);
    ASSERT_TRUE(pf.IsISO20022() && pf.IsReceipt());
    ASSERT_NE(pf.ListOfPaymentGiros(), nullptr);
    ASSERT_EQ(pf.ListOfPaymentGiros()->Count(), 3u);
    Collection<Paymentfile> parts = pf.SplitFileObject();
    EXPECT_EQ(pf.m_error, "");
    ASSERT_EQ(parts.Count(), 3u);
    EXPECT_EQ(Keys(parts), (std::vector<std::string>{dir + "/camt_12345678903.xml",
                                                     dir + "/camt_86011117947.xml",
                                                     dir + "/camt_98765432109.xml"}));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"camt.xml"});  // nothing written
    for (std::size_t i = 1; i <= 3; ++i) {
      Paymentfile& part = parts.Item(i);
      ASSERT_TRUE(part.fileBD() && part.fileSB());
      EXPECT_EQ(part.fileBD()->bytes(), part.fileSB()->GetAsString());
      const std::string& text = part.fileSB()->GetAsString();
      // One declaration, the source root's namespace as the default one, the group header.
      EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Document "
                           "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\">\n",
                           0),
                0u)
          << text;
      EXPECT_EQ(text.find("<?xml", 1), std::string::npos);
      EXPECT_NE(text.find("<MsgId>CAMT-1</MsgId>"), std::string::npos) << text;
      EXPECT_TRUE(part.IsISO20022() && part.IsReceipt());
    }
    EXPECT_EQ(parts.Item(1).payments()->Count(), 3u);  // both notifications of the account
    ExpectPartsCoverWhole(path, parts);

    // The same split to files: the files hold the same text.
    Collection<Paymentfile> files = pf.SplitFile();
    ASSERT_EQ(files.Count(), 3u);
    for (std::size_t i = 1; i <= 3; ++i) {
      EXPECT_EQ(test::ReadFileBytes(files.Item(i).filename()),
                parts.Item(i).fileSB()->GetAsString());
      EXPECT_EQ(files.Item(i).fileBD(), nullptr);
    }
    ExpectPartsCoverWhole(path, files);
  }
}

// The group header and the notifications move as they are, comments included; a comment outside
// them stays behind.
TEST_F(SplitTest, Camt054PartsKeepTheCommentsOfTheMovedNodes) {
  const std::string dir = Dir();
  std::string camt = Camt054(ThreeAccounts());
  auto insert_after = [&camt](const std::string& at, const std::string& text) {
    const std::size_t pos = camt.find(at);
    ASSERT_NE(pos, std::string::npos) << at;
    camt.insert(pos + at.size(), text);
  };
  insert_after("<GrpHdr>", "<!-- header note -->");
  insert_after("<Id>N1</Id>", "<!--first notification-->");
  insert_after("<Nm>Alfa", "<!--in a name-->");
  insert_after("</GrpHdr>", "<!-- between blocks -->");
  test::WriteFileBytes(dir + "/camt.xml", camt);
  Paymentfile pf;
  pf.Setfilename(dir + "/camt.xml");
  Collection<Paymentfile> objects = pf.SplitFileObject();
  Collection<Paymentfile> files = pf.SplitFile();
  ASSERT_EQ(objects.Count(), 3u);
  ASSERT_EQ(files.Count(), 3u);
  for (std::size_t i = 1; i <= 3; ++i) {
    const std::string text = test::ReadFileBytes(files.Item(i).filename());
    EXPECT_EQ(text, objects.Item(i).fileSB()->GetAsString());
    EXPECT_NE(text.find("    <GrpHdr>\n      <!-- header note -->\n      <MsgId>"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("between blocks"), std::string::npos) << text;
    EXPECT_EQ(text.find("first notification") != std::string::npos, i == 1) << text;
  }
  const std::string first = objects.Item(1).fileSB()->GetAsString();
  EXPECT_NE(first.find("<Nm>Alfa<!--in a name--></Nm>"), std::string::npos) << first;
  // The parts still read: the name keeps its text.
  ASSERT_NE(objects.Item(1).payments(), nullptr);
  ASSERT_EQ(objects.Item(1).payments()->Count(), 3u);
  EXPECT_EQ(objects.Item(1).payments()->Item(1).Name, "Alfa");
}

TEST_F(SplitTest, Camt054InputInMemoryOnlySplitsToObjects) {
  Paymentfile pf;
  pf.SetfileBD(std::make_shared<BinaryBuffer>(Camt054(ThreeAccounts())));
  Collection<Paymentfile> parts = pf.SplitFileObject();
  ASSERT_EQ(parts.Count(), 3u);
  EXPECT_EQ(Keys(parts),
            (std::vector<std::string>{"_12345678903", "_86011117947", "_98765432109"}));
  for (std::size_t i = 1; i <= 3; ++i) EXPECT_FALSE(parts.Item(i).payments()->empty());
  EXPECT_EQ(pf.SplitFile().Count(), 0u);  // no folder to write into
  EXPECT_EQ(pf.m_error,
            "SplitFile: the input has no file name, so there is no folder for the parts");
}

// An account text of the notification becomes at most 64 safe characters of the name; two
// accounts with the same safe name get distinct names.
TEST_F(SplitTest, Camt054LongAndCollidingAccountTextsGetSafeDistinctNames) {
  const std::string dir = Dir();
  const std::string long_account = "../" + std::string(70, 'A');
  test::WriteFileBytes(dir + "/c.xml", Camt054({{long_account, "", {{"Alfa", "1"}}},
                                                {"12/34", "", {{"Beta", "2"}}},
                                                {"12 34", "", {{"Gamma", "3"}}}}));
  Paymentfile pf;
  pf.Setfilename(dir + "/c.xml");
  Collection<Paymentfile> objects = pf.SplitFileObject();
  Collection<Paymentfile> files = pf.SplitFile();
  const std::string safe_long = "___" + std::string(61, 'A');
  EXPECT_EQ(Keys(objects), (std::vector<std::string>{dir + "/c_" + safe_long + ".xml",
                                                     dir + "/c_12_34.xml", dir + "/c_12__1.xml"}));
  EXPECT_EQ(Keys(files), Keys(objects));
  for (std::size_t i = 1; i <= 3; ++i) EXPECT_EQ(objects.Item(i).payments()->Count(), 1u);
}

TEST_F(SplitTest, RealCamt054DebitSampleGivesOnePartWithEveryPayment) {
  SORVALEN_REQUIRE_SAMPLES();
  const std::string dir = Dir();
  fs::copy_file(test::SamplesDir() + "/camt054/genkgo-camt054.v2.xml", dir + "/camt.xml");
  Paymentfile pf;
  pf.Setfilename(dir + "/camt.xml");
  Collection<Paymentfile> parts = pf.SplitFile();
  ASSERT_EQ(parts.Count(), 1u);
  EXPECT_EQ(Keys(parts)[0], dir + "/camt_CH2801234000123456789.xml");
  ExpectPartsCoverWhole(dir + "/camt.xml", parts);
}

// Every real received sample that names accounts splits through the command into one part
// per account, in the order of the account list: each part names its account, and the parts'
// payments together are the file's. The split finds notifications and accounts as the reading
// does, whatever the version, prefixes or namespaces of the document.
TEST_F(SplitTest, EveryRealSampleSplitsIntoPartsOfItsAccounts) {
  SORVALEN_REQUIRE_SAMPLES();
  const char* const samples[] = {
      "camt054/genkgo-camt054.v2.xml",
      "camt054/tryton-camt.054.001.02.xml",
      "newer/camt054/genkgo-camt054.v4.xml",
      "newer/camt054/genkgo-camt054.v8.xml",
      "newer/camt054/rousseau-business_sample_camt.054.001.04.xml",
      "newer/camt054/"
      "moov-200519_camt054-ESR-ASR_P_CH2909000000250094239_1110092704_0_2019042500372179.xml",
      "ocr/netsgiro-ocr_giro_transactions.txt",
      "ocr/javanetsgiro-ocr3.txt",
  };
  for (const char* sample : samples) {
    SCOPED_TRACE(sample);
    const std::string dir = Dir() + "/" + fs::path(sample).stem().string();
    fs::create_directories(dir);
    const std::string whole = dir + "/in" + fs::path(sample).extension().string();
    fs::copy_file(test::SamplesDir() + "/" + sample, whole);
    Paymentfile pf;
    pf.Setfilename(whole);
    const Collection<std::string>* giros = pf.ListOfPaymentGiros();
    ASSERT_NE(giros, nullptr);
    const auto r = test::RunSorvalen("split '" + whole + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    const Json paths = Json::parse(r.out);
    ASSERT_EQ(paths.size(), giros->Count()) << r.out;
    Collection<Paymentfile> parts;
    for (std::size_t i = 1; i <= giros->Count(); ++i) {
      const std::string path = paths[i - 1].get<std::string>();
      const std::string& account = giros->Item(i);
      EXPECT_NE(path.find("_" + account), std::string::npos) << path;
      Paymentfile& part = *parts.Add(PartOf(path), path);
      const Collection<std::string>* own = part.ListOfPaymentGiros();
      ASSERT_NE(own, nullptr) << path;
      EXPECT_NE(own->Find(account), nullptr) << path;
    }
    ExpectPartsCoverWhole(whole, parts);
  }
}

// ---- Names ----

TEST_F(SplitTest, TakenNameGetsCounterAndPartsStayInTheInputFolder) {
  SORVALEN_REQUIRE_SAMPLES();
  // A dot in the folder name is no extension dot.
  const std::string dir = Dir() + "/in.box";
  fs::create_directories(dir);
  fs::copy_file(test::SamplesDir() + "/ocr/javanetsgiro-ocr3.txt", dir + "/report.txt");
  test::WriteFileBytes(dir + "/report_99991111111.txt", "taken");
  Paymentfile pf;
  pf.Setfilename(dir + "/report.txt");
  Collection<Paymentfile> parts = pf.SplitFile();
  ASSERT_EQ(parts.Count(), 1u);
  EXPECT_EQ(Keys(parts)[0], dir + "/report_999911111_1.txt");
  EXPECT_EQ(test::ReadFileBytes(dir + "/report_99991111111.txt"), "taken");
  Collection<Paymentfile> again = pf.SplitFile();
  ASSERT_EQ(again.Count(), 1u);
  EXPECT_EQ(Keys(again)[0], dir + "/report_999911111_2.txt");
}

// Enough accounts for the parts to be written on two threads: every part lands under its own
// name in the order of the accounts, a taken name still gets its counter, and no temporary file
// is left behind.
TEST_F(SplitTest, ManyPartsAreAllPlacedInOrderWithNothingLeftBehind) {
  std::vector<Notification> many;
  for (int i = 0; i < 300; ++i) {
    many.push_back({std::to_string(10000000000LL + i), "", {{"N", std::to_string(i + 1)}}});
  }
  const std::string dir = Dir();
  const std::string path = dir + "/camt.xml";
  test::WriteFileBytes(path, Camt054(many));
  test::WriteFileBytes(dir + "/camt_10000000150.xml", "taken");
  Paymentfile pf;
  pf.Setfilename(path);
  Collection<Paymentfile> parts = pf.SplitFile();
  EXPECT_EQ(pf.m_error, "");
  ASSERT_EQ(parts.Count(), 300u);
  for (std::size_t i = 0; i < 300; ++i) {
    const std::string account = std::to_string(10000000000LL + i);
    // The counter takes the place of the name's last characters.
    const std::string name =
        dir + "/camt_" + (i == 150 ? account.substr(0, 9) + "_1" : account) + ".xml";
    ASSERT_EQ(Keys(parts)[i], name);
    Paymentfile part = PartOf(name);
    ASSERT_NE(part.payments(), nullptr);
    ASSERT_EQ(part.payments()->Count(), 1u) << name;
    EXPECT_EQ(part.payments()->Item(1).Amount, C((std::to_string(i + 1) + ".00").c_str()));
  }
  EXPECT_EQ(test::ReadFileBytes(dir + "/camt_10000000150.xml"), "taken");
  EXPECT_EQ(FilesIn(dir).size(), 302u);  // the input, the taken name and the parts: no temporary
  ExpectPartsCoverWhole(path, parts);
}

// A short file name: the counter cut would reach into the folder from the 100th taken name if
// it worked on the whole path. After 1001 names for the account, the next split gives no part
// and says why; nothing is overwritten and nothing lands outside the folder.
TEST_F(SplitTest, AfterThousandTakenNamesNoPartAndNothingOverwritten) {
  SORVALEN_REQUIRE_SAMPLES();
  const std::string root = Dir();
  const std::string dir = root + "/d";
  fs::create_directories(dir);
  fs::copy_file(test::SamplesDir() + "/ocr/javanetsgiro-ocr3.txt", dir + "/r");
  Paymentfile pf;
  pf.Setfilename(dir + "/r");
  for (int i = 0; i < 1001; ++i) {
    ASSERT_EQ(pf.SplitFile().Count(), 1u) << i << " " << pf.m_error;
  }
  EXPECT_EQ(FilesIn(dir).size(), 1002u);
  Collection<Paymentfile> none = pf.SplitFile();
  EXPECT_EQ(none.Count(), 0u);
  EXPECT_EQ(pf.m_error,
            "SplitFile: no free name for a part after 1000 taken names; no part for account "
            "99991111111");
  EXPECT_EQ(FilesIn(dir).size(), 1002u);
  EXPECT_EQ(FilesIn(root), std::vector<std::string>{"d"});
}

// Account texts from the file that would name a path elsewhere become harmless names; matching
// still uses the original texts.
TEST_F(SplitTest, HostileAccountTextsNeverPlaceAFileOutsideTheInputFolder) {
  const std::string root = Dir();
  const std::string dir = root + "/in";
  fs::create_directories(dir);
  const std::string accounts[] = {"../../x", "a/b c", "..", std::string("x\0y", 3), "/etc"};
  std::string text = BbsLine({{1, "NY000010"}, {9, "00008080"}, {17, "0000001"}});
  int number = 0;
  for (const std::string& account : accounts) {
    text += BbsLine(
        {{1, "NY090020"}, {9, "001008566"}, {25, account + std::string(11 - account.size(), ' ')}});
    const std::string txn = "000000" + std::to_string(++number);
    text += BbsLine({{1, "NY091030"},
                     {9, txn},
                     {16, "150324"},
                     {33, "00000000000010000"},
                     {50, "                   123455"}});
    text += BbsLine({{1, "NY091031"}, {9, txn}, {48, "11112233334"}});
    text += BbsLine({{1, "NY090088"}});
  }
  text += BbsLine({{1, "NY000089"}});
  test::WriteFileBytes(dir + "/f.txt", text);
  Paymentfile pf;
  pf.Setfilename(dir + "/f.txt");
  ASSERT_NE(pf.ListOfPaymentGiros(), nullptr);
  ASSERT_EQ(pf.ListOfPaymentGiros()->Count(), 5u);
  Collection<Paymentfile> parts = pf.SplitFile();
  EXPECT_EQ(pf.m_error, "");
  EXPECT_EQ(Keys(parts),
            (std::vector<std::string>{dir + "/f_______x.txt", dir + "/f_a_b_c.txt",
                                      dir + "/f___.txt", dir + "/f_x_y.txt", dir + "/f__etc.txt"}));
  EXPECT_EQ(FilesIn(root), std::vector<std::string>{"in"});
  EXPECT_EQ(FilesIn(dir).size(), 6u);
  // Each part holds its own assignment: shipment start, 4 assignment lines, shipment end.
  for (std::size_t i = 1; i <= parts.Count(); ++i) {
    const std::string part = test::ReadFileBytes(Keys(parts)[i - 1]);
    EXPECT_EQ(std::count(part.begin(), part.end(), '\n'), 6) << Keys(parts)[i - 1];
    const std::string account = (accounts[i - 1] + std::string(11, ' ')).substr(0, 11);
    EXPECT_NE(part.find("0" + account), std::string::npos) << Keys(parts)[i - 1];
  }
}

// Each non-ASCII letter of an account becomes one "_" (a character, not a byte, of the name);
// the part keeps the input's bytes.
TEST_F(SplitTest, NonAsciiAccountLettersBecomeOneUnderscoreEach) {
  const std::string dir = Dir();
  const std::string latin1_account =
      "\xC6\xD8\xC5"
      "12345678";  // ÆØÅ in ISO-8859-1
  const std::string text =
      Betfor00() +
      Lines(Record(
          21,
          {{49, "987654321"}, {60, latin1_account}, {269, "000000000000100"}, {289, "000000"}})) +
      Betfor99();
  test::WriteFileBytes(dir + "/t.txt", text);
  Paymentfile pf;
  pf.Setfilename(dir + "/t.txt");
  Collection<Paymentfile> parts = pf.SplitFile();
  ASSERT_EQ(parts.Count(), 1u);
  EXPECT_EQ(Keys(parts)[0], dir + "/t____12345678.txt");
  EXPECT_EQ(test::ReadFileBytes(Keys(parts)[0]), text);
}

// ---- The command ----

TEST_F(SplitTest, CommandSumsAndSplitsAGeneratedTelepayReceipt) {
  const std::string dir = Dir();
  test::WriteFileBytes(dir + "/receipt.txt", TelepayReceipt());
  const struct {
    std::string args;
    std::string out;
  } sums[] = {{"", "1382\n"},
              {" --giro " + std::string(kB), "1225\n"},
              {" --giro " + std::string(kB) + " --in-currency", "100\n"}};
  for (const auto& c : sums) {
    const auto r = test::RunSorvalen("sum '" + dir + "/receipt.txt'" + c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  const auto r = test::RunSorvalen("split '" + dir + "/receipt.txt'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[\n  \"" + dir + "/receipt_" + kA + ".txt\",\n  \"" + dir + "/receipt_" + kB +
                       ".txt\"\n]\n");
}

TEST_F(SplitTest, CommandSplitsTheRealOcrSample) {
  SORVALEN_REQUIRE_SAMPLES();
  const std::string dir = Dir();
  fs::copy_file(test::SamplesDir() + "/ocr/netsgiro-ocr_giro_transactions.txt", dir + "/ocr.txt");
  const auto r = test::RunSorvalen("split '" + dir + "/ocr.txt'");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "[\n  \"" + dir + "/ocr_99991042764.txt\"\n]\n");
  EXPECT_EQ(Summaries(dir + "/ocr_99991042764.txt"), Summaries(dir + "/ocr.txt"));
}

TEST_F(SplitTest, CommandRefusesUnknownAndMissingFiles) {
  const std::string dir = Dir();
  test::WriteFileBytes(dir + "/x.txt", "hello\r\n");
  for (const char* command : {"sum", "split"}) {
    auto r = test::RunSorvalen(std::string(command) + " '" + dir + "/x.txt'");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "sorvalen: no known kind of file\n");
    r = test::RunSorvalen(std::string(command) + " '" + dir + "/none.txt'");
    EXPECT_EQ(r.status, 2);
  }
}

// ---- Failures ----

TEST_F(SplitTest, NoKnownKindOrNoAccountsGivesNoParts) {
  const std::string dir = Dir();
  test::WriteFileBytes(dir + "/x.txt", "hello\r\n");
  Paymentfile pf;
  pf.Setfilename(dir + "/x.txt");
  EXPECT_EQ(pf.SplitFile().Count(), 0u);
  EXPECT_EQ(pf.SplitFileObject().Count(), 0u);
  EXPECT_EQ(pf.m_error, "");
  // A Telepay file that is not a receipt (AH200) is not split.
  test::WriteFileBytes(dir + "/out.txt", "AH200" + TelepayReceipt().substr(5));
  Paymentfile out;
  out.Setfilename(dir + "/out.txt");
  EXPECT_EQ(out.SplitFile().Count(), 0u);
  EXPECT_EQ(FilesIn(dir).size(), 2u);
}

TEST_F(SplitTest, InputOnlyInMemoryHasNoFolderForParts) {
  Paymentfile pf;
  pf.SetfileBD(std::make_shared<BinaryBuffer>(TelepayReceipt()));
  ASSERT_TRUE(pf.IsTelepay() && pf.IsReceipt());
  EXPECT_EQ(pf.SplitFile().Count(), 0u);
  EXPECT_EQ(pf.m_error,
            "SplitFile: the input has no file name, so there is no folder for the parts");
}

TEST_F(SplitTest, SourceGoneAfterReadingGivesNoEmptyParts) {
  const std::string dir = Dir();
  test::WriteFileBytes(dir + "/r.txt", TelepayReceipt());
  Paymentfile pf;
  pf.Setfilename(dir + "/r.txt");
  ASSERT_TRUE(pf.HasMultiplePaymentGiros());
  fs::remove(dir + "/r.txt");
  EXPECT_EQ(pf.SplitFile().Count(), 0u);
  EXPECT_NE(pf.m_error.find("SplitFile: Cannot open " + dir + "/r.txt"), std::string::npos)
      << pf.m_error;
  EXPECT_TRUE(FilesIn(dir).empty());
}

TEST_F(SplitTest, PartThatCannotBeCreatedIsLeftOutWithReason) {
  const std::string dir = Dir();
  test::WriteFileBytes(dir + "/r.txt", TelepayReceipt());
  Paymentfile pf;
  pf.Setfilename(dir + "/r.txt");
  fault::FailNext("split.create");
  Collection<Paymentfile> parts = pf.SplitFile();
  ASSERT_EQ(parts.Count(), 1u);
  EXPECT_EQ(Keys(parts)[0], dir + "/r_" + kB + ".txt");
  EXPECT_EQ(pf.m_error, "SplitFile: Cannot create " + dir + "/r_" + kA + ".txt: Permission denied");
  fault::FailNext("split.write");
  Paymentfile again;
  again.Setfilename(dir + "/r.txt");
  EXPECT_EQ(again.SplitFile().Count(), 1u);
  EXPECT_EQ(again.m_error.rfind("SplitFile: Cannot write " + dir + "/r_" + kA + ".txt", 0), 0u);
  // The partial file was removed: the input and B's two parts remain.
  EXPECT_EQ(FilesIn(dir).size(), 3u);
  // The parts are synced together before any is placed: when that fails, none is.
  fault::FailNext("file.sync");
  Paymentfile third;
  third.Setfilename(dir + "/r.txt");
  EXPECT_EQ(third.SplitFile().Count(), 0u);
  EXPECT_EQ(third.m_error, "SplitFile: Cannot write " + dir + ": No space left on device");
  EXPECT_EQ(FilesIn(dir).size(), 3u);
}

}  // namespace
}  // namespace sorvalen
