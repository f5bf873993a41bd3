// The rubber band of the selection clicks: its minimum size, the point mode
// (anchors inside, curve segments crossing), the whole-shape mode with its
// compound members and shift, the corner test of a flattened piece, the
// overlay it is shown on and the Info position it publishes.
#include "app/shapes/ShapeRubberBand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/document/selection/selection_fixture.h"
#include "app/document/tree_fixture.h"
#include "app/document/view/ViewState.h"
#include "app/services/DataSourceBridge.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapeSelection.h"
#include "app/tools/DocEventContext.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/overlay.h"
#include "shape_fixture.h"

namespace shape_rubber_band_test {

using namespace shapes_test;

struct XY {
  int32_t x, y;
};

// What the window's overlay was asked to show and when it was cleared.
struct OverlayLog : bw::platform::OutlineOverlay {
  int shown = 0;
  int cleared = 0;
  bool on_screen = false;
  std::vector<bw::platform::OverlayPoint> last;
  void forget() {
    shown = cleared = 0;
    on_screen = false;
    last.clear();
  }
  void Show(void*, const bw::platform::OverlayRect&,
            const bw::platform::OverlayOutline& outline) override {
    ++shown;
    on_screen = true;
    last = outline.points;
  }
  void Clear(void*) override {
    ++cleared;
    on_screen = false;
  }
};

// A curve from (10, 40) to (50, 40) bulging up to y = 17.5 in its middle.
std::unique_ptr<shape> arch() {
  auto s = polygon({{10, 40}, {50, 40}}, true);
  ShapeOutlinePoint* p = shape_points(s.get());
  p[0].c1x = px(10);
  p[0].c1y = px(10);
  p[0].c2x = px(50);
  p[0].c2y = px(10);
  rewrite_closing_copy(s.get());
  return s;
}

class RubberBand : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    view.drawing = QDRect{0, 0, 48, 64};
    view.window = &window;
    set_current_edit_area(&view);
    bw::platform::SetMouseCoalescingEnabled(false);
    bw::platform::SetOutlineOverlay(&overlay);
    register_shape_layer_kind();
  }
  void TearDown() override {
    while (bw::platform::TakePendingMouseEvent(bw::platform::kMouseUp) ||
           bw::platform::TakePendingMouseEvent(bw::platform::kMouseDragged)) {
    }
    bw::platform::SetOutlineOverlay(nullptr);
    bw::platform::SetMouseCoalescingEnabled(true);
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_shape_rubber_band_for_tests();
    reset_shape_selection_for_tests();
    reset_shape_paths_for_tests();
    reset_shape_geometry_for_tests();
    reset_data_source_bridge_for_tests();
  }
  shape* add(std::unique_ptr<shape> s) { return add_shape_layer(c, std::move(s)); }
  DocEventContext event(XY at, bool shift = false) {
    DocEventContext e;
    e.document = c;
    e.view = &view;
    e.where = {at.y, at.x};
    e.global_where = {at.y + 200, at.x + 100};
    e.picture_where = {at.y, at.x};
    e.modifiers = shift ? kModifierShift : 0;
    e.when = bw::platform::TickCount();
    return e;
  }
  static void queue_drag(XY to) {
    for (uint32_t kind : {bw::platform::kMouseDragged, bw::platform::kMouseUp}) {
      bw::platform::PointerEvent e;
      e.kind = kind;
      e.hasLocation = true;
      e.h = to.x + 100;
      e.v = to.y + 200;
      bw::platform::PostPointerEvent(e);
    }
  }
  // One character per point: x selected, h handles shown, b both, . none.
  static std::string bits(shape* s) {
    std::string out;
    for (int16_t i = 0; i < s->point_count; ++i) {
      const int32_t f = shape_points(s)[i].flags;
      const bool sel = (f & kPointSelected) != 0, shown = (f & kPointHandlesShown) != 0;
      out += sel && shown ? 'b' : sel ? 'x' : shown ? 'h' : '.';
    }
    return out;
  }
  static IntRect rect(double l, double t, double r, double b) {
    return IntRect{px(l), px(t), px(r), px(b)};
  }

  doctest::Document d;
  canvas* c = nullptr;
  EditArea view;
  int window = 0;
  OverlayLog overlay;
};

TEST_F(RubberBand, ABandBelowThreeViewPixelsIsAClick) {
  struct Case {
    XY to;
    int32_t zoom;  // inverse zoom, 16.16
    const char* expected;
  } cases[] = {
      {{22, 22}, 0x10000, ".."},  // 2 x 2 view pixels
      {{23, 21}, 0x10000, "b."},  // 3 pixels across
      {{21, 23}, 0x10000, "b."},  // 3 pixels down
      {{23, 23}, 0x20000, ".."},  // 3 picture pixels are 1.5 view pixels at 200 %
  };
  for (const Case& k : cases) {
    shape* s = add(polygon({{21, 21}, {40, 40}}, true));
    view.inverse_zoom = k.zoom;
    overlay.forget();
    queue_drag(k.to);
    const DocEventContext e = event({20, 20});
    track_point_marquee(&e, false);
    EXPECT_EQ(bits(s), k.expected) << k.to.x << "," << k.to.y;
    EXPECT_GT(overlay.shown, 0);
    EXPECT_FALSE(overlay.on_screen) << "the band is cleared after the release";
    const QDPoint info = info_cursor_position();
    EXPECT_EQ(info.h, k.to.x) << "the corner is the Info position";
    EXPECT_EQ(info.v, k.to.y);
    s->flags |= kShapeHitExcluded;
  }
}

TEST_F(RubberBand, PointModeSelectsAnchorsInsideAndShowsHandlesOfCrossedCurves) {
  shape* s = add(arch());
  struct Case {
    IntRect band;
    const char* expected;
    const char* what;
  } cases[] = {
      {rect(25, 15, 35, 20), "h.", "over the middle of the curve: its handles, no anchor"},
      {rect(25, 25, 35, 35), "..", "under the arch, inside its control polygon"},
      {rect(5, 5, 55, 45), "bx", "the whole shape: every anchor, every curve's handles"},
      {rect(45, 35, 55, 45), "hx", "the end anchor, and so the curve reaching it"},
  };
  for (const Case& k : cases) {
    begin_point_selection(false, false, c);
    select_points_in_rect(c, k.band);
    EXPECT_EQ(bits(s), k.expected) << k.what;
  }
}

TEST_F(RubberBand, TheCornerTestTellsOnWhichSideOfAPieceTheBandLies) {
  // Straight sides flatten to one piece whose ends lie outside the band, so
  // only the corner decides.
  struct Case {
    Pt from, to;
    IntRect band;
    bool crosses;
  } cases[] = {
      {{10, 10}, {40, 40}, rect(20, 0, 35, 15), false},   // above a falling line
      {{10, 10}, {40, 40}, rect(20, 15, 30, 30), true},   // across it, from above
      {{10, 10}, {40, 40}, rect(15, 18, 22, 45), true},   // across it, its corner below
      {{10, 10}, {40, 40}, rect(12, 30, 22, 45), false},  // below it
      {{10, 40}, {40, 10}, rect(0, 0, 20, 20), false},    // above a rising line
      {{10, 40}, {40, 10}, rect(20, 20, 30, 45), true},   // across it
      {{40, 10}, {10, 40}, rect(20, 20, 30, 45), true},   // the same line drawn back
      {{10, 40}, {40, 10}, rect(30, 30, 45, 45), false},  // below it
      {{45, 5}, {45, 45}, rect(40, 22, 50, 30), true},    // a vertical side, either way
      {{45, 45}, {45, 5}, rect(40, 22, 50, 30), true},
      {{45, 45}, {45, 5}, rect(46, 22, 50, 30), false},
  };
  for (const Case& k : cases) {
    auto s = polygon({k.from, k.to}, true);
    const ShapeOutlinePoint* p = shape_points(s.get());
    EXPECT_EQ(segment_crosses_rect(p[0], p[1], k.band), k.crosses)
        << k.from.x << "," << k.from.y << " band " << k.band.left / 65536 << ","
        << k.band.top / 65536;
  }
  EXPECT_TRUE(point_side_of_line({0, -px(1)}, {0, 0}, {px(1), 0}));
  EXPECT_FALSE(point_side_of_line({0, px(1)}, {0, 0}, {px(1), 0}));
}

TEST_F(RubberBand, TheWholeShapeModeTakesTheShapeWithItsMembersAndShiftGivesThemBack) {
  shape* outer = add(polygon({{5, 5}, {45, 5}, {45, 45}, {5, 45}}, false));
  add_member(outer, polygon({{15, 15}, {25, 15}, {25, 25}}, false));
  shape* member = static_cast<shape*>(queue_of(outer->compound_members.next));
  shape* other = add(polygon({{52, 40}, {60, 40}}, true));
  compute_shape_bounds(outer);
  // Across the outer path's right side only, away from every anchor.
  queue_drag({50, 30});
  DocEventContext e = event({40, 22});
  group_selection_click(&e);
  EXPECT_EQ(bits(outer), "xxxx");
  EXPECT_EQ(bits(member), "xxx");
  EXPECT_EQ(bits(other), "..");
  EXPECT_NE(outer->selected, 0) << "the layer selection follows the points";
  queue_drag({50, 30});
  e = event({40, 22}, true);
  group_selection_click(&e);
  EXPECT_EQ(bits(outer), "....");
  EXPECT_EQ(bits(member), "...");
}

TEST_F(RubberBand, ThePointClickOnEmptyCanvasDragsABandAroundAShape) {
  shape* s = add(polygon({{20, 20}, {30, 20}, {30, 30}, {20, 30}}, false));
  queue_drag({40, 40});
  const DocEventContext e = event({10, 10});
  direct_selection_click(&e);
  EXPECT_EQ(bits(s), "bbbb") << "every anchor, and the handles of every side";
}

}  // namespace shape_rubber_band_test
