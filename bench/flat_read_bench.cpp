// Reading received flat files through the facade: an OCR giro file (records 30 and 31 per
// transaction) and a Telepay return (BETFOR21 and BETFOR23 per transfer) of N transactions,
// handed over as bytes. Items processed are transactions read, records_per_second counts records
// (two per transaction); time per item should stay flat from 10 000 to 1 000 000.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "sorvalen/paymentfile.h"

namespace {

using namespace sorvalen;

// n right-aligned digits of value, zero-filled.
std::string Digits(std::int64_t value, std::size_t n) {
  std::string s = std::to_string(value);
  return s.size() >= n ? s.substr(s.size() - n) : std::string(n - s.size(), '0') + s;
}

std::string OcrFile(std::int64_t n) {
  std::string out;
  out.reserve(static_cast<std::size_t>(n) * 164 + 400);
  out += "NY000010000080800170031000102" + std::string(51, '0') + "\r\n";
  out += "NY090020001008566000000299991042764" + std::string(45, '0') + "\r\n";
  for (std::int64_t i = 1; i <= n; ++i) {
    const std::string txn = Digits(i, 7);
    std::string kid = Digits(i, 10);
    out += "NY091030" + txn + "15032413201" + Digits(i, 5) + "0" + Digits(100000 + i % 9000, 17) +
           std::string(15, ' ') + kid + "000000\r\n";
    out += "NY091031" + txn + std::string(32, '0') + "9999" + Digits(i, 7) + std::string(22, '0') +
           "\r\n";
  }
  out += "NY090088" + std::string(72, '0') + "\r\nNY000089" + std::string(72, '0') + "\r\n";
  return out;
}

void AppendRecord(std::string& out, const std::string& type,
                  std::initializer_list<std::pair<int, std::string>> parts) {
  std::string rec(320, ' ');
  rec.replace(0, 5, "AH202");
  rec.replace(40, 8, "BETFOR" + type);
  for (const auto& [pos, text] : parts) rec.replace(pos - 1, text.size(), text);
  for (int i = 0; i < 4; ++i) out.append(rec, i * 80, 80).append("\r\n");
}

std::string TelepayReturn(std::int64_t n) {
  std::string out;
  out.reserve(static_cast<std::size_t>(n) * 656 + 1400);
  AppendRecord(out, "00", {{49, "00987654321"}});
  for (std::int64_t i = 1; i <= n; ++i) {
    AppendRecord(out, "21", {{60, "1234567890" + std::to_string(i % 7)}, {118, "12345678903"},
                             {129, "Kari Nordmann " + std::to_string(i)}, {219, "0150"},
                             {223, "OSLO"}, {269, Digits(10000 + i, 15)}, {289, "240315"}});
    AppendRecord(out, "23", {{81, "Faktura " + std::to_string(i)}, {201, Digits(i, 10)},
                             {258, Digits(10000 + i, 15)}});
  }
  AppendRecord(out, "99", {});
  return out;
}

// Every transaction is two records: lines 30 and 31 of an OCR file, BETFOR21 and BETFOR23 (four
// lines each) of a Telepay return. The host's buffer is made once (the file text moves into it):
// what is timed is the library's work from the assignment to the payments read (by `read`, which
// returns how many) and their release.
template <class Read>
void Time(benchmark::State& state, std::string file, Read read) {
  const auto file_size = static_cast<std::int64_t>(file.size());
  const auto bytes = std::make_shared<BinaryBuffer>(std::move(file));
  std::int64_t items = 0;
  for (auto _ : state) {
    Paymentfile pf;
    pf.SetfileBD(bytes);
    const std::int64_t n = read(pf);
    if (n != state.range(0)) state.SkipWithError("unexpected payment count");
    items += n;
  }
  state.SetItemsProcessed(items);
  state.SetBytesProcessed(file_size * state.iterations());
  state.counters["records_per_second"] =
      benchmark::Counter(static_cast<double>(2 * items), benchmark::Counter::kIsRate);
}

// Every payment kept in the collection payments() returns.
void ReadAll(benchmark::State& state, std::string file) {
  Time(state, std::move(file), [](Paymentfile& pf) -> std::int64_t {
    const Collection<Payment>* payments = pf.payments();
    return payments ? static_cast<std::int64_t>(payments->Count()) : -1;
  });
}

// The payments handed over one at a time and none kept (VisitPayments), as `sorvalen read`
// prints them.
void StreamAll(benchmark::State& state, std::string file) {
  Time(state, std::move(file), [](Paymentfile& pf) -> std::int64_t {
    std::int64_t seen = 0;
    return pf.VisitPayments([&seen](Payment&) { return ++seen, true; }) ? seen : -1;
  });
}

void BM_ReadOcr(benchmark::State& state) { ReadAll(state, OcrFile(state.range(0))); }
void BM_StreamOcr(benchmark::State& state) { StreamAll(state, OcrFile(state.range(0))); }
void BM_StreamTelepayReturn(benchmark::State& state) {
  StreamAll(state, TelepayReturn(state.range(0)));
}
void BM_ReadTelepayReturn(benchmark::State& state) { ReadAll(state, TelepayReturn(state.range(0))); }

BENCHMARK(BM_ReadOcr)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTelepayReturn)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamOcr)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamTelepayReturn)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
