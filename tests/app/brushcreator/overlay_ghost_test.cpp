#include <gtest/gtest.h>

#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/DabTypes.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "app/brushcreator/ghost/EnhancedBrushGhost.h"
#include "app/document/view/EditArea.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"

namespace overlay_ghost_test {
namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;
namespace bp = bw::platform;
using bc::CMacEnhancedBrushGhost;

constexpr int16_t kRakeStroke = 2;

BrushGhostPenState Pen(float tilt_degrees, float bearing_turn, float rotation_turn) {
  return {tilt_degrees / 90.0f, bearing_turn, rotation_turn, 0.0f};
}

// A circular current variant of radius 10 (an overlay of 92 pixels) and an
// edit area of 800 x 600 whose window has no place (view points are global).
class OverlayGhostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_slot_ = engine_state().globals.current_variant;
    variant_.dab_type = kDabCircular;
    variant_.radius = 10.0f;
    variant_.thinness = 1.0f;
    variant_.profile = kProfileRounded;
    variant_.min_radius_fraction = 1.0f;
    variant_ptr_ = &variant_;
    engine_state().globals.current_variant = &variant_ptr_;
    area_.drawing = QDRect{0, 0, 600, 800};
  }
  void TearDown() override {
    engine_state().globals.current_variant = saved_slot_;
    reset_brushcreator_for_tests();
  }
  // The window's centre on the screen.
  static bp::RegionRect Bounds(const CMacEnhancedBrushGhost& g) {
    return g.overlay_window()->bounds;
  }

  brush_variant variant_;
  brush_variant* variant_ptr_ = nullptr;
  brush_variant** saved_slot_ = nullptr;
  EditArea area_;
};

TEST_F(OverlayGhostTest, ACircularBrushOfRadiusTenGivesANinetyTwoPixelOverlay) {
  CMacEnhancedBrushGhost ghost(&area_);
  EXPECT_EQ(ghost.half_width(), 30.0f);  // before any geometry
  ghost.ComputeGeometry();
  EXPECT_EQ(ghost.half_width(), 12.5f);
  EXPECT_EQ(ghost.half_height(), 12.5f);
  EXPECT_EQ(ghost.GetMinimumRadius(), 40.0f);
  int32_t w = 0, h = 0;
  EXPECT_EQ(ghost.ComputeOverlaySize(&w, &h), 80);
  EXPECT_EQ(w, 92);
  EXPECT_EQ(h, 92);

  // Shapes by kind: a flat dab is narrow, a knife flat, a thin dab low.
  struct Case {
    int32_t dab_type;
    float thinness;
    float half_width, half_height;
  };
  const Case cases[] = {{kDabFlat, 1.0f, 3.0f, 11.5f},  // side 23
                        {kDabPaletteKnife, 1.0f, 12.5f, 0.5f},
                        {kDabCircular, 0.5f, 12.5f, 6.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dab_type);
    variant_.dab_type = c.dab_type;
    variant_.thinness = c.thinness;
    ghost.ComputeGeometry();
    EXPECT_EQ(ghost.half_width(), c.half_width);
    EXPECT_EQ(ghost.half_height(), c.half_height);
  }
}

TEST_F(OverlayGhostTest, TheOverlayFloatsIgnoresClicksAndFollowsThePointer) {
  CMacEnhancedBrushGhost ghost(&area_);
  ASSERT_TRUE(ghost.MoveTo(300, 200, false));
  bp::WindowRef w = ghost.overlay_window();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(bp::IsWindowVisible(w));
  EXPECT_TRUE(bp::window_floats(w));
  EXPECT_EQ(Bounds(ghost), (bp::RegionRect{254, 154, 346, 246}));
  bp::WindowRef found = nullptr;
  bp::FindWindow(300, 200, &found);
  EXPECT_NE(found, w);
  // The ring is drawn into the premultiplied surface, and the corners stay
  // transparent.
  const bp::Surface& s = *w->surface;
  EXPECT_EQ(s.pixel(0, 0), 0u);
  EXPECT_EQ(s.pixel(46 + 11, 46) >> 24, 0xFFu);
  EXPECT_EQ(ghost.redraw_count(), 1);

  // Moving only moves the window.
  ASSERT_TRUE(ghost.MoveTo(310, 200, false));
  EXPECT_EQ(Bounds(ghost).left, 264);
  EXPECT_EQ(ghost.overlay_window(), w);
  EXPECT_EQ(ghost.redraw_count(), 1);

  // Erase keeps the window; moving back to the same place shows it again
  // without a drawing.
  ghost.Erase();
  EXPECT_FALSE(ghost.IsShown());
  ASSERT_TRUE(ghost.MoveTo(310, 200, false));
  EXPECT_TRUE(ghost.IsShown());
  EXPECT_EQ(ghost.redraw_count(), 1);

  // An invalidation takes the window away.
  ghost.Invalidate();
  EXPECT_EQ(ghost.overlay_window(), nullptr);
  EXPECT_FALSE(ghost.valid());
}

TEST_F(OverlayGhostTest, PenChangesWithinTheThresholdsNeitherStoreNorRedraw) {
  CMacEnhancedBrushGhost ghost(&area_);
  ASSERT_TRUE(ghost.MoveTo(300, 200, false));
  ghost.SetPenState(Pen(30.0f, 0.25f, 0.5f));
  ASSERT_EQ(ghost.redraw_count(), 2);
  EXPECT_FLOAT_EQ(ghost.tilt(), 30.0f);
  EXPECT_FLOAT_EQ(ghost.bearing(), 270.0f);
  EXPECT_FLOAT_EQ(ghost.rotation(), 180.0f);

  struct Case {
    BrushGhostPenState pen;
    bool redraws;
  };
  const Case cases[] = {
      {Pen(32.0f, 0.25f, 0.5f), false},                  // tilt +2
      {Pen(30.0f, 0.25f + 3.9f / 360.0f, 0.5f), false},  // bearing -3.9
      {Pen(30.0f, 0.25f, 0.5f - 3.9f / 360.0f), false},  // rotation +3.9
      {Pen(32.5f, 0.25f, 0.5f), true},                   // tilt +2.5
  };
  for (const Case& c : cases) {
    const int32_t before = ghost.redraw_count();
    ghost.SetPenState(c.pen);
    EXPECT_EQ(ghost.redraw_count() - before, c.redraws ? 1 : 0);
  }
  EXPECT_FLOAT_EQ(ghost.tilt(), 32.5f);
  EXPECT_FLOAT_EQ(ghost.bearing(), 270.0f);

  // A Rake brush redraws at every pen state, its bristles following.
  variant_.stroke_type = kRakeStroke;
  variant_.njitter = 5;
  const int32_t before = ghost.redraw_count();
  ghost.SetPenState(Pen(32.5f, 0.25f, 0.5f));
  EXPECT_EQ(ghost.redraw_count(), before + 1);
}

TEST_F(OverlayGhostTest, APaletteKnifeSitsHalfAWidthLeftOfThePointer) {
  variant_.dab_type = kDabPaletteKnife;
  CMacEnhancedBrushGhost ghost(&area_);
  ASSERT_TRUE(ghost.MoveTo(300, 200, false));
  const bp::RegionRect b = Bounds(ghost);
  EXPECT_EQ((b.left + b.right) / 2, 300 - 12);
  EXPECT_EQ((b.top + b.bottom) / 2, 200);
}

TEST_F(OverlayGhostTest, TheBeadNeedsAGhostOverSixPixelsAndTheTiltLineAPenTilt) {
  CMacEnhancedBrushGhost ghost(&area_);
  ASSERT_TRUE(ghost.MoveTo(300, 200, false));
  // No pen state yet: no rotation, no tilt, no bearing.
  EXPECT_TRUE(ghost.last_drawn().ring);
  EXPECT_FALSE(ghost.last_drawn().bead);
  EXPECT_FALSE(ghost.last_drawn().tilt_line);
  ghost.SetPenState(Pen(0.0f, 0.0f, 0.0f));  // upright, no bearing
  EXPECT_FALSE(ghost.last_drawn().tilt_line);
  ghost.SetPenState(Pen(40.0f, 0.125f, 0.25f));
  EXPECT_TRUE(ghost.last_drawn().bead);
  EXPECT_TRUE(ghost.last_drawn().tilt_line);

  variant_.radius = 2.0f;  // side 9: both semi-axes 4.5
  ghost.Invalidate();
  ASSERT_TRUE(ghost.MoveTo(301, 200, false));
  EXPECT_EQ(ghost.half_width(), 4.5f);
  EXPECT_FALSE(ghost.last_drawn().bead);
}

TEST_F(OverlayGhostTest, AHugeBrushGetsAnOverlayNoLargerThanTheEditArea) {
  area_.drawing = QDRect{0, 0, 900, 1200};
  variant_.radius = 3000.0f;  // a 6005-pixel side
  CMacEnhancedBrushGhost ghost(&area_);
  ghost.ComputeGeometry();
  int32_t w = 0, h = 0;
  ghost.ComputeOverlaySize(&w, &h);
  EXPECT_EQ(w, 2 * (2405 / 2) + 12);
}

}  // namespace
}  // namespace overlay_ghost_test
