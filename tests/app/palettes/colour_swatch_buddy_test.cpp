// The mixer's swatch row: which swatches a width shows, what a click picks
// or stores, the help tag, and the cached row laid over the window.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "app/colour/CurrentColours.h"
#include "app/colour/MixerPad.h"
#include "app/palettes/ColourSwatchLayout.h"
#include "app/palettes/PaletteBuddies.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace colour_swatch_buddy_test {

std::vector<int32_t> range(int32_t from, int32_t to) {
  std::vector<int32_t> v(size_t(to - from + 1));
  std::iota(v.begin(), v.end(), from);
  return v;
}

std::vector<int32_t> join(std::vector<std::vector<int32_t>> parts) {
  std::vector<int32_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(ColourSwatchLayout, WidthsGiveTheirSlots) {
  struct Case {
    int32_t width;
    std::vector<int32_t> swatches;
  };
  const std::vector<Case> cases = {
      {435, join({range(0, 15), {34}, range(35, 40), {41}})},
      {201, join({range(0, 7), {34, 38, 41}})},
      // Too narrow for the first seven and the block: fewer of the first,
      // never more slots than fit.
      {111, join({range(0, 3), {34, 41}})},
      {39, {34, 41}},
      {20, {41}},
      {5, {41}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const ColourSwatchLayout layout = colour_swatch_layout(c.width);
    EXPECT_EQ(layout.swatches, c.swatches);
    if (layout.swatches.size() > 1) {
      const float last_right =
          float(layout.swatches.size() - 1) * layout.pitch + float(kSwatchSide);
      EXPECT_NEAR(last_right, float(c.width), 1e-3f) << "the last slot ends at the right edge";
    }
  }
}

TEST(ColourSwatchLayout, HitTestAndHelpText) {
  const ColourSwatchLayout layout = colour_swatch_layout(435);
  EXPECT_EQ(colour_swatch_at(layout, 0), 0);
  EXPECT_EQ(colour_swatch_at(layout, 15), 0) << "both edges count";
  EXPECT_EQ(colour_swatch_at(layout, 16), -1) << "a gap";
  EXPECT_EQ(colour_swatch_at(layout, 434), 41);
  EXPECT_EQ(colour_swatch_at(layout, 500), -1);
  EXPECT_EQ(colour_swatch_help_text(0x00FF8000u), "R:255 G:128 B:0");
}

class SwatchBuddy : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    window = bp::NewWindow({0, 0, 500, 100}, "palette", true, 0, true, false, 0);
    window->surface = &surface;
    for (int32_t y = 0; y < surface.height(); ++y)
      for (int32_t x = 0; x < surface.width(); ++x)
        surface.pixels()[y * surface.width() + x] = kBack;
    buddy = std::make_unique<CColorSwatchBuddy>(&item);
    item.buddy = buddy.get();
    for (int i = 0; i < kMixerSwatchCount; ++i) mixer_swatches().SetSwatch(i, 0x010101u * i);
  }
  void TearDown() override {
    buddy.reset();
    window->surface = nullptr;
    bp::DisposeWindow(window);
    Reset();
  }
  static void Reset() {
    reset_current_colours_for_tests();
    reset_mixer_pad_for_tests();
  }
  uint32_t At(int32_t x, int32_t y) const { return surface.pixel(x, y); }
  static constexpr uint32_t kBack = 0xFF336699u;
  bp::Surface surface{500, 100};
  bp::WindowRef window = nullptr;
  palette_rect_item item{nullptr, nullptr, QDRect{10, 20, 30, 455}};  // 435 wide
  std::unique_ptr<CColorSwatchBuddy> buddy;
};

TEST_F(SwatchBuddy, DrawingLaysTheRowOverTheWindow) {
  item.window = window;
  mixer_swatches().SetSwatch(3, 0x00FF8000u);
  buddy->Draw(window, item.rect);
  ASSERT_NE(buddy->cached(), nullptr);
  EXPECT_FALSE(mixer_swatches().Changed());
  const float pitch = colour_swatch_layout(435).pitch;
  // Inside swatch 3's square: its colour, the top byte 0.
  EXPECT_EQ(At(20 + int32_t(3 * pitch) + 7, 10 + 7), 0x00FF8000u);
  // Its outline: grey 0.4 over the square.
  EXPECT_EQ(At(20 + int32_t(3 * pitch) + 7, 10) & 0xFFFFFFu, 0x666666u);
  // Below the squares and in the gaps the window keeps its pixels.
  EXPECT_EQ(At(25, 10 + 16), kBack);
  EXPECT_EQ(At(20 + 16, 10 + 7), kBack);
  // Outside the control.
  EXPECT_EQ(At(5, 12), kBack);
}

TEST_F(SwatchBuddy, ClicksPickStoreAndMissInTheGaps) {
  item.window = window;
  buddy->Draw(window, item.rect);
  const float pitch = colour_swatch_layout(435).pitch;
  const auto at = [&](int slot) { return LongPoint{int32_t(20 + slot * pitch + 7), 15}; };
  // A plain click: selected, and its colour becomes the current colour.
  EXPECT_EQ(buddy->Click(window, item.rect, at(5), 1, 0), 1);
  EXPECT_EQ(mixer_swatches().Selected(), 5);
  EXPECT_EQ(current_colour_slot().rgb, 0x050505u);
  // The selected swatch gets the black frame.
  EXPECT_EQ(At(20 + int32_t(5 * pitch) + 7, 10) & 0xFFFFFFu, 0x000000u);
  // A click in a gap does nothing.
  EXPECT_EQ(buddy->Click(window, item.rect, LongPoint{20 + 16, 15}, 2, 0), 0);
  EXPECT_EQ(mixer_swatches().Selected(), 5);
  // Command: the picker's colour is stored into the swatch, which is selected.
  set_current_color(0x00ABCDEFu, false);
  mixer_modified_flag() = false;
  EXPECT_EQ(buddy->Click(window, item.rect, at(16), 3, bp::kModifierCommand), 1);
  EXPECT_EQ(mixer_swatches().GetSwatch(34), 0x00ABCDEFu);
  EXPECT_EQ(mixer_swatches().Selected(), 34);
  EXPECT_TRUE(mixer_modified_flag());
  EXPECT_EQ(At(20 + int32_t(16 * pitch) + 7, 10 + 7), 0x00ABCDEFu) << "drawn again";
  std::string text;
  EXPECT_TRUE(buddy->GetHelpText(LongPoint{int32_t(20 + 16 * pitch + 3), 12}, &text));
  EXPECT_EQ(text, "R:171 G:205 B:239");
  EXPECT_FALSE(buddy->GetHelpText(LongPoint{20 + 16, 12}, &text));
  EXPECT_EQ(text, "");
}

TEST_F(SwatchBuddy, ACachedRowIsDroppedWhenAsked) {
  // A width too narrow for a whole square still draws within the control.
  buddy->Draw(window, QDRect{10, 20, 30, 28});
  EXPECT_EQ(At(27, 17), 0x00292929u) << "swatch 41";
  EXPECT_EQ(At(28, 17), kBack);
  ASSERT_NE(buddy->cached(), nullptr);
  buddy->ReleaseResources();
  EXPECT_EQ(buddy->cached(), nullptr);
}

}  // namespace colour_swatch_buddy_test
