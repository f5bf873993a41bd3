// The path adjuster's picking, rubber band, duplication, moves and handle
// transforms on a document's friskets.
#include <gtest/gtest.h>

#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/seam_fixture.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/selection_fixture.h"
#include "app/document/selectionops/PathAdjuster.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"

namespace path_adjuster_test {

using seltest::kPx;

using seltest::count_record;
using seltest::records;

LongPoint px(double x, double y) {
  return LongPoint{int32_t(x * kPx), int32_t(y * kPx)};
}

class PathAdjusterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    c = d.doc;
    ASSERT_TRUE(seltest::show_small_document(c, &view, QDRect{0, 0, 48, 64}));
    set_current_edit_area(&view);
    records() = 0;
    install_seam_member(&DocumentScriptServices::write_script_field, &count_record);
  }
  void TearDown() override {
    set_current_edit_area(nullptr);
    c->edit_area = nullptr;
    reset_document_seams_for_tests();
  }
  frisket* add(frisket* f) {
    append_frisket(&c->friskets, f);
    return f;
  }
  bool active(const frisket* f) { return (f->flags & kFrisketActive) != 0; }

  seltest::SelectionDocument d;
  canvas* c = nullptr;
  EditArea view;
};

TEST_F(PathAdjusterTest, ClicksPickOutlinesFirstThenTheFrisketUnderAHole) {
  frisket* under = add(seltest::square(0, 0, 40));
  frisket* holed = add(seltest::square(10, 10, 20));
  append_frisket(&holed->children, seltest::square(15, 15, 10, kFrisketInverted));
  compute_frisket_bounds(holed);
  frisket* beside = add(seltest::square(46, 0, 10));

  // 1.5 view pixels from the outside frisket's edge at x 40 (zoom 100 %),
  // where nothing else's inside reaches: the edge wins.
  EXPECT_EQ(frisket_under_click(c, px(41.5, 5), kPx), under);
  // Within the holed frisket, 1 pixel from its left edge.
  EXPECT_EQ(frisket_under_click(c, px(11, 20), kPx), holed);
  // At 50 % two view pixels are four picture pixels.
  EXPECT_EQ(frisket_under_click(c, px(44, 5), 2 * kPx), beside);
  EXPECT_EQ(frisket_under_click(c, px(44, 5), kPx), nullptr);
  // In the hole, far from every edge: the frisket under it.
  EXPECT_EQ(frisket_under_click(c, px(20, 20), kPx), under);
}

TEST_F(PathAdjusterTest, ShiftTogglesAndAPlainClickPicksOnlyOne) {
  frisket* a = add(seltest::square(0, 0, 10));
  frisket* b = add(seltest::square(20, 0, 10));
  ASSERT_TRUE(pick_friskets_at(c, px(5, 5), kPx, false));
  ASSERT_TRUE(pick_friskets_at(c, px(25, 5), kPx, true));
  EXPECT_TRUE(active(a) && active(b));
  ASSERT_TRUE(pick_friskets_at(c, px(5, 5), kPx, true));
  EXPECT_FALSE(active(a));
  EXPECT_TRUE(active(b));
  ASSERT_TRUE(pick_friskets_at(c, px(5, 5), kPx, false));
  EXPECT_TRUE(active(a));
  EXPECT_FALSE(active(b));
}

TEST_F(PathAdjusterTest, RubberBandsPickOverlappingFrisketsUnlessTiny) {
  frisket* a = add(seltest::square(0, 0, 10));
  frisket* b = add(seltest::square(20, 0, 10));
  EXPECT_FALSE(pick_friskets_in_rect(c, QDRect{4, 4, 6, 6}, false));
  EXPECT_FALSE(active(a) || active(b));
  EXPECT_TRUE(pick_friskets_in_rect(c, QDRect{2, 8, 5, 25}, false));
  EXPECT_TRUE(active(a) && active(b));
}

TEST_F(PathAdjusterTest, DuplicatesAreActiveCopiesBeforeTheirOriginals) {
  frisket* a = add(seltest::square(0, 0, 10, kFrisketActive));
  frisket* b = add(seltest::square(20, 0, 10));
  duplicate_active_friskets(&c->friskets);
  ASSERT_EQ(list_count(&c->friskets), 3);
  frisket* copy = frisket_of(c->friskets.next);
  EXPECT_NE(copy, a);
  EXPECT_EQ(copy->next, a);
  EXPECT_TRUE(active(copy));
  EXPECT_FALSE(active(a) || active(b));
  // A move then takes only the copy.
  ASSERT_TRUE(move_active_friskets(c, px(3, 0), true));
  EXPECT_EQ(copy->points[0].x, 3 * kPx);
  EXPECT_EQ(a->points[0].x, 0);
  EXPECT_EQ(records(), 1);
  EXPECT_FALSE(move_active_friskets(c, px(0, 0), true));  // no move: nothing recorded
  EXPECT_EQ(records(), 1);
}

TEST_F(PathAdjusterTest, ShiftScaleKeepsTheAspectAndMirroringEndsAtOrientationZero) {
  frisket* f = add(seltest::square(0, 0, 20, kFrisketActive));
  f->points = {px(0, 0), px(20, 0), px(20, 10), px(0, 10), px(0, 0)};
  compute_frisket_bounds(f);
  // Handle 4 (bottom-right) dragged from (20, 10) to (30, 12): uniform by
  // the wider side's factor 1.5.
  ASSERT_TRUE(scale_active_friskets(c, 4, px(20, 10), px(30, 12), true));
  EXPECT_EQ(f->bounds[2], 30 * kPx);
  EXPECT_EQ(f->bounds[3], 15 * kPx);
  // Past the anchor: mirrored, and running the one way again afterwards.
  ASSERT_TRUE(scale_active_friskets(c, 5, px(30, 5), px(-30, 5), false));
  EXPECT_EQ(f->bounds[0], -30 * kPx);
  EXPECT_EQ(f->bounds[2], 0);
  EXPECT_GT(frisket_signed_area(f), 0);
  EXPECT_FALSE(scale_active_friskets(c, 4, px(0, 15), px(0, 15), false));
}

TEST_F(PathAdjusterTest, RotationTurnsThePressPointOntoThePointerAndSkewsShear) {
  frisket* f = add(seltest::square(0, 0, 20, kFrisketActive));
  // A quarter turn about the centre (10, 10): the top-middle goes to the
  // right-middle.
  ASSERT_TRUE(rotate_active_friskets(c, px(10, 0), px(20, 10)));
  for (const LongPoint& p : f->points) {
    EXPECT_NEAR(p.x / double(kPx), p.x < 10 * kPx ? 0 : 20, 0.01);
    EXPECT_NEAR(p.y / double(kPx), p.y < 10 * kPx ? 0 : 20, 0.01);
  }
  frisket* g = add(seltest::square(30, 0, 10, kFrisketActive));
  f->flags &= uint16_t(~kFrisketActive);
  // The bottom handle moved 5 pixels right: the bottom edge shifts by 5, the
  // top stays.
  ASSERT_TRUE(skew_active_friskets(c, 3, px(35, 10), px(40, 10)));
  EXPECT_EQ(g->bounds[0], 30 * kPx);
  EXPECT_EQ(g->bounds[2], 45 * kPx);
  EXPECT_FALSE(skew_active_friskets(c, 3, px(35, 10), px(40, 0)));   // on the anchor line
  EXPECT_FALSE(skew_active_friskets(c, 4, px(35, 10), px(40, 10)));  // corners do not skew
}

}  // namespace path_adjuster_test
