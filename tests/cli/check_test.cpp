// `sorvalen check`: identity, totals and findings of a received file, and the exit status they
// give; `read`, `sum` and `split` tell the same findings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_run.h"
#include "json/parse.h"
#include "platform/digest.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

namespace fs = std::filesystem;
using cli::Json;
using test::RunSorvalen;

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Every real received file `read` takes: check exits 0 with no error finding, names the bytes'
// SHA-256, and its totals count every payment `read` prints.
TEST(CheckCommand, EveryRealReceivedFileChecksWithoutAnErrorFinding) {
  SORVALEN_REQUIRE_SAMPLES();
  std::size_t checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(test::SamplesDir())) {
    if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
    const std::string path = entry.path().string();
    SCOPED_TRACE(path);
    const auto read = RunSorvalen("read " + Quoted(path));
    if (read.status != 0) continue;  // not a received file of a kind read takes
    const auto check = RunSorvalen("check " + Quoted(path));
    ASSERT_EQ(check.status, 0) << check.out << check.err;
    const Json out = cli::ParseJson(check.out);
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"kind", "identity", "totals", "findings"}));
    EXPECT_EQ(out["kind"], cli::ParseJson(read.out)["kind"]);
    EXPECT_EQ(out["identity"]["sha256"], Hex(*Sha256(test::ReadFileBytes(path))));
    for (const Json& f : out["findings"]) EXPECT_EQ(f["severity"], "warning") << f.dump();
    std::size_t count = 0;
    for (const Json& t : out["totals"]) count += t["count"].get<std::size_t>();
    EXPECT_EQ(count, cli::ParseJson(read.out)["payments"].size());
    ++checked;
  }
  EXPECT_GT(checked, 5u);
}

// A record that cannot be read is an error finding with its place: check exits 1, read, sum and
// split say it on standard error and exit 0, or 1 with --strict.
TEST(CheckCommand, DroppedRecordIsAnErrorFindingAtItsLine) {
  SORVALEN_REQUIRE_SAMPLES();
  std::string text = test::ReadFileBytes(test::SamplesDir() + "/ocr/javanetsgiro-ocr3.txt");
  // The first record 30: its amount (positions 33-49) made no number.
  std::size_t at = 0, line = 1;
  while (text.compare(at + 6, 2, "30") != 0) {
    at = text.find('\n', at) + 1;
    ++line;
  }
  text.replace(at + 32, 17, "ABCDEFGHIJKLMNOPQ");
  const std::string dir = test::TempDir("check_dropped");
  const std::string path = dir + "/ocr.txt";
  test::WriteFileBytes(path, text);

  const auto check = RunSorvalen("check " + Quoted(path));
  EXPECT_EQ(check.status, 1) << check.err;
  const Json findings = cli::ParseJson(check.out)["findings"];
  bool found = false;
  for (const Json& f : findings) {
    if (f["code"] != "record-dropped") continue;
    found = true;
    EXPECT_EQ(f["severity"], "error");
    EXPECT_EQ(f["line"], line);
    EXPECT_EQ(f["record"], "30");
    EXPECT_EQ(f["message"], "record not read: amount is not a number: ABCDEFGHIJKLMNOPQ");
  }
  EXPECT_TRUE(found) << check.out;
  for (const std::string command : {"read", "sum", "split"}) {
    SCOPED_TRACE(command);
    const auto plain = RunSorvalen(command + " " + Quoted(path));
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.err.find("sorvalen: warning: line " + std::to_string(line) +
                             ", record 30: record not read: "),
              std::string::npos)
        << plain.err;
    EXPECT_EQ(RunSorvalen(command + " --strict " + Quoted(path)).status, 1);
  }
  // Standard input gives the same check.
  EXPECT_EQ(RunSorvalen("check -", path).out, check.out);
}

TEST(CheckCommand, UnknownAndMissingFiles) {
  const std::string dir = test::TempDir("check_unknown");
  test::WriteFileBytes(dir + "/x.txt", "nothing a bank sends\n");
  const auto unknown = RunSorvalen("check " + Quoted(dir + "/x.txt"));
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "sorvalen: no known kind of file\n");
  EXPECT_EQ(RunSorvalen("check " + Quoted(dir + "/none.txt")).status, 2);
  EXPECT_EQ(RunSorvalen("check").status, 2);
}

}  // namespace
}  // namespace sorvalen
