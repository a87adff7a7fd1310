// gen_inputs N OUT_DIR [KIND ...]: benchmark inputs of N transactions for every writer and reader
// of the `sorvalen` command. KIND (all when none is given):
//
//   bbs-write         bbs-write.json: domestic payments for `sorvalen write --format bbs`
//   telepay-write     telepay-write-NNNN.json: domestic payments for `--format telepay`, one file
//                     per batch of at most 9 999 payments, the counters carried from batch to batch
//   pain001-write     pain001-write.json: domestic payments for `--format iso20022`
//   ocr               ocr.txt: BBS OCR giro transmission, service code 09 (records 10, 20,
//                     30, 31, 88, 89)
//   telepay-return    telepay-return.txt: Telepay return ("AH202") of domestic batches of at
//                     most 9 999 payments, a BETFOR21 and two BETFOR23 per payment
//   camt054-credit    camt054-credit.xml: credit notification, ten transaction details per entry
//   camt054-credit-1  camt054-credit-1.xml: credit notification, one entry holding all details
//   camt054-debit     camt054-debit.xml: debit notification, ten transaction details per entry
//   pain002           pain002.xml: status report of N transaction statuses
//
// Every payment of the write inputs has two sub-payments (a KID line and an invoice line). Every
// received file reads back as exactly N payments. The same N gives the same bytes. Output goes
// out in blocks, so memory stays small whatever N is. Flat files are ISO-8859-1 with CR LF, as
// banks send them; JSON and XML are UTF-8.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::int64_t kTelepayBatch = 9999;  // BETFOR99 counts a batch's payments in four digits
constexpr std::size_t kBlock = 1 << 20;

constexpr std::string_view kOrg = "999888777";
constexpr std::string_view kDebitAccount = "12345678903";
constexpr std::string_view kCreditAccounts[] = {"98765432109", "15032080119", "52010601234",
                                                "22223333444"};
struct Place {
  std::string_view postal, city_utf8, city_latin1;
};
constexpr Place kPlaces[] = {{"0150", "OSLO", "OSLO"},
                             {"5003", "BERGEN", "BERGEN"},
                             {"7030", "TRONDHEIM", "TRONDHEIM"},
                             {"9008", "TROMSØ", "TROMS\xD8"}};

std::string_view CreditAccount(std::int64_t i) { return kCreditAccounts[i % 4]; }
const Place& PlaceOf(std::int64_t i) { return kPlaces[i % 4]; }

// Buffered output to one file; a failed write ends the program with a message.
class Out {
 public:
  explicit Out(const std::filesystem::path& path) : path_(path.string()) {
    f_ = std::fopen(path_.c_str(), "wb");
    if (!f_) Fail("cannot create");
    buf_.reserve(kBlock + 4096);
  }
  ~Out() {
    Flush();
    if (std::fclose(f_) != 0) Fail("cannot write");
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  Out& operator<<(std::string_view s) {
    buf_.append(s);
    if (buf_.size() >= kBlock) Flush();
    return *this;
  }
  Out& operator<<(std::int64_t v) { return *this << std::string_view(std::to_string(v)); }

 private:
  void Flush() {
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size())
      Fail("cannot write");
    buf_.clear();
  }
  [[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "gen_inputs: %s %s\n", what, path_.c_str());
    std::exit(1);
  }
  std::string path_;
  std::FILE* f_ = nullptr;
  std::string buf_;
};

// value as `width` digits, zero-filled on the left; the rightmost digits when longer.
std::string Digits(std::int64_t value, std::size_t width) {
  std::string s = std::to_string(value);
  return s.size() >= width ? s.substr(s.size() - width) : std::string(width - s.size(), '0') + s;
}

// base followed by its MOD10 (Luhn) check digit.
std::string KidMod10(const std::string& base) {
  int total = 0;
  for (std::size_t k = 0; k < base.size(); ++k) {
    int d = (base[base.size() - 1 - k] - '0') * (k % 2 == 0 ? 2 : 1);
    total += d > 9 ? d - 9 : d;
  }
  return base + static_cast<char>('0' + (10 - total % 10) % 10);
}

std::string Kid(std::int64_t i) { return KidMod10(Digits(1000000 + i, 12)); }

// The two sub-payment amounts of payment i, in øre.
struct Amounts {
  std::int64_t kid, invoice;
  std::int64_t total() const { return kid + invoice; }
};
Amounts AmountsOf(std::int64_t i) { return {100000 + (i * 37) % 900000, 5000 + (i * 13) % 50000}; }

// Plain decimal text for JSON: a fraction only when not zero, without trailing zeros.
std::string Money(std::int64_t ore) {
  std::string s = std::to_string(ore / 100);
  const std::int64_t frac = ore % 100;
  if (frac == 0) return s;
  return s + "." + (frac % 10 ? Digits(frac, 2) : std::to_string(frac / 10));
}

// Two decimals for XML.
std::string XmlMoney(std::int64_t ore) {
  return std::to_string(ore / 100) + "." + Digits(ore % 100, 2);
}

std::string LeftIn(std::string_view text, std::size_t width) {
  std::string s(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

// ---------------------------------------------------------------------------------------------
// Write inputs: {"settings": {...}, "payments": [...]}, one payment a line.

void WritePayment(Out& out, std::int64_t i, bool iso) {
  const Amounts a = AmountsOf(i);
  const Place& place = PlaceOf(i);
  out << "{\"Name\":\"Kreditor Ærlig " << i << "\",\"Address\":\"Storgata " << (1 + i % 200)
      << "\",\"PostalCode\":\"" << place.postal << "\",\"City\":\"" << place.city_utf8
      << "\",\"Giro\":\"" << CreditAccount(i) << "\",\"GiroPaidFrom\":\"" << kDebitAccount
      << "\",\"paymentdate\":\"2024-03-" << Digits(15 + i % 2, 2) << "\"";
  if (iso) {
    out << ",\"countrycode\":\"NO\",\"Reference\":\"REF" << i
        << "\",\"GiroPaidFromBIC\":\"DNBANOKK\"";
  }
  out << ",\"SubPayments\":[{\"Amount\":\"" << Money(a.kid) << "\",\"KID\":\"" << Kid(i)
      << "\"},{\"Amount\":\"" << Money(a.invoice) << "\",\"InvoiceNumber\":\"F" << i
      << "\",\"CustomerNo\":\"1001\"}]}";
}

void WriteJson(const std::filesystem::path& path, std::string_view settings, std::int64_t first,
               std::int64_t count, bool iso) {
  Out out(path);
  out << "{\"settings\": " << settings << ",\n \"payments\": [\n";
  for (std::int64_t k = 0; k < count; ++k) {
    WritePayment(out, first + k, iso);
    out << (k + 1 < count ? ",\n" : "\n");
  }
  out << "]}\n";
}

void GenBbsWrite(std::int64_t n, const std::filesystem::path& dir) {
  WriteJson(dir / "bbs-write.json",
            "{\"Companyname\": \"Sorvalen Benk AS\", \"OrgNumber\": \"999888777\", "
            "\"GiroFromSetting\": \"12345678903\", \"BBSCustomerid\": \"1234567\", "
            "\"BBSContractid\": \"123456789\", \"HeadSequencenr\": 1}",
            0, n, false);
}

void GenTelepayWrite(std::int64_t n, const std::filesystem::path& dir) {
  for (std::int64_t first = 0, b = 1; first < n; first += kTelepayBatch, ++b) {
    // Each batch numbers its records on from the previous one's (three records per payment and
    // two for the frame), as a host carrying the counters from call to call does; its own file
    // name keeps the batches apart.
    const std::string settings =
        "{\"OrgNumber\": \"999888777\", \"Division\": \"BENK\", \"Operator\": \"OPS\", "
        "\"TelepayTransSequence\": " +
        std::to_string(((b - 1) * (3 * kTelepayBatch + 2)) % 10000) +
        ", \"HeadSequencenr\": " + std::to_string(b) + ", \"UseClientSpecificFilename\": \"_" +
        Digits(b, 4) + "\"}";
    WriteJson(dir / ("telepay-write-" + Digits(b, 4) + ".json"), settings, first,
              std::min(kTelepayBatch, n - first), false);
  }
}

void GenPain001Write(std::int64_t n, const std::filesystem::path& dir) {
  const std::string settings =
      "{\"Companyname\": \"Sorvalen Benk AS\", \"CompanyAddress\": {\"adresse\": \"Storgata 1\", "
      "\"postnr\": \"0150\", \"poststed\": \"Oslo\", \"landkode\": \"NO\"}, \"OrgNumber\": "
      "\"999888777\", \"msgid\": \"BENCH-" +
      std::to_string(n) +
      "\", \"ISOInitgPtyID\": \"999888777\", \"ISODbtrId\": \"999888777\", "
      "\"BatchBookingType\": 1}";
  WriteJson(dir / "pain001-write.json", settings, 0, n, true);
}

// ---------------------------------------------------------------------------------------------
// Received flat files

void Line(Out& out, const std::string& text) {
  if (text.size() != 80) {
    std::fprintf(stderr, "gen_inputs: record of %zu characters: %s\n", text.size(), text.c_str());
    std::exit(1);
  }
  out << text << "\r\n";
}

void GenOcr(std::int64_t n, const std::filesystem::path& dir) {
  Out out(dir / "ocr.txt");
  Line(out,
       "NY000010"
       "00008080"
       "0170031"
       "00010200" +
           std::string(49, '0'));
  Line(out,
       "NY090020"
       "000000000"
       "2999910"
       "42764000000" +
           std::string(45, '0'));
  std::int64_t total = 0;
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::string txn = Digits(i, 7);
    const std::int64_t amount = AmountsOf(i).kid;
    total += amount;
    const std::string kid = KidMod10(Digits(i, 12));
    // 30: date DDMMYY, centre, day code, partial settlement, serial, sign, amount, KID
    Line(out, "NY091030" + txn +
                  "150324"
                  "13"
                  "20"
                  "1" +
                  Digits(i, 5) + "0" + Digits(amount, 17) + std::string(25 - kid.size(), ' ') +
                  kid + "000000");
    // 31: form number, agreement id, filler, assignment date, payer's account
    Line(out, "NY091031" + txn + Digits(i, 10) +
                  "000000000"
                  "0000000"
                  "150324"
                  "9999" +
                  Digits(i, 7) + std::string(22, '0'));
  }
  const std::int64_t records = 2 * n + 2;
  Line(out, "NY090088" + Digits(n, 8) + Digits(records, 8) + Digits(total, 17) +
                "150324150324150324" + std::string(21, '0'));
  Line(out, "NY000089" + Digits(n, 8) + Digits(records + 2, 8) + Digits(total, 17) + "150324" +
                std::string(33, '0'));
}

// A 320-character Telepay record, written as four lines of 80. Positions as
// src/telepay/layout.h: application header 1-40 ("AH202" in a return), record name 41-48,
// enterprise 49-59, debit account or division 60-70, sequence 71-74.
class TelepayRecord {
 public:
  TelepayRecord(std::string_view name, std::string_view account, std::int64_t seq)
      : rec_(320, ' ') {
    Put(1, "AH202TBII0315" + Digits(seq, 6));
    Put(39, "04");
    Put(41, name);
    Put(49, Digits(999888777, 11));
    Put(60, account);
    Put(71, Digits(seq, 4));
  }
  TelepayRecord& Put(std::size_t pos, std::string_view text) {
    rec_.replace(pos - 1, text.size(), text);
    return *this;
  }
  void WriteTo(Out& out) {
    if (rec_.size() != 320) {
      std::fprintf(stderr, "gen_inputs: Telepay record of %zu characters\n", rec_.size());
      std::exit(1);
    }
    for (std::size_t k = 0; k < 320; k += 80) out << std::string_view(rec_).substr(k, 80) << "\r\n";
  }

 private:
  std::string rec_;
};

void GenTelepayReturn(std::int64_t n, const std::filesystem::path& dir) {
  Out out(dir / "telepay-return.txt");
  std::int64_t seq = 0;
  for (std::int64_t first = 0; first < n; first += kTelepayBatch) {
    const std::int64_t count = std::min(kTelepayBatch, n - first);
    TelepayRecord("BETFOR00", "BENK       ", ++seq)
        .Put(81, "0315")
        .Put(95, "VERSJON002")
        .Put(115, "OPS")
        .WriteTo(out);
    for (std::int64_t i = first; i < first + count; ++i) {
      const Amounts a = AmountsOf(i);
      const Place& place = PlaceOf(i);
      TelepayRecord("BETFOR21", kDebitAccount, ++seq)
          .Put(81, "240315")
          .Put(118, CreditAccount(i))
          .Put(129, LeftIn("Kreditor \xC6rlig " + std::to_string(i), 30))
          .Put(159, "Storgata " + std::to_string(1 + i % 200))
          .Put(219, place.postal)
          .Put(223, place.city_latin1)
          .Put(249, std::string(15, '0'))
          .Put(267, "F")
          .Put(269, Digits(a.total(), 15))  // the bank fills the amount and execution date
          .Put(284, "00000")
          .Put(289, "240315")
          .WriteTo(out);
      TelepayRecord("BETFOR23", kDebitAccount, ++seq)
          .Put(201, Kid(i))
          .Put(228, Digits(2 * i, 30))
          .Put(258, Digits(a.kid, 15))
          .Put(273, "D")
          .WriteTo(out);
      TelepayRecord("BETFOR23", kDebitAccount, ++seq)
          .Put(81, "Faktura F" + std::to_string(i))
          .Put(228, Digits(2 * i + 1, 30))
          .Put(258, Digits(a.invoice, 15))
          .Put(273, "D")
          .Put(274, "F" + std::to_string(i))
          .Put(298, "1001")
          .WriteTo(out);
    }
    TelepayRecord("BETFOR99", "           ", ++seq)
        .Put(81, "0315")
        .Put(85, Digits(count, 4))
        .Put(104, Digits(3 * count + 2, 5))
        .Put(297, "VERSJON3VELDORAN")
        .WriteTo(out);
  }
}

// ---------------------------------------------------------------------------------------------
// Received ISO 20022 files

constexpr std::string_view kCamt054Ns = "urn:iso:std:iso:20022:tech:xsd:camt.054.001.02";
constexpr std::string_view kPain002Ns = "urn:iso:std:iso:20022:tech:xsd:pain.002.001.03";

void CreditDetails(Out& out, std::int64_t i) {
  const Amounts a = AmountsOf(i);
  const std::string total = XmlMoney(a.total());
  out << "<TxDtls><Refs><AcctSvcrRef>BREF" << i << "</AcctSvcrRef><EndToEndId>E2E-" << i
      << "</EndToEndId></Refs><AmtDtls><InstdAmt><Amt Ccy=\"NOK\">" << total
      << "</Amt></InstdAmt><TxAmt><Amt Ccy=\"NOK\">" << total
      << "</Amt></TxAmt></AmtDtls><RltdPties><Dbtr><Nm>Betaler " << i
      << "</Nm></Dbtr><DbtrAcct><Id><Othr><Id>" << CreditAccount(i)
      << "</Id></Othr></Id></DbtrAcct></RltdPties><RmtInf><Strd><RfrdDocAmt><DuePyblAmt "
         "Ccy=\"NOK\">"
      << XmlMoney(a.kid) << "</DuePyblAmt></RfrdDocAmt><CdtrRefInf><Ref>" << Kid(i)
      << "</Ref></CdtrRefInf></Strd><Strd><RfrdDocAmt><DuePyblAmt Ccy=\"NOK\">"
      << XmlMoney(a.invoice) << "</DuePyblAmt></RfrdDocAmt><CdtrRefInf><Ref>"
      << KidMod10(Digits(2000000 + i, 12)) << "</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>\n";
}

void DebitDetails(Out& out, std::int64_t i) {
  const std::string total = XmlMoney(AmountsOf(i).total());
  out << "<TxDtls><Refs><EndToEndId>E2E-" << i
      << "</EndToEndId></Refs><AmtDtls><InstdAmt><Amt Ccy=\"NOK\">" << total
      << "</Amt></InstdAmt><TxAmt><Amt Ccy=\"NOK\">" << total
      << "</Amt></TxAmt></AmtDtls><Chrgs><Amt Ccy=\"NOK\">" << XmlMoney(100 + i % 400)
      << "</Amt></Chrgs><RltdPties><Cdtr><Nm>Kreditor " << i
      << "</Nm></Cdtr><CdtrAcct><Id><Othr><Id>" << CreditAccount(i)
      << "</Id></Othr></Id></CdtrAcct></RltdPties><RmtInf><Ustrd>Faktura F" << i
      << "</Ustrd></RmtInf></TxDtls>\n";
}

// per_entry transaction details in each entry; 0: one entry holds them all.
void GenCamt054(std::int64_t n, const std::filesystem::path& path, std::string_view indicator,
                void (*details)(Out&, std::int64_t), std::int64_t per_entry) {
  Out out(path);
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"" << kCamt054Ns
      << "\"><BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>" << (indicator == "CRDT" ? "CRED-" : "DEBT-")
      << n
      << "</MsgId><CreDtTm>2024-03-15T12:00:00</CreDtTm></GrpHdr><Ntfctn><Id>N-1</Id>"
         "<CreDtTm>2024-03-15T12:00:00</CreDtTm><Acct><Id><Othr><Id>86011117947</Id></Othr></Id>"
         "<Ownr><Id><OrgId><Othr><Id>"
      << kOrg << "</Id></Othr></OrgId></Id></Ownr></Acct>\n";
  for (std::int64_t i = 0; i < n;) {
    const std::int64_t count = per_entry > 0 ? std::min(per_entry, n - i) : n;
    std::int64_t total = 0;
    for (std::int64_t k = i; k < i + count; ++k) total += AmountsOf(k).total();
    out << "<Ntry><NtryRef>" << i << "</NtryRef><Amt Ccy=\"NOK\">" << XmlMoney(total)
        << "</Amt><CdtDbtInd>" << indicator
        << "</CdtDbtInd><Sts>BOOK</Sts><BookgDt><Dt>2024-03-15</Dt></BookgDt><ValDt>"
           "<Dt>2024-03-15</Dt></ValDt><AcctSvcrRef>NTRY"
        << i
        << "</AcctSvcrRef><BkTxCd><Domn><Cd>PMNT</Cd><Fmly><Cd>RCDT</Cd><SubFmlyCd>DMCT"
           "</SubFmlyCd></Fmly></Domn><Prtry><Cd>230</Cd></Prtry></BkTxCd><NtryDtls>\n";
    for (std::int64_t k = i; k < i + count; ++k) details(out, k);
    out << "</NtryDtls></Ntry>\n";
    i += count;
  }
  out << "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>\n";
}

void GenPain002(std::int64_t n, const std::filesystem::path& dir) {
  Out out(dir / "pain002.xml");
  out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Document xmlns=\"" << kPain002Ns
      << "\"><CstmrPmtStsRpt><GrpHdr><MsgId>STS-" << n
      << "</MsgId><CreDtTm>2024-03-15T10:11:12</CreDtTm><InitgPty><Id><OrgId><Othr><Id>" << kOrg
      << "</Id></Othr></OrgId></Id></InitgPty></GrpHdr><OrgnlGrpInfAndSts><OrgnlMsgId>BENCH-" << n
      << "</OrgnlMsgId><OrgnlMsgNmId>pain.001.001.03</OrgnlMsgNmId><GrpSts>PART</GrpSts>"
         "</OrgnlGrpInfAndSts><OrgnlPmtInfAndSts><OrgnlPmtInfId>PMTINF-1</OrgnlPmtInfId>"
         "<PmtInfSts>PART</PmtInfSts>\n";
  for (std::int64_t i = 0; i < n; ++i) {
    out << "<TxInfAndSts><OrgnlInstrId>I-" << i << "</OrgnlInstrId><OrgnlEndToEndId>E2E-" << i
        << "</OrgnlEndToEndId>";
    if (i % 10 == 0) {
      out << "<TxSts>RJCT</TxSts><StsRsnInf><Rsn><Cd>AC01</Cd></Rsn><AddtlInf>Feil kontonummer"
             "</AddtlInf></StsRsnInf></TxInfAndSts>\n";
    } else {
      out << "<TxSts>ACCP</TxSts></TxInfAndSts>\n";
    }
  }
  out << "</OrgnlPmtInfAndSts></CstmrPmtStsRpt></Document>\n";
}

using Generator = std::function<void(std::int64_t, const std::filesystem::path&)>;

const std::vector<std::pair<std::string, Generator>>& Generators() {
  static const std::vector<std::pair<std::string, Generator>> all = {
      {"bbs-write", GenBbsWrite},
      {"telepay-write", GenTelepayWrite},
      {"pain001-write", GenPain001Write},
      {"ocr", GenOcr},
      {"telepay-return", GenTelepayReturn},
      {"camt054-credit",
       [](std::int64_t n, const std::filesystem::path& d) {
         GenCamt054(n, d / "camt054-credit.xml", "CRDT", CreditDetails, 10);
       }},
      {"camt054-credit-1",
       [](std::int64_t n, const std::filesystem::path& d) {
         GenCamt054(n, d / "camt054-credit-1.xml", "CRDT", CreditDetails, 0);
       }},
      {"camt054-debit",
       [](std::int64_t n, const std::filesystem::path& d) {
         GenCamt054(n, d / "camt054-debit.xml", "DBIT", DebitDetails, 10);
       }},
      {"pain002", GenPain002}};
  return all;
}

int Usage() {
  std::fprintf(stderr, "usage: gen_inputs N OUT_DIR [KIND ...]\nKIND:");
  for (const auto& [name, gen] : Generators()) std::fprintf(stderr, " %s", name.c_str());
  std::fprintf(stderr, "\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  char* end = nullptr;
  const long long n = std::strtoll(argv[1], &end, 10);
  if (*argv[1] == '\0' || *end != '\0' || n < 1 || n > 9'999'999) return Usage();
  std::vector<std::string> kinds(argv + 3, argv + argc);
  if (kinds.empty())
    for (const auto& [name, gen] : Generators()) kinds.push_back(name);
  std::vector<const Generator*> chosen;
  for (const std::string& k : kinds) {
    const Generator* found = nullptr;
    for (const auto& [name, gen] : Generators())
      if (name == k) found = &gen;
    if (!found) {
      std::fprintf(stderr, "gen_inputs: unknown kind %s\n", k.c_str());
      return Usage();
    }
    chosen.push_back(found);
  }
  std::error_code ec;
  std::filesystem::create_directories(argv[2], ec);
  if (ec) {
    std::fprintf(stderr, "gen_inputs: cannot create %s: %s\n", argv[2], ec.message().c_str());
    return 1;
  }
  for (const Generator* g : chosen) (*g)(n, argv[2]);
  return 0;
}
