// What other areas ask of the selection: whether one is active and the
// rectangle it covers.
#include <gtest/gtest.h>

#include "app/document/selection/SelectionQueries.h"
#include "app/document/selection/selection_fixture.h"

namespace selection_queries_test {
namespace {

using namespace seltest;

bool Same(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST(SelectionQueries, TheMarqueeOrASelectedFrisketIsTheSelection) {
  SelectionDocument d;
  bool floating = true;
  // None: not active, and the bounds are the whole canvas.
  EXPECT_FALSE(document_has_active_selection(d.doc, &floating));
  EXPECT_FALSE(floating);
  EXPECT_TRUE(Same(document_selection_bounds(d.doc), QDRect{0, 0, 100, 100}));
  EXPECT_FALSE(document_has_active_selection(nullptr, &floating));

  // A frisket that is not selected is no selection; a selected member of a
  // group is, bounded by its points rounded outwards and held to the canvas
  // (while a selection is active, as every new selection makes it).
  d.doc->selection_active = 1;
  append_frisket(&d.doc->friskets, square(10, 10, 5));
  EXPECT_FALSE(document_has_active_selection(d.doc, &floating));
  frisket* member = path({{-4, 20}, {30, 20}, {30, 41}, {-4, 41}}, kFrisketSelected);
  member->points[1].x += kPx / 2;  // 30.5: the right edge rounds up
  append_frisket(&d.doc->friskets, group({member}, false));
  EXPECT_TRUE(document_has_active_selection(d.doc, &floating));
  EXPECT_FALSE(floating);
  EXPECT_TRUE(Same(document_selection_bounds(d.doc), QDRect{20, 0, 41, 31}));

  // The mask's outline wins, clipped to the canvas.
  d.doc->has_marquee = 1;
  d.doc->marquee_rect = QDRect{5, 60, 90, 140};
  EXPECT_TRUE(document_has_active_selection(d.doc, nullptr));
  EXPECT_TRUE(Same(document_selection_bounds(d.doc), QDRect{5, 60, 90, 100}));
}

}  // namespace
}  // namespace selection_queries_test
