// BBS direct remittance writing: N domestic payments of two sub-payments each (one with a KID,
// one without, so both the short and the long transaction shapes are written). Items processed
// are records written.
#include <benchmark/benchmark.h>

#include <string>

#include "bbs/bbs_file.h"
#include "sorvalen/date_value.h"

namespace {

using namespace sorvalen;

Collection<Payment> MakePayments(std::int64_t n) {
  Collection<Payment> payments;
  const DateValue date = DateValue::FromYmd(2024, 3, 15);
  for (std::int64_t i = 0; i < n; ++i) {
    Payment p;
    p.Name = "Ærlig Øl Å/S " + std::to_string(i);
    p.Giro = "98765432101";
    p.GiroPaidFrom = i % 1000 < 500 ? "12345678903" : "12345678911";  // runs of 500
    p.paymentdate = date;
    p.Address = "Storgata 1";
    p.PostalCode = "0150";
    p.City = "OSLO";
    Payment& added = payments.Add(std::move(p));
    added.AddSubPayment(Currency::FromRaw(1234500 + i)).KID = std::to_string(100000 + i);
    added.AddSubPayment(Currency::FromRaw(990000)).TextTilGiro = "Faktura " + std::to_string(i);
  }
  return payments;
}

void BM_BbsFormatDomestic(benchmark::State& state) {
  SetFixedNow(DateValue::FromYmd(2024, 3, 5, 10, 0, 0));
  Collection<Payment> payments = MakePayments(state.range(0));
  std::int64_t records = 0;
  for (auto _ : state) {
    cBBS w;
    w.BBSCustomerid = "1234567";
    w.BBSContractid = "123456789";
    w.Companyname = "Sorvalen AS";
    std::optional<TextTable> lines = w.FormatData(payments, 3);
    if (!lines)
      state.SkipWithError(w.m_error.c_str());
    else
      records += static_cast<std::int64_t>(lines->RowCount());
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(records);
  SetFixedNow(std::nullopt);
}
BENCHMARK(BM_BbsFormatDomestic)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
