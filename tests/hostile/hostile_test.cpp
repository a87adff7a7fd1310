// Hostile input for every entry point: each `sorvalen` command and each library input path. A
// row names an input and the clean result every entry point must give for it: the exit status
// (0 success, 1 the library refused, 2 usage), one error line starting "sorvalen: " where there
// is one, no signal and no hang (every run is a child process with a time limit), no file outside
// the target, no partial file, and never the content of a local file an XML document names.
//
// Big inputs are generated into the build tree when a row runs and deleted after it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/schema_validation.h"
#include "json/output.h"
#include "sorvalen/sorvalen.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

namespace fs = std::filesystem;
using cli::Json;

constexpr unsigned kTimeLimitSeconds = 240;  // a sanitizer build on a busy machine is slow
constexpr int kOverTime = 128 + SIGALRM;
constexpr char kSecret[] = "HOSTILE-SECRET-5d1c";  // content of the file entities point at
constexpr std::size_t kBigLine = 100u * 1000u * 1000u;

// ---- The runner: every entry point runs in a child process under a time limit ----

struct Outcome {
  int status = -1;  // exit status; 128 + signal when killed (kOverTime: it did not finish)
  std::string out, err;
};

// Runs body in a forked child whose standard input, output and error are the given files and
// whose SIGALRM fires after the time limit (an alarm survives exec). body returns the exit status.
Outcome RunChild(const std::string& cwd, const std::string& in, const std::string& cap,
                 const std::function<int()>& body) {
  const std::string out = cap + "/out", err = cap + "/err";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (std::freopen(in.c_str(), "rb", stdin) == nullptr ||
        std::freopen(out.c_str(), "wb", stdout) == nullptr ||
        std::freopen(err.c_str(), "wb", stderr) == nullptr || ::chdir(cwd.c_str()) != 0)
      ::_exit(99);
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(kTimeLimitSeconds);
    const int status = body();
    std::fflush(nullptr);
    ::_exit(status);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  o.out = test::ReadFileBytes(out);
  o.err = test::ReadFileBytes(err);
  return o;
}

Outcome RunCli(const std::vector<std::string>& args, const std::string& cwd, const std::string& cap,
               const std::string& in = "/dev/null") {
  return RunChild(cwd, in, cap, [&] {
    std::vector<char*> argv;
    const std::string cli = test::CliPath();
    argv.push_back(const_cast<char*>(cli.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(cli.c_str(), argv.data());
    return 98;
  });
}

// A library call in a child: it prints what the call gave on standard output.
Outcome RunLib(const std::string& cwd, const std::string& cap, const std::function<int()>& body) {
  return RunChild(cwd, "/dev/null", cap, body);
}

// Every file and folder below root (symbolic links not followed), relative to root.
std::set<std::string> Tree(const std::string& root) {
  std::set<std::string> paths;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::end(it);
       it.increment(ec))
    paths.insert(fs::relative(it->path(), root).string());
  return paths;
}

bool Inside(const std::string& path, const std::string& folder) {
  const std::string p = fs::absolute(path).lexically_normal().string();
  const std::string f = fs::absolute(folder).lexically_normal().string() + "/";
  return p.rfind(f, 0) == 0 && p.find('/', f.size()) == std::string::npos;
}

// A row's folders: case/ is watched for stray files (in/ holds the input, out/ is the write
// target); the captured outputs live beside it.
struct Folders {
  std::string base, root, in, out, cap;
  explicit Folders(const std::string& name)
      : base(test::TempDir("hostile_" + name)),
        root(base + "/case"),
        in(root + "/in"),
        out(root + "/out"),
        cap(base + "/cap") {
    fs::create_directories(in);
    fs::create_directories(out);
    fs::create_directories(cap);
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(base, ec);
  }
};

// The checks every run shares: finished without a signal, an error is one line starting
// "sorvalen: ", no output holds the secret, and the tree changed only where allowed.
void ExpectClean(const Outcome& o, int status, const std::set<std::string>& before,
                 const Folders& f, const std::string& allowed_folder = "") {
  EXPECT_NE(o.status, kOverTime) << "over the time limit";
  EXPECT_LT(o.status, 128) << "killed by signal " << o.status - 128;
  EXPECT_EQ(o.status, status) << o.err;
  if (!o.err.empty()) {
    EXPECT_EQ(o.err.rfind("sorvalen: ", 0), 0u) << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
  }
  EXPECT_EQ(o.out.find(kSecret), std::string::npos);
  EXPECT_EQ(o.err.find(kSecret), std::string::npos);
  for (const std::string& p : Tree(f.root)) {
    if (before.count(p)) continue;
    EXPECT_TRUE(!allowed_folder.empty() && Inside(f.root + "/" + p, allowed_folder))
        << "new file outside the target: " << p;
    if (fs::is_regular_file(f.root + "/" + p)) {
      EXPECT_EQ(test::ReadFileBytes(f.root + "/" + p).find(kSecret), std::string::npos) << p;
    }
  }
}

bool Pending(const Outcome& o) { return o.err == "sorvalen: not implemented\n"; }

// ---- Record builders ----

// text placed at the 1-based position of a line of width blanks (or fill).
std::string Put(std::string line, std::size_t pos, const std::string& text) {
  line.replace(pos - 1, text.size(), text);
  return line;
}

std::string Join(const std::vector<std::string>& lines, const char* eol = "\r\n") {
  std::string out;
  for (const auto& l : lines) out += l + eol;
  return out;
}

// A BBS OCR giro transmission: start, one assignment with two transactions, ends.
std::vector<std::string> BbsOcrLines() {
  const std::string z(80, '0');
  return {
      Put(Put(z, 1, "NY000010"), 9, "00008080"),
      Put(Put(Put(z, 1, "NY090020"), 9, "001008566"), 25, "12345678903"),
      Put(Put(Put(Put(z, 1, "NY091030"), 9, "0000001"), 16, "200192"), 32, "000000000000102000"),
      Put(Put(Put(z, 1, "NY091031"), 9, "0000001"), 48, "99990512341"),
      Put(Put(Put(Put(z, 1, "NY091030"), 9, "0000002"), 16, "200192"), 32, "000000000000050000"),
      Put(Put(Put(z, 1, "NY091031"), 9, "0000002"), 48, "99990512342"),
      Put(z, 1, "NY090088"),
      Put(z, 1, "NY000089")};
}

// A 320-character Telepay return record, as its four lines of 80.
std::vector<std::string> TelepayRecord(const std::string& type,
                                       std::vector<std::pair<int, std::string>> parts) {
  std::string rec = Put(Put(std::string(320, ' '), 1, "AH202"), 41, "BETFOR" + type);
  for (const auto& [pos, text] : parts) rec = Put(rec, pos, text);
  return {rec.substr(0, 80), rec.substr(80, 80), rec.substr(160, 80), rec.substr(240, 80)};
}

std::vector<std::string> TelepayReturnLines() {
  std::vector<std::string> lines;
  for (const auto& r : {TelepayRecord("00", {{49, "00123456789"}}),
                        TelepayRecord("21", {{60, "12345678903"},
                                             {118, "98765432109"},
                                             {129, "Kari Nordmann"},
                                             {269, "000000000012345"},
                                             {289, "240131"}}),
                        TelepayRecord("23", {{201, "1234567890"}, {258, "000000000012345"}}),
                        TelepayRecord("99", {})})
    lines.insert(lines.end(), r.begin(), r.end());
  return lines;
}

// Every line cut or padded to width.
std::vector<std::string> Resized(std::vector<std::string> lines, std::size_t width) {
  for (auto& l : lines) l.resize(width, ' ');
  return lines;
}

// A camt.054 debit notification with one notification per account.
std::string Camt054(const std::vector<std::string>& accounts) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\"><BkToCstmrDbtCdtNtfctn>"
      "<GrpHdr><MsgId>M1</MsgId><CreDtTm>2024-03-15T09:00:00</CreDtTm></GrpHdr>";
  int n = 0;
  for (const std::string& a : accounts) {
    ++n;
    xml += "<Ntfctn><Id>N" + std::to_string(n) + "</Id><Acct><Id><Othr><Id>" + a +
           "</Id></Othr></Id></Acct><Ntry><Amt Ccy=\"NOK\">10.00</Amt><CdtDbtInd>DBIT</CdtDbtInd>"
           "<BookgDt><Dt>2024-03-15</Dt></BookgDt><NtryDtls><TxDtls><Refs><EndToEndId>E" +
           std::to_string(n) +
           "</EndToEndId></Refs><AmtDtls><TxAmt><Amt Ccy=\"NOK\">10.00</Amt></TxAmt></AmtDtls>"
           "<RltdPties><Cdtr><Nm>Kari</Nm></Cdtr></RltdPties></TxDtls></NtryDtls></Ntry></Ntfctn>";
  }
  return xml + "</BkToCstmrDbtCdtNtfctn></Document>\n";
}

std::string Repeat(const std::string& piece, std::size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

std::string Random(std::size_t n) {
  std::mt19937 gen(20240315);
  std::string out(n, '\0');
  for (char& c : out) c = static_cast<char>(gen() & 0xFF);
  return out;
}

// ---- Received files: every reading entry point ----

struct ReceivedCase {
  const char* name;
  std::string (*make)(const std::string& dir);  // the file's bytes (dir: the row's own folder)
  bool known;  // a reader recognises it: read, sum and split exit 0, else 1 "no known kind"
  bool xml;    // loadable XML: hash and asic exit 0, else 1
};

const std::string kNoKind = "sorvalen: no known kind of file\n";

std::string DoctypeEntity(const std::string& dir) {
  test::WriteFileBytes(dir + "/secret.txt", kSecret);
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE Document [<!ENTITY x SYSTEM \"file://" + dir +
         "/secret.txt\">]>\n"
         "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\">"
         "<BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>&x;</MsgId></GrpHdr><Ntfctn><Acct><Id><Othr>"
         "<Id>&x;</Id></Othr></Id></Acct></Ntfctn></BkToCstmrDbtCdtNtfctn></Document>\n";
}

std::string XInclude(const std::string& dir) {
  test::WriteFileBytes(dir + "/secret.txt", kSecret);
  return "<?xml version=\"1.0\"?>\n"
         "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\" "
         "xmlns:xi=\"http://www.w3.org/2001/XInclude\"><BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>"
         "<xi:include href=\"file://" +
         dir +
         "/secret.txt\" parse=\"text\"/></MsgId></GrpHdr></BkToCstmrDbtCdtNtfctn></Document>\n";
}

std::string BillionLaughs(const std::string&) {
  std::string dtd = "<!ENTITY l0 \"ha\">";
  for (int i = 1; i <= 10; ++i)
    dtd += "<!ENTITY l" + std::to_string(i) + " \"" +
           Repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
  return "<?xml version=\"1.0\"?>\n<!DOCTYPE Document [" + dtd +
         "]>\n<Document "
         "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\">&l10;</Document>\n";
}

const ReceivedCase kReceived[] = {
    {"empty", [](const std::string&) { return std::string(); }, false, false},
    {"nul_bytes", [](const std::string&) { return std::string(4096, '\0'); }, false, false},
    {"random_binary", [](const std::string&) { return Random(65536); }, false, false},
    // One line of 100 MB starting like a Telepay file, without any line end.
    {"line_100mb", [](const std::string&) { return "AH2" + std::string(kBigLine, 'A'); }, true,
     false},
    {"bbs_truncated_record",
     [](const std::string&) {
       auto lines = BbsOcrLines();
       lines[4].resize(40);
       return Join(lines);
     },
     true, false},
    {"bbs_lines_79", [](const std::string&) { return Join(Resized(BbsOcrLines(), 79)); }, true,
     false},
    {"bbs_lines_81", [](const std::string&) { return Join(Resized(BbsOcrLines(), 81)); }, true,
     false},
    {"bbs_cr_only", [](const std::string&) { return Join(BbsOcrLines(), "\r"); }, true, false},
    {"telepay_truncated_record",
     [](const std::string&) {
       auto lines = TelepayReturnLines();
       lines.resize(lines.size() - 6);  // BETFOR23 keeps two of its four lines, no BETFOR99
       return Join(lines);
     },
     true, false},
    {"telepay_lines_79", [](const std::string&) { return Join(Resized(TelepayReturnLines(), 79)); },
     true, false},
    {"telepay_lines_81", [](const std::string&) { return Join(Resized(TelepayReturnLines(), 81)); },
     true, false},
    {"telepay_cr_only", [](const std::string&) { return Join(TelepayReturnLines(), "\r"); }, true,
     false},
    {"xml_invalid_utf8", [](const std::string&) { return Camt054({"1234\xC3\x28\xFF"}); }, false,
     false},
    {"xml_doctype_external_entity", DoctypeEntity, false, false},
    {"xml_xinclude", XInclude, true, true},
    {"xml_billion_laughs", BillionLaughs, false, false},
    {"xml_nesting_100000",
     [](const std::string&) {
       return "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\">" +
              Repeat("<a>", 100000) + Repeat("</a>", 100000) + "</Document>";
     },
     false, false},
    // One text node past the 10 000 000 bytes a parsed tree allows: refused, like libxml2's tree.
    {"xml_text_node_20mb",
     [](const std::string&) {
       std::string xml = Camt054({"12345678903"});
       xml.replace(xml.find("<MsgId>M1") + 7, 2, std::string(20'000'000, 'M'));
       return xml;
     },
     false, false},
    {"camt054_hostile_accounts",
     [](const std::string&) {
       return Camt054({"../../../escape", "/tmp/hostile-absolute", "..", std::string(300, '7'),
                       "a/b\\c:d*e?f\"g&lt;h&gt;i|j", "\xC3\x85s"});
     },
     true, true},
    {"camt054_account_nul_reference", [](const std::string&) { return Camt054({"a&#0;b"}); }, false,
     false},
    {"camt054_account_nul_byte",
     [](const std::string&) { return Camt054({std::string("a\0b", 3)}); }, false, false},
};

// The text form of everything a received file gives through one input.
std::string QueryAll(Paymentfile& f) {
  std::ostringstream r;
  const bool known = f.IsTelepay() || f.IsBBS() || f.IsISO20022() || f.IsReceipt() || f.IsOcr() ||
                     f.IsReceptionReturn() || f.IsCancelationReturn();
  r << "known=" << known << "\n"
    << f.ISOMsgID() << f.ISOCreDtTm() << f.ISOOriginalMsgId() << f.ISOGrpSts() << f.ISOGrpStsDesc()
    << f.BBSshipmentid() << f.BBSContractid << f.OrgNumber() << "\n";
  r << cli::DumpJson(cli::PaymentsToJson(f.payments())) << "\n";
  if (const Collection<std::string>* giros = f.ListOfPaymentGiros())
    for (const std::string& g : *giros) r << g << "\n";
  r << f.HasMultiplePaymentGiros() << f.AvtaleGiroData() << f.GetReceptionStatus() << "\n"
    << f.GetFileSum().ToString() << " " << f.GetFileSum("12345678903", true).ToString() << "\n"
    << f.m_error << "\n";
  return r.str();
}

class Received : public ::testing::TestWithParam<ReceivedCase> {};

TEST_P(Received, EveryEntryPointFinishesCleanly) {
  const ReceivedCase& c = GetParam();
  Folders f(c.name);
  const std::string file = f.in + "/received.dat";
  test::WriteFileBytes(file, c.make(f.base));
  const std::string bytes = test::ReadFileBytes(file);
  const int kind = c.known ? 0 : 1, xml = c.xml ? 0 : 1;
  const std::set<std::string> before = Tree(f.root);
  const auto clean_in = [&] {  // a split's parts go away before the next entry point runs
    for (const std::string& p : Tree(f.in)) {
      if (p != "received.dat") fs::remove_all(f.in + "/" + p);
    }
  };

  // Commands that detect the kind say "no known kind of file" when no reader recognises it.
  struct CliEntry {
    const char* name;
    std::vector<std::string> args;
    int status;
    bool detects;
    std::string allowed;  // the folder new files may appear in
    std::string stdin_path = "/dev/null";
  };
  const std::string asice = f.out + "/p.asice";
  const CliEntry cli[] = {
      {"read", {"read", file}, kind, true, ""},
      {"read_stdin", {"read", "-"}, kind, true, "", file},
      {"sum", {"sum", file}, kind, true, ""},
      {"split", {"split", file}, kind, true, f.in},
      {"validate", {"validate", file}, 1, false, ""},
      {"hash", {"hash", file}, xml, false, ""},
      {"asic",
       {"asic", "--name", "p.xml", "--ssn", "01017012345", "--auth-ref", "R", "--out", asice, file},
       xml,
       false,
       f.out},
  };
  for (const CliEntry& e : cli) {
    SCOPED_TRACE(std::string("sorvalen ") + e.name);
    Outcome o = RunCli(e.args, f.in, f.cap, e.stdin_path);
    if (Pending(o)) continue;
    ExpectClean(o, e.status, before, f, e.allowed);
    if (e.detects && e.status == 1) {
      EXPECT_EQ(o.err, kNoKind);
    }
    if (e.allowed == f.in && o.status == 0) {
      for (const auto& p : Json::parse(o.out)) {
        EXPECT_TRUE(Inside(p.get<std::string>(), f.in)) << p;
      }
    }
    if (o.status != 0) {
      EXPECT_FALSE(fs::exists(asice));
    }
    fs::remove(asice);
    clean_in();
  }

  // The library: the same bytes as a named file, a string buffer and a binary buffer.
  using Setup = std::function<void(Paymentfile&)>;
  const std::pair<const char*, Setup> inputs[] = {
      {"filename", [&](Paymentfile& p) { p.Setfilename(file); }},
      {"fileSB", [&](Paymentfile& p) { p.SetfileSB(std::make_shared<StringBuffer>(bytes)); }},
      {"fileBD", [&](Paymentfile& p) { p.SetfileBD(std::make_shared<BinaryBuffer>(bytes)); }},
  };
  for (const auto& [input, setup] : inputs) {
    SCOPED_TRACE(std::string("library, ") + input);
    Outcome o = RunLib(f.in, f.cap, [&] {
      Paymentfile p;
      setup(p);
      std::fputs(QueryAll(p).c_str(), stdout);
      // Streamed, the same input gives what the enumeration kept (exit status 3 if not).
      Paymentfile streamed;
      setup(streamed);
      std::size_t seen = 0;
      const bool read = streamed.VisitPayments([&seen](Payment&) { return ++seen, true; });
      const Collection<Payment>* kept = p.payments();
      if (read != (kept != nullptr) || (kept && seen != kept->Count())) return 3;
      // Splitting writes its parts beside a named input only.
      Collection<Paymentfile> parts = p.SplitFile();
      for (const Paymentfile& part : parts) std::printf("part %s\n", part.filename().c_str());
      for (const Paymentfile& part : p.SplitFileObject())
        std::printf("object %s\n", part.filename().c_str());
      return 0;
    });
    ExpectClean(o, 0, before, f, f.in);
    // A string buffer holding a flat file is replaced by the text of the (absent) binary buffer
    // or named file, so through fileSB only XML is recognised.
    const bool known = c.known && (c.xml || std::string(input) != "fileSB");
    EXPECT_EQ(o.out.rfind(std::string("known=") + (known ? "1" : "0"), 0), 0u)
        << o.out.substr(0, 200);
    std::istringstream lines(o.out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("part ", 0) == 0) {
        EXPECT_TRUE(Inside(line.substr(5), f.in)) << line;
      }
    clean_in();
  }

  SCOPED_TRACE("library, Validate, GetHashOfFile, GetNetsAsicPackage");
  Outcome o = RunLib(f.in, f.cap, [&] {
    cXML by_path, by_text;
    const bool valid = by_path.Validate(file, "", "pain.001.001.03.xsd") ||
                       by_text.Validate("", bytes, "pain.001.001.03.xsd");
    Paymentfile p;
    const std::string digest = p.GetHashOfFile(StringBuffer(bytes));
    std::shared_ptr<BinaryBuffer> archive;
    const bool packed =
        p.GetNetsAsicPackage(StringBuffer(bytes), "p.xml", "01017012345", "R", "", archive);
    std::printf("%d %d %d\n%s\n%s\n%s\n", valid, !digest.empty(), packed && archive,
                by_path.m_error.c_str(), by_text.m_error.c_str(), p.m_error.c_str());
    return 0;
  });
  ExpectClean(o, 0, before, f);
  EXPECT_EQ(o.out.substr(0, 5), std::string("0 ") + (c.xml ? "1 1" : "0 0")) << o.out;
}

INSTANTIATE_TEST_SUITE_P(Rows, Received, ::testing::ValuesIn(kReceived),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Write inputs: `sorvalen write` JSON and the library's write calls ----

const char kSettings[] =
    R"("settings": {"OrgNumber": "987654321", "Division": "REGNSKAP", "Operator": "OLA"})";
const char kPaymentTail[] =
    R"("Giro": "98765432109", "GiroPaidFrom": "12345678903", "paymentdate": "2024-03-20")";

struct WriteInputCase {
  const char* name;
  std::string (*json)();
  int status;
  const char* error;  // the start of the error line ("" when there is none)
};

const WriteInputCase kWriteInputs[] = {
    {"empty", [] { return std::string(); }, 2, "sorvalen: malformed JSON"},
    {"nul_bytes", [] { return std::string(4096, '\0'); }, 2, "sorvalen: malformed JSON"},
    {"random_binary", [] { return Random(65536); }, 2, "sorvalen: malformed JSON"},
    // One line of 100 MB: a payment whose name is that long (fields are cut to their width).
    {"line_100mb",
     [] {
       return std::string("{") + kSettings + R"(, "payments": [{"Name": ")" +
              std::string(kBigLine, 'N') + "\", " + kPaymentTail +
              R"(, "SubPayments": [{"Amount": "10", "KID": "1234567890128"}]}]})";
     },
     0, ""},
    {"invalid_utf8",
     [] { return std::string(R"({"payments": [{"Name": "a)") + "\xC3\x28\xFF\"}]}"; }, 2,
     "sorvalen: malformed JSON"},
    {"nesting_100000",
     [] {
       return R"({"payments": [{"Name": )" + Repeat("[", 100000) + Repeat("]", 100000) + "}]}";
     },
     2, "sorvalen: malformed JSON: nested deeper than 64 levels"},
    {"payments_not_array", [] { return std::string(R"({"payments": {"Name": "x"}})"); }, 2,
     "sorvalen: payments: expected an array"},
    {"amount_wrong_type", [] { return std::string(R"({"payments": [{"Amount": true}]})"); }, 2,
     "sorvalen: payments[0].Amount: expected"},
    {"amount_1e400", [] { return std::string(R"({"payments": [{"Amount": 1e400}]})"); }, 2,
     "sorvalen: payments[0].Amount: number out of range"},
    {"amount_20_digits_text",
     [] { return std::string(R"({"payments": [{"Amount": "12345678901234567890"}]})"); }, 2,
     "sorvalen: payments[0].Amount: "},
    {"amount_20_digits_number",
     [] { return std::string(R"({"payments": [{"Amount": 12345678901234567890}]})"); }, 2,
     "sorvalen: payments[0].Amount: "},
    {"counter_1e400", [] { return std::string(R"({"settings": {"HeadSequencenr": 1e400}})"); }, 2,
     "sorvalen: settings.HeadSequencenr: "},
    // Amounts that fit the library but not the record fields (Telepay) or their sum (BBS, whose
    // 17 digits hold any one amount): the write fails and leaves no file.
    {"amounts_too_large",
     [] {
       const std::string payment = std::string(R"({"Name": "Kari", )") + kPaymentTail +
                                   R"(, "SubPayments": [{"Amount": "922337203685477.5807"}]})";
       return std::string("{") + kSettings + R"(, "payments": [)" + payment + ", " + payment + "]}";
     },
     1, "sorvalen: "},
    {"negative_counters",
     [] {
       return std::string(R"({"settings": {"OrgNumber": "987654321", "TelepayTransSequence": -7, )"
                          R"("HeadSequencenr": -5}, "payments": [{"Name": "Kari", )") +
              kPaymentTail + R"(, "SubPayments": [{"Amount": "10", "KID": "1234567890128"}]}]})";
     },
     0, ""},
};

class WriteInput : public ::testing::TestWithParam<WriteInputCase> {};

TEST_P(WriteInput, CommandFinishesCleanlyAndLeavesNoPartialFile) {
  const WriteInputCase& c = GetParam();
  Folders f(c.name);
  const std::string input = f.in + "/input.json";
  test::WriteFileBytes(input, c.json());
  const std::set<std::string> before = Tree(f.root);
  for (const char* format : {"telepay", "bbs"}) {
    SCOPED_TRACE(format);
    Outcome o = RunCli({"--now", "2024-03-15T09:00:00", "write", "--format", format, "--type",
                        "domestic", "--out", f.out, input},
                       f.in, f.cap);
    if (Pending(o)) GTEST_SKIP() << "sorvalen write is not built yet";
    ExpectClean(o, c.status, before, f, f.out);
    EXPECT_EQ(o.err.rfind(c.error, 0), 0u) << o.err;
    // A failed write leaves the target folder as it was; a written file is named in the output.
    if (o.status != 0) {
      EXPECT_TRUE(fs::is_empty(f.out));
    }
    if (o.status == 0) {
      const Json out = Json::parse(o.out);
      EXPECT_TRUE(Inside(out["file"].get<std::string>(), f.out)) << o.out;
      EXPECT_GE(out["HeadSequencenr"].get<int>(), 0);
      // A BBS write leaves TelepayTransSequence as it was handed in.
      if (format == std::string("telepay")) {
        EXPECT_GE(out["TelepayTransSequence"].get<int>(), 0);
      }
    }
    for (const std::string& p : Tree(f.out)) fs::remove_all(f.out + "/" + p);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteInput, ::testing::ValuesIn(kWriteInputs),
                         [](const auto& i) { return std::string(i.param.name); });

// The library's three write calls with values a host can hand in but no record can hold.
struct LibraryWriteCase {
  const char* name;
  std::int16_t format;
  std::vector<const char*> amounts;  // one payment each
  std::int32_t counters;             // TelepayTransSequence and HeadSequencenr
  bool ok;
};

const LibraryWriteCase kLibraryWrites[] = {
    {"telepay_negative_counters", Paymentfile::kTelepay, {"10"}, -5, true},
    {"bbs_negative_counters", Paymentfile::kBBS, {"10"}, -5, true},
    {"telepay_max_counters", Paymentfile::kTelepay, {"10"}, INT32_MAX, true},
    {"telepay_amount_too_large", Paymentfile::kTelepay, {"922337203685477.5807"}, 0, false},
    {"bbs_largest_amount", Paymentfile::kBBS, {"922337203685477.5807"}, 0, true},  // 17 digits
    {"bbs_sum_overflows",
     Paymentfile::kBBS,
     {"922337203685477.5807", "922337203685477.5807"},
     0,
     false},
    {"iso_sum_overflows",
     Paymentfile::kIso20022,
     {"922337203685477.5807", "922337203685477.5807"},
     0,
     false},
    {"telepay_sum_overflows",
     Paymentfile::kTelepay,
     {"922337203685477.5807", "922337203685477.5807"},
     0,
     false},
};

class LibraryWrite : public ::testing::TestWithParam<LibraryWriteCase> {};

TEST_P(LibraryWrite, EveryWriteCallFinishesCleanly) {
  const LibraryWriteCase& c = GetParam();
  Folders f(c.name);
  const std::set<std::string> before = Tree(f.root);
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call == 0   ? "WritePaymentfile"
                 : call == 1 ? "WritePaymentfileSB"
                             : "WritePaymentfileBD");
    Outcome o = RunLib(f.in, f.cap, [&] {
      SetFixedNow(DateValue::FromYmd(2024, 3, 15, 9));
      Paymentfile p;
      p.SetOrgNumber("987654321");
      p.Companyname = "Demo AS";
      p.BBSCustomerid = "12345678";
      p.BBSContractid = "123456789";
      p.TelepayTransSequence = p.HeadSequencenr = c.counters;
      Collection<Payment> payments;
      for (const char* amount : c.amounts) {
        Payment& pay = payments.Add(Payment());
        pay.Name = "Kari Nordmann";
        pay.Giro = "98765432109";
        pay.GiroPaidFrom = "12345678903";
        pay.paymentdate = DateValue::FromYmd(2024, 3, 20);
        pay.AddSubPayment(*Currency::Parse(amount)).KID = "1234567890128";
      }
      std::string name;
      StringBuffer sb;
      BinaryBuffer bd;
      bool ok = call == 0   ? p.WritePaymentfile(c.format, 3, payments, f.out, name)
                : call == 1 ? p.WritePaymentfileSB(c.format, 3, payments, f.out, sb)
                            : p.WritePaymentfileBD(c.format, 3, payments, f.out, bd);
      std::printf("%d %d %d\n%s\n", ok, p.TelepayTransSequence, p.HeadSequencenr,
                  p.m_error.c_str());
      return 0;
    });
    ExpectClean(o, 0, before, f, f.out);
    int ok = -1, trans = -1, head = -1;
    std::sscanf(o.out.c_str(), "%d %d %d", &ok, &trans, &head);
    // A flat family refuses the buffers with its own message; ISO 20022 may lack its schema.
    if (call == 0 || c.format == Paymentfile::kIso20022) {
      if (c.format != Paymentfile::kIso20022 || !c.ok) {
        EXPECT_EQ(ok, c.ok) << o.out;
      }
    }
    if (ok == 0) {
      EXPECT_TRUE(fs::is_empty(f.out)) << "a failed write leaves no file";
      EXPECT_NE(o.out.find('\n'), o.out.size() - 2) << "a failure says why: " << o.out;
    }
    // Counters advance from 0 when handed in negative (wrapping at their maximum) and stay as
    // they were when nothing was written.
    if (ok == 1) {
      EXPECT_GE(head, 0);
      if (c.format == Paymentfile::kTelepay) {
        EXPECT_GE(trans, 0);
      }
    } else {
      EXPECT_EQ(head, c.counters);
      EXPECT_EQ(trans, c.counters);
    }
    for (const std::string& p : Tree(f.out)) fs::remove_all(f.out + "/" + p);
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, LibraryWrite, ::testing::ValuesIn(kLibraryWrites),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Write destinations: missing, not writable, full ----

struct DestinationCase {
  const char* name;
  // Prepares the target folder below root and returns it; `file` is the name the write will use
  // (a write that fails may remove what it created there, so this runs before every entry).
  std::string (*target)(const std::string& root, const std::string& file);
};

const DestinationCase kDestinations[] = {
    {"missing_folder",
     [](const std::string& root, const std::string&) { return root + "/out/no/such/folder"; }},
    {"below_a_regular_file",
     [](const std::string& root, const std::string&) {
       test::WriteFileBytes(root + "/out/plain", "x");
       return root + "/out/plain/sub";
     }},
    {"proc", [](const std::string&, const std::string&) { return std::string("/proc"); }},
    {"full_device",
     [](const std::string& root, const std::string& file) {
       std::error_code ec;
       fs::remove(root + "/out/" + file, ec);
       fs::create_symlink("/dev/full", root + "/out/" + file);
       return root + "/out";
     }},
};

Payment DomesticPayment() {
  Payment pay;
  pay.Name = "Kari Nordmann";
  pay.Giro = "98765432109";
  pay.GiroPaidFrom = "12345678903";
  pay.paymentdate = DateValue::FromYmd(2024, 3, 20);
  pay.AddSubPayment(Currency::FromInt(10)).KID = "1234567890128";
  return pay;
}

class Destination : public ::testing::TestWithParam<DestinationCase> {};

TEST_P(Destination, WriteFailsCleanlyAndLeavesNoFile) {
  const DestinationCase& c = GetParam();
  Folders f(c.name);
  SetFixedNow(DateValue::FromYmd(2024, 3, 15, 9));
  Collection<Payment> payments;
  payments.Add(DomesticPayment());
  // The name a Telepay domestic write gives its file, found by writing one elsewhere.
  std::string file;
  {
    Paymentfile probe;
    probe.SetOrgNumber("987654321");
    fs::create_directories(f.base + "/probe");
    ASSERT_TRUE(probe.WritePaymentfile(Paymentfile::kTelepay, 3, payments, f.base + "/probe", file))
        << probe.m_error;
    file = fs::path(file).filename().string();
  }
  test::WriteFileBytes(
      f.in + "/input.json",
      std::string(R"({"settings": {"OrgNumber": "987654321"}, "payments": [{"Name": "Kari", )") +
          kPaymentTail + R"(, "SubPayments": [{"Amount": "10", "KID": "1234567890128"}]}]})");
  test::WriteFileBytes(f.in + "/p.xml", "<Document><A>1</A></Document>\n");

  {
    SCOPED_TRACE("library WritePaymentfile");
    const std::string target = c.target(f.root, file);
    const std::set<std::string> before = Tree(f.root);
    Outcome o = RunLib(f.in, f.cap, [&] {
      Paymentfile p;
      p.SetOrgNumber("987654321");
      p.TelepayTransSequence = 41;
      std::string name;
      const bool ok = p.WritePaymentfile(Paymentfile::kTelepay, 3, payments, target, name);
      std::printf("%d %d\n%s\n", ok, p.TelepayTransSequence, p.m_error.c_str());
      return 0;
    });
    ExpectClean(o, 0, before, f);
    EXPECT_EQ(o.out.rfind("0 41\nWritePaymentfile: ", 0), 0u)
        << "fails, keeps the counters, says why: " << o.out;
  }
  {
    SCOPED_TRACE("sorvalen write");
    const std::string target = c.target(f.root, file);
    const std::set<std::string> before = Tree(f.root);
    Outcome o = RunCli({"--now", "2024-03-15T09:00:00", "write", "--format", "telepay", "--type",
                        "domestic", "--out", target, "input.json"},
                       f.in, f.cap);
    if (!Pending(o)) {
      ExpectClean(o, 1, before, f);
      EXPECT_EQ(o.err.rfind("sorvalen: WritePaymentfile: ", 0), 0u) << o.err;
    }
  }
  {
    SCOPED_TRACE("sorvalen asic --out");
    const std::string target = c.target(f.root, "p.asice");
    const std::set<std::string> before = Tree(f.root);
    const std::string out = target + "/p.asice";
    Outcome o = RunCli({"asic", "--name", "p.xml", "--ssn", "01017012345", "--auth-ref", "R",
                        "--out", out, "p.xml"},
                       f.in, f.cap);
    if (!Pending(o)) {
      // The archive file cannot be opened or written: a usage error, and no file is left.
      ExpectClean(o, 2, before, f);
      EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(out)));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, Destination, ::testing::ValuesIn(kDestinations),
                         [](const auto& i) { return std::string(i.param.name); });

// ---- Named inputs that are no regular file: nothing may block or read forever ----

TEST(NamedInput, DeviceFifoFolderAndMissingFileAreRefused) {
  Folders f("named_inputs");
  const std::string fifo = f.in + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::set<std::string> before = Tree(f.root);
  for (const std::string& path : {std::string("/dev/zero"), fifo, f.in, f.in + "/missing"}) {
    SCOPED_TRACE(path);
    for (const char* command : {"read", "sum", "split", "validate", "hash"}) {
      SCOPED_TRACE(command);
      Outcome o = RunCli({command, path}, f.in, f.cap);
      if (Pending(o)) continue;
      ExpectClean(o, 2, before, f);
      EXPECT_EQ(o.err.rfind("sorvalen: cannot open " + path, 0), 0u) << o.err;
    }
    Outcome o = RunLib(f.in, f.cap, [&] {
      Paymentfile p;
      p.Setfilename(path);
      std::fputs(QueryAll(p).c_str(), stdout);
      p.SplitFile();
      cXML validator;
      std::printf("valid=%d\n", validator.Validate(path, "", "pain.001.001.03.xsd"));
      return 0;
    });
    ExpectClean(o, 0, before, f);
    EXPECT_EQ(o.out.rfind("known=0", 0), 0u) << o.out;
    EXPECT_NE(o.out.find("valid=0"), std::string::npos) << o.out;
  }
}

// ---- Arguments: codes and options with hostile text ----

TEST(HostileArguments, CodesAndOptionsFinishCleanly) {
  Folders f("arguments");
  const std::set<std::string> before = Tree(f.root);
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"codes", "status", std::string(100000, 'A')}, 0},
      {{"codes", "reason", "\xC3\x28\xFF"}, 0},
      {{"codes", "cancellation", ""}, 0},
      {{"--now", std::string(100000, '9'), "codes", "status", "ACTC"}, 2},
      {{"--now", "2024-02-30T25:61:61", "codes", "status", "ACTC"}, 2},
      {{"write", "--format", "99999999999999999999", "--type", "3", "x.json"}, 2},
      {{"write", "--format", "-32768", "--type", "-32768", "/dev/null"}, 2},
      // Opens, but no byte can be read: nothing is recognised.
      {{"read", "/proc/self/mem"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[1].substr(0, 40));
    Outcome o = RunCli(c.args, f.in, f.cap);
    if (Pending(o)) continue;
    ExpectClean(o, c.status, before, f);
  }
}

}  // namespace
}  // namespace sorvalen

namespace sorvalen {
namespace {

// `--help` of the command and of every subcommand is a manual page.
TEST(HelpPages, EveryCommandHasTheManualSections) {
  Folders f("help");
  for (const char* command :
       {"", "write", "read", "sum", "split", "validate", "hash", "asic", "codes"}) {
    SCOPED_TRACE(command);
    std::vector<std::string> args;
    if (*command != '\0') args.push_back(command);
    args.push_back("--help");
    Outcome o = RunCli(args, f.in, f.cap);
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.err.empty()) << o.err;
    std::size_t at = 0;
    for (const char* section :
         {"NAME\n", "SYNOPSIS\n", "DESCRIPTION\n", "OPTIONS\n", "EXIT STATUS\n", "EXAMPLES\n"}) {
      const std::size_t next = o.out.find(section, at);
      EXPECT_NE(next, std::string::npos) << section << " in order:\n" << o.out;
      if (next != std::string::npos) at = next;
    }
    EXPECT_NE(o.out.find(std::string("sorvalen ") + command), std::string::npos);
  }
}

// ---- XML shapes whose parsing grows with their square: refused before the parser works ----

// A camt.054 with `inside` placed in the group header.
std::string Camt054With(const std::string& inside) {
  std::string xml = Camt054({"12345678903"});
  xml.insert(xml.find("<GrpHdr>") + 8, inside);
  return xml;
}

std::string ManyAttributes(const std::string&) {
  std::string tag = "<a";
  for (int i = 0; i < 100000; ++i) tag += " a" + std::to_string(i) + "=\"1\"";
  return Camt054With(tag + "/>");
}

std::string ManyNamespaces(const std::string&) {
  std::string tag = "<a";
  for (int i = 0; i < 100000; ++i)
    tag += " xmlns:p" + std::to_string(i) + "=\"urn:x:" + std::to_string(i) + "\"";
  return Camt054With(tag + "/>");
}

std::string LongElementName(const std::string&) {
  const std::string name(100000, 'N');
  return Camt054With("<" + name + ">x</" + name + ">");
}

std::string LongAttributeName(const std::string&) {
  return Camt054With("<a " + std::string(100000, 'A') + "=\"1\"/>");
}

// The same document in UTF-16 (little-endian, with its byte order mark).
std::string ManyAttributesUtf16(const std::string& dir) {
  std::string ascii = ManyAttributes(dir);
  ascii.replace(ascii.find("UTF-8"), 5, "UTF-16");
  std::string out = "\xFF\xFE";
  for (const char c : ascii) out += std::string{c, '\0'};
  return out;
}

const ReceivedCase kShapes[] = {
    {"xml_attributes_100000", ManyAttributes, false, false},
    {"xml_namespaces_100000", ManyNamespaces, false, false},
    {"xml_element_name_100000", LongElementName, false, false},
    {"xml_attribute_name_100000", LongAttributeName, false, false},
};

INSTANTIATE_TEST_SUITE_P(Shapes, Received, ::testing::ValuesIn(kShapes),
                         [](const auto& i) { return std::string(i.param.name); });

// The commands that load any XML say which limit the document passes, with its line.
TEST(XmlShapes, RefusalNamesTheLimitAndTheLine) {
  Folders f("xml_shapes");
  const std::pair<std::string (*)(const std::string&), std::string> cases[] = {
      {ManyAttributes, "line 2: too many attributes on one element; the most allowed is 256"},
      {ManyAttributesUtf16,
       "line 2: too many attributes on one element; the most allowed is 256"},
      {ManyNamespaces, "line 2: too many namespace declarations in scope; the most allowed is 256"},
      {LongElementName,
       "line 2: an element or attribute name is too long; the most allowed is 1000 characters"},
      {LongAttributeName,
       "line 2: an element or attribute name is too long; the most allowed is 1000 characters"},
  };
  const std::string file = f.in + "/shape.xml";
  for (const auto& [make, text] : cases) {
    SCOPED_TRACE(text);
    test::WriteFileBytes(file, make(f.base));
    const std::set<std::string> before = Tree(f.root);
    const Outcome o = RunCli({"validate", file}, f.in, f.cap);
    ExpectClean(o, 1, before, f);
    EXPECT_NE(o.err.find(text), std::string::npos) << o.err;
    fs::remove(file);
  }
}

// Within the limits: a document that uses its shapes up to each limit reads as any other.
TEST(XmlShapes, DocumentAtEveryLimitIsRead) {
  Folders f("xml_shapes_at_limit");
  std::string tag = "<" + std::string(1000, 'E');
  for (int i = 0; i < 255; ++i) tag += " a" + std::to_string(i) + "='/>\"'";
  tag += " " + std::string(1000, 'A') + "=\"1\"";
  for (int i = 0; i < 255; ++i)  // and the root element's own
    tag += " xmlns:p" + std::to_string(i) + "=\"urn:x:" + std::to_string(i) + "\"";
  const std::string file = f.in + "/at_limit.xml";
  // Comments, CDATA and instructions holding what would pass a limit as markup are no markup.
  const std::string markup = "<c" + Repeat(" c=\"1\"", 300) + ">";
  test::WriteFileBytes(file, Camt054With(tag + "/><!--" + markup + "--><?pi " + markup +
                                         "?><x><![CDATA[" + markup + "]]></x>"));
  const std::set<std::string> before = Tree(f.root);
  const Outcome o = RunCli({"read", file}, f.in, f.cap);
  ExpectClean(o, 0, before, f);
  EXPECT_NE(o.out.find("12345678903"), std::string::npos);
}

// 100 000 accounts: one part each, within the runner's time limit (the speed itself is measured
// by bench/split_accounts.sh).
TEST(XmlShapes, SplitOfAHundredThousandAccountsFinishes) {
  Folders f("split_100000");
  std::vector<std::string> accounts;
  for (int i = 0; i < 100000; ++i) accounts.push_back(std::to_string(10000000000LL + i));
  const std::string file = f.in + "/received.xml";
  test::WriteFileBytes(file, Camt054(accounts));
  const std::set<std::string> before = Tree(f.root);
  const Outcome o = RunCli({"split", file}, f.in, f.cap);
  ExpectClean(o, 0, before, f, f.in);
  if (o.status == 0) {
    const Json parts = Json::parse(o.out);
    EXPECT_EQ(parts.size(), accounts.size());
    EXPECT_EQ(parts.front(), f.in + "/received_10000000000.xml");
  }
}

}  // namespace
}  // namespace sorvalen
