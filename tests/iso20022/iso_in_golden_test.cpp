// Golden files of the ISO 20022 readers: each fixture tests/data/iso20022/in/<case>.xml (and each
// real sample, whose expectation lives in tests/data/iso20022/in/samples/) beside
// <case>.expected.json: the reader's OrgNumber, GiroSourceList and payments as the command dumps
// them. A namespace-prefixed copy of every document, and reading under a comma-decimal locale,
// must give the same JSON.
// Refresh with scripts/update-golden.sh and review the diff.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "iso20022/in/readers.h"
#include "iso_in_support.h"
#include "json/output.h"
#include "support/golden.h"
#include "support/paths.h"

namespace sorvalen::test {
namespace {

namespace fs = std::filesystem;
using cli::Json;

template <class Reader>
Json ReadAsJson(const std::string& xml) {
  Reader reader;
  std::optional<Collection<Payment>> payments = ReadText(reader, xml);
  Json giros = Json::array();
  for (const std::string& g : reader.GiroSourceList) giros.push_back(g);
  return Json{{"OrgNumber", reader.OrgNumber},
              {"GiroSourceList", giros},
              {"m_error", reader.m_error},
              {"payments", cli::PaymentsToJson(payments ? &*payments : nullptr)}};
}

// The reader by the file's folder and name (pain002_*, camt029_*, camt054_debit_*,
// camt054_credit_*; a sample by its folder) and the first credit/debit indicator.
using ReadFn = Json (*)(const std::string&);
ReadFn ReaderFor(const std::string& name, const std::string& xml) {
  if (name.find("pain002") != std::string::npos || name.find("pain_002") != std::string::npos)
    return &ReadAsJson<cISOpain002>;
  if (name.find("camt029") != std::string::npos) return &ReadAsJson<cISOcamt029>;
  const std::size_t indicator = xml.find("<CdtDbtInd>");  // the first entry's, as the detection
  if (name.find("camt054_debit") != std::string::npos ||
      (indicator != std::string::npos && xml.compare(indicator + 11, 4, "DBIT") == 0))
    return &ReadAsJson<cISOcamt54out>;
  return &ReadAsJson<cISOcamt54in>;
}

struct Golden {
  std::string input;     // the document
  std::string expected;  // its expected JSON
};

std::vector<Golden> Goldens() {
  std::vector<Golden> out;
  const fs::path own = fs::path(SourceDir()) / "tests/data/iso20022/in";
  for (const auto& e : fs::directory_iterator(own)) {
    if (e.path().extension() != ".xml") continue;
    fs::path expected = e.path();
    expected.replace_extension(".expected.json");
    out.push_back({e.path().string(), expected.string()});
  }
  if (!SamplesDir().empty()) {
    for (const char* folder :
         {"camt054", "pain002", "newer/camt054", "newer/pain002", "newer/camt029"}) {
      for (const auto& e : fs::directory_iterator(fs::path(SamplesDir()) / folder)) {
        out.push_back({e.path().string(),
                       (own / "samples" / (e.path().stem().string() + ".expected.json")).string()});
      }
    }
  }
  std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.input < b.input; });
  return out;
}

TEST(IsoReaderGolden, FixturesAndSamplesMatchExpectedJson) {
  const std::vector<Golden> goldens = Goldens();
  ASSERT_GE(goldens.size(), 4u);
  for (const Golden& g : goldens) {
    SCOPED_TRACE(g.input);
    const fs::path input(g.input);
    const std::string name =
        input.parent_path().filename().string() + "/" + input.filename().string();
    const std::string xml = ReadFileBytes(g.input);
    const ReadFn read = ReaderFor(name, xml);
    const std::string actual = cli::DumpJson(read(xml)) + "\n";
    EXPECT_EQ(cli::DumpJson(read(WithNamespacePrefix(xml))) + "\n", actual)
        << "the namespace-prefixed copy reads differently";
    {
      CommaLocale comma;
      if (comma.ok()) {
        EXPECT_EQ(cli::DumpJson(read(xml)) + "\n", actual)
            << "a comma-decimal locale reads differently";
      }
    }
    EXPECT_TRUE(MatchesGolden(g.expected, actual));
  }
}

}  // namespace
}  // namespace sorvalen::test
