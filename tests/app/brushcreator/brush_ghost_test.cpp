#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/DabTypes.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushcreator/brushcreator_wiring.h"
#include "app/brushcreator/ghost/EnhancedBrushGhost.h"
#include "app/brushcreator/ghost/GhostImage.h"
#include "app/brushcreator/ghost/GhostKeeper.h"
#include "app/brushcreator/ghost/XorBrushGhost.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Picture.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/tools/BrushTool.h"
#include "app/tools/PaintStroke.h"
#include "platform/toolbox/surface.h"

namespace brush_ghost_test {
namespace {

namespace bc = Quarn::Brushwerk::BrushCreator;
using bc::CMacBrushGhost;
using bc::GhostImage;

// A current variant of the dab type and radius, a window surface with a
// pattern to invert and an edit area over all of it.
class BrushGhostTest : public ::testing::Test {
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
    uint32_t* p = surface_.pixels();
    for (int32_t i = 0; i < surface_.width() * surface_.height(); ++i)
      p[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    area_.surface = &surface_;
    area_.drawing = QDRect{0, 0, int16_t(surface_.height()), int16_t(surface_.width())};
  }
  void TearDown() override {
    engine_state().globals.current_variant = saved_slot_;
    set_paint_target(nullptr);
    reset_brushcreator_for_tests();
  }
  std::vector<uint32_t> Pixels() const {
    return {surface_.pixels(), surface_.pixels() + surface_.width() * surface_.height()};
  }

  brush_variant variant_;
  brush_variant* variant_ptr_ = nullptr;
  brush_variant** saved_slot_ = nullptr;
  bw::platform::Surface surface_{120, 100};
  EditArea area_;
};

TEST_F(BrushGhostTest, ImageSideFollowsTheDabTypeAndRadius) {
  struct Case {
    int32_t dab_type;
    float radius;
    int32_t side;
    bool outline;  // traced rather than the solid dab
  };
  const Case cases[] = {
      {kDabFlat, 10.0f, 23, true},  // 9 screen pixels after the flat factor
      {kDabCircular, 10.0f, 25, true},
      {kDabCircular, 0.5f, 5, false},  // below one pixel: solid
      {kDabSinglePixel, 10.0f, 1, false},
      {kDabStaticBristle, 10.0f, 22, false},  // always solid, whatever its size
      {28, 10.0f, 0, false},                  // unknown: empty but valid
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dab_type);
    variant_.dab_type = c.dab_type;
    variant_.radius = c.radius;
    CMacBrushGhost ghost(&area_);
    EXPECT_EQ(ghost.BuildImage(), 1);
    EXPECT_TRUE(ghost.valid());
    ASSERT_EQ(ghost.image().side, c.side);
    bool dab_background = false, black = false;
    for (uint32_t p : ghost.image().pixels) {
      dab_background |= p == bc::kGhostDabBackground;
      black |= p == 0;
    }
    EXPECT_EQ(dab_background, !c.outline && c.side > 1);
    if (c.outline) {
      EXPECT_TRUE(black);
    }
  }
}

TEST(GhostOutline, TracesTheOuterRingOneColumnRight) {
  GhostImage dab;
  ASSERT_TRUE(dab.Allocate(7, bc::kGhostDabBackground));
  dab.pixels[2 * 7 + 3] = 0xFF000000u;  // one inside pixel at (3, 2)
  dab.pixels[4 * 7 + 0] = 0xFF000000u;  // one on the left border: its ring reaches column -1
  GhostImage outline;
  ASSERT_TRUE(bc::trace_ghost_outline(dab, &outline));
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 7; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool ring_a = x >= 3 && x <= 5 && y >= 1 && y <= 3 && !(x == 4 && y == 2);
      const bool ring_b = x >= 0 && x <= 2 && y >= 3 && y <= 5 && !(x == 1 && y == 4);
      EXPECT_EQ(outline.at(x, y), ring_a || ring_b ? 0u : bc::kGhostOutlineBackground);
    }
}

TEST_F(BrushGhostTest, DrawingTwiceRestoresTheSurfaceAndMovingDrawsBeforeErasing) {
  const std::vector<uint32_t> before = Pixels();
  CMacBrushGhost ghost(&area_);
  ASSERT_TRUE(ghost.MoveTo(50, 40, false));
  EXPECT_TRUE(ghost.IsShown());
  const std::vector<uint32_t> shown = Pixels();
  EXPECT_NE(shown, before);
  // Only colour bits change: the top byte of the surface stays.
  for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i] >> 24, before[i] >> 24);

  // Same place: nothing drawn.
  const int32_t blits = surface_.blit_count();
  EXPECT_TRUE(ghost.MoveTo(50, 40, false));
  EXPECT_EQ(surface_.blit_count(), blits);

  ASSERT_TRUE(ghost.MoveTo(60, 45, false));
  EXPECT_EQ(surface_.blit_count(), blits + 2);
  ghost.Erase();
  EXPECT_FALSE(ghost.IsShown());
  EXPECT_EQ(Pixels(), before);

  // Partly off the surface and the clip, the blit still undoes itself.
  area_.drawing = QDRect{10, 10, 90, 110};
  ASSERT_TRUE(ghost.MoveTo(2, 95, false));
  ghost.Erase();
  EXPECT_EQ(Pixels(), before);
}

// Whatever draws into the window (the picture, the surround, a scroll)
// draws under a ghost taken off meanwhile and put back at its place, so
// that moving it later erases only what it drew: no outline stays behind.
TEST_F(BrushGhostTest, DrawingIntoTheWindowTakesTheGhostOffAndPutsItBack) {
  GeneralPreferences& g = general_preferences();
  const GeneralPreferences saved = g;
  g.set_u8(gp::kVersion, kGeneralPreferencesVersion);
  g.set_u8(gp::kEnhancedBrushGhost, 0);
  bc::EditAreaGhostKeeper keeper(&area_);
  area_.brush_ghost_keeper = &keeper;
  CBrushGhost* ghost = keeper.Ghost();
  ASSERT_NE(dynamic_cast<CMacBrushGhost*>(ghost), nullptr);
  ASSERT_TRUE(ghost->MoveTo(40, 50, false));
  const auto paint = [&](uint32_t colour) {
    std::fill(surface_.pixels(), surface_.pixels() + surface_.width() * surface_.height(), colour);
  };
  {
    const BrushGhostLifted lifted(&area_);
    EXPECT_FALSE(ghost->IsShown());
    paint(0xFF336699u);
  }
  EXPECT_TRUE(ghost->IsShown());
  EXPECT_NE(Pixels(), std::vector<uint32_t>(Pixels().size(), 0xFF336699u)) << "not put back";
  ASSERT_TRUE(ghost->MoveTo(80, 60, false));
  ghost->Erase();
  EXPECT_EQ(Pixels(), std::vector<uint32_t>(Pixels().size(), 0xFF336699u))
      << "an outline stayed where the ghost was";
  // A ghost that is not shown is left alone, and stays off.
  {
    const BrushGhostLifted lifted(&area_);
    paint(0xFF000000u);
  }
  EXPECT_FALSE(ghost->IsShown());
  EXPECT_EQ(Pixels(), std::vector<uint32_t>(Pixels().size(), 0xFF000000u));
  area_.brush_ghost_keeper = nullptr;
  g = saved;
}

TEST_F(BrushGhostTest, AStaleImageErasesWhatItDrewBeforeTheNewOneIsBuilt) {
  const std::vector<uint32_t> before = Pixels();
  CMacBrushGhost ghost(&area_);
  ASSERT_TRUE(ghost.MoveTo(50, 40, false));
  variant_.radius = 4.0f;
  ghost.Invalidate();
  ASSERT_TRUE(ghost.MoveTo(55, 40, false));
  EXPECT_EQ(ghost.image().side, 13);
  EXPECT_TRUE(ghost.valid());
  ghost.Erase();
  EXPECT_EQ(Pixels(), before);

  // Erase only: the shown ghost goes and the new place is kept.
  ASSERT_TRUE(ghost.MoveTo(30, 30, false));
  ASSERT_TRUE(ghost.MoveTo(70, 20, true));
  EXPECT_FALSE(ghost.IsShown());
  EXPECT_EQ(ghost.last_x(), 70);
  EXPECT_EQ(Pixels(), before);
}

TEST_F(BrushGhostTest, NoGhostWhileWatercolourIsWetOrOutsideTheVisibleRegion) {
  water_color_layer layer;
  layer.dry = 0;
  set_paint_target(&layer);
  CMacBrushGhost ghost(&area_);
  EXPECT_FALSE(ghost.MoveTo(50, 40, false));
  EXPECT_FALSE(ghost.IsShown());
  layer.dry = 1;
  EXPECT_TRUE(ghost.MoveTo(50, 40, false));
  ghost.Erase();
  set_paint_target(nullptr);

  // A covered window: shown is set, but nothing is drawn, and the erase
  // that draws nothing keeps the ghost shown.
  const bw::platform::Region covered;
  area_.visible_region = &covered;
  const std::vector<uint32_t> before = Pixels();
  EXPECT_TRUE(ghost.MoveTo(20, 20, false));
  EXPECT_TRUE(ghost.IsShown());
  EXPECT_EQ(Pixels(), before);
  EXPECT_FALSE(ghost.Draw(20, 20));
}

TEST_F(BrushGhostTest, APaletteKnifeGhostSitsOffThePointerByItsBearing) {
  variant_.dab_type = kDabPaletteKnife;
  variant_.mouse_bearing = 0.0f;  // theta 0: half the side to the left
  CMacBrushGhost ghost(&area_);
  ASSERT_TRUE(ghost.MoveTo(60, 50, false));
  EXPECT_EQ(ghost.knife_dx(), -12);
  EXPECT_EQ(ghost.knife_dy(), 0);
  EXPECT_EQ(ghost.last_x(), 48);
  ghost.Erase();
}

// Radius 375 at 800 % asks for a 6005-pixel side; the image stays within
// the edit area's reach.
TEST(GhostImageLimit, AHugeBrushAtAHighZoomIsCappedAtTheVisibleSize) {
  brush_variant v;
  v.dab_type = kDabCircular;
  v.radius = 375.0f;
  v.thinness = 1.0f;
  v.profile = kProfileRounded;
  v.min_radius_fraction = 1.0f;
  EXPECT_EQ(bc::ghost_dab_size(v.dab_type, bc::ghost_screen_radius(v, 8 << 16)), 6005);
  EditArea area;
  area.drawing = QDRect{0, 0, 900, 1200};
  EXPECT_EQ(bc::ghost_side_limit(&area), 2405);
  EXPECT_EQ(bc::ghost_side_limit(nullptr), bc::kGhostSideLimit);
  // At 400 % (3005 pixels) the dab is rendered into the capped image,
  // centred: its edge passes between the image's sides and corners.
  GhostImage image;
  ASSERT_TRUE(bc::render_ghost_dab(v, nullptr, 4 << 16, bc::ghost_side_limit(&area), &image));
  EXPECT_EQ(image.side, 2405);
  EXPECT_LT(image.at(1202, 600) & 0xFFu, 128u);
  EXPECT_EQ(image.at(0, 0), bc::kGhostDabBackground);
}

TEST_F(BrushGhostTest, TheKeeperMakesTheKindThePreferenceAsksFor) {
  GeneralPreferences& g = general_preferences();
  const GeneralPreferences saved = g;
  g.set_u8(gp::kVersion, kGeneralPreferencesVersion);
  g.set_u8(gp::kEnhancedBrushGhost, 0);
  bc::EditAreaGhostKeeper keeper(&area_);
  CBrushGhost* first = keeper.Ghost();
  EXPECT_NE(dynamic_cast<CMacBrushGhost*>(first), nullptr);
  EXPECT_EQ(keeper.Ghost(), first);
  g.set_u8(gp::kEnhancedBrushGhost, 1);
  EXPECT_NE(dynamic_cast<bc::CMacEnhancedBrushGhost*>(keeper.Ghost()), nullptr);

  // Show ghost is byte 660, the enhanced ghost byte 661; with no record
  // both hold their defaults.
  g.set_u8(gp::kShowBrushGhost, 0);
  EXPECT_FALSE(Quarn::Brushwerk::Tools::brush_ghost_enabled());
  EXPECT_TRUE(Quarn::Brushwerk::Tools::enhanced_brush_ghost_enabled());
  g.set_u8(gp::kVersion, 0);
  EXPECT_TRUE(Quarn::Brushwerk::Tools::brush_ghost_enabled());
  g = saved;
}

TEST_F(BrushGhostTest, AnOpenedWindowsAreaGetsItsGhostUntilTheWindowCloses) {
  install_brushcreator_services();
  canvas document;
  document.edit_area = &area_;
  bw::platform::Window record;
  bw::platform::WindowRef window = &record;
  bc::attach_brush_ghost(&document, window);
  EXPECT_TRUE(area_.shows_brush_outline);
  ASSERT_NE(area_.brush_ghost_keeper, nullptr);
  EXPECT_NE(GetBrushGhost(&area_), nullptr);
  bc::detach_brush_ghost(&document, window);
  document.edit_area = nullptr;
}

// The brush tool shows the ghost as the pointer moves over the area in the
// plain painting mode, and takes it away before the view draws and when
// another tool takes over.
TEST_F(BrushGhostTest, TheBrushToolMovesAndHidesTheGhost) {
  GeneralPreferences& g = general_preferences();
  const GeneralPreferences saved = g;
  g.set_u8(gp::kVersion, kGeneralPreferencesVersion);
  g.set_u8(gp::kShowBrushGhost, 1);
  g.set_u8(gp::kEnhancedBrushGhost, 0);
  bc::EditAreaGhostKeeper keeper(&area_);
  area_.brush_ghost_keeper = &keeper;
  set_current_edit_area(&area_);
  canvas document;
  set_current_picture(&document);
  const std::vector<uint32_t> before = Pixels();
  {
    CBrushTool tool;
    DocEventContext event;
    event.view = &area_;
    event.where = {40, 50};
    tool.AdjustCursor(event);
    ASSERT_NE(keeper.held(), nullptr);
    EXPECT_TRUE(keeper.held()->IsShown());
    EXPECT_NE(Pixels(), before);
    tool.HideFeedback(&area_, false);
    EXPECT_FALSE(keeper.held()->IsShown());
    EXPECT_EQ(Pixels(), before);

    // A tool that takes over (the hand the space bar lends) finds the view
    // without the ghost: it would stay drawn where the hand moves the view
    // from.
    tool.AdjustCursor(event);
    ASSERT_TRUE(keeper.held()->IsShown());
    tool.Deactivate(32);
    EXPECT_FALSE(keeper.held()->IsShown());
    EXPECT_EQ(Pixels(), before);

    // Show brush ghost off: the tool keeps its ordinary cursor.
    g.set_u8(gp::kShowBrushGhost, 0);
    tool.AdjustCursor(event);
    EXPECT_FALSE(keeper.held()->IsShown());
  }
  set_current_picture(nullptr);
  set_current_edit_area(nullptr);
  area_.brush_ghost_keeper = nullptr;
  g = saved;
}

}  // namespace
}  // namespace brush_ghost_test
