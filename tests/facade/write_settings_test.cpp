// The table of writing settings against Paymentfile: a copy holds every setting, and the
// command's `write` help names every one of them.
#include "facade/write_settings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <variant>

#include "sorvalen/paymentfile.h"
#include "support/paths.h"

namespace sorvalen {
namespace {

using facade::kWriteSettings;

// The setting's value as text, read through the table (OrgNumber without any reading).
std::string ValueOf(Paymentfile& file, const facade::WriteSetting& setting) {
  // The table holds a member pointer or a marker type for each setting, and the lambda is compiled
  // once for each kind. if constexpr is needed because a branch for one kind would not compile for
  // another. Whatever is neither text, bool nor marker is taken as a number.
  return std::visit(
      [&](auto at) -> std::string {
        using A = decltype(at);
        if constexpr (std::is_same_v<A, std::string Paymentfile::*>) {
          return file.*at;
        } else if constexpr (std::is_same_v<A, bool Paymentfile::*>) {
          return file.*at ? "true" : "false";
        } else if constexpr (std::is_same_v<A, facade::OrgNumberSetting>) {
          return file.OrgNumber();
        } else if constexpr (std::is_same_v<A, facade::CompanyAddressSetting>) {
          return file.CompanyAddress();
        } else {
          return std::to_string(file.*at);
        }
      },
      setting.at);
}

// Every setting set to a value of its own, none of them a new Paymentfile's.
void SetEvery(Paymentfile& file) {
  // Counts all settings, not just numeric ones, so every number differs: a numeric setting in
  // third place gets 103.
  int n = 0;
  for (const facade::WriteSetting& setting : kWriteSettings) {
    ++n;
    std::visit(
        [&](auto at) {
          using A = decltype(at);
          if constexpr (std::is_same_v<A, std::string Paymentfile::*>) {
            // The letters outside ASCII show that a copy keeps the bytes of the text.
            file.*at = std::string(setting.name) + " ÆØÅ";
          } else if constexpr (std::is_same_v<A, bool Paymentfile::*>) {
            file.*at = true;
          } else if constexpr (std::is_same_v<A, facade::OrgNumberSetting>) {
            file.SetOrgNumber("987654321");
          } else if constexpr (std::is_same_v<A, facade::CompanyAddressSetting>) {
            file.SetCompanyAddress("adresse\tpostnr\nGate 1\t0150");
          } else {
            // The cast fits the number to the member's own integer type.
            file.*at = static_cast<std::remove_reference_t<decltype(file.*at)>>(100 + n);
          }
        },
        setting.at);
  }
}

TEST(WriteSettings, CopiesHoldEverySetting) {
  Paymentfile original;
  Paymentfile fresh;
  SetEvery(original);
  // m_error is not read through the table, so it is set and checked on its own.
  original.m_error = "earlier failure";
  Paymentfile copy = original;
  Paymentfile assigned;
  // Assigning to an object that already exists tests the assignment operator; the line declaring
  // copy tests the copy constructor.
  assigned = original;
  for (const facade::WriteSetting& setting : kWriteSettings) {
    SCOPED_TRACE(setting.name);
    const std::string want = ValueOf(original, setting);
    // Guards the two checks below: a setting still at its default would compare equal even if
    // copying dropped it. It also catches a new setting whose default equals the value SetEvery
    // gives.
    EXPECT_NE(want, ValueOf(fresh, setting)) << "the setting was not set";
    EXPECT_EQ(ValueOf(copy, setting), want);
    EXPECT_EQ(ValueOf(assigned, setting), want);
  }
  EXPECT_EQ(copy.m_error, "earlier failure");
}

TEST(WriteSettings, WriteHelpNamesEverySetting) {
  const std::string out = test::TempDir("write_settings_help") + "/help.txt";
  // The command goes through a shell, so the quotes keep paths with spaces in one piece.
  const std::string cmd = "'" + test::CliPath() + "' write --help >'" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string help = test::ReadFileBytes(out);
  for (const facade::WriteSetting& setting : kWriteSettings)
    EXPECT_THAT(help, ::testing::HasSubstr(std::string(setting.name)));
}

}  // namespace
}  // namespace sorvalen
