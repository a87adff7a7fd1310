// pain.001 writing with schema validation: N domestic payments, two sub-payments each, spread
// over a few blocks. Schemas: $SORVALEN_SCHEMA_DIR or ../shared/schemas beside the source tree.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "iso20022/out/ciso20022.h"
#include "sorvalen/date_value.h"

namespace {

std::string SchemaDir() {
  if (const char* env = std::getenv("SORVALEN_SCHEMA_DIR"); env && *env) return env;
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "shared" / "schemas")
      .lexically_normal()
      .string();
}

sorvalen::Collection<sorvalen::Payment> MakePayments(std::int64_t n) {
  sorvalen::Collection<sorvalen::Payment> payments;
  for (std::int64_t i = 0; i < n; ++i) {
    sorvalen::Payment p;
    p.Reference = "REF" + std::to_string(i);
    p.GiroPaidFrom = "1111222233" + std::to_string(i % 4);
    p.GiroPaidFromBIC = "DNBANOKK";
    p.paymentdate = sorvalen::DateValue::FromYmd(2024, 3, 15 + static_cast<int>(i % 2));
    p.Name = "Kreditor Ærlig " + std::to_string(i);
    p.Address = "Gate 1";
    p.PostalCode = "0150";
    p.City = "Oslo";
    p.Giro = "12345678903";
    sorvalen::Payment& invoice = p.AddSubPayment(sorvalen::Currency::FromRaw(1234500 + i));
    invoice.InvoiceNumber = "F" + std::to_string(i);
    sorvalen::Payment& kid = p.AddSubPayment(sorvalen::Currency::FromInt(100));
    kid.KID = "1234567890128";
    payments.Add(std::move(p));
  }
  return payments;
}

void BM_Pain001WriteAndValidate(benchmark::State& state) {
  const std::string schemas = SchemaDir();
  if (!std::filesystem::exists(schemas + "/pain.001.001.03.xsd")) {
    state.SkipWithError("no pain.001.001.03.xsd (set SORVALEN_SCHEMA_DIR)");
    return;
  }
  sorvalen::SetFixedNow(sorvalen::DateValue::FromYmd(2024, 3, 5, 9, 7, 3));
  auto payments = MakePayments(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    sorvalen::cISO20022 writer;
    writer.Companyname = "Firma AS";
    writer.CompanyAddress = "adresse\tpostnr\tpoststed\r\nStorgata 1\t0150\tOslo";
    writer.msgid = "BENCH1";
    writer.OrgNumber = "999888777";
    writer.SchemaDir = schemas;
    auto doc = writer.FormatData(payments, 3);
    if (!doc) {
      state.SkipWithError(writer.m_error.c_str());
      break;
    }
    std::string xml = doc->ToXml();
    bytes = xml.size();
    benchmark::DoNotOptimize(xml.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["bytes"] = static_cast<double>(bytes);
  sorvalen::SetFixedNow(std::nullopt);
}
BENCHMARK(BM_Pain001WriteAndValidate)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
