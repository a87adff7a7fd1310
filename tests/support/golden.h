// Golden files: a test's whole output compared byte for byte with a file kept in the source tree
// (tests/data/...).
//
// On a difference the output is written under <build>/golden-actual/ (at the golden file's path
// in the source tree) and the failure prints the diff command. With SORVALEN_UPDATE_GOLDEN=1 the
// golden file is rewritten instead; scripts/update-golden.sh runs every golden test so. That
// script finds them by name, so a test that compares golden files has "Golden" in its name (the
// comparison fails otherwise).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace sorvalen::test {

// True when SORVALEN_UPDATE_GOLDEN=1: golden files are rewritten, not compared.
bool UpdatingGolden();

// EXPECT_TRUE(MatchesGolden(path, output)). encoding names the file's encoding for the printed
// diff command when it is not UTF-8 ("cp1252": the command converts both sides with iconv).
::testing::AssertionResult MatchesGolden(const std::string& golden_path, std::string_view actual,
                                         std::string_view encoding = {});

}  // namespace sorvalen::test
