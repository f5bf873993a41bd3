// Who gets a mouse event over a document window, on headless windows with
// real edit areas: the busy tool, the space-bar gestures, the ruler band,
// the cursor over current and background documents, the Info position and
// the handle hit test.
#include "app/views/EditAreaMouse.h"
#include "app/views/ViewTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/document/seam_fixture.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "app/views/DocEventContexts.h"
#include "app/views/DocWindowEvents.h"
#include "app/views/DocWindowSeams.h"
#include "app/views/ViewZoom.h"
#include "app/views/views_wiring.h"
#include "platform/os/clock.h"
#include "platform/toolbox/cursor.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"
#include "platform/toolbox/window_classes.h"
#include "tests/support/data_source_log.h"

namespace bp = bw::platform;
namespace bv = bw::views;
namespace tools = Quarn::Brushwerk::Tools;
using tools::CTool;
using tools::get_current_tool_object;
using tools::ToolManager;

namespace edit_area_mouse_test {
namespace {

class CountingTool : public CTool {
 public:
  explicit CountingTool(int16_t id, int* downs, int* cursors) : downs_(downs), cursors_(cursors) {
    tool_id = id;
  }
  void MouseDown(const DocEventContext&) override { ++*downs_; }
  void AdjustCursor(const DocEventContext&) override { ++*cursors_; }
  void ResetClickState() override {}

 private:
  int* downs_;
  int* cursors_;
};

class EditAreaMouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bp::SetVirtualTickCount(5000);
    reset_data_source_bridge_for_tests();
  }
  void TearDown() override {
    for (BwrkPlatformEditArea* a : areas_) delete a;
    for (canvas* c : pictures_) release_picture(c);
    set_current_edit_area(nullptr);
    reset_views_for_tests();
    tools::reset_tool_manager_for_tests();
    bp::reset_pointer_events_for_tests();
    bp::reset_events_for_tests();
    bp::reset_windows_for_tests();
    bp::reset_cursor_for_tests();
    bp::ClearVirtualTickCount();
  }
  // A 40 x 30 picture in a 200 x 100 window at `left`, 50; the first one
  // made is current and in front.
  BwrkPlatformEditArea& Area(int32_t left = 100) {
    canvas* c = NewPicture(30, 40, nullptr, 0xFFFFFFFFu, false);
    pictures_.push_back(c);
    bp::WindowRef w =
        bp::NewWindow(bp::RegionRect{left, 50, left + 200, 150}, "", true, 0, true, true, 0);
    auto* area = new BwrkPlatformEditArea(LongRect{0, 0, 200, 100}, c, w, false);
    areas_.push_back(area);
    if (areas_.size() == 1) SetCurrentEditArea(area);
    return *area;
  }
  // A recording tool of `id` as the current tool.
  void UseTool(int16_t id) {
    register_tools_area_tools();  // the tools it lends
    register_view_tools();
    tools::reset_tool_manager_for_tests(
        std::make_unique<ToolManager>(std::make_unique<CountingTool>(id, &downs_, &cursors_)));
  }
  static DocEventContext At(BwrkEditArea& area, int32_t h, int32_t v, uint32_t modifiers = 0) {
    DocEventContext c;
    DocEventInitFromWindow(&c, area.platform_window(), DocEventPosition{v, h}, true, modifiers);
    return c;
  }

  std::vector<canvas*> pictures_;
  std::vector<BwrkPlatformEditArea*> areas_;
  int downs_ = 0;
  int cursors_ = 0;
};

int g_field_commits = 0;

TEST_F(EditAreaMouseTest, ABusyToolGetsNoNewClickAndTheScrollBarsTakeNone) {
  BwrkPlatformEditArea& area = Area();
  UseTool(tools::kBrushTool);
  g_field_commits = 0;
  install_seam_member(&DocWindowShellServices::commit_palette_field, [] { ++g_field_commits; });
  get_current_tool_object()->tracking = 1;
  EXPECT_TRUE(bv::is_drawing_busy());
  EXPECT_EQ(bv::route_document_mouse_down(At(area, 20, 10)), bv::MouseDownRoute::kIgnored);
  EXPECT_EQ(g_field_commits, 0);
  get_current_tool_object()->tracking = 0;
  EXPECT_FALSE(bv::is_drawing_busy());
  // The palette field being typed in ends before the tool sees the press.
  EXPECT_EQ(bv::route_document_mouse_down(At(area, 20, 10)), bv::MouseDownRoute::kTool);
  EXPECT_EQ(g_field_commits, 1);
  // The scroll bar strip on the right is not the edit area's.
  EXPECT_EQ(bv::route_document_mouse_down(At(area, 190, 10)), bv::MouseDownRoute::kConsumed);
  EXPECT_EQ(downs_, 1);
}

// A tool whose release leaves its busy flag as it was.
class StickyTool : public CTool {
 public:
  StickyTool() { tool_id = tools::kBrushTool; }
  void MouseUp(const DocEventContext&) override {}
};

TEST_F(EditAreaMouseTest, AReleaseLeavesTheToolIdle) {
  BwrkPlatformEditArea& area = Area();
  tools::reset_tool_manager_for_tests(
      std::make_unique<ToolManager>(std::make_unique<StickyTool>()));
  get_current_tool_object()->tracking = 1;
  bv::document_mouse_up(At(area, 20, 10));
  EXPECT_EQ(get_current_tool_object()->tracking, 0);
  EXPECT_FALSE(bv::is_drawing_busy());
}

TEST_F(EditAreaMouseTest, TheRulerBandAddsAGuideOnlyWhenRulersAreShown) {
  BwrkPlatformEditArea& area = Area();
  canvas* c = pictures_[0];
  UseTool(tools::kBrushTool);
  // Without rulers a click at the top is the tool's.
  EXPECT_EQ(bv::route_document_mouse_down(At(area, 60, 5)), bv::MouseDownRoute::kTool);
  c->ruler_settings->shown = 1;
  c->guides->shown = 1;
  bp::SetMouseCoalescingEnabled(false);
  bp::PointerEvent p;
  p.hasLocation = true;
  p.kind = bp::kMouseDragged;
  // Into the middle of the picture (the window's origin is 100, 50).
  const QDPoint middle = EditAreaPictureToView(area, QDPoint{15, 20});
  p.h = middle.h + 100;
  p.v = middle.v + 50;
  bp::PostPointerEvent(p);
  p.kind = bp::kMouseUp;
  bp::PostPointerEvent(p);
  EXPECT_EQ(bv::route_document_mouse_down(At(area, 60, 5)), bv::MouseDownRoute::kConsumed);
  EXPECT_EQ(guide_count(c), 1);
  EXPECT_EQ(downs_, 1);
}

TEST_F(EditAreaMouseTest, TheSpaceBarZoomsRotatesOrLendsTheHand) {
  BwrkPlatformEditArea& area = Area();
  canvas* c = pictures_[0];
  UseTool(tools::kBrushTool);
  bp::set_key_down(bp::kSpaceBarKeyCode, true);
  const int32_t start = c->view_scale;
  EXPECT_EQ(bv::route_document_mouse_down(At(area, 40, 30, kModifierCommand)),
            bv::MouseDownRoute::kConsumed);
  EXPECT_GT(c->view_scale, start);
  EXPECT_EQ(bv::route_document_mouse_down(At(area, 40, 30, kModifierCommand | kModifierOption)),
            bv::MouseDownRoute::kConsumed);
  EXPECT_EQ(c->view_scale, start);
  // A quick still Option click resets a rotated view.
  bv::apply_view_rotation(&area, 1.0);
  ASSERT_NE(c->rotation, 0);
  EXPECT_EQ(bv::route_document_mouse_down(At(area, 80, 30, kModifierOption)),
            bv::MouseDownRoute::kConsumed);
  EXPECT_EQ(c->rotation, 0);
  EXPECT_EQ(downs_, 0);
  // Neither key: the hand tool is lent while the space bar is down.
  EXPECT_TRUE(bv::space_bar_cursor(At(area, 40, 30)));
  EXPECT_EQ(get_current_tool_object()->tool_id, tools::kHandTool);
  bp::set_key_down(bp::kSpaceBarKeyCode, false);
  EXPECT_FALSE(bv::space_bar_cursor(At(area, 40, 30)));
  EXPECT_EQ(get_current_tool_object()->tool_id, tools::kBrushTool);
}

// The first move after the space bar's release gives the lent hand back
// and goes on with the tool given back: the hand is gone by then (the move
// used it, and the program crashed when a painter let go of the space bar).
TEST_F(EditAreaMouseTest, AMoveAfterTheSpaceBarsReleaseGoesToTheToolGivenBack) {
  BwrkPlatformEditArea& area = Area();
  UseTool(tools::kBrushTool);
  bp::SelectWindow(area.platform_window());
  bp::set_key_down(bp::kSpaceBarKeyCode, true);
  bv::document_mouse_moved(At(area, 40, 30));
  ASSERT_EQ(get_current_tool_object()->tool_id, tools::kHandTool);
  bp::set_key_down(bp::kSpaceBarKeyCode, false);
  const int before = cursors_;
  bv::document_mouse_moved(At(area, 41, 30));
  EXPECT_EQ(get_current_tool_object()->tool_id, tools::kBrushTool);
  EXPECT_EQ(cursors_ - before, 1);
}

TEST_F(EditAreaMouseTest, TheSpaceBarCursorFollowsTheKeys) {
  BwrkPlatformEditArea& area = Area();
  UseTool(tools::kBrushTool);
  bp::set_key_down(bp::kSpaceBarKeyCode, true);
  struct Case {
    uint32_t modifiers;
    int32_t cursor;
  };
  for (const Case& k : {Case{kModifierCommand, bv::kCursorSpaceZoomIn},
                        Case{kModifierCommand | kModifierOption, bv::kCursorSpaceZoomOut},
                        Case{kModifierOption, bv::kCursorSpaceRotate}}) {
    EXPECT_TRUE(bv::space_bar_cursor(At(area, 40, 30, k.modifiers)));
    EXPECT_EQ(bp::CurrentCursorId(), k.cursor) << k.modifiers;
  }
}

TEST_F(EditAreaMouseTest, TheInfoPositionIsPublishedOncePerPictureMove) {
  BwrkPlatformEditArea& area = Area();
  UseTool(tools::kBrushTool);
  bp::SelectWindow(area.platform_window());
  bwtest::DataSourceLog log;
  auto published = [&log] {
    int n = 0;
    for (const auto& call : log.calls) n += call.id == kDataSourceInfoXY;
    return n;
  };
  bv::document_mouse_moved(At(area, 40, 30));
  const QDPoint first = info_cursor_position();
  bv::document_mouse_moved(At(area, 40, 30));
  EXPECT_EQ(published(), 1);
  bv::document_mouse_moved(At(area, 41, 30));
  EXPECT_EQ(published(), 2);
  EXPECT_EQ(info_cursor_position().h, first.h + 1);
  EXPECT_EQ(cursors_, 3);
  // Off the edit area: the arrow, and nothing published.
  bv::document_mouse_moved(At(area, 195, 30));
  EXPECT_EQ(published(), 2);
  EXPECT_EQ(bp::CurrentCursorId(), -1);
}

// A palette clicked after the document (the toolbox, to choose the brush)
// leaves the document following the pointer; a dialog in front does not.
TEST_F(EditAreaMouseTest, TheDocumentUnderAPaletteFollowsThePointer) {
  BwrkPlatformEditArea& area = Area();
  UseTool(tools::kBrushTool);
  bp::SelectWindow(area.platform_window());
  struct Case {
    int16_t window_class;
    bool follows;
  };
  for (const Case& k :
       {Case{bp::kFloatingWindowClass, true}, Case{bp::kMovableModalWindowClass, false}}) {
    bp::WindowRef in_front =
        bp::NewWindow(bp::RegionRect{600, 400, 700, 500}, "", true, 0, true, true, 0);
    bp::SetWindowClass(in_front, k.window_class);
    bp::SelectWindow(in_front);
    ASSERT_EQ(bp::FrontWindow(), in_front);
    const int before = cursors_;
    bv::document_mouse_moved(At(area, 40, 30));
    EXPECT_EQ(cursors_ - before, k.follows ? 1 : 0) << k.window_class;
    bp::DisposeWindow(in_front);
  }
}

TEST_F(EditAreaMouseTest, ABackgroundDocumentShowsTheSamplingCursorForSamplingKeys) {
  Area();
  BwrkPlatformEditArea& background = Area(400);
  struct Case {
    int16_t tool;
    uint32_t modifiers;
    int32_t cursor;
  };
  for (const Case& k :
       {Case{tools::kBrushTool, kModifierOption, 204},
        Case{tools::kBrushTool, kModifierOption | kModifierShift, -1},
        Case{tools::kFillTool, kModifierOption, 204}, Case{tools::kBrushTool, 0, -1},
        Case{tools::kDropperTool, kModifierShift, 204}}) {
    UseTool(k.tool);
    bv::document_mouse_moved(At(background, 40, 30, k.modifiers));
    EXPECT_EQ(bp::CurrentCursorId(), k.cursor) << k.tool << " " << k.modifiers;
  }
  UseTool(tools::kDropperTool);
  bv::document_mouse_moved(At(background, 190, 30));  // over the scroll bar
  EXPECT_EQ(bp::CurrentCursorId(), -1);
}

TEST_F(EditAreaMouseTest, RotationSnapsToZeroOrQuarterTurns) {
  constexpr double pi = std::numbers::pi;
  const double deg = pi / 180;
  struct Case {
    double angle;
    bool quarter;
    double snapped;
  };
  for (const Case& k :
       {Case{3 * deg, false, 0}, Case{358 * deg, false, 0}, Case{6 * deg, false, 6 * deg},
        Case{50 * deg, true, pi / 2}, Case{44 * deg, true, 0}, Case{200 * deg, true, pi},
        Case{300 * deg, true, 3 * pi / 2}, Case{314 * deg, true, 3 * pi / 2},
        Case{316 * deg, true, 0}, Case{340 * deg, true, 0}}) {
    EXPECT_DOUBLE_EQ(bv::snap_rotation(k.angle, k.quarter), k.snapped) << k.angle / deg;
  }
}

TEST_F(EditAreaMouseTest, HandlesOfASmallRectangleAreCornersFirst) {
  BwrkPlatformEditArea& area = Area();
  // A 2 x 2 rectangle at picture (10, 10) with a 4-pixel margin at 100 %.
  const LongRect r{10 << 16, 10 << 16, 12 << 16, 12 << 16};
  const QDPoint origin = EditAreaPictureToView(area, QDPoint{10, 10});
  auto at = [&](int dh, int dv) {
    return bv::hit_test_rect_handles(area, QDPoint{int16_t(origin.v + dv), int16_t(origin.h + dh)},
                                     r, 4);
  };
  // The margin overlaps the whole rectangle: the top-left corner wins
  // everywhere within it, and the far corners only beyond it.
  for (int d : {-3, 0, 1, 2, 3}) {
    EXPECT_EQ(at(d, 0), 1) << d;
    EXPECT_EQ(at(0, d), 1) << d;
  }
  EXPECT_EQ(at(5, 0), 3);
  EXPECT_EQ(at(0, 5), 7);
  EXPECT_EQ(at(5, 5), 5);
  EXPECT_EQ(at(-5, 0), 0);
  EXPECT_EQ(at(0, 7), 0);
  EXPECT_EQ(bv::hit_test_rect_handles(area, origin, LongRect{}, 4), 0);
  // A large rectangle has edges and an inside.
  const LongRect big{10 << 16, 10 << 16, 30 << 16, 25 << 16};
  EXPECT_EQ(
      bv::hit_test_rect_handles(area, QDPoint{int16_t(origin.v), int16_t(origin.h + 10)}, big, 4),
      2);
  EXPECT_EQ(
      bv::hit_test_rect_handles(area, QDPoint{int16_t(origin.v + 7), int16_t(origin.h)}, big, 4),
      8);
  EXPECT_EQ(bv::hit_test_rect_handles(area, QDPoint{int16_t(origin.v + 7), int16_t(origin.h + 10)},
                                      big, 4),
            9);
}

}  // namespace
}  // namespace edit_area_mouse_test
