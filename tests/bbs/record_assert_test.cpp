// The field-level record comparison the writer tests rely on.
#include "support/record_assert.h"

#include <gtest/gtest.h>

#include <string>

#include "bbs/layout.h"

namespace sorvalen {
namespace {

// Takes one correct record 30, changes a character, then cuts one off, and checks that RecordDiff
// returns nothing for equal records and otherwise names the differing field, or the length, with
// the value got and the value wanted.
const std::string kRecord30 =
    "NY041230"
    "0000001"
    "150324"
    "98765432101"
    "00000000000001235"
    "             000123456789"
    "000000";

TEST(RecordDiff, NamesTheDifferingFieldsAndLength) {
  const std::string got = kRecord30;
  ASSERT_EQ(got.size(), 80u);
  EXPECT_EQ(test::RecordDiff(bbs::kRec30, got, got), "");
  std::string changed = got;
  // Index 47 counts from 0, so it is position 48, the last digit but one of the amount: 1235
  // becomes 1295.
  changed[47] = '9';  // amount_ore, positions 33-49
  const std::string diff = test::RecordDiff(bbs::kRec30, changed, got);
  EXPECT_NE(diff.find("field amount_ore (33-49): got \"00000000000001295\", want "
                      "\"00000000000001235\""),
            std::string::npos)
      << diff;
  EXPECT_EQ(diff.find("field kid"), std::string::npos) << diff;
  EXPECT_NE(test::RecordDiff(bbs::kRec30, got.substr(0, 79), got).find("length 79, want 80"),
            std::string::npos);
}

}  // namespace
}  // namespace sorvalen
