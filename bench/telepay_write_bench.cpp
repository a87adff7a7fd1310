// Telepay writing: N domestic payments of two sub-payments each (one KID line, one invoice
// line, so free-text mode). A batch counts its payments in four digits (BETFOR99), so the
// payments go out as consecutive batches of at most 9 999, the counters carried from one batch
// to the next as a host does. Items processed are records written.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sorvalen/date_value.h"
#include "telepay/telepay_file.h"

namespace {

using namespace sorvalen;

constexpr std::int64_t kMaxPaymentsPerBatch = 9999;

std::vector<Collection<Payment>> MakeBatches(std::int64_t n) {
  std::vector<Collection<Payment>> batches;
  const DateValue date = DateValue::FromYmd(2024, 3, 15);
  for (std::int64_t i = 0; i < n; ++i) {
    if (i % kMaxPaymentsPerBatch == 0) batches.emplace_back();
    Payment p;
    p.Name = "Ærlig Øl Å/S " + std::to_string(i);
    p.Giro = "98765432101";
    p.GiroPaidFrom = "12345678903";
    p.paymentdate = date;
    p.Address = "Storgata 1";
    p.PostalCode = "0150";
    p.City = "OSLO";
    Payment& added = batches.back().Add(std::move(p));
    added.AddSubPayment(Currency::FromRaw(1234500 + i)).KID = std::to_string(100000 + i);
    Payment& invoice = added.AddSubPayment(Currency::FromRaw(990000));
    invoice.InvoiceNumber = std::to_string(i);
    invoice.CustomerNo = "1001";
  }
  return batches;
}

void BM_TelepayFormatDomestic(benchmark::State& state) {
  SetFixedNow(DateValue::FromYmd(2024, 3, 5, 10, 0, 0));
  std::vector<Collection<Payment>> batches = MakeBatches(state.range(0));
  std::int64_t records = 0;
  for (auto _ : state) {
    std::int32_t sequence = 0, header = 0;
    for (Collection<Payment>& payments : batches) {
      cTelepay w;
      w.OrgNumber = "987654321";
      w.Division = "ABC";
      w.TelepayTransSequence = sequence;
      w.HeadSequencenr = header;
      std::optional<TextTable> lines = w.FormatData(payments, 3);
      if (!lines) {
        state.SkipWithError(w.m_error.c_str());
        break;
      }
      records += static_cast<std::int64_t>(lines->RowCount() / 4);
      sequence = w.TelepayTransSequence;
      header = w.HeadSequencenr;
      benchmark::DoNotOptimize(lines);
    }
  }
  state.SetItemsProcessed(records);
  SetFixedNow(std::nullopt);
}
BENCHMARK(BM_TelepayFormatDomestic)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
