#include "app/databinding/FeatureSwitches.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

namespace qb = Quarn::Brushwerk;

std::set<std::string> KeysOf(qb::Configuration configuration) {
  const auto keys = qb::configuration_keys(configuration);
  return {keys.begin(), keys.end()};
}

TEST(FeatureSwitches, TheEssentialsConfiguration) {
  ASSERT_TRUE(qb::choose_configuration_for_run(qb::Configuration::kEssentials));
  struct Case {
    const char* key;
    bool on;
  };
  const Case cases[] = {
      {"NoMenuBar", true},   {"FullScreenMode", true}, {"ft_TIFF", true},
      {"ft_PNG", true},      {"ft_JPEG", true},        {"Hashing", true},
      {"Plugins", true},     {"ft_RIFF", false},       {"Chromeless-Mode", false},
      {"Sketchbook", false}, {"Scriblo-UI", false},    {"nomenubar", false},
      {"", false},           {"NoMenuBar ", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsFeatureEnabled(c.key), c.on) << '"' << c.key << '"';
    // The same answer a second time: the set does not change.
    EXPECT_EQ(IsFeatureEnabled(c.key), c.on) << '"' << c.key << '"';
  }
  EXPECT_EQ(qb::GetFeatureSet().Keys().size(), 26u);
  EXPECT_EQ(qb::run_configuration(), qb::Configuration::kEssentials);
}

// The default: what the reduced product takes away is back, and every
// switch this build has the code for is on; the other looks stay off.
TEST(FeatureSwitches, TheFullConfigurationIsTheDefault) {
  EXPECT_EQ(qb::run_configuration(), qb::Configuration::kFull);
  for (const char* key :
       {"ft_RIFF", "ft_PhotoShop", "ft_BMP", "ft_PCX", "ft_Targa", "ft_PICT", "ft_GIF", "ft_TIFF",
        "ft_PNG", "ft_JPEG", "ft_EPS", "Scripting", "UserContent", "ft_Movies",
        "CompiledInterfaces", "ImagePortfolio", "SelectionPortfolio", "LightingLibrary"})
    EXPECT_TRUE(IsFeatureEnabled(key)) << key;
  for (const char* key :
       {"NoMenuBar", "NoContextMenus", "NoLayers", "HideLegacyPalettes", "Chromeless-Mode",
        "Scriblo-UI", "LegacyDocumentWindow", "LegacyNavigationUI"})
    EXPECT_FALSE(IsFeatureEnabled(key)) << key;
  std::set<std::string> expected = KeysOf(qb::Configuration::kEssentials);
  for (const char* gone : {"NoMenuBar", "NoContextMenus", "NoLayers", "HideLegacyPalettes"})
    expected.erase(gone);
  for (const char* added :
       {"ft_RIFF", "ft_PhotoShop", "ft_BMP", "ft_PCX", "ft_Targa", "ft_PICT", "ft_GIF", "ft_EPS",
        "Scripting", "UserContent", "ft_Movies", "CompiledInterfaces", "ImagePortfolio",
        "SelectionPortfolio", "LightingLibrary"})
    expected.insert(added);
  EXPECT_EQ(qb::GetFeatureSet().Keys(), expected);
  EXPECT_EQ(qb::configuration_keys(qb::Configuration::kFull).size(), expected.size())
      << "no key listed twice";
}

TEST(FeatureSwitches, TheConfigurationIsChosenBeforeTheFirstQuestion) {
  qb::Configuration c = qb::Configuration::kFull;
  for (const char* bad : {"", "Full", "essential", " full", "full "})
    EXPECT_FALSE(qb::configuration_from_name(bad, &c)) << '"' << bad << '"';
  ASSERT_TRUE(qb::configuration_from_name("essentials", &c));
  EXPECT_EQ(c, qb::Configuration::kEssentials);
  ASSERT_TRUE(qb::configuration_from_name("full", &c));
  EXPECT_EQ(c, qb::Configuration::kFull);

  // Once the set is built it stays what it is for the run.
  EXPECT_TRUE(IsFeatureEnabled("ft_RIFF"));
  EXPECT_FALSE(qb::choose_configuration_for_run(qb::Configuration::kEssentials));
  EXPECT_TRUE(qb::choose_configuration_for_run(qb::Configuration::kFull));
  EXPECT_TRUE(IsFeatureEnabled("ft_RIFF"));
  EXPECT_EQ(qb::run_configuration(), qb::Configuration::kFull);
}

TEST(FeatureSwitches, TheAreasAskTheSameSetThroughOneQuery) {
  EXPECT_TRUE(feature_switch_on("Hashing"));
  EXPECT_FALSE(feature_switch_on("Chromeless-Mode"));
  EXPECT_FALSE(feature_switch_on(nullptr));
}

TEST(FeatureSwitches, TheRunnerSwitchesAKeyOnForTheRun) {
  EXPECT_FALSE(qb::enable_feature_for_run(""));
  EXPECT_TRUE(qb::enable_feature_for_run("Chromeless-Mode"));
  EXPECT_TRUE(IsFeatureEnabled("Chromeless-Mode"));
  EXPECT_FALSE(IsFeatureEnabled(""));
  reset_feature_set_for_tests();
  EXPECT_FALSE(IsFeatureEnabled("Chromeless-Mode"));
}

}  // namespace
