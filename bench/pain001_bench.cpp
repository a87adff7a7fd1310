// pain.001 writing with schema validation through the library's public path
// (Paymentfile::WritePaymentfile: build, check against the schema, save): N domestic payments,
// two sub-payments each, spread over a few blocks. Schemas: $SORVALEN_SCHEMA_DIR or
// ../shared/schemas beside the source tree. The file written by the last run of each size stays
// in $SORVALEN_BENCH_OUT (default /tmp/sorvalen-pain001-bench) as N/ISO20022.xml, so that
// bench/pain001_vs_xmllint.sh can time `xmllint --noout --schema` on the very same file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "sorvalen/date_value.h"
#include "sorvalen/paymentfile.h"

namespace {

std::string SchemaDir() {
  if (const char* env = std::getenv("SORVALEN_SCHEMA_DIR"); env && *env) return env;
  return (std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "shared" / "schemas")
      .lexically_normal()
      .string();
}

std::string OutDir(std::int64_t n) {
  const char* env = std::getenv("SORVALEN_BENCH_OUT");
  const std::filesystem::path dir =
      std::filesystem::path(env && *env ? env : "/tmp/sorvalen-pain001-bench") / std::to_string(n);
  std::filesystem::create_directories(dir);
  return dir.string();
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
  setenv("SORVALEN_SCHEMA_DIR", schemas.c_str(), 1);
  sorvalen::SetFixedNow(sorvalen::DateValue::FromYmd(2024, 3, 5, 9, 7, 3));
  auto payments = MakePayments(state.range(0));
  const std::string dir = OutDir(state.range(0));
  std::string written;
  for (auto _ : state) {
    sorvalen::Paymentfile file;
    file.Companyname = "Firma AS";
    file.SetCompanyAddress("adresse\tpostnr\tpoststed\r\nStorgata 1\t0150\tOslo");
    file.msgid = "BENCH1";
    file.SetOrgNumber("999888777");
    if (!file.WritePaymentfile(sorvalen::Paymentfile::kIso20022, sorvalen::Paymentfile::kDomestic,
                               payments, dir, written)) {
      state.SkipWithError(file.m_error.c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  if (!written.empty())
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(written));
  sorvalen::SetFixedNow(std::nullopt);
}
BENCHMARK(BM_Pain001WriteAndValidate)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
