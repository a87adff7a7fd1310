// Hostile input for every entry point: each `sorvalen` command and each library input path. A
// row names an input and the clean result every entry point must give for it: the exit status
// (0 success, 1 the library refused, 2 usage), one error line starting "sorvalen: " where there
// is one, no signal and no hang (every run is a child process with a time limit), no file outside
// the target, no partial file, and never the content of a local file an XML document names.
//
// Big inputs are generated into the build tree when a row runs and deleted after it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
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
#include <utility>
#include <vector>

#include "common/schema_validation.h"
#include "json/output.h"
#include "platform/fault_hook.h"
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

// The checks every run shares: finished without a signal, an error or finding is one line
// starting "sorvalen: " (a reading may report several findings, a line each), no output holds
// the secret, and the tree changed only where allowed.
void ExpectClean(const Outcome& o, int status, const std::set<std::string>& before,
                 const Folders& f, const std::string& allowed_folder = "") {
  EXPECT_NE(o.status, kOverTime) << "over the time limit";
  EXPECT_LT(o.status, 128) << "killed by signal " << o.status - 128;
  EXPECT_EQ(o.status, status) << o.err;
  if (!o.err.empty()) {
    EXPECT_EQ(o.err.rfind("sorvalen: ", 0), 0u) << o.err;
    // One line, or one line per finding of a reading that went on.
    if (o.err.find('\n') != o.err.size() - 1) {
      for (std::size_t at = 0; at < o.err.size(); at = o.err.find('\n', at) + 1) {
        EXPECT_EQ(o.err.compare(at, 19, "sorvalen: warning: "), 0) << "one line: " << o.err;
      }
    }
    EXPECT_EQ(o.err.back(), '\n') << o.err;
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
      // Two transactions, six records, 1 520.00 on 20 January 1992; the transmission has eight.
      Put(Put(Put(Put(Put(z, 1, "NY090088"), 9, "00000002"), 17, "00000006"), 25,
              "00000000000152000"),
          42, "200192200192"),
      Put(Put(Put(Put(Put(z, 1, "NY000089"), 9, "00000002"), 17, "00000008"), 25,
              "00000000000152000"),
          42, "200192")};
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

// ---- Silent omissions: every reading says what it dropped, nothing vanishes from a package ----

TEST(SilentOmissions, EveryReadingCommandWarnsOfADroppedRecord) {
  Folders f("omissions_read");
  auto lines = BbsOcrLines();
  lines[2].replace(31, 18, "000000000001020,00");  // record 30 amount with a comma: dropped
  test::WriteFileBytes(f.in + "/ocr.txt", Join(lines));
  const std::set<std::string> before = Tree(f.root);
  for (const char* command : {"read", "sum", "split"}) {
    SCOPED_TRACE(command);
    Outcome o = RunCli({command, f.in + "/ocr.txt"}, f.in, f.cap);
    ExpectClean(o, 0, before, f, f.in);
    EXPECT_NE(o.err.find("sorvalen: warning: line 3, record 30: record not read: "),
              std::string::npos)
        << o.err;
    if (std::string(command) == "sum") {
      EXPECT_EQ(o.out, "500\n");
    }
  }
}

TEST(SilentOmissions, AsicRefusesTextsAndNamesItCannotCarry) {
  Folders f("omissions_asic");
  const std::string xml =
      "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\"><CstmrCdtTrfInitn>"
      "<GrpHdr><MsgId>H-1</MsgId></GrpHdr></CstmrCdtTrfInitn></Document>";
  test::WriteFileBytes(f.in + "/p.xml", xml);
  const std::set<std::string> before = Tree(f.root);
  struct Case {
    std::string name, ssn, reference;
  };
  const Case cases[] = {
      {"p.xml", "0101\xFF", "R"},
      {"p.xml", "1", std::string("R\x01", 2)},
      {"p.xml", "1", "\xC3\x28"},
      {"./p.xml", "1", "R"},
      {"a//p.xml", "1", "R"},
      {"p.xml.", "1", "R"},
      {"nul.xml", "1", "R"},
      {"MIMETYPE", "1", "R"},
      {"Meta-Inf/manifest.xml", "1", "R"},
      {std::string(300, 'a'), "1", "R"},
      {"a/" + std::string(70000, 'b'), "1", "R"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 40) + " " + c.ssn + " " + c.reference);
    Outcome o = RunCli({"asic", "--name", c.name, "--ssn", c.ssn, "--auth-ref", c.reference,
                        "--out", f.out + "/o.asice", f.in + "/p.xml"},
                       f.in, f.cap);
    ExpectClean(o, 1, before, f);
    EXPECT_FALSE(fs::exists(f.out + "/o.asice"));
  }
}

// ---- Where files land: names, links, full disk and concurrent writers ----
//
// Every file written lands in the folder asked for, under the name reported, never through a
// symbolic link; a failure keeps an earlier file byte for byte; of two writers of one file at
// the same time exactly one succeeds.

// A domestic Telepay write input: one payment to payee, the settings' file name part client.
std::string WriteInputJson(const std::string& client, const std::string& payee = "Kari Nordmann") {
  Json in;
  in["settings"]["OrgNumber"] = "987654321";
  in["settings"]["UseClientSpecificFilename"] = client;
  Json pay;
  pay["Name"] = payee;
  pay["Giro"] = "98765432109";
  pay["GiroPaidFrom"] = "12345678903";
  pay["paymentdate"] = "2024-03-20";
  pay["SubPayments"] = Json::array({Json{{"Amount", "10"}, {"KID", "1234567890128"}}});
  in["payments"] = Json::array({pay});
  return in.dump();
}

// A Telepay receipt with one batch from each of two accounts: a split gives two parts.
std::string TwoAccountReturn() {
  std::vector<std::string> lines;
  for (const char* account : {"12345678903", "11112222333"}) {
    for (const auto& r : {TelepayRecord("00", {{49, "00123456789"}}),
                          TelepayRecord("21", {{60, account},
                                               {118, "98765432109"},
                                               {129, "Kari Nordmann"},
                                               {269, "000000000012345"},
                                               {289, "240131"}}),
                          TelepayRecord("23", {{201, "1234567890"}, {258, "000000000012345"}}),
                          TelepayRecord("99", {})})
      lines.insert(lines.end(), r.begin(), r.end());
  }
  return Join(lines);
}

std::vector<std::string> WriteArgs(const std::string& out, const std::string& input) {
  return {"--now", "2024-03-15T09:00:00", "write", "--format", "telepay", "--type", "domestic",
          "--out", out, input};
}

// The names in folder (hidden ones included), sorted.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
       it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

TEST(OutputNames, EmptyFolderAndClientNamesLeavingTheFolderAreRefused) {
  Folders f("output_names");
  struct Case {
    const char* name;
    std::string out;     // "%O" stands for the target folder
    std::string client;  // UseClientSpecificFilename
    int status;
    std::string error_or_file;  // the error's start, or the file name written
  };
  const Case cases[] = {
      {"out_empty", "", "", 1, "sorvalen: WritePaymentfile: No destination folder given"},
      {"client_slash_dotdot", "%O", "/..", 1,
       "sorvalen: WritePaymentfile: Not a plain file name inside the destination folder"},
      {"client_dotdot_slash", "%O", "../x", 1,
       "sorvalen: WritePaymentfile: Not a plain file name inside the destination folder"},
      {"client_climbs_out", "%O", "/../../../../tmp/x", 1,
       "sorvalen: WritePaymentfile: Not a plain file name inside the destination folder"},
      {"client_nul", "%O", std::string("_01\0/../x", 9), 1,
       "sorvalen: WritePaymentfile: Not a plain file name inside the destination folder"},
      {"client_plain", "%O", "_01", 0, "TILTB_01.TBD"},
      {"client_dots_only", "%O", "..", 0, "TILTB...TBD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(f.in + "/input.json", WriteInputJson(c.client));
    const std::set<std::string> before = Tree(f.root);
    const std::string out = c.out == "%O" ? f.out : c.out;
    Outcome o = RunCli(WriteArgs(out, "input.json"), f.in, f.cap);
    ExpectClean(o, c.status, before, f, f.out);
    if (c.status != 0) {
      EXPECT_EQ(o.err.rfind(c.error_or_file, 0), 0u) << o.err;
      EXPECT_TRUE(fs::is_empty(f.out));
      EXPECT_EQ(o.err.find('\0'), std::string::npos) << "the name is shown escaped";
    } else {
      // Reported exactly as written, inside the folder.
      EXPECT_EQ(Json::parse(o.out)["file"].get<std::string>(), f.out + "/" + c.error_or_file);
      EXPECT_EQ(NamesIn(f.out), std::set<std::string>{c.error_or_file});
    }
    for (const std::string& p : Tree(f.out)) fs::remove_all(f.out + "/" + p);
  }
  // The library refuses a folder with a NUL in it (the system would see a shorter path).
  Outcome o = RunLib(f.in, f.cap, [&] {
    Paymentfile p;
    p.SetOrgNumber("987654321");
    Collection<Payment> payments;
    payments.Add(DomesticPayment());
    std::string name = "untouched";
    const bool ok = p.WritePaymentfile(Paymentfile::kTelepay, 3, payments,
                                       f.out + std::string("\0/..", 4), name);
    std::printf("%d %s\n%s\n", ok, name.c_str(), p.m_error.c_str());
    return 0;
  });
  EXPECT_EQ(o.out.rfind("0 untouched\nWritePaymentfile: Not a plain file name", 0), 0u) << o.out;
  EXPECT_TRUE(fs::is_empty(f.out));
  // `asic --out` names a file: an empty text, a folder or a climbing name is no file name.
  test::WriteFileBytes(f.in + "/p.xml", "<Document><A>1</A></Document>\n");
  const std::pair<std::string, std::string> asic_outs[] = {
      {"", "sorvalen: No file name given\n"},
      {f.out + "/", "sorvalen: No file name given: " + f.out + "/\n"},
      {f.out + "/..", "sorvalen: Not a plain file name inside the destination folder"},
      {f.out + "/.", "sorvalen: Not a plain file name inside the destination folder"},
  };
  for (const auto& [out, error] : asic_outs) {
    SCOPED_TRACE("asic --out " + out);
    const std::set<std::string> before = Tree(f.root);
    Outcome a = RunCli({"asic", "--name", "p.xml", "--ssn", "01017012345", "--auth-ref", "R",
                        "--out", out, "p.xml"},
                       f.in, f.cap);
    ExpectClean(a, 2, before, f);
    EXPECT_EQ(a.err.rfind(error, 0), 0u) << a.err;
  }
}

// A link planted at the output name: refused for the fixed names of `write` and `asic --out`
// (the link and what it points at stay as they were); a split part takes the next free name.
TEST(OutputLinks, ALinkAtTheOutputNameIsNeverFollowed) {
  Folders f("output_links");
  const std::string victim = f.in + "/victim";
  test::WriteFileBytes(f.in + "/input.json", WriteInputJson(""));
  test::WriteFileBytes(f.in + "/p.xml", "<Document><A>1</A></Document>\n");
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
    fs::remove(victim);
    if (!dangling) test::WriteFileBytes(victim, "VICTIM");
    auto plant = [&](const std::string& at) {
      std::error_code ec;
      fs::remove(at, ec);
      fs::create_symlink(victim, at);
    };
    auto victim_unchanged = [&] {
      if (dangling) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(victim))) << "created through the link";
      } else {
        EXPECT_EQ(test::ReadFileBytes(victim), "VICTIM");
      }
    };
    {
      SCOPED_TRACE("sorvalen write");
      plant(f.out + "/TILTB.TBD");
      const std::set<std::string> before = Tree(f.root);
      Outcome o = RunCli(WriteArgs(f.out, "input.json"), f.in, f.cap);
      ExpectClean(o, 1, before, f);
      EXPECT_EQ(o.err, "sorvalen: WritePaymentfile: Refusing to write through a symbolic link: " +
                           f.out + "/TILTB.TBD\n");
      EXPECT_TRUE(fs::is_symlink(f.out + "/TILTB.TBD"));
      victim_unchanged();
    }
    {
      SCOPED_TRACE("sorvalen asic --out");
      plant(f.out + "/p.asice");
      const std::set<std::string> before = Tree(f.root);
      Outcome o = RunCli({"asic", "--name", "p.xml", "--ssn", "01017012345", "--auth-ref", "R",
                          "--out", f.out + "/p.asice", "p.xml"},
                         f.in, f.cap);
      ExpectClean(o, 2, before, f);
      EXPECT_EQ(o.err,
                "sorvalen: Refusing to write through a symbolic link: " + f.out + "/p.asice\n");
      EXPECT_TRUE(fs::is_symlink(f.out + "/p.asice"));
      victim_unchanged();
    }
    for (const std::string& p : Tree(f.out)) fs::remove_all(f.out + "/" + p);
  }
  {
    SCOPED_TRACE("sorvalen split");
    // The part names of a clean split, found in a folder of their own.
    const std::string clean = f.base + "/clean";
    fs::create_directories(clean);
    test::WriteFileBytes(clean + "/r.txt", TwoAccountReturn());
    Outcome first = RunCli({"split", "r.txt"}, clean, f.cap);
    ASSERT_EQ(first.status, 0) << first.err;
    const Json parts = Json::parse(first.out);
    ASSERT_EQ(parts.size(), 2u) << first.out;
    test::WriteFileBytes(f.out + "/r.txt", TwoAccountReturn());
    test::WriteFileBytes(victim, "VICTIM");
    for (const Json& part : parts)
      fs::create_symlink(victim, f.out + "/" + part.get<std::string>());
    const std::set<std::string> before = Tree(f.root);
    Outcome o = RunCli({"split", "r.txt"}, f.out, f.cap);
    ExpectClean(o, 0, before, f, f.out);
    const Json placed = Json::parse(o.out);
    ASSERT_EQ(placed.size(), parts.size()) << o.out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string name = placed[i].get<std::string>();
      EXPECT_NE(name, parts[i].get<std::string>());
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(f.out + "/" + name))) << name;
      EXPECT_EQ(test::ReadFileBytes(f.out + "/" + name),
                test::ReadFileBytes(clean + "/" + parts[i].get<std::string>()));
      EXPECT_TRUE(fs::is_symlink(f.out + "/" + parts[i].get<std::string>()));
    }
    EXPECT_EQ(test::ReadFileBytes(victim), "VICTIM");
  }
}

// A full disk while writing or syncing (the library's fault hooks, armed in the child) fails the
// write and keeps the earlier file of that name byte for byte; a split leaves no partial part.
TEST(OutputFullDisk, AFailedWriteKeepsTheEarlierFileByteForByte) {
  Folders f("output_full_disk");
  const std::string earlier = "EARLIER FILE\r\n" + std::string(100000, 'E');
  for (const char* hook : {"file.write", "file.sync", "file.close"}) {
    SCOPED_TRACE(hook);
    test::WriteFileBytes(f.out + "/TILTB.TBD", earlier);
    const std::set<std::string> before = Tree(f.root);
    Outcome o = RunLib(f.in, f.cap, [&] {
      Paymentfile p;
      p.SetOrgNumber("987654321");
      p.TelepayTransSequence = 41;
      Collection<Payment> payments;
      for (int i = 0; i < 500; ++i) payments.Add(DomesticPayment());  // more than one buffer
      fault::FailNext(hook, 1, std::string(hook) == "file.write" ? 700 : 0);
      std::string name = "untouched";
      const bool ok = p.WritePaymentfile(Paymentfile::kTelepay, 3, payments, f.out, name);
      std::printf("%d %d %s\n%s\n", ok, p.TelepayTransSequence, name.c_str(), p.m_error.c_str());
      return 0;
    });
    ExpectClean(o, 0, before, f);
    EXPECT_EQ(o.out.rfind("0 41 untouched\nWritePaymentfile: Cannot ", 0), 0u) << o.out;
    EXPECT_EQ(test::ReadFileBytes(f.out + "/TILTB.TBD"), earlier);
    EXPECT_EQ(NamesIn(f.out), std::set<std::string>{"TILTB.TBD"});
  }
  {
    SCOPED_TRACE("split");
    test::WriteFileBytes(f.in + "/r.txt", TwoAccountReturn());
    const std::set<std::string> before = Tree(f.root);
    Outcome o = RunLib(f.in, f.cap, [&] {
      Paymentfile p;
      p.Setfilename("r.txt");
      fault::FailNext("file.sync");
      const std::size_t parts = p.SplitFile().Count();
      std::printf("%zu\n%s\n", parts, p.m_error.c_str());
      return 0;
    });
    ExpectClean(o, 0, before, f, f.in);
    EXPECT_NE(o.out.find("SplitFile: Cannot write "), std::string::npos) << o.out;
    for (const std::string& name : NamesIn(f.in))
      EXPECT_NE(name.front(), '.') << "a temporary file was left: " << name;
  }
}

// Concurrent writers, made deterministic by the folder lock: the test holds it, so each run has
// its temporary file written and waits for the lock to move it into place.
class FolderLockHeld {
 public:
  explicit FolderLockHeld(const std::string& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0);
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
  }
  ~FolderLockHeld() { Release(); }
  FolderLockHeld(const FolderLockHeld&) = delete;
  FolderLockHeld& operator=(const FolderLockHeld&) = delete;
  void Release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// `sorvalen write` started in a child without waiting for it; Finish collects it.
struct Started {
  pid_t pid = -1;
  std::string cap;
};

Started StartWrite(const std::string& out, const std::string& input, const std::string& cwd,
                   const std::string& cap) {
  fs::create_directories(cap);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (std::freopen("/dev/null", "rb", stdin) == nullptr ||
        std::freopen((cap + "/out").c_str(), "wb", stdout) == nullptr ||
        std::freopen((cap + "/err").c_str(), "wb", stderr) == nullptr || ::chdir(cwd.c_str()) != 0)
      ::_exit(99);
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(kTimeLimitSeconds);
    const std::string cli = test::CliPath();
    std::vector<std::string> args = WriteArgs(out, input);
    std::vector<char*> argv{const_cast<char*>(cli.c_str())};
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(cli.c_str(), argv.data());
    ::_exit(98);
  }
  return {pid, cap};
}

Outcome Finish(const Started& s) {
  int raw = 0;
  ::waitpid(s.pid, &raw, 0);
  Outcome o;
  o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  o.out = test::ReadFileBytes(s.cap + "/out");
  o.err = test::ReadFileBytes(s.cap + "/err");
  return o;
}

// Waits until folder holds `count` hidden (temporary) files; false when a run ended before.
bool AwaitTemporaryFiles(const std::string& folder, std::size_t count,
                         const std::vector<Started>& runs) {
  for (;;) {
    std::size_t hidden = 0;
    for (const std::string& name : NamesIn(folder)) hidden += name.front() == '.';
    if (hidden >= count) return true;
    for (const Started& s : runs) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(s.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
          info.si_pid != 0)
        return false;
    }
    ::usleep(2000);
  }
}

TEST(OutputConcurrency, TwoWritersOfOneFileNeverBothSucceed) {
  Folders f("output_concurrency");
  test::WriteFileBytes(f.in + "/first.json", WriteInputJson("", "Anne Aas"));
  test::WriteFileBytes(f.in + "/second.json", WriteInputJson("", "Berit Bo"));
  const std::string target = f.out + "/TILTB.TBD";
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "over an earlier file" : "into an empty folder");
    if (earlier) test::WriteFileBytes(target, "EARLIER");
    std::vector<Started> runs;
    {
      FolderLockHeld lock(f.out);
      runs.push_back(StartWrite(f.out, "first.json", f.in, f.cap + "/1"));
      runs.push_back(StartWrite(f.out, "second.json", f.in, f.cap + "/2"));
      ASSERT_TRUE(AwaitTemporaryFiles(f.out, 2, runs))
          << Finish(runs[0]).err << Finish(runs[1]).err;
    }
    const Outcome first = Finish(runs[0]), second = Finish(runs[1]);
    ASSERT_EQ((first.status == 0) + (second.status == 0), 1)
        << "exactly one succeeds: " << first.err << second.err;
    const Outcome& winner = first.status == 0 ? first : second;
    const Outcome& loser = first.status == 0 ? second : first;
    EXPECT_EQ(loser.status, 1);
    EXPECT_EQ(loser.err,
              "sorvalen: WritePaymentfile: Another writer created or replaced the file meanwhile; "
              "it is kept and nothing was written: " +
                  target + "\n");
    EXPECT_EQ(Json::parse(winner.out)["file"].get<std::string>(), target);
    const std::string bytes = test::ReadFileBytes(target);
    const bool first_won = &winner == &first;
    EXPECT_NE(bytes.find(first_won ? "Anne Aas" : "Berit Bo"), std::string::npos);
    EXPECT_EQ(bytes.find(first_won ? "Berit Bo" : "Anne Aas"), std::string::npos);
    EXPECT_EQ(NamesIn(f.out), std::set<std::string>{"TILTB.TBD"}) << "no temporary file left";
  }
  {
    SCOPED_TRACE("a file placed by someone else while the run writes");
    fs::remove(target);
    std::vector<Started> runs;
    {
      FolderLockHeld lock(f.out);
      runs.push_back(StartWrite(f.out, "first.json", f.in, f.cap + "/3"));
      ASSERT_TRUE(AwaitTemporaryFiles(f.out, 1, runs)) << Finish(runs[0]).err;
      test::WriteFileBytes(target, "SOMEONE ELSE");
    }
    const Outcome o = Finish(runs[0]);
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("Another writer created or replaced the file meanwhile"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(test::ReadFileBytes(target), "SOMEONE ELSE");
    EXPECT_EQ(NamesIn(f.out), std::set<std::string>{"TILTB.TBD"});
  }
  {
    SCOPED_TRACE("one run after the other replaces the file");
    const std::set<std::string> before = Tree(f.root);
    const Outcome one = RunCli(WriteArgs(f.out, "first.json"), f.in, f.cap);
    const Outcome two = RunCli(WriteArgs(f.out, "second.json"), f.in, f.cap);
    ExpectClean(one, 0, before, f, f.out);
    ExpectClean(two, 0, before, f, f.out);
    EXPECT_NE(test::ReadFileBytes(target).find("Berit Bo"), std::string::npos);
    EXPECT_EQ(NamesIn(f.out), std::set<std::string>{"TILTB.TBD"});
  }
}

// ---- Schemas: what a schema includes, imports or redefines ----
//
// A schema load reads local files inside the first schema's folder tree only, never the network,
// and never expands an entity. Beside the row's folder (outside it) lie secret.xsd, which declares
// the document's root (a load that read it would find the document valid), and secret.txt.

constexpr char kXs[] = "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"";

std::string Schema(const std::string& body) {
  return std::string("<xs:schema ") + kXs + ">" + body + "</xs:schema>\n";
}

const std::string kDocType =
    "<xs:complexType name=\"T\"><xs:sequence><xs:element name=\"B\" type=\"U\"/></xs:sequence>"
    "</xs:complexType>";

struct SchemaCase {
  const char* name;
  // Writes the schemas into dir (the schema folder, main.xsd first); base holds the secrets.
  void (*make)(const std::string& dir, const std::string& base);
  int status;
  const char* reason;  // in the error line
};

void Put(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  test::WriteFileBytes(path, bytes);
}

const SchemaCase kSchemas[] = {
    // The folder's own include chain keeps working.
    {"include_chain_inside",
     [](const std::string& dir, const std::string&) {
       Put(dir + "/main.xsd", Schema("<xs:include schemaLocation=\"inc.xsd\"/>"
                                     "<xs:element name=\"Doc\" type=\"T\"/>"));
       Put(dir + "/inc.xsd", Schema("<xs:include schemaLocation=\"sub/types.xsd\"/>" + kDocType));
       Put(dir + "/sub/types.xsd",
           Schema("<xs:simpleType name=\"U\"><xs:restriction base=\"xs:string\"/>"
                  "</xs:simpleType>"));
     },
     0, ""},
    {"include_outside",
     [](const std::string& dir, const std::string&) {
       Put(dir + "/main.xsd", Schema("<xs:include schemaLocation=\"../../../secret.xsd\"/>"));
     },
     1, "not inside the folder"},
    {"include_outside_from_included",
     [](const std::string& dir, const std::string&) {
       Put(dir + "/main.xsd", Schema("<xs:include schemaLocation=\"sub/inc.xsd\"/>"));
       Put(dir + "/sub/inc.xsd", Schema("<xs:include schemaLocation=\"../../../../secret.xsd\"/>"));
     },
     1, "not inside the folder"},
    {"include_file_url_outside",
     [](const std::string& dir, const std::string& base) {
       Put(dir + "/main.xsd",
           Schema("<xs:include schemaLocation=\"file://" + base + "/secret.xsd\"/>"));
     },
     1, "not inside the folder"},
    {"include_symlink_outside",
     [](const std::string& dir, const std::string& base) {
       Put(dir + "/main.xsd", Schema("<xs:include schemaLocation=\"link.xsd\"/>"));
       fs::create_symlink(base + "/secret.xsd", dir + "/link.xsd");
     },
     1, "not inside the folder"},
    {"include_device",
     [](const std::string& dir, const std::string&) {
       Put(dir + "/main.xsd", Schema("<xs:include schemaLocation=\"/dev/zero\"/>"));
     },
     1, "not inside the folder"},
    // An address that never answers: a load that tried it would hang past the time limit.
    {"import_http",
     [](const std::string& dir, const std::string&) {
       Put(dir + "/main.xsd",
           Schema("<xs:import namespace=\"urn:x\" schemaLocation=\"http://192.0.2.1/x.xsd\"/>"
                  "<xs:element name=\"Doc\"/>"));
     },
     1, "never fetched from the network"},
    {"redefine_ftp",
     [](const std::string& dir, const std::string&) {
       Put(dir + "/main.xsd", Schema("<xs:redefine schemaLocation=\"ftp://192.0.2.1/x.xsd\"/>"));
     },
     1, "never fetched from the network"},
    {"included_doctype_entity",
     [](const std::string& dir, const std::string& base) {
       Put(dir + "/main.xsd", Schema("<xs:include schemaLocation=\"inc.xsd\"/>"
                                     "<xs:element name=\"Doc\" type=\"T\"/>"));
       Put(dir + "/inc.xsd", "<?xml version=\"1.0\"?>\n<!DOCTYPE xs:schema [<!ENTITY s SYSTEM \"" +
                                 base + "/secret.txt\">]>\n" +
                                 Schema("<xs:annotation><xs:documentation>&s;</xs:documentation>"
                                        "</xs:annotation>" +
                                        kDocType));
     },
     1, "a DOCTYPE is not allowed"},
    {"included_billion_laughs",
     [](const std::string& dir, const std::string&) {
       std::string dtd = "<!ENTITY l0 \"ha\">";
       for (int i = 1; i <= 10; ++i)
         dtd += "<!ENTITY l" + std::to_string(i) + " \"" +
                Repeat("&l" + std::to_string(i - 1) + ";", 10) + "\">";
       Put(dir + "/main.xsd", Schema("<xs:include schemaLocation=\"inc.xsd\"/>"));
       Put(dir + "/inc.xsd", "<!DOCTYPE xs:schema [" + dtd + "]>" +
                                 Schema("<xs:annotation><xs:documentation>&l10;"
                                        "</xs:documentation></xs:annotation>"));
     },
     1, "a DOCTYPE is not allowed"},
    // libxml2 would print the parse errors of a file it reads for a schema on its own.
    {"included_not_well_formed",
     [](const std::string& dir, const std::string&) {
       Put(dir + "/main.xsd", Schema("<xs:include schemaLocation=\"inc.xsd\"/>"));
       Put(dir + "/inc.xsd", std::string("<xs:schema ") + kXs + "><xs:element name=\"A\">\n");
     },
     1, "inc.xsd: line 2: "},
    {"main_doctype_entity",
     [](const std::string& dir, const std::string& base) {
       Put(dir + "/main.xsd", "<!DOCTYPE xs:schema [<!ENTITY s SYSTEM \"" + base +
                                  "/secret.txt\">]>" +
                                  Schema("<xs:element name=\"Doc\"><xs:annotation>"
                                         "<xs:documentation>&s;</xs:documentation>"
                                         "</xs:annotation></xs:element>"));
     },
     1, "a DOCTYPE is not allowed"},
};

class SchemaLoad : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(SchemaLoad, ReadsOnlyTheSchemaFolder) {
  const SchemaCase& c = GetParam();
  Folders f(std::string("schema_") + c.name);
  test::WriteFileBytes(f.base + "/secret.txt", kSecret);
  test::WriteFileBytes(f.base + "/secret.xsd",
                       Schema(std::string("<xs:annotation><xs:documentation>") + kSecret +
                              "</xs:documentation></xs:annotation><xs:element name=\"Doc\"/>"));
  const std::string dir = f.in + "/schemas";
  c.make(dir, f.base);
  test::WriteFileBytes(f.in + "/doc.xml", "<Doc><B>x</B></Doc>\n");
  const std::set<std::string> before = Tree(f.root);
  {
    SCOPED_TRACE("sorvalen validate --schema");
    const Outcome o = RunCli({"validate", "doc.xml", "--schema", "schemas/main.xsd"}, f.in, f.cap);
    ExpectClean(o, c.status, before, f);
    if (c.status == 0) {
      EXPECT_EQ(o.out, "valid\n");
    } else {
      EXPECT_EQ(o.err.rfind("sorvalen: Load XSD failed: ", 0), 0u) << o.err;
      EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    }
  }
  {
    SCOPED_TRACE("cXML::Validate, schema from the schema folder");
    const Outcome o = RunLib(f.in, f.cap, [&] {
      cXML validator;
      validator.SchemaDir = dir;
      const bool valid = validator.Validate(f.in + "/doc.xml", "", "main.xsd");
      std::printf("%d\n%s\n", valid, validator.m_error.c_str());
      return 0;
    });
    ExpectClean(o, 0, before, f);
    EXPECT_EQ(o.out.rfind(c.status == 0 ? "1\n" : "0\nLoad XSD failed: ", 0), 0u) << o.out;
    EXPECT_NE(o.out.find(c.reason), std::string::npos) << o.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, SchemaLoad, ::testing::ValuesIn(kSchemas),
                         [](const auto& i) { return std::string(i.param.name); });

// The shipped and the published pain.001 schemas still load and check a message.
TEST(SchemaLoadShipped, ShippedAndPublishedSchemasStillValidate) {
  Folders f("schema_shipped");
  std::vector<std::string> versions = {"03"};
  if (!test::SchemasDir().empty()) versions.push_back("09");
  for (const std::string& version : versions) {
    SCOPED_TRACE(version);
    const std::string message = "pain.001.001." + version;
    test::WriteFileBytes(f.in + "/" + message + ".xml",
                         "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:" + message +
                             "\"><CstmrCdtTrfInitn/></Document>\n");
    const std::set<std::string> before = Tree(f.root);
    const std::string xsd =
        (version == "03" ? test::SourceDir() + "/data/schemas/" : test::SchemasDir() + "/") +
        message + ".xsd";
    const Outcome o = RunCli({"validate", message + ".xml", "--schema", xsd}, f.in, f.cap);
    // Loaded: the message is checked, and refused for what it lacks, not for the schema.
    ExpectClean(o, 1, before, f);
    EXPECT_EQ(o.err.find("Load XSD failed"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("CstmrCdtTrfInitn"), std::string::npos) << o.err;
  }
}

// ---- A declared encoding: a document means the same to every command ----

// A pain.001.001.03 message whose names hold "name" (UTF-8 text), declared as encoding.
std::string Pain001(const std::string& encoding, const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"" + encoding +
         "\"?>\n<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03\">"
         "<CstmrCdtTrfInitn><GrpHdr><MsgId>M1</MsgId><CreDtTm>2024-03-15T09:00:00</CreDtTm>"
         "<NbOfTxs>1</NbOfTxs><InitgPty><Nm>" +
         name +
         "</Nm><Id><OrgId><Othr><Id>987654321</Id><SchmeNm><Cd>CUST</Cd></SchmeNm></Othr>"
         "</OrgId></Id></InitgPty></GrpHdr><PmtInf><PmtInfId>P1</PmtInfId><PmtMtd>TRF</PmtMtd>"
         "<ReqdExctnDt>2024-03-20</ReqdExctnDt><Dbtr><Nm>" +
         name +
         "</Nm></Dbtr><DbtrAcct><Id><Othr><Id>12345678903</Id><SchmeNm><Cd>BBAN</Cd>"
         "</SchmeNm></Othr></Id></DbtrAcct><DbtrAgt><FinInstnId><BIC>DNBANOKK</BIC>"
         "</FinInstnId></DbtrAgt><CdtTrfTxInf><PmtId><EndToEndId>E1</EndToEndId></PmtId><Amt>"
         "<InstdAmt Ccy=\"NOK\">10.00</InstdAmt></Amt><Cdtr><Nm>" +
         name +
         "</Nm></Cdtr><CdtrAcct><Id><Othr><Id>98765432109</Id></Othr></Id></CdtrAcct>"
         "</CdtTrfTxInf></PmtInf></CstmrCdtTrfInitn></Document>\n";
}

// Latin-1 bytes of UTF-8 text whose characters are all below U+0100.
std::string ToLatin1(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {
      out += static_cast<char>(((b & 0x03) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
    }
  }
  return out;
}

TEST(DeclaredEncoding, EveryCommandTakesALatin1DocumentAsItsUtf8Twin) {
  Folders f("declared_encoding");
  const std::string name = "K\xC3\xA5re \xC3\x85s \xC3\x98stby";
  test::WriteFileBytes(f.in + "/utf8.xml", Pain001("UTF-8", name));
  test::WriteFileBytes(f.in + "/latin1.xml", ToLatin1(Pain001("ISO-8859-1", name)));
  test::WriteFileBytes(f.in + "/unknown.xml", Pain001("x-no-such-encoding", "Kari"));
  // A received camt.054 for `read`, whose account is shown as read.
  const std::string camt = Camt054({"\xC3\x85s-12345"});
  test::WriteFileBytes(f.in + "/camt-utf8.xml", camt);
  std::string latin = ToLatin1(camt);
  latin.replace(latin.find("UTF-8"), 5, "ISO-8859-1");
  test::WriteFileBytes(f.in + "/camt-latin1.xml", latin);
  const std::set<std::string> before = Tree(f.root);
  struct Command {
    std::vector<std::string> args;
    const char* prefix;  // of the twin files
  };
  const Command commands[] = {
      {{"hash"}, ""},
      {{"validate"}, ""},
      {{"read"}, "camt-"},
      {{"--now", "2024-03-15T09:00:00", "asic", "--name", "p.xml", "--ssn", "01017012345",
        "--auth-ref", "R", "--out", "OUT"},
       ""},
  };
  for (const Command& c : commands) {
    const bool asic = c.args.front() == "--now";
    SCOPED_TRACE(asic ? "asic" : c.args.front());
    Outcome twins[2];
    std::string archives[2];
    for (int i = 0; i < 2; ++i) {
      const std::string file = std::string(c.prefix) + (i == 0 ? "utf8" : "latin1");
      std::vector<std::string> a;
      for (const std::string& arg : c.args)
        a.push_back(arg == "OUT" ? f.out + "/" + file + ".asice" : arg);
      a.push_back(file + ".xml");
      twins[i] = RunCli(a, f.in, f.cap);
      ExpectClean(twins[i], 0, before, f, f.out);
      if (asic) archives[i] = test::ReadFileBytes(f.out + "/" + file + ".asice");
    }
    EXPECT_FALSE(twins[0].out.empty() && !asic);
    EXPECT_EQ(twins[1].out, twins[0].out);
    EXPECT_EQ(archives[1], archives[0]) << "the package holds the same UTF-8 payment file";
    // An encoding the parse does not know is refused by every command, as by `read`.
    std::vector<std::string> a;
    for (const std::string& arg : c.args) a.push_back(arg == "OUT" ? f.out + "/u.asice" : arg);
    a.push_back("unknown.xml");
    const Outcome o = RunCli(a, f.in, f.cap);
    ExpectClean(o, 1, before, f, f.out);
    for (const std::string& p : Tree(f.out)) fs::remove_all(f.out + "/" + p);
  }
}

// ---- Out of memory: said as such, never as another failure ----

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The command with its address space limited to limit_mb (a sanitizer's shadow memory needs
// terabytes of it, so such builds skip this).
Outcome RunCliLimited(const std::vector<std::string>& args, const std::string& cwd,
                      const std::string& cap, std::size_t limit_mb) {
  return RunChild(cwd, "/dev/null", cap, [&] {
    const rlimit limit{limit_mb << 20, limit_mb << 20};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 97;
    std::vector<char*> argv;
    const std::string cli = test::CliPath();
    argv.push_back(const_cast<char*>(cli.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(cli.c_str(), argv.data());
    return 98;
  });
}

TEST(OutOfMemory, EveryCommandSaysOutOfMemory) {
  if (kAddressSanitizer) GTEST_SKIP() << "an address space limit cannot hold a sanitizer build";
  Folders f("out_of_memory");
  std::vector<std::string> accounts(60000, "12345678903");
  const std::string camt = Camt054(accounts);  // about 30 MB
  test::WriteFileBytes(f.in + "/camt.xml", camt);
  const std::set<std::string> before = Tree(f.root);
  const std::vector<std::vector<std::string>> commands = {
      {"read", "camt.xml"},
      {"sum", "camt.xml"},
      {"hash", "camt.xml"},
      {"asic", "--name", "p.xml", "--ssn", "01017012345", "--auth-ref", "R", "--out",
       f.out + "/p.asice", "camt.xml"},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args.front());
    bool said = false;
    // From too little to load the program's libraries to enough for the whole file.
    for (std::size_t mb = 48; mb <= 1024; mb += mb / 4) {
      SCOPED_TRACE(std::to_string(mb) + " MB");
      const Outcome o = RunCliLimited(args, f.in, f.cap, mb);
      if (o.status == 127 ||
          o.err.find("error while loading shared libraries") != std::string::npos)
        continue;  // the loader itself found no room: no code of ours ran
      ExpectClean(o, o.status == 0 ? 0 : 1, before, f, f.out);
      if (o.status == 0) break;
      EXPECT_TRUE(o.err.ends_with("Out of memory\n")) << o.err;
      said = said || o.err.ends_with("Out of memory\n");
      for (const std::string& p : Tree(f.out)) fs::remove_all(f.out + "/" + p);
    }
    EXPECT_TRUE(said) << "no limit made the command run out of memory";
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
