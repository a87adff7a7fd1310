// Reading received ISO 20022 files of growing size: the time per transaction should stay flat
// (linear growth), both when the transactions are spread over many entries and when one entry
// holds them all (the entry's own values are read once, not once per transaction).
//
// With SORVALEN_BENCH_ISO_DIR naming a folder of tools/gen_inputs output (camt054-credit.xml,
// camt054-credit-1.xml, camt054-debit.xml, pain002.xml), each file present is also read as a host
// reads it (Paymentfile from the file name: detection, then payments()) beside the baseline
// xmllint --noout sets for it (the same libxml2 parse with xmllint's default options, then
// the document freed): BM_File/<name>/library against BM_File/<name>/xmllint, and
// BM_File/<name>/stream for the payments handed over one at a time (VisitPayments).
// scripts/iso_read_compare.sh runs both and the command for the sizes asked for.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "iso20022/in/readers.h"
#include "sorvalen/buffers.h"
#include "sorvalen/paymentfile.h"

namespace {

std::string Transaction(long i) {
  const std::string n = std::to_string(i);
  return "<TxDtls><Refs><EndToEndId>E2E-" + n +
         "</EndToEndId></Refs><AmtDtls><InstdAmt><Amt Ccy=\"EUR\">100.00</Amt></InstdAmt><TxAmt>"
         "<Amt Ccy=\"NOK\">1150.00</Amt><CcyXchg><XchgRate>11.5</XchgRate></CcyXchg></TxAmt>"
         "</AmtDtls><Chrgs><Amt Ccy=\"NOK\">10.00</Amt></Chrgs><RltdPties><Dbtr><Nm>Payer " +
         n +
         "</Nm></Dbtr><DbtrAcct><Id><Othr><Id>12345678903</Id></Othr></Id></DbtrAcct></RltdPties>"
         "<RmtInf><Ustrd>Invoice " +
         n +
         "</Ustrd><Strd><RfrdDocAmt><DuePyblAmt Ccy=\"EUR\">100.00</DuePyblAmt></RfrdDocAmt>"
         "<CdtrRefInf><Ref>0000" +
         n + "</Ref></CdtrRefInf></Strd></RmtInf></TxDtls>";
}

std::string Entry(const std::string& details) {
  return "<Ntry><Amt Ccy=\"NOK\">1</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>2024-03-15</Dt>"
         "</BookgDt><AcctSvcrRef>BREF</AcctSvcrRef><BkTxCd><Prtry><Cd>X</Cd></Prtry></BkTxCd>"
         "<NtryDtls>" +
         details + "</NtryDtls></Ntry>";
}

// count transaction details, per_entry of them in each entry (0: all in one entry).
std::string CreditNotification(long count, long per_entry) {
  std::string entries, details;
  for (long i = 0; i < count; ++i) {
    details += Transaction(i);
    if (per_entry > 0 && (i + 1) % per_entry == 0) {
      entries += Entry(details);
      details.clear();
    }
  }
  if (!details.empty()) entries += Entry(details);
  return "<?xml version=\"1.0\"?><Document "
         "xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02\">"
         "<BkToCstmrDbtCdtNtfctn><GrpHdr><MsgId>M</MsgId></GrpHdr><Ntfctn><Acct><Id><Othr><Id>"
         "86011117947</Id></Othr></Id><Ownr><Id><OrgId><Othr><Id>999888777</Id></Othr></OrgId>"
         "</Id></Ownr></Acct>" +
         entries + "</Ntfctn></BkToCstmrDbtCdtNtfctn></Document>";
}

std::string StatusReport(long count) {
  std::string statuses;
  for (long i = 0; i < count; ++i) {
    statuses += "<TxInfAndSts><OrgnlEndToEndId>E2E-" + std::to_string(i) +
                "</OrgnlEndToEndId><TxSts>RJCT</TxSts><StsRsnInf><Rsn><Cd>AC01</Cd></Rsn>"
                "</StsRsnInf><StsRsnInf><Rsn><Cd>AM04</Cd></Rsn></StsRsnInf></TxInfAndSts>";
  }
  return "<?xml version=\"1.0\"?><Document "
         "xmlns=\"urn:iso:std:iso:20022:tech:xsd:pain.002.001.03\">"
         "<CstmrPmtStsRpt><GrpHdr><MsgId>S</MsgId></GrpHdr><OrgnlGrpInfAndSts><GrpSts>PART</GrpSts>"
         "</OrgnlGrpInfAndSts><OrgnlPmtInfAndSts><PmtInfSts>PART</PmtInfSts>" +
         statuses + "</OrgnlPmtInfAndSts></CstmrPmtStsRpt></Document>";
}

template <class Reader>
void Read(benchmark::State& state, const std::string& xml, long count) {
  const sorvalen::StringBuffer sb(xml);
  for (auto _ : state) {
    Reader reader;
    auto payments = reader.EnumPaymentsSB(sb);
    if (!payments || static_cast<long>(payments->Count()) != count) {
      state.SkipWithError("unexpected number of payments");
      break;
    }
    benchmark::DoNotOptimize(payments);
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.SetBytesProcessed(state.iterations() * static_cast<long>(xml.size()));
}

// Ten transaction details per entry.
void BM_Camt054Credit(benchmark::State& state) {
  const long n = state.range(0);
  Read<sorvalen::cISOcamt54in>(state, CreditNotification(n, 10), n);
}
BENCHMARK(BM_Camt054Credit)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

// All transaction details in one single entry.
void BM_Camt054CreditOneEntry(benchmark::State& state) {
  const long n = state.range(0);
  Read<sorvalen::cISOcamt54in>(state, CreditNotification(n, 0), n);
}
BENCHMARK(BM_Camt054CreditOneEntry)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_Camt054DebitOneEntry(benchmark::State& state) {
  const long n = state.range(0);
  Read<sorvalen::cISOcamt54out>(state, CreditNotification(n, 0), n);
}
BENCHMARK(BM_Camt054DebitOneEntry)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_Pain002(benchmark::State& state) {
  const long n = state.range(0);
  Read<sorvalen::cISOpain002>(state, StatusReport(n), n);
}
BENCHMARK(BM_Pain002)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void FileLibrary(benchmark::State& state, const std::string& path) {
  std::size_t count = 0;
  for (auto _ : state) {
    sorvalen::Paymentfile pf;
    pf.Setfilename(path);
    const sorvalen::Collection<sorvalen::Payment>* payments = pf.payments();
    if (payments == nullptr || payments->empty()) {
      state.SkipWithError("no payments read");
      break;
    }
    count = payments->Count();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(count));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(std::filesystem::file_size(path)));
}

// The same reading with the payments handed over one at a time and none kept (VisitPayments).
void FileStream(benchmark::State& state, const std::string& path) {
  std::size_t count = 0;
  for (auto _ : state) {
    sorvalen::Paymentfile pf;
    pf.Setfilename(path);
    count = 0;
    if (!pf.VisitPayments([&count](sorvalen::Payment&) { return ++count, true; }) || count == 0) {
      state.SkipWithError("no payments read");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long>(count));
  state.SetBytesProcessed(state.iterations() * static_cast<long>(std::filesystem::file_size(path)));
}

// What `xmllint --noout FILE` does: parse into a tree (its default options), free the tree.
void FileXmllint(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_COMPACT | XML_PARSE_BIG_LINES);
    if (doc == nullptr) {
      state.SkipWithError("not well-formed");
      break;
    }
    xmlFreeDoc(doc);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long>(std::filesystem::file_size(path)));
}

const bool kFileBenchmarks = [] {
  const char* dir = std::getenv("SORVALEN_BENCH_ISO_DIR");
  if (dir == nullptr || *dir == '\0') return false;
  for (const char* name : {"camt054-credit", "camt054-credit-1", "camt054-debit", "pain002"}) {
    const std::string path = std::string(dir) + "/" + name + ".xml";
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) continue;
    benchmark::RegisterBenchmark(("BM_File/" + std::string(name) + "/xmllint").c_str(), FileXmllint,
                                 path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_File/" + std::string(name) + "/library").c_str(), FileLibrary,
                                 path)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_File/" + std::string(name) + "/stream").c_str(), FileStream,
                                 path)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
