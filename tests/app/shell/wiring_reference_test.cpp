// Reference pictures of the wired stack: one scripted stroke per dab-method
// family, painted by the engine into the document's tile store with the
// document's undo, composited in every layer mode, undone and redone, and
// compared tile by tile with tests/fixtures/reference/ (regenerate with
// BW_UPDATE_REFERENCES=1, README "Reference pictures").
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "support/reference_harness.h"
#include "support/test_env.h"

namespace {

using bwtest::reference::CheckAgainstReference;
using bwtest::reference::FirstDifferences;
using bwtest::reference::PlayVariantStroke;
using bwtest::reference::ReferenceCase;
using bwtest::reference::ReferenceRun;
using bwtest::reference::RunReferenceCase;
using bwtest::reference::RunShippedVariantCase;
using bwtest::reference::ShippedVariant;
using bwtest::reference::ShippedVariants;
using bwtest::reference::StrokeDriver;
using bwtest::reference::VariantPlay;

// Pen types ("pen-type" method codes) and dab types of the families.
constexpr int32_t kOpacity = 2;
constexpr int32_t kGrainOpacity = 5;
constexpr int32_t kCloneOpacity = 11;
constexpr int32_t kEraserMethod = 15;
constexpr int32_t kDrop = 17;
constexpr int32_t kGrainWetSubtractive = 22;
constexpr int32_t kDabCircular = 0;
constexpr int32_t kDabEraser = 4;
// "z-drawing-type" values.
constexpr int16_t kNoDepth = 0;
constexpr int16_t kDepthPen = 1;

// One case per family. When a family's missing piece lands, its case
// starts to paint: set `paints`, regenerate its reference and look at it.
const ReferenceCase kCases[] = {
    {"plain", StrokeDriver::kClassicDabs, kOpacity, kDabCircular, kNoDepth, true, ""},
    {"wet", StrokeDriver::kClassicDabs, kGrainWetSubtractive, kDabCircular, kNoDepth, true, ""},
    {"eraser", StrokeDriver::kClassicDabs, kEraserMethod, kDabEraser, kNoDepth, true, ""},
    {"drops", StrokeDriver::kClassicDabs, kDrop, kDabCircular, kNoDepth, true, ""},
    {"grain", StrokeDriver::kClassicDabs, kGrainOpacity, kDabCircular, kNoDepth, true, ""},
    {"clone", StrokeDriver::kClassicDabs, kCloneOpacity, kDabCircular, kNoDepth, true, ""},
    {"liquid_ink", StrokeDriver::kLiquidInk, 0, kDabCircular, kNoDepth, true, ""},
    {"bristle", StrokeDriver::kBristles, 0, kDabCircular, kNoDepth, true, ""},
    // The plain method with its depth pass: the colour pass paints as
    // "plain", the depth pass raises the layer's depth plane.
    {"impasto", StrokeDriver::kClassicDabs, kOpacity, kDabCircular, kDepthPen, true, ""},
};

class ReferenceStroke : public ::testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceStroke, MatchesItsReferenceAtOneAndFourThreads) {
  const ReferenceCase& c = GetParam();
  const ReferenceRun one = RunReferenceCase(c, 1);
  ASSERT_EQ(one.failure, "");
  // A second scene in the same test: the areas are put back only after it.
  const ReferenceRun four = RunReferenceCase(c, 4);
  ASSERT_EQ(four.failure, "");
  EXPECT_TRUE(one.dump == four.dump) << "one and four threads paint differently";

  // Undo brings back every plane and composite, Redo the stroke.
  EXPECT_TRUE(one.after_undo == one.before) << "undo does not restore the picture:\n"
                                            << FirstDifferences(one.before, one.after_undo, 6);
  EXPECT_TRUE(one.after_redo == one.after) << "redo does not repeat the stroke:\n"
                                           << FirstDifferences(one.after, one.after_redo, 6);
  if (c.paints)
    EXPECT_FALSE(one.after == one.before) << "the stroke painted nothing";
  else
    EXPECT_TRUE(one.after == one.before)
        << "it paints now (" << c.why_not << " no longer holds): regenerate the reference";

  const std::string difference = CheckAgainstReference(c, one);
  EXPECT_TRUE(difference.empty()) << c.name << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(Families, ReferenceStroke, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ReferenceCase>& info) {
                           return std::string(info.param.name);
                         });

// The shipped variants whose stroke cannot reach the saved picture of a
// played script yet, with what is missing. Those of the classic dabs paint
// in the reference scene instead, which has a clone source and a paper;
// the others are pinned to paint nothing until the piece lands. Every
// other variant must paint in the played script.
struct NotYet {
  const char* category;
  const char* variant;  // null: the whole category
  bool in_scene;
  const char* why;
};
const NotYet* WhyNotPaintedYet(const ShippedVariant& v) {
  static const NotYet kNotYet[] = {
      {"Cloners", nullptr, true, "a played script has no way to choose a clone source"},
  };
  for (const NotYet& n : kNotYet)
    if (v.category == n.category && (n.variant == nullptr || v.variant == n.variant)) return &n;
  return nullptr;
}

// Whether the variant's record asks for a mark of separate bristles: the
// camel-hair, flat and bristle-spray forms of the dry, watercolour and blend
// media. (The liquid inks pool into a smooth line and a knife's row of
// bristles lays a solid blade; neither is held to this.)
bool AsksForBristles(const ShippedVariant& v) {
  static const char* const kForms[] = {
      "CamelHair",           "Flat",           "BristleSpray",
      "WaterColorCamelHair", "WaterColorFlat", "WaterColorBristleSpray",
      "BlendCamelHair",      "BlendFlat",
  };
  const std::string text =
      bwtest::ReadFileBytes(bwtest::SourceResources() / "Brushes" / "Brushwerk Brushes" /
                            v.category / (v.variant + ".xml"));
  for (const char* form : kForms)
    if (text.find("dab-type=\"" + std::string(form) + "\"") != std::string::npos) return true;
  return false;
}

// The share of the painted pixels (those not of the picture's commonest
// colour, the paper) that have the commonest painted colour. A stroke of
// bristles leaves streaks of many strengths; a plain hard round is one
// colour edge to edge but for its rim.
double CommonestPaintShare(const std::vector<uint32_t>& picture) {
  std::map<uint32_t, size_t> counts;
  for (uint32_t p : picture) ++counts[p & 0xFFFFFF];
  if (counts.size() < 2) return 0.0;
  auto paper = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it->second > paper->second) paper = it;
  size_t painted = 0, commonest = 0;
  for (auto it = counts.begin(); it != counts.end(); ++it) {
    if (it == paper) continue;
    painted += it->second;
    commonest = std::max(commonest, it->second);
  }
  return double(commonest) / double(painted);
}

// The variants that lay see-through paint which deepens where strokes cross:
// one pass leaves even the stroke's darkest pixel lighter than the chosen
// colour, and a second pass over it darkens it. (A subtractive build-up of
// dabs one pixel apart at half strength went to black within one pass; a
// digital wash at half strength painted darker than its colour, solid.)
int32_t Lightness(uint32_t rgb) {
  return int32_t((((rgb >> 16) & 0xFF) * 299 + ((rgb >> 8) & 0xFF) * 587 + (rgb & 0xFF) * 114) /
                 1000);
}
int32_t DarkestLightness(const std::vector<uint32_t>& picture) {
  int32_t darkest = 255;
  for (uint32_t p : picture) darkest = std::min(darkest, Lightness(p));
  return darkest;
}

TEST(LayeringVariants, OnePassIsSeeThroughAndASecondDeepensIt) {
  struct Case {
    const char* category;
    const char* variant;
  };
  static const Case kCases[] = {{"Markers", "Layering Marker"}, {"Watercolour", "Digital Wash"}};
  constexpr uint32_t kColour = 0x285AC8;
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.category) + "/" + c.variant);
    const ShippedVariant v{c.category, c.variant, ""};
    const auto folder_one = bwtest::FreshDir("layering"), folder_two = bwtest::FreshDir("layering");
    const ReferenceRun one = PlayVariantStroke(v, 2, folder_one, VariantPlay{1, kColour});
    const ReferenceRun two = PlayVariantStroke(v, 2, folder_two, VariantPlay{2, kColour});
    ASSERT_EQ(one.failure, "");
    ASSERT_EQ(two.failure, "");
    const int32_t first = DarkestLightness(one.composite), second = DarkestLightness(two.composite);
    EXPECT_GT(first, Lightness(kColour)) << "one pass is as dark as the colour or darker";
    EXPECT_LT(first, Lightness(0xF4EFE4) - 20) << "one pass barely shows";
    EXPECT_LT(second, first - 10) << "a second pass does not deepen the first";
  }
}

// A wash left to spread for twenty time steps stays a wash: no pixel much
// darker than every one of its neighbours. (With the water moving 0.87 of
// each difference to one neighbour, a pixel that several neighbours poured
// into overshot them, and the pigment gathered into dark specks.)
TEST(WashSpreading, TwentyWaterStepsLeaveNoDarkSpecks) {
  constexpr uint32_t kColour = 0x285AC8;
  const ShippedVariant v{"Watercolour", "Wash Round", ""};
  const auto folder = bwtest::FreshDir("wash");
  VariantPlay play{1, kColour};
  play.water_steps = 20;
  const ReferenceRun run = PlayVariantStroke(v, 2, folder, play);
  ASSERT_EQ(run.failure, "");
  int32_t specks = 0, painted = 0;
  for (int32_t y = 1; y + 1 < run.height; ++y)
    for (int32_t x = 1; x + 1 < run.width; ++x) {
      const int32_t l = Lightness(run.composite[size_t(y) * size_t(run.width) + size_t(x)]);
      if (l < Lightness(0xF4EFE4) - 10) ++painted;
      int32_t lightest_darker = 255;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx)
          if (dx != 0 || dy != 0)
            lightest_darker = std::min(
                lightest_darker,
                Lightness(run.composite[size_t(y + dy) * size_t(run.width) + size_t(x + dx)]));
      if (l < lightest_darker - 25) ++specks;
    }
  ASSERT_GT(painted, 2000) << "the wash painted too little to look at";
  EXPECT_LT(specks, painted / 500) << specks << " dark specks in " << painted << " painted pixels";
}

class ShippedVariantStroke : public ::testing::TestWithParam<ShippedVariant> {};

TEST_P(ShippedVariantStroke, PaintsItsReferenceAtOneAndFourThreads) {
  const ShippedVariant& v = GetParam();
  const NotYet* not_yet = WhyNotPaintedYet(v);
  ReferenceRun one, four;
  if (not_yet != nullptr && not_yet->in_scene) {
    one = RunShippedVariantCase(v, 1);
    ASSERT_EQ(one.failure, "");
    four = RunShippedVariantCase(v, 4);
    ASSERT_EQ(four.failure, "");
    EXPECT_TRUE(one.after_undo == one.before) << "undo does not restore the picture";
    EXPECT_TRUE(one.after_redo == one.after) << "redo does not repeat the stroke";
  } else {
    // The two programs run side by side: each is a process of its own.
    const auto folder_one = bwtest::FreshDir("variant-stroke"),
               folder_four = bwtest::FreshDir("variant-stroke");
    auto at_four =
        std::async(std::launch::async, [&] { return PlayVariantStroke(v, 4, folder_four); });
    one = PlayVariantStroke(v, 1, folder_one);
    four = at_four.get();
    ASSERT_EQ(one.failure, "");
    ASSERT_EQ(four.failure, "");
  }
  EXPECT_TRUE(one.dump == four.dump) << "one and four threads paint differently";
  if (not_yet != nullptr && !not_yet->in_scene)
    EXPECT_TRUE(one.after == one.before)
        << "it paints now (" << not_yet->why << " no longer holds): regenerate its reference";
  else
    EXPECT_FALSE(one.after == one.before) << v.category << "/" << v.variant << " painted nothing";
  // A record that asks for bristles but spaces them so finely that they
  // merge paints a plain hard round; its streaks must show. Such strokes
  // cover 84 % or more of their pixels with one colour, bristly ones at
  // most about 60 %.
  if (AsksForBristles(v)) {
    EXPECT_LT(CommonestPaintShare(one.composite), 0.75)
        << v.category << "/" << v.variant << " paints one even colour, not bristles";
  }
  const std::string difference = CheckAgainstReference(v.stem, one);
  EXPECT_TRUE(difference.empty()) << v.stem << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(Library, ShippedVariantStroke, ::testing::ValuesIn(ShippedVariants()),
                         [](const ::testing::TestParamInfo<ShippedVariant>& info) {
                           std::string name;
                           for (char ch : info.param.stem.substr(8))
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

}  // namespace
