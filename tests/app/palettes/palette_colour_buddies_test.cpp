// The colour-set and mixer buddies: what they paint into the window's
// pixels and where their clicks go.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "app/colour/ColorSet.h"
#include "app/colour/ColorSetPalette.h"
#include "app/colour/CurrentColours.h"
#include "app/colour/MixerPad.h"
#include "app/menus/PaletteProcedures.h"
#include "app/palettes/CompiledPalette.h"
#include "app/palettes/LegacyPaletteTable.h"
#include "app/palettes/ListScrollBars.h"
#include "app/palettes/PaletteBuddies.h"
#include "app/palettes/ScrollBarObject.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace palette_colour_buddies_test {

class ColourBuddies : public ::testing::Test {
 protected:
  void SetUp() override {
    Reset();
    window = bp::NewWindow({0, 0, 300, 200}, "palette", true, 0, true, false, 0);
    window->surface = &surface;
  }
  void TearDown() override {
    window->surface = nullptr;
    bp::DisposeWindow(window);
    Reset();
  }
  static void Reset() {
    reset_color_set_for_tests();
    reset_color_set_palette_for_tests();
    reset_current_colours_for_tests();
    reset_mixer_pad_for_tests();
  }
  uint32_t At(int32_t x, int32_t y) const { return surface.pixel(x, y) & 0xFFFFFFu; }
  // The event loop asks for input again; the window's update, when it has
  // one, is taken as the loop takes it.
  void next_pass() {
    bp::EventRecord e;
    while (bp::wait_next_event(uint16_t(1u << bp::kUpdateEvent), 0, nullptr, &e)) {
      bp::BeginUpdate(window);
      bp::EndUpdate(window);
    }
  }
  bp::Surface surface{300, 200};
  bp::WindowRef window = nullptr;
};

TEST_F(ColourBuddies, TheColourSetBuddyDrawsTheSetAndPicksTheSquareClicked) {
  NewEmptyColorSet();
  for (uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu}) AddColorToColorSet(c);
  ColorSetLayout layout = color_set_layout();
  layout.square_width = layout.square_height = 32;
  layout.text_height = 0;
  layout.spacing = 0;
  set_color_set_layout(layout);
  palette_rect_item item{nullptr, window, QDRect{10, 20, 75, 117}};  // a 96 x 64 pane
  std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&item, "Color Set List");
  ASSERT_NE(buddy, nullptr);

  buddy->Draw(window, item.rect);
  EXPECT_EQ(At(25, 20), 0xFF0000u);
  EXPECT_EQ(At(20 + 32 + 5, 20), 0x00FF00u);
  EXPECT_EQ(At(20 + 64 + 5, 20), 0x0000FFu);
  EXPECT_EQ(At(20 + 5, 10 + 40), 0xFFFFFFu) << "past the set: erased";
  EXPECT_EQ(At(5, 5), 0xFFFFFFu) << "nothing outside the rectangle";

  // Pane point (70, 5): the third square.
  EXPECT_EQ(buddy->Click(window, item.rect, LongPoint{90, 15}, 100, 0), 1);
  EXPECT_EQ(current_colour_slot().rgb, 0x0000FFu);
  EXPECT_EQ(color_set_selected_index(), 2);
  EXPECT_EQ(At(20 + 64 + 1, 10 + 10), 0xE0E0E0u) << "the click drew the selection frame";
  // Right of the last column hits nothing.
  EXPECT_EQ(buddy->Click(window, item.rect, LongPoint{20 + 96, 15}, 200, 0), 0);
  EXPECT_EQ(color_set_selected_index(), 2);
  // A Command-click goes to the set's square store and marks it changed.
  set_color_set_modified(false);
  EXPECT_EQ(buddy->Click(window, item.rect, LongPoint{25, 15}, 300, bp::kModifierCommand), 1);
  EXPECT_EQ(color_set_selected_index(), 0);
  EXPECT_TRUE(color_set_modified());
}

TEST_F(ColourBuddies, TheColourSetsScrollBarStepsARowAndAPage) {
  NewEmptyColorSet();
  for (uint32_t i = 0; i < 12; ++i) AddColorToColorSet(0x101010u * i);
  ColorSetLayout layout = color_set_layout();
  layout.square_width = layout.square_height = 32;
  layout.text_height = 0;
  layout.spacing = 0;
  set_color_set_layout(layout);
  // A 96 x 64 pane: three columns, four rows, two in view.
  palette_rect_item item{nullptr, window, QDRect{10, 20, 75, 117}};
  std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&item, "Color Set List");
  buddy->Draw(window, item.rect);
  register_list_scroll_procedures();
  auto record = std::make_unique<legacy_palette>();
  record->id = 73;
  record->content = std::make_unique<compiled_palette>();
  record->window = bp::NewWindow({0, 0, 135, 60}, "Colour Set", true, 0, true, false, 0);
  legacy_palette* palette = add_legacy_palette(std::move(record));
  auto bar = std::make_unique<scroll_bar_object>(QDRect{0, 120, 60, 135}, "Color Set List");
  bar->attach(palette);
  bar->palette_shown(true);
  bar->redraw(false);
  EXPECT_EQ(bp::GetControl32BitMaximum(bar->control), 2);

  bp::EventRecord press;
  press.what = bp::kMouseDownEvent;
  EXPECT_TRUE(bar->click(press, 125, 50));  // the down arrow
  EXPECT_EQ(color_set_first_visible_row(), 1);
  EXPECT_TRUE(bar->click(press, 125, 5));  // the up arrow
  EXPECT_EQ(color_set_first_visible_row(), 0);
  EXPECT_TRUE(bar->click(press, 125, 40));  // below the thumb: to the last page
  EXPECT_EQ(color_set_first_visible_row(), 2);
  EXPECT_EQ(bp::GetControlValue(bar->control), 2);
  bar.reset();
  remove_legacy_palette(73);
  Quarn::Brushwerk::Menus::reset_palette_procedures_for_tests();
}

TEST_F(ColourBuddies, TheMixerBuddyDrawsThePadAndItsClicksSampleIt) {
  palette_rect_item item{nullptr, window, QDRect{0, 0, 200, 200}};
  std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&item, "Mixer Palette Update");
  ASSERT_NE(buddy, nullptr);
  buddy->Draw(window, item.rect);
  MixerPad& pad = mixer_pad();
  ASSERT_NE(pad.GetPixels(), nullptr) << "the first draw makes the pad";
  EXPECT_TRUE(mixer_loaded_flag());
  EXPECT_EQ(At(0, 0), 0x666666u) << "the view's border";
  EXPECT_EQ(At(250, 100), 0xFFFFFFu) << "nothing outside the rectangle";

  std::fill(pad.GetPixels(), pad.GetPixels() + size_t(kMixerPadSize) * kMixerPadSize, 0xFF123456u);
  buddy->Draw(window, item.rect);
  EXPECT_EQ(At(100, 100), 0x123456u);
  pad.SetMode(kMixerSampleColour);
  EXPECT_EQ(buddy->Click(window, item.rect, LongPoint{100, 100}, 10, 0), 1);
  EXPECT_EQ(current_colour_slot().rgb, 0x123456u);
}

// The colour palette's wheel draws inside its rectangle only, also where
// the rectangle runs past the window.
TEST_F(ColourBuddies, TheWheelBuddyDrawsTheWheelInsideItsRectangle) {
  std::fill(surface.pixels(), surface.pixels() + 300 * 200, 0xFF123456u);
  palette_rect_item item{nullptr, window, QDRect{20, 240, 120, 340}};  // 40 past the edge
  std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&item, "Current Color");
  ASSERT_NE(buddy, nullptr);
  buddy->Draw(window, item.rect);
  int changed = 0;
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) {
      if (At(x, y) == 0x123456u) continue;
      ++changed;
      EXPECT_TRUE(x >= 240 && y >= 20 && y < 120) << x << "," << y;
    }
  EXPECT_GT(changed, 1000);  // the wheel's ring at least
}

// Colour announcements and window redraws ask for the wheel over and over
// while a script plays; the wheel must still show exactly what a fresh
// drawing shows, and drawing it again over itself must leave it as it is
// (its soft edges would darken, each pass blending the wheel over itself).
TEST_F(ColourBuddies, TheWheelBuddyDrawnAgainShowsTheSameWheelUntilTheColourChanges) {
  palette_rect_item item{nullptr, window, QDRect{10, 20, 130, 140}};
  const auto fill = [&] { std::fill(surface.pixels(), surface.pixels() + 300 * 200, 0xFF123456u); };
  const auto pixels = [&] {
    return std::vector<uint32_t>(surface.pixels(), surface.pixels() + 300 * 200);
  };
  const auto fresh = [&] {
    fill();
    std::unique_ptr<CPalettedBuddy> other = create_palette_buddy(&item, "Current Color");
    other->Draw(window, item.rect);
    return pixels();
  };
  std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&item, "Current Color");
  ASSERT_NE(buddy, nullptr);
  const std::vector<uint32_t> first = fresh();
  fill();
  buddy->Draw(window, item.rect);
  ASSERT_EQ(pixels(), first);
  buddy->Draw(window, item.rect);
  EXPECT_EQ(pixels(), first) << "drawn again over itself";
  fill();
  buddy->Draw(window, item.rect);
  EXPECT_EQ(pixels(), first) << "drawn again over the palette's background";

  set_current_color(0x2040C0u, true);
  const std::vector<uint32_t> blue = fresh();
  EXPECT_NE(blue, first);
  next_pass();
  fill();
  buddy->Draw(window, item.rect);
  EXPECT_EQ(pixels(), blue) << "a new colour draws the wheel anew";
  std::fill(surface.pixels(), surface.pixels() + 300 * 200, 0xFF000000u);
  buddy->Draw(window, item.rect);
  fill();
  buddy->Draw(window, item.rect);
  EXPECT_EQ(pixels(), blue) << "over other pixels, then over the background again";
}

// Colours announced one after another within one pass of the event loop
// (a script's records, a command's several announcements) work the wheel
// out once: later asks in the pass keep the drawing shown and leave the
// window an update, whose drawing in the next pass shows the last colour
// exactly as a fresh drawing does.
TEST_F(ColourBuddies, TheWheelIsWorkedOutOncePerPassAndShowsTheLastColourAfterIt) {
  palette_rect_item item{nullptr, window, QDRect{10, 20, 130, 140}};
  const auto fill = [&] { std::fill(surface.pixels(), surface.pixels() + 300 * 200, 0xFF123456u); };
  const auto pixels = [&] {
    return std::vector<uint32_t>(surface.pixels(), surface.pixels() + 300 * 200);
  };
  std::unique_ptr<CPalettedBuddy> buddy = create_palette_buddy(&item, "Current Color");
  ASSERT_NE(buddy, nullptr);
  next_pass();
  fill();
  buddy->Draw(window, item.rect);
  const std::vector<uint32_t> before = pixels();
  window->update_region.set_empty();
  for (const uint32_t rgb : {0xC02020u, 0x20C040u, 0x2040C0u}) {
    set_current_color(rgb, true);
    fill();
    buddy->Draw(window, item.rect);
    EXPECT_EQ(pixels(), before) << std::hex << rgb << ": worked out again in the same pass";
  }
  EXPECT_FALSE(window->update_region.empty()) << "the wheel is left to the window's update";

  next_pass();
  fill();
  buddy->Draw(window, item.rect);
  const std::vector<uint32_t> last = pixels();
  fill();
  std::unique_ptr<CPalettedBuddy> other = create_palette_buddy(&item, "Current Color");
  other->Draw(window, item.rect);
  EXPECT_EQ(last, pixels()) << "the last colour, as a fresh drawing shows it";
  EXPECT_NE(last, before);
}

}  // namespace palette_colour_buddies_test
