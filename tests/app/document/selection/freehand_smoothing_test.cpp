// The freehand outline's capture and the smoothing of outlines.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/FreehandOutline.h"
#include "app/document/selectionops/FrisketSmoothing.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "platform/toolbox/surface.h"

namespace freehand_smoothing_test {

using seltest::kPx;
using seltest::square;

class FreehandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    view.surface = &surface;
    view.drawing = view.visible;
    ASSERT_TRUE(create_freehand_outline());
  }
  void TearDown() override { c->edit_area = nullptr; }
  static LongPoint at(int x, int y) { return {x * kPx, y * kPx}; }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  bw::platform::Surface surface{64, 48};
  EditArea view;
};

TEST_F(FreehandTest, CollectsPointsSamplesAndFlagsAndShowsEachPoint) {
  const uint32_t blank = surface.pixel(5, 6);
  add_freehand_point(&view, at(1, 1), 7, 0);  // before begin: nothing
  EXPECT_EQ(freehand_outline()->point_count, 0);

  begin_freehand_outline(&view, at(5, 6), 11);
  add_freehand_point(&view, at(20, 3), 12, 2);
  mark_freehand_corner();
  add_freehand_point(&view, at(9, 30), 13, 0);
  const frisket* f = freehand_outline();
  ASSERT_EQ(f->point_count, 3);
  EXPECT_EQ(f->points[2].x, 9 * kPx);
  EXPECT_EQ(f->points[2].y, 30 * kPx);
  EXPECT_EQ((f->bounds[0] >> 16), 5);
  EXPECT_EQ((f->bounds[1] >> 16), 3);
  EXPECT_EQ((f->bounds[2] >> 16), 20);
  EXPECT_EQ((f->bounds[3] >> 16), 30);
  EXPECT_EQ(freehand_samples()[1], 12);
  // The corner marks the last two points and the next one, which keeps it.
  EXPECT_EQ(freehand_flags()[0], 1);
  EXPECT_EQ(freehand_flags()[1], 1);
  EXPECT_EQ(freehand_flags()[2], 1);
  EXPECT_NE(surface.pixel(5, 6), blank);
  EXPECT_NE(surface.pixel(9, 30), blank);
  EXPECT_EQ(surface.pixel(6, 6), blank);

  // A new outline starts over with fresh flags.
  begin_freehand_outline(&view, at(2, 2), 0);
  EXPECT_EQ(freehand_outline()->point_count, 1);
  EXPECT_EQ(freehand_flags()[1], 0);
}

TEST_F(FreehandTest, IgnoresPointsBeyondTheBlockAndRenamesOnReset) {
  begin_freehand_outline(nullptr, at(0, 0), 0);
  for (int i = 1; i <= kFreehandMostPoints; ++i) add_freehand_point(nullptr, {i * 256, 0}, i, 0);
  const frisket* f = freehand_outline();
  EXPECT_EQ(f->point_count, kFreehandMostPoints);
  EXPECT_EQ(f->points.back().x, (kFreehandMostPoints - 1) * 256);
  mark_freehand_corner();  // the next slot lies past the block
  EXPECT_EQ(freehand_flags()[kFreehandMostPoints - 1], 1);

  const std::string before = f->name.ToStdString();
  reset_freehand_outline();
  EXPECT_EQ(f->point_count, 0);
  EXPECT_NE(f->name.ToStdString(), before);
}

// The points of each edge class (R = 10 pixels): a 100-pixel side gets four
// points at quarter-radius steps from each end (the step scaled by R / L
// truncated to 16.16, so 655300 units rather than 655360), a 12-pixel side
// is split in five, one below R / 4 is kept whole.
TEST(SmoothingSamples, SplitEdgesByTheirLength) {
  frisket* big = square(0, 0, 100);
  const std::vector<LongPoint> q = smoothing_samples(big);
  ASSERT_EQ(q.size(), 4u * 9 + 1);
  const int32_t expected[9] = {0,
                               163825,
                               327650,
                               491475,
                               655300,
                               100 * kPx - 655300,
                               100 * kPx - 491475,
                               100 * kPx - 327650,
                               100 * kPx - 163825};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(q[size_t(i)].x, expected[i]) << i;
    EXPECT_EQ(q[size_t(i)].y, 0) << i;
  }
  EXPECT_EQ(q[9].x, 100 * kPx);  // the next edge starts at its corner
  EXPECT_EQ(q[10].y, 163825);
  free_frisket(big);

  frisket* mid = seltest::path({{0, 0}, {12, 0}, {0, 1}});
  const std::vector<LongPoint> m = smoothing_samples(mid);
  EXPECT_EQ(m[1].x, 12 * kPx / 5);
  EXPECT_EQ(m[4].x, 4 * 12 * kPx / 5);
  free_frisket(mid);

  frisket* tiny = seltest::path({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  EXPECT_EQ(smoothing_samples(tiny).size(), 5u);
  free_frisket(tiny);
}

TEST(SmoothFrisket, RoundsCornersAndKeepsStraightRuns) {
  frisket* f = square(0, 0, 100);
  append_frisket(&f->children, square(40, 40, 20, kFrisketInverted));
  smooth_frisket(f);
  ASSERT_GT(f->point_count, 4);
  EXPECT_EQ(f->points.back().x, f->points.front().x);
  EXPECT_EQ(f->points.back().y, f->points.front().y);
  int on_top_line = 0;
  for (const LongPoint& p : f->points) {
    // Nothing leaves the square, and no point stays at a corner.
    EXPECT_GE(p.x, 0);
    EXPECT_LE(p.x, 100 * kPx);
    EXPECT_GE(p.y, 0);
    EXPECT_LE(p.y, 100 * kPx);
    EXPECT_FALSE(p.x < kPx / 2 && p.y < kPx / 2) << p.x << "," << p.y;
    if (p.y == 0) on_top_line += 1;
  }
  // The straight run between the rounded corners stays on the side's line,
  // its middle points thinned away; the corner moves in along its diagonal.
  EXPECT_EQ(on_top_line, 2);
  EXPECT_GT(f->points[0].x, kPx / 2);
  EXPECT_EQ(f->points[0].x, f->points[0].y);
  EXPECT_EQ(f->flags & kFrisketMark, 0);
  // The hole was smoothed too, and the bounds follow the new points.
  const frisket* hole = frisket_of(f->children.next);
  EXPECT_GT(hole->point_count, 4);
  EXPECT_GT(f->bounds[0], -kPx);
  free_frisket(f);

  // An outline smaller than half a pixel after averaging merges to a point.
  frisket* speck = seltest::path({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  smooth_frisket(speck);
  EXPECT_LT(speck->point_count, 4);
  EXPECT_EQ(speck->points.size(), size_t(speck->point_count) + 1);
  free_frisket(speck);
}

TEST_F(FreehandTest, SmoothingCommandChangesOnlyActiveOutlines) {
  frisket* active = square(4, 4, 40, kFrisketActive | kFrisketSelected);
  frisket* other = square(50, 4, 10, kFrisketSelected);
  // A closed active group: its members are smoothed one by one.
  frisket* g = seltest::group({square(2, 30, 12)}, false, kFrisketActive);
  append_frisket(&c->friskets, active);
  append_frisket(&c->friskets, other);
  append_frisket(&c->friskets, g);
  smooth_friskets(&view);
  EXPECT_GT(active->point_count, 4);
  EXPECT_EQ(other->point_count, 4);
  EXPECT_GT(frisket_of(g->children.next)->point_count, 4);
  // The mask follows: the old square's corner is outside now, its middle in.
  auto mask = [&](int x, int y) {
    return GetPicturePixel(c->colour_plane.GetPicture(), int16_t(y), int16_t(x)) >> 24;
  };
  EXPECT_EQ(mask(24, 24), 0u);
  EXPECT_EQ(mask(4, 4), 255u);

  // Without an active outline nothing changes.
  active->flags = kFrisketSelected;
  g->flags = 0;
  const int16_t count = active->point_count;
  smooth_friskets(&view);
  EXPECT_EQ(active->point_count, count);
}

// The menu command saves the selection for undo first, and only when it
// has something to smooth.
TEST_F(FreehandTest, SmoothSelectionMakesAnUndoEntry) {
  frisket* f = square(4, 4, 40, kFrisketSelected);
  append_frisket(&c->friskets, f);
  set_current_edit_area(&view);
  smooth_selection();
  EXPECT_TRUE(list_is_empty(&c->undo_list));
  f->flags |= kFrisketActive;
  smooth_selection();
  EXPECT_GT(f->point_count, 4);
  EXPECT_TRUE(top_undo_entry_is(c, kUndoSelection, 232));
  set_current_edit_area(nullptr);
}

}  // namespace freehand_smoothing_test
