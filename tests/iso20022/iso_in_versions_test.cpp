// Every version read of each received message. tests/data/iso20022/in/versions holds one
// document per kind and version (written by generate.py there), each carrying every field the
// readers take, where its version keeps it. Each must be valid against its version's published
// schema and read, through the command, to the output of the 2009 version's document, kept in
// <kind>.expected.json (refresh with SORVALEN_UPDATE_GOLDEN=1 and review).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_run.h"
#include "common/schema_validation.h"
#include "iso20022/in/versions.h"
#include "support/paths.h"

namespace sorvalen::test {
namespace {

namespace fs = std::filesystem;
using iso_in::IsoMessage;

// The kinds of document generated per message; the versions are those the product reads.
struct Kind {
  IsoMessage message;
  const char* name;  // the file name before ".NN.xml"
};
constexpr Kind kKinds[] = {
    {IsoMessage::kCamt054, "camt054_credit"},
    {IsoMessage::kCamt054, "camt054_debit"},
    {IsoMessage::kPain002, "pain002"},
    {IsoMessage::kCamt029, "camt029"},
};

std::string VersionsDir() { return SourceDir() + "/tests/data/iso20022/in/versions"; }

std::string TwoDigits(int version) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", version);
  return text;
}

const iso_in::KnownMessage& Known(IsoMessage message) {
  for (const iso_in::KnownMessage& m : iso_in::kKnownMessages)
    if (m.message == message) return m;
  throw std::logic_error("not a known message");
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

TEST(IsoVersions, EveryVersionIsValidAndReadsLikeThe2009Version) {
  const bool update = std::getenv("SORVALEN_UPDATE_GOLDEN") != nullptr;
  for (const Kind& kind : kKinds) {
    const iso_in::KnownMessage& known = Known(kind.message);
    const std::string expected_path = VersionsDir() + "/" + kind.name + ".expected.json";
    for (int version = known.first_read; version <= known.last_read; ++version) {
      const std::string v = TwoDigits(version);
      const std::string doc = VersionsDir() + "/" + kind.name + "." + v + ".xml";
      SCOPED_TRACE(doc);
      ASSERT_TRUE(fs::exists(doc)) << "run generate.py in " << VersionsDir();
      cXML validator;
      EXPECT_TRUE(validator.Validate(
          doc, "", SchemasDir() + "/" + std::string(known.name) + ".001." + v + ".xsd"))
          << validator.m_error;

      const CliRun r = RunSorvalen("read " + Quoted(doc));
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      if (update && version == known.first_read) WriteFileBytes(expected_path, r.out);
      EXPECT_EQ(r.out, ReadFileBytes(expected_path))
          << "diff <(sorvalen read " << doc << ") " << expected_path;
    }
  }
}

// Detection by the root element's namespace: other namespaces a document declares do not count,
// and a known message in a version not read is named.
TEST(IsoVersions, RootNamespaceDecides) {
  const std::string v08 = ReadFileBytes(VersionsDir() + "/camt054_credit.08.xml");
  const std::string root_v08 = "<Document xmlns=\"urn:iso:std:iso:20022:tech:xsd:camt.054.001.08\"";
  auto with_root = [&](const std::string& root) {
    std::string xml = v08;
    xml.replace(xml.find(root_v08), root_v08.size(), root);
    return xml;
  };
  struct Case {
    const char* name;
    std::string xml;
    int status;
    std::string err;
  };
  const std::string ns = "urn:iso:std:iso:20022:tech:xsd:";
  const Case cases[] = {
      // The 2009 namespaces declared beside the root's do not make it a 2009 document (which
      // would lose the payer's name, kept in the party wrapper from version 07 on).
      {"other_messages_declared",
       with_root("<Document xmlns:a=\"" + ns + "pain.002.001.03\" xmlns=\"" + ns +
                 "camt.054.001.08\" xmlns:b=\"" + ns + "camt.054.001.02\""),
       0, ""},
      // Declared for a prefix no element uses: the root is in no namespace.
      {"declared_not_used", with_root("<Document xmlns:c=\"" + ns + "camt.054.001.08\""), 1,
       "sorvalen: no known kind of file\n"},
      {"newer_than_read", with_root("<Document xmlns=\"" + ns + "camt.054.001.13\""), 1,
       "sorvalen: unsupported version 13 of camt.054\n"},
      {"older_than_read", with_root("<Document xmlns=\"" + ns + "pain.002.001.02\""), 1,
       "sorvalen: unsupported version 02 of pain.002\n"},
      {"sent_message_newer_than_read", with_root("<Document xmlns=\"" + ns + "pain.001.001.10\""),
       1, "sorvalen: unsupported version 10 of pain.001\n"},
      {"unknown_message", with_root("<Document xmlns=\"" + ns + "camt.053.001.08\""), 1,
       "sorvalen: no known kind of file\n"},
  };
  const std::string dir = TempDir("iso_versions_root");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name + ".xml";
    WriteFileBytes(file, c.xml);
    for (const char* command : {"read", "sum", "split"}) {
      const CliRun r = RunSorvalen(std::string(command) + " " + Quoted(file));
      EXPECT_EQ(r.status, c.status) << command << ": " << r.err;
      EXPECT_EQ(r.err, c.err) << command;
    }
  }
  const CliRun r = RunSorvalen("read " + Quoted(dir + "/other_messages_declared.xml"));
  EXPECT_NE(r.out.find("\"Name\": \"Ola Nordmann\""), std::string::npos) << r.out;
}

// The message and version a namespace names, as the detection and the readers take them.
TEST(IsoVersions, NamespaceNamesMessageAndVersion) {
  struct Case {
    std::string_view uri;
    IsoMessage message;
    int version;
    bool read;
  };
  const Case cases[] = {
      {"urn:iso:std:iso:20022:tech:xsd:camt.054.001.02", IsoMessage::kCamt054, 2, true},
      {"urn:iso:std:iso:20022:tech:xsd:camt.054.001.12", IsoMessage::kCamt054, 12, true},
      {"urn:iso:std:iso:20022:tech:xsd:camt.054.001.13", IsoMessage::kCamt054, 13, false},
      {"urn:iso:std:iso:20022:tech:xsd:pain.002.001.14", IsoMessage::kPain002, 14, true},
      {"urn:iso:std:iso:20022:tech:xsd:camt.029.001.13", IsoMessage::kCamt029, 13, true},
      // A bank's own variant of a version.
      {"http://www.six-interbank-clearing.com/de/pain.002.001.03.ch.02.xsd", IsoMessage::kPain002,
       3, true},
      // The messages sent are read back from the 2009 to the 2019 version.
      {"urn:iso:std:iso:20022:tech:xsd:camt.055.001.08", IsoMessage::kCamt055, 8, true},
      {"urn:iso:std:iso:20022:tech:xsd:camt.055.001.09", IsoMessage::kCamt055, 9, false},
      {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.03", IsoMessage::kPain001, 3, true},
      {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.02", IsoMessage::kPain001, 2, false},
      {"urn:iso:std:iso:20022:tech:xsd:pain.001.001.10", IsoMessage::kPain001, 10, false},
      {"urn:iso:std:iso:20022:tech:xsd:camt.053.001.08", IsoMessage::kNone, 0, false},
      {"urn:iso:std:iso:20022:tech:xsd:camt.054.002.02", IsoMessage::kNone, 0, false},
      {"urn:iso:std:iso:20022:tech:xsd:camt.054.001.", IsoMessage::kNone, 0, false},
      {"", IsoMessage::kNone, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.uri);
    const iso_in::MessageVersion m = iso_in::MessageOfNamespace(c.uri);
    EXPECT_EQ(m.message(), c.message);
    EXPECT_EQ(m.version, c.version);
    EXPECT_EQ(m.IsRead(), c.read);
  }
}

// The real newer files from banks and other projects: each is read, or named as a message in a
// version not read. Their payments are checked by the golden test.
TEST(IsoVersions, NewerSamplesRead) {
  if (SamplesDir().empty()) GTEST_SKIP() << "no samples folder";
  const fs::path newer = fs::path(SamplesDir()) / "newer";
  int files = 0;
  for (const auto& folder : fs::directory_iterator(newer)) {
    if (!folder.is_directory()) continue;
    for (const auto& e : fs::directory_iterator(folder.path())) {
      SCOPED_TRACE(e.path().string());
      ++files;
      const CliRun r = RunSorvalen("read " + Quoted(e.path().string()));
      EXPECT_EQ(r.status, 0) << r.err;
      // pain.001: a message such as this system sends, read back.
      EXPECT_EQ(r.out.find("\"IsOutgoing\": true") != std::string::npos,
                folder.path().filename() == "pain001");
      // Warnings only: what two of these samples contradict in themselves is in
      // iso_findings_test.
      for (std::size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
        EXPECT_EQ(r.err.compare(at, 19, "sorvalen: warning: "), 0) << r.err;
        if (r.err.find('\n', at) == std::string::npos) break;
      }
      EXPECT_NE(r.out.find("\"IsISO20022\": true"), std::string::npos);
      EXPECT_EQ(r.out.find("\"payments\": []"), std::string::npos) << "no payment read";
    }
  }
  EXPECT_GE(files, 9);
}

}  // namespace
}  // namespace sorvalen::test
