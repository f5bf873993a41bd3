#include "app/databinding/FeatureSwitches.h"

#include <gtest/gtest.h>

namespace {

TEST(FeatureSwitches, TheCompiledConfiguration) {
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
  EXPECT_EQ(Quarn::Brushwerk::GetFeatureSet().Keys().size(), 26u);
}

TEST(FeatureSwitches, TheAreasAskTheSameSetThroughOneQuery) {
  EXPECT_TRUE(feature_switch_on("Hashing"));
  EXPECT_FALSE(feature_switch_on("Chromeless-Mode"));
  EXPECT_FALSE(feature_switch_on(nullptr));
}

TEST(FeatureSwitches, TheRunnerSwitchesAKeyOnForTheRun) {
  EXPECT_FALSE(Quarn::Brushwerk::enable_feature_for_run(""));
  EXPECT_TRUE(Quarn::Brushwerk::enable_feature_for_run("Chromeless-Mode"));
  EXPECT_TRUE(IsFeatureEnabled("Chromeless-Mode"));
  EXPECT_FALSE(IsFeatureEnabled(""));
  reset_feature_set_for_tests();
  EXPECT_FALSE(IsFeatureEnabled("Chromeless-Mode"));
}

}  // namespace
