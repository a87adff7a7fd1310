// What every ISO 20022 reader does with input that is not a loadable document, and reading by
// file name.
#include <gtest/gtest.h>

#include <string>

#include "iso20022/in/readers.h"
#include "iso_in_support.h"
#include "support/paths.h"

namespace sorvalen::test {
namespace {

// Empty fixture that only carries the type parameter: each test body runs once per reader in the
// list below, with TypeParam as that reader.
template <class Reader>
class IsoReaderLoadTest : public ::testing::Test {};

using Readers = ::testing::Types<cISOpain002, cISOcamt029, cISOcamt54in, cISOcamt54out>;
TYPED_TEST_SUITE(IsoReaderLoadTest, Readers);

// A failed load shows only as an empty optional; m_error stays "", so a caller cannot detect the
// failure from it.
TYPED_TEST(IsoReaderLoadTest, UnloadableInputGivesNothingWithoutError) {
  // The last two are refused for their DOCTYPE, one with an internal entity and one with an
  // external DTD.
  const char* inputs[] = {
      "",
      "not xml at all",
      "<Document><Unclosed></Document>",
      "<?xml version=\"1.0\"?><!DOCTYPE Document [<!ENTITY e \"x\">]><Document>&e;</Document>",
      "<?xml version=\"1.0\"?><!DOCTYPE Document SYSTEM \"file:///etc/passwd\"><Document/>",
  };
  for (const char* input : inputs) {
    // A new reader for each input, so no state carries over from the one before.
    TypeParam reader;
    EXPECT_FALSE(ReadText(reader, input).has_value()) << input;
    EXPECT_EQ(reader.m_error, "") << input;
  }
  TypeParam reader;
  EXPECT_FALSE(reader.EnumPayments(TempDir("iso_in_missing") + "/missing.xml").has_value());
  EXPECT_EQ(reader.m_error, "");
}

// Well-formed XML of another message does load: the optional holds a collection with Count 0,
// unlike the empty optional above.
TYPED_TEST(IsoReaderLoadTest, OtherMessageGivesEmptyCollection) {
  TypeParam reader;
  auto payments = ReadText(reader, "<Document xmlns=\"urn:other\"><Other/></Document>");
  ASSERT_TRUE(payments.has_value());
  EXPECT_EQ(payments->Count(), 0u);
  EXPECT_TRUE(reader.GiroSourceList.empty());
  EXPECT_EQ(reader.OrgNumber, "");
}

TEST(IsoReaderFile, ReadsByFileName) {
  const std::string path = TempDir("iso_in_file") + "/n.xml";
  WriteFileBytes(path, OneEntry("<TxDtls><Refs><EndToEndId>F</EndToEndId></Refs></TxDtls>"));
  cISOcamt54in reader;
  auto payments = reader.EnumPayments(path);
  ASSERT_TRUE(payments.has_value());
  ASSERT_EQ(payments->Count(), 1u);
  // Item counts from 1, so with Count 1 this is the sole payment; its Reference comes from
  // EndToEndId.
  EXPECT_EQ(payments->Item(1).Reference, "F");
}

}  // namespace
}  // namespace sorvalen::test
