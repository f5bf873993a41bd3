#include "app/document/document_wiring.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/seam_fixture.h"
#include "app/document/view/EditArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/document/palettes/PaletteRectHooks.h"
#include "platform/toolbox/overlay.h"

namespace {

using bw::platform::OverlayOutline;
using bw::platform::OverlayPoint;
using bw::platform::OverlayRect;

// Keeps what each window's overlay holds, and every call.
class RecordingOverlay : public bw::platform::OutlineOverlay {
 public:
  struct Shown {
    void* window;
    OverlayRect clip;
    OverlayOutline outline;
  };
  void Show(void* window, const OverlayRect& clip, const OverlayOutline& outline) override {
    current = Shown{window, clip, outline};
    has_outline = true;
    ++shows;
  }
  void Clear(void* window) override {
    EXPECT_EQ(window, current.window);
    has_outline = false;
    ++clears;
  }
  Shown current{};
  bool has_outline = false;
  int shows = 0;
  int clears = 0;
};

int g_window = 0;

class DragOutlines : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_drag_outlines_for_tests();
    bw::platform::SetOutlineOverlay(&overlay);
    // Zoom 2 around a view origin of (10, 20): picture fx -> window pixels.
    shown = new canvas();
    shown->view_scale = 2 * 65536;
    const int32_t identity[4] = {0x10000, 0, 0, 0x10000};
    set_view_transform(&shown->view_transform, LongPoint{0, 0}, LongPoint{10 << 16, 20 << 16},
                       shown->view_scale, identity);
    view.document = shown;
    view.window = &g_window;
    view.drawing = QDRect{0, 0, 300, 400};
  }
  void TearDown() override {
    bw::platform::SetOutlineOverlay(nullptr);
    reset_drag_outlines_for_tests();
    release_picture(shown);
  }
  RecordingOverlay overlay;
  canvas* shown = nullptr;
  EditArea view;
};

TEST_F(DragOutlines, NewOutlineReplacesTheShownOneAndEraseLeavesNothing) {
  const QDRect first{10, 20, 30, 40};
  draw_drag_outline(&view, first, false, kOutlineWindowRect);
  ASSERT_TRUE(overlay.has_outline);
  EXPECT_EQ(overlay.current.window, &g_window);
  EXPECT_EQ(overlay.current.clip, (OverlayRect{0, 0, 400, 300}));
  EXPECT_EQ(overlay.current.outline.kind, OverlayOutline::Kind::kFrame);
  EXPECT_EQ(overlay.current.outline.frame, (OverlayRect{20, 10, 40, 30}));
  EXPECT_EQ(drag_outline_state().shown, 1);

  const QDRect second{0, 0, 5, 7};
  draw_drag_outline(&view, second, false, kOutlineLine);
  EXPECT_EQ(overlay.clears, 1);
  EXPECT_EQ(overlay.current.outline.points, (std::vector<OverlayPoint>{{0, 0}, {7, 5}}));
  EXPECT_EQ(drag_outline_state().last_outline.right, 7);

  // Erase only: the window is left as it was, for every kind, and a further
  // erase does not bring the outline back.
  for (int16_t kind : {kOutlineWindowRect, kOutlineViewRect, kOutlineViewOval, kOutlineLine}) {
    draw_drag_outline(&view, second, false, kind);
    draw_drag_outline(&view, second, true, kind);
    EXPECT_FALSE(overlay.has_outline) << kind;
    EXPECT_EQ(drag_outline_state().shown, 0) << kind;
    const int shows = overlay.shows;
    draw_drag_outline(&view, second, true, kind);
    EXPECT_EQ(overlay.shows, shows);
  }
}

TEST_F(DragOutlines, ViewRectangleGoesThroughTheView) {
  draw_drag_outline(&view, QDRect{1, 2, 3, 4}, false, kOutlineViewRect);
  ASSERT_TRUE(overlay.has_outline);
  EXPECT_EQ(overlay.current.outline.kind, OverlayOutline::Kind::kPolygon);
  EXPECT_EQ(overlay.current.outline.points,
            (std::vector<OverlayPoint>{{14, 22}, {18, 22}, {18, 26}, {14, 26}}));
  EXPECT_EQ(drag_outline_state().shown, 1);
}

TEST_F(DragOutlines, OvalIsOneScreenPixelInsideTheRectangle) {
  LongPoint points[51];
  drag_oval_points(QDRect{0, 0, 10, 10}, 0x10000, points);
  // Radii 4.5 px around (4.5, 4.5): the first point is at angle 0.
  EXPECT_EQ(points[0].x, 9 * 65536);
  EXPECT_EQ(points[0].y, 294912);
  double min_x = 1e9, max_x = -1e9, min_y = 1e9, max_y = -1e9;
  for (LongPoint p : points) {
    min_x = std::min(min_x, p.x / 65536.0);
    max_x = std::max(max_x, p.x / 65536.0);
    min_y = std::min(min_y, p.y / 65536.0);
    max_y = std::max(max_y, p.y / 65536.0);
  }
  EXPECT_NEAR(min_x, 0.0, 0.01);
  EXPECT_NEAR(max_x, 9.0, 0.001);
  EXPECT_NEAR(min_y, 0.0, 0.01);
  EXPECT_NEAR(max_y, 9.0, 0.01);
  // The last point (angle 411750, just short of 2 pi) closes the curve.
  EXPECT_NEAR(points[50].x, points[0].x, 256);
  EXPECT_NEAR(points[50].y, points[0].y, 256);

  // At zoom 2 (inverse zoom 0.5) the oval is half a picture pixel smaller.
  drag_oval_points(QDRect{0, 0, 10, 10}, 0x8000, points);
  EXPECT_EQ(points[0].x, 4 * 65536 + 0xC000 + 4 * 65536 + 0xC000);

  draw_drag_outline(&view, QDRect{0, 0, 10, 10}, false, kOutlineViewOval);
  ASSERT_TRUE(overlay.has_outline);
  EXPECT_EQ(overlay.current.outline.points.size(), 51u);
  EXPECT_EQ(overlay.current.outline.points[0], (OverlayPoint{28, 29}));
}

TEST_F(DragOutlines, AViewThatShowsNoCanvasShowsNoViewKinds) {
  reset_drag_outlines_for_tests();
  view.document = nullptr;
  draw_drag_outline(&view, QDRect{0, 0, 10, 10}, false, kOutlineViewOval);
  EXPECT_EQ(overlay.shows, 0);
  EXPECT_EQ(drag_outline_state().shown, 0);
  draw_drag_outline(&view, QDRect{0, 0, 10, 10}, false, 99);
  EXPECT_EQ(drag_outline_state().shown, 0);
}

class RecordingBuddy : public CPalettedBuddy {
 public:
  int32_t Click(void* window, const QDRect& rect, LongPoint where, uint32_t when,
                uint16_t modifiers) override {
    clicked_window = window;
    clicked_rect = rect;
    clicked_where = where;
    clicked_when = when;
    clicked_modifiers = modifiers;
    return 7;
  }
  void Draw(void* window, const QDRect& rect) override {
    drawn_window = window;
    drawn_rect = rect;
    ++draws;
  }
  void* clicked_window = nullptr;
  QDRect clicked_rect{};
  LongPoint clicked_where{};
  uint32_t clicked_when = 0;
  uint16_t clicked_modifiers = 0;
  void* drawn_window = nullptr;
  QDRect drawn_rect{};
  int draws = 0;
};

TEST(PaletteRectHooks, HandToTheBuddyWhenThereIsOne) {
  RecordingBuddy buddy;
  palette_rect_item item{&buddy, &g_window, QDRect{1, 2, 3, 4}};
  EXPECT_EQ(palette_rect_draw_hook(&item), 0);
  EXPECT_EQ(buddy.draws, 1);
  EXPECT_EQ(buddy.drawn_rect.right, 4);

  const palette_click_event event{{5, 6}, 1234, 0x0800};
  EXPECT_EQ(palette_rect_click_hook(&item, &event), 7);
  EXPECT_EQ(buddy.clicked_window, &g_window);
  EXPECT_EQ(buddy.clicked_where.y, 6);
  EXPECT_EQ(buddy.clicked_when, 1234u);
  EXPECT_EQ(buddy.clicked_modifiers, 0x0800);

  palette_rect_item windowless{&buddy, nullptr, {}};
  EXPECT_EQ(palette_rect_draw_hook(&windowless), 0);
  EXPECT_EQ(buddy.draws, 1);
  palette_rect_item lonely{nullptr, &g_window, {}};
  EXPECT_EQ(palette_rect_click_hook(&lonely, &event), 0);
  EXPECT_EQ(palette_rect_click_hook(&item, nullptr), 0);
}

}  // namespace
