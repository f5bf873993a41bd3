// The median-cut palette: exact colours when there are few, weighted means
// of clusters when there are more, and the mixer's two colour-set commands.
#include "app/colour/ColourHistogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/colour/MixerColourSets.h"
#include "app/colour/MixerPad.h"
#include "app/menus/NamedEntryPoints.h"

namespace colour_histogram_test {

ColorTableEntry Rgb(uint32_t rgb) {
  const auto c = [](uint32_t v) { return uint16_t(v * 257); };
  return {c((rgb >> 16) & 0xFF), c((rgb >> 8) & 0xFF), c(rgb & 0xFF)};
}

std::vector<ColorTableEntry> Palette(const std::vector<uint32_t>& pixels, int count) {
  auto histogram = alloc_color_histogram(5);
  add_to_color_histogram(histogram.get(), pixels.data(), pixels.size());
  std::vector<ColorTableEntry> table(size_t(count) + 2);
  const int boxes = median_cut_palette(*histogram, table.data(), 1, count);
  EXPECT_LE(boxes, count);
  EXPECT_EQ(table.front(), ColorTableEntry{}) << "before `first` nothing is written";
  EXPECT_EQ(table.back(), ColorTableEntry{}) << "past the count nothing is written";
  return {table.begin() + 1, table.end() - 1};
}

TEST(ColourHistogram, FewColoursComeBackExactlyAndTheRestRepeatTheFirst) {
  const std::vector<uint32_t> pixels{0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF0000};
  const std::vector<ColorTableEntry> table = Palette(pixels, 8);
  std::set<uint32_t> seen;
  for (const ColorTableEntry& e : table)
    seen.insert(uint32_t(e.red >> 8) << 16 | uint32_t(e.green >> 8) << 8 | (e.blue >> 8));
  EXPECT_EQ(seen, (std::set<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF}));
  EXPECT_EQ(table[0], table[7]);
  // Nothing counted: all black; no colours asked: nothing written.
  EXPECT_EQ(Palette({}, 4), std::vector<ColorTableEntry>(4));
  auto empty = alloc_color_histogram(5);
  ColorTableEntry untouched{1, 2, 3};
  EXPECT_EQ(median_cut_palette(*empty, &untouched, 0, 0), 0);
  EXPECT_EQ(untouched, (ColorTableEntry{1, 2, 3}));
}

TEST(ColourHistogram, ClustersBecomeTheirWeightedMeans) {
  // Two clusters far apart; the cut falls where half the pixels are.
  const std::vector<uint32_t> pixels{0x080808, 0x080808, 0x101010, 0xF0F0F0, 0xF0F0F0, 0xF8F8F8};
  const std::vector<ColorTableEntry> two = Palette(pixels, 2);
  const auto mean = [](std::initializer_list<std::pair<int, int>> weighted) {
    double sum = 0, n = 0;
    for (auto [value, count] : weighted) {
      sum += double((value << 3) | (value >> 2)) * count;
      n += count;
    }
    return uint16_t(sum / n * 257.0 + 0.5);
  };
  std::vector<uint16_t> reds{two[0].red, two[1].red};
  std::sort(reds.begin(), reds.end());
  EXPECT_EQ(reds[0], mean({{1, 2}, {2, 1}}));
  EXPECT_EQ(reds[1], mean({{30, 2}, {31, 1}}));
  // One colour for all: the mean of every pixel.
  EXPECT_EQ(Palette(pixels, 1)[0].green, mean({{1, 2}, {2, 1}, {30, 2}, {31, 1}}));
}

TEST(ColourHistogram, ManyColoursFillEveryEntryWithADistinctColour) {
  std::vector<uint32_t> pixels;
  for (uint32_t r = 0; r < 256; r += 8)
    for (uint32_t g = 0; g < 256; g += 8)
      for (uint32_t b = 0; b < 256; b += 64) pixels.push_back(r << 16 | g << 8 | b);
  const std::vector<ColorTableEntry> table = Palette(pixels, 256);
  std::set<uint64_t> distinct;
  for (const ColorTableEntry& e : table)
    distinct.insert(uint64_t(e.red) << 32 | uint64_t(e.green) << 16 | e.blue);
  EXPECT_EQ(distinct.size(), 256u);
  EXPECT_EQ(Palette(pixels, 256), table) << "the same pixels, the same palette";
}

class MixerColourSets : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_color_set_for_tests();
    reset_mixer_pad_for_tests();
    Quarn::Brushwerk::Menus::reset_named_entry_points_for_tests();
    register_mixer_color_set_commands();
  }
  void TearDown() override {
    reset_color_set_for_tests();
    reset_mixer_pad_for_tests();
    Quarn::Brushwerk::Menus::reset_named_entry_points_for_tests();
  }
  static std::set<uint32_t> SetColours() {
    std::set<uint32_t> colours;
    for (int i = 0; i < color_set_count(); ++i) colours.insert(color_set_entry(i)->colour);
    return colours;
  }
};

TEST_F(MixerColourSets, ANewSetFromThePadHoldsTheColoursItShows) {
  namespace menus = Quarn::Brushwerk::Menus;
  EXPECT_EQ(menus::run_named_entry_point("new_color_set_from_mixer_pad"), 0);
  EXPECT_FALSE(color_set_exists()) << "no pad pixels: no set";

  MixerPad& pad = mixer_pad();
  ASSERT_EQ(pad.EnsureReady(), 0);
  uint32_t* px = pad.GetPixels();
  for (size_t y = 0; y < size_t(kMixerPadSize); ++y)
    for (size_t x = 0; x < size_t(kMixerPadSize); ++x)
      px[y * kMixerPadSize + x] = x < 800 ? 0xFFFF0000u : 0xFF0000FFu;
  EXPECT_EQ(menus::run_named_entry_point("new_color_set_from_mixer_pad"), 0);
  ASSERT_TRUE(color_set_exists());
  EXPECT_EQ(SetColours(), (std::set<uint32_t>{0xFF0000u, 0x0000FFu}));
}

TEST_F(MixerColourSets, TheSelectedSwatchJoinsTheSet) {
  namespace menus = Quarn::Brushwerk::Menus;
  ASSERT_TRUE(NewEmptyColorSet());
  menus::run_named_entry_point("add_mixer_swatch_to_color_set");
  EXPECT_EQ(color_set_count(), 0) << "no swatch selected";
  mixer_swatches().SetSwatch(3, 0xFF123456u);
  mixer_swatches().SelectSwatch(3);
  menus::run_named_entry_point("add_mixer_swatch_to_color_set");
  EXPECT_EQ(SetColours(), (std::set<uint32_t>{0x123456u}));
}

}  // namespace colour_histogram_test
