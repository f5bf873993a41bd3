// The application's user defaults outlast the run: what is set is on disk
// at once and reads back after the run's memory of it is gone; a damaged
// line costs only itself.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/os/system.h"

namespace user_defaults_test {
namespace {

namespace bp = bw::platform;

class UserDefaults : public ::testing::Test {
 protected:
  void SetUp() override { bp::reset_system_for_tests(); }
  void TearDown() override { bp::reset_system_for_tests(); }
  // Forgets the run's values; the next read is the file's.
  static void NewRun() {
    std::ifstream in(bp::user_defaults_path());
    std::stringstream kept;
    kept << in.rdbuf();
    bp::reset_system_for_tests();
    std::ofstream(bp::user_defaults_path()) << kept.str();
  }
};

TEST_F(UserDefaults, SetValuesReadBackInTheNextRun) {
  EXPECT_FALSE(bp::GetUserDefaultBool("LegacyDocumentWindow"));
  bp::SetUserDefaultBool("LegacyDocumentWindow", true);
  bp::SetUserDefaultBool("SUEnableAutomaticChecks", false);
  NewRun();
  EXPECT_TRUE(bp::GetUserDefaultBool("LegacyDocumentWindow"));
  EXPECT_FALSE(bp::GetUserDefaultBool("SUEnableAutomaticChecks"));
  bp::SetUserDefaultBool("LegacyDocumentWindow", false);
  NewRun();
  EXPECT_FALSE(bp::GetUserDefaultBool("LegacyDocumentWindow"));
  EXPECT_FALSE(bp::GetUserDefaultBool(nullptr));
}

TEST_F(UserDefaults, DamagedLinesAndUnstorableKeysCostOnlyThemselves) {
  std::ofstream(bp::user_defaults_path()) << "Good\t1\nno tab here\nHalf\t\nWide\t10\nAlso\t1";
  EXPECT_TRUE(bp::GetUserDefaultBool("Good"));
  EXPECT_TRUE(bp::GetUserDefaultBool("Also"));  // the last line without its end
  EXPECT_FALSE(bp::GetUserDefaultBool("Half"));
  EXPECT_FALSE(bp::GetUserDefaultBool("Wide"));
  // A key that cannot be a line of the file holds for the run only.
  bp::SetUserDefaultBool("two\nlines", true);
  EXPECT_TRUE(bp::GetUserDefaultBool("two\nlines"));
  NewRun();
  EXPECT_FALSE(bp::GetUserDefaultBool("two\nlines"));
  EXPECT_TRUE(bp::GetUserDefaultBool("Good"));
}

// A time in milliseconds keeps every digit; a number and a flag never read
// as each other.
TEST_F(UserDefaults, NumbersKeepEveryDigitAndNeverReadAsFlags) {
  EXPECT_EQ(bp::GetUserDefaultInt64("LastQuestion"), 0);
  bp::SetUserDefaultInt64("LastQuestion", 1798840200123);
  bp::SetUserDefaultInt64("Below", -5);
  bp::SetUserDefaultBool("Flag", true);
  NewRun();
  EXPECT_EQ(bp::GetUserDefaultInt64("LastQuestion"), 1798840200123);
  EXPECT_EQ(bp::GetUserDefaultInt64("Below"), -5);
  EXPECT_FALSE(bp::GetUserDefaultBool("LastQuestion"));
  EXPECT_TRUE(bp::GetUserDefaultBool("Flag"));
  bp::reset_system_for_tests();
  std::ofstream(bp::user_defaults_path()) << "Junk\t12x\nHuge\t99999999999999999999\n";
  EXPECT_EQ(bp::GetUserDefaultInt64("Junk"), 0);
  EXPECT_EQ(bp::GetUserDefaultInt64("Huge"), 0);
  EXPECT_EQ(bp::GetUserDefaultInt64(nullptr), 0);
}

}  // namespace
}  // namespace user_defaults_test
