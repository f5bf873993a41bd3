#include "app/services/ApplicationDefaults.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/test_env.h"

namespace qb = Quarn::Brushwerk;
namespace fs = std::filesystem;

namespace {

// Points the bundle's resources at a folder of the test's own and puts the
// store back afterwards.
class AppDefaults : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* old = std::getenv("BRUSHWERK_RESOURCES")) saved_ = old;
    dir_ = bwtest::FreshDir("appdefaults");
    setenv("BRUSHWERK_RESOURCES", dir_.c_str(), 1);
    qb::reset_application_defaults_for_tests();
  }
  void TearDown() override {
    if (saved_)
      setenv("BRUSHWERK_RESOURCES", saved_->c_str(), 1);
    else
      unsetenv("BRUSHWERK_RESOURCES");
    qb::reset_application_defaults_for_tests();
  }
  // Writes the defaults file and drops the store so that the next lookup
  // reads it.
  void Ship(const std::string& entries) {
    bwtest::WriteFileBytes(dir_ / "ApplicationDefaults.xml",
                           "<?xml version=\"1.0\"?><any-root>" + entries + "</any-root>");
    qb::ApplicationDefaults::Release();
  }
  static const qb::ApplicationDefaults& Store() { return qb::ApplicationDefaults::Instance(); }

  fs::path dir_;
  std::optional<std::string> saved_;
};

TEST_F(AppDefaults, WithoutAFileEveryLookupGivesItsFallback) {
  EXPECT_EQ(Store().Get<int32_t>("Maximum-MRU-Name-Length", 25), 25);
  EXPECT_EQ(Store().Get<int32_t>("WelcomeBook-Online-Timeout-Seconds", 5), 5);
  EXPECT_EQ(Store().Get("file-format", ""), "");
  // A file that does not parse is the same as none.
  bwtest::WriteFileBytes(dir_ / "ApplicationDefaults.xml", "<any-root><default key=");
  qb::ApplicationDefaults::Release();
  EXPECT_EQ(Store().Get<int16_t>("recent-documents", 15), 15);
}

TEST_F(AppDefaults, ValuesReadAsTheRequestedTypeOrGiveTheFallback) {
  Ship(R"(<default key="res" value="300 dpi"/>)"
       R"(<default key="word" value="  FF112233 trailing"/>)"
       R"(<default key="dup" value="1"/><default key="dup" value="2"/>)"
       R"(<default value="no key"/>)"
       R"(<default key="big" value="40000"/>)"
       R"(<default key="frac" value="2.5e1"/>)"
       R"(<default key="empty" value=""/>)"
       R"(<other key="ignored" value="7"/>)"
       R"(<group><default key="nested" value="7"/></group>)");
  EXPECT_EQ(Store().Get<float>("res", 0.0f), 300.0f);
  EXPECT_EQ(Store().Get("res", ""), "300");
  EXPECT_EQ(Store().Get<int32_t>("res", 0), 300);
  EXPECT_EQ(Store().Get("word", ""), "FF112233");
  EXPECT_EQ(Store().Get<int32_t>("word", -1), -1);
  EXPECT_EQ(Store().Get<int32_t>("dup", 0), 2);    // the later entry wins
  EXPECT_EQ(Store().Get("", "x"), "no");           // no "key": the empty key
  EXPECT_EQ(Store().Get<int16_t>("big", 15), 15);  // out of range for 16 bits
  EXPECT_EQ(Store().Get<uint32_t>("big", 0), 40000u);
  EXPECT_EQ(Store().Get<float>("frac", 0.0f), 25.0f);
  EXPECT_EQ(Store().Get<int32_t>("empty", 9), 9);
  EXPECT_EQ(Store().Get<int32_t>("ignored", 9), 9);
  EXPECT_EQ(Store().Get<int32_t>("nested", 9), 9);  // only children of the root count
}

TEST_F(AppDefaults, TheMaximumRadiusIsKeptOnceReadAndAskedAgainWhileZero) {
  EXPECT_EQ(qb::GetMaxBrushRadius(), 0.0f);
  EXPECT_EQ(qb::GetMaxBrushRadiusClamp(), 0.0f);
  Ship(R"(<default key="max-brush-radius" value="250"/>)"
       R"(<default key="max-brush-radius-clamp" value="240"/>)");
  EXPECT_EQ(qb::GetMaxBrushRadius(), 250.0f);
  EXPECT_EQ(qb::GetMaxBrushRadiusClamp(), 240.0f);
  Ship(R"(<default key="max-brush-radius" value="10"/>)");
  EXPECT_EQ(qb::GetMaxBrushRadius(), 250.0f);
  EXPECT_EQ(qb::GetMaxBrushRadiusClamp(), 240.0f);
}

TEST(ShippedApplicationDefaults, GiveABrushRadiusLimitAndARecentCountInRange) {
  const char* old = std::getenv("BRUSHWERK_RESOURCES");
  const std::string saved = old != nullptr ? old : "";
  setenv("BRUSHWERK_RESOURCES", bwtest::SourceResources().c_str(), 1);
  qb::reset_application_defaults_for_tests();
  EXPECT_GE(qb::GetMaxBrushRadius(), 1.0f);
  EXPECT_GE(qb::GetMaxBrushRadiusClamp(), 1.0f);
  EXPECT_LE(qb::GetMaxBrushRadiusClamp(), qb::GetMaxBrushRadius());
  const int16_t recent = qb::ApplicationDefaults::Instance().Get<int16_t>("recent-documents", 0);
  EXPECT_GE(recent, 1);
  EXPECT_LE(recent, 15);
  if (old != nullptr)
    setenv("BRUSHWERK_RESOURCES", saved.c_str(), 1);
  else
    unsetenv("BRUSHWERK_RESOURCES");
  qb::reset_application_defaults_for_tests();
}

TEST_F(AppDefaults, IntegersReadALeadingDecimalNumberElseTheFallback) {
  Ship(R"(<default key="plain" value="12"/><default key="negative" value="-7"/>)"
       R"(<default key="spaced" value="  42 frames"/><default key="suffix" value="30px"/>)"
       R"(<default key="word" value="many"/><default key="empty" value=""/>)"
       R"(<default key="huge" value="99999999999"/>)");
  const struct {
    const char* key;
    int32_t expected;
  } cases[] = {{"plain", 12}, {"negative", -7}, {"spaced", 42}, {"suffix", 30},
               {"word", 5},   {"empty", 5},     {"huge", 5},    {"absent", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(qb::get_application_default_int(c.key, 5), c.expected);
  }
}

}  // namespace
