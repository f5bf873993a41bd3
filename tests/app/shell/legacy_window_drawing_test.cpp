#include "app/palettes/PaletteWindows.h"
#include "app/shell/LegacyWindowDrawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/services/PaletteDrawDeferral.h"
#include "app/shell/GeneralPreferences.h"
#include "app/shell/LegacyPalettes.h"
#include "app/shell/Startup.h"
#include "app/shell/shell_wiring.h"

namespace {

namespace pf = bw::platform;

TEST(LegacyDrawingHelpers, FixedMulTruncatesTowardZero) {
  EXPECT_EQ(fixed_mul(3, 0x8000), 1);
  EXPECT_EQ(fixed_mul(-3, 0x8000), -1);
}

TEST(LegacyDrawingHelpers, IntegerSqrtIsWithinOneAndNeverOverflows) {
  EXPECT_EQ(integer_sqrt(0), 0);
  EXPECT_EQ(integer_sqrt(-5), 0);
  const int32_t top = integer_sqrt(2147483647);
  EXPECT_GT(top, 0);
  EXPECT_NEAR(top, 46340, 1);
  for (int64_t v = 1; v <= 2147483647; v = v * 3 + 1) {
    const double root = std::sqrt(double(v));
    EXPECT_NEAR(integer_sqrt(int32_t(v)), root, 1.0) << v;
  }
  for (int32_t v = 1; v < 5000; ++v) EXPECT_NEAR(integer_sqrt(v), std::sqrt(double(v)), 1.0) << v;
}

// Pixels of the colour inside `rect`.
int count(const pf::Surface& s, uint32_t colour) {
  int n = 0;
  for (int32_t y = 0; y < s.height(); ++y)
    for (int32_t x = 0; x < s.width(); ++x) n += s.pixel(x, y) == colour ? 1 : 0;
  return n;
}

TEST(LegacyDrawingHelpers, BevelTrianglesShrinkTowardTheirApex) {
  struct Case {
    int16_t type;
    int32_t x, y;  // a pixel of the base
    int32_t apex_x, apex_y;
  };
  // A 10 x 6 rectangle: three lines of 6, 4 and 2 pixels (12 pixels).
  const Case cases[] = {{1, 9, 0, 7, 2}, {2, 0, 5, 2, 3}};
  for (const Case& c : cases) {
    pf::Surface s(10, 6);
    draw_bevel_edge(s, QDRect{0, 0, 6, 10}, c.type, 0xFF000000u);
    EXPECT_EQ(count(s, 0xFF000000u), 12) << c.type;
    EXPECT_EQ(s.pixel(c.x, c.y), 0xFF000000u) << c.type;
    EXPECT_EQ(s.pixel(c.apex_x, c.apex_y), 0xFF000000u) << c.type;
  }
  pf::Surface s(6, 10);
  draw_bevel_edge(s, QDRect{0, 0, 10, 6}, 3, 0xFF000000u);
  EXPECT_EQ(count(s, 0xFF000000u), 12);
  EXPECT_EQ(s.pixel(0, 9), 0xFF000000u);
  EXPECT_NE(s.pixel(0, 8), 0xFF000000u);
  for (int16_t type : {0, 5}) {
    pf::Surface none(10, 10);
    draw_bevel_edge(none, QDRect{0, 0, 10, 10}, type, 0xFF000000u);
    EXPECT_EQ(count(none, 0xFF000000u), 0) << type;
  }
}

TEST(LegacyDrawingHelpers, APaletteWindowDrawsItsFrameOnlyWhenTheUpdateReachesIt) {
  wire_application();
  measure_window_frames();
  legacy_palette* p = new_compiled_palette(6, {100, 100, 200, 150}, false);
  ASSERT_NE(p, nullptr);
  EXPECT_FALSE(draw_legacy_window(p, window_structure_bounds(p->window)));
  EXPECT_EQ(p->surface, nullptr);

  set_palette_record_visible(p, true, true, false);
  ASSERT_TRUE(draw_legacy_window(p, window_structure_bounds(p->window)));
  const pf::Surface& s = *p->surface;
  const int32_t frame = floating_window_frame().top;
  EXPECT_EQ(s.width(), 100);
  EXPECT_EQ(s.height(), 50 + frame);
  EXPECT_EQ(s.pixel(5, 0) & 0xFFFFFF, kPaletteFrameColour & 0xFFFFFF);
  EXPECT_EQ(s.pixel(5, frame + 5) & 0xFFFFFF, kPaletteContentColour & 0xFFFFFF);

  // An update inside the content leaves the frame alone.
  p->surface->pixels()[5] = 0xFF123456u;
  p->surface->pixels()[(frame + 5) * 100 + 5] = 0xFF123456u;
  ASSERT_TRUE(draw_legacy_window(p, {100, 100, 150, 150}));
  EXPECT_EQ(p->surface->pixel(5, 0), 0xFF123456u);
  EXPECT_EQ(p->surface->pixel(5, frame + 5) & 0xFFFFFF, kPaletteContentColour & 0xFFFFFF);
}

// When the welcome screen is to come up, the start draws every palette
// before it; otherwise the palettes wait for their updates.
TEST(LegacyDrawingHelpers, TheStartDrawsThePalettesForTheWelcomeScreen) {
  wire_application();
  measure_window_frames();
  legacy_palette* p = new_compiled_palette(6, {100, 100, 200, 150}, false);
  ASSERT_NE(p, nullptr);
  set_palette_record_visible(p, true, true, false);
  auto run_phase_53 = [] {
    for (const StartupPhaseRow& row : startup_phase_rows())
      if (row.number == 53) {
        ASSERT_NE(row.phase, nullptr);
        EXPECT_TRUE(row.phase->run());
      }
  };
  general_preferences().set_u8(696, 0);
  run_phase_53();
  EXPECT_EQ(p->surface, nullptr);
  general_preferences().set_u8(696, 1);
  run_phase_53();
  EXPECT_NE(p->surface, nullptr);
  dispose_legacy_palettes();
}

// The palette's objects draw into the update, then those of its shown
// panel: a push button as a framed bevel whose face follows its state, its
// name centred.
TEST(LegacyDrawingHelpers, ThePalettesObjectsDrawInTheUpdate) {
  wire_application();
  measure_window_frames();
  legacy_palette* p = new_compiled_palette(6, {100, 100, 200, 150}, false);
  ASSERT_NE(p, nullptr);
  p->content = std::make_unique<compiled_palette>();
  auto make_button = [](QDRect rect) {
    auto b = std::make_unique<push_btn_object>();
    b->kind = kPushButtonKind;
    b->bounds_ = b->frame = rect;
    b->name[0] = 2;
    b->name[1] = 'G';
    b->name[2] = 'o';
    return b;
  };
  auto owned = make_button({10, 10, 30, 70});
  push_btn_object* button = owned.get();
  p->content->objects.push_back(std::move(owned));
  set_palette_record_visible(p, true, true, false);
  const int32_t frame = floating_window_frame().top;
  auto at = [&](int32_t h, int32_t v) { return p->surface->pixel(h, v + frame) & 0xFFFFFF; };
  ASSERT_TRUE(draw_legacy_window(p, window_structure_bounds(p->window)));
  EXPECT_EQ(at(10, 20), 0x555555u);  // the outline
  EXPECT_EQ(at(11, 15), 0xFFFFFFu);  // the light edge
  EXPECT_EQ(at(13, 13), 0xDDDDDDu);  // the face
  EXPECT_EQ(at(5, 5), kPaletteContentColour & 0xFFFFFF);
  // The caption, where a face is installed, darkens the middle.
  bool inked = false;
  for (int32_t h = 20; h < 60; ++h)
    for (int32_t v = 12; v < 28; ++v) inked = inked || at(h, v) < 0x808080u;
  EXPECT_TRUE(inked);

  button->pressed = true;
  ASSERT_TRUE(draw_legacy_window(p, window_structure_bounds(p->window)));
  EXPECT_EQ(at(13, 13), 0x999999u);
  button->pressed = false;
  button->disabled = true;
  ASSERT_TRUE(draw_legacy_window(p, window_structure_bounds(p->window)));
  EXPECT_EQ(at(10, 20), 0xBBBBBBu);
  EXPECT_EQ(at(13, 13), 0xEEEEEEu);

  // A panelled palette draws its shown panel's objects too.
  p->flags |= kPaletteHasPanels;
  auto panel = std::make_unique<compiled_palette_state>();
  panel->objects.push_back(make_button({35, 10, 45, 40}));
  p->content->current_state = panel.get();
  p->content->states.push_back(std::move(panel));
  ASSERT_TRUE(draw_legacy_window(p, window_structure_bounds(p->window)));
  EXPECT_EQ(at(10, 40), 0x555555u);
  dispose_legacy_palettes();
}

// A value published to draw at once while palette draws are deferred asks
// for the object's drawing instead; the palette's next update then shows
// exactly what the drawing at once showed.
TEST(LegacyDrawingHelpers, ADeferredDrawShowsAtTheUpdateWhatADrawAtOnceShows) {
  wire_application();
  measure_window_frames();
  legacy_palette* p = new_compiled_palette(6, {100, 100, 200, 150}, false);
  ASSERT_NE(p, nullptr);
  p->content = std::make_unique<compiled_palette>();
  auto owned = std::make_unique<push_btn_object>();
  owned->kind = kPushButtonKind;
  owned->bounds_ = owned->frame = QDRect{10, 10, 30, 70};
  owned->name[0] = 2;
  owned->name[1] = 'G';
  owned->name[2] = 'o';
  push_btn_object* button = owned.get();
  p->content->objects.push_back(std::move(owned));
  button->attach(p);
  set_palette_record_visible(p, true, true, false);
  const auto pixels = [&] {
    return std::vector<uint32_t>(
        p->surface->pixels(),
        p->surface->pixels() + size_t(p->surface->width()) * size_t(p->surface->height()));
  };
  ASSERT_TRUE(draw_legacy_window(p, window_structure_bounds(p->window)));
  const std::vector<uint32_t> enabled = pixels();

  enable_palette_object(false, button, true);
  const std::vector<uint32_t> at_once = pixels();
  ASSERT_NE(at_once, enabled);
  enable_palette_object(true, button, true);
  ASSERT_EQ(pixels(), enabled);

  p->window->update_region.set_empty();
  {
    const PaletteDrawsDeferred deferred;
    EXPECT_TRUE(palette_draws_deferred());
    enable_palette_object(false, button, true);
  }
  EXPECT_FALSE(palette_draws_deferred());
  EXPECT_EQ(pixels(), enabled) << "nothing drawn yet";
  ASSERT_FALSE(p->window->update_region.empty());
  ASSERT_TRUE(draw_legacy_window(p, p->window->update_region.bounds()));
  EXPECT_EQ(pixels(), at_once);
  dispose_legacy_palettes();
}

}  // namespace
