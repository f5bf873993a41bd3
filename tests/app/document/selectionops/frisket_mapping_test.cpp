// Friskets through a frame mapping: the tree's points, and only the friskets
// of the selection.
#include "app/document/selectionops/FrisketMapping.h"

#include <gtest/gtest.h>

#include "app/document/selection/Frisket.h"
#include "app/document/selection/selection_fixture.h"

using namespace seltest;

namespace {

frame_mapping doubling() {
  frame_mapping m;
  m.scale_x = 2 << 16;
  m.scale_y = 2 << 16;
  m.dest_x = 1 << 16;
  return m;
}

TEST(FrisketMapping, MapsTheTreeAndOnlySelectedFriskets) {
  frisket* outline = square(0, 0, 10);
  append_frisket(&outline->children, square(2, 2, 3));
  outline->flags |= kFrisketSelected;
  frisket* other = square(5, 5, 1);
  ListLinks list;
  list_init(&list);
  append_frisket(&list, outline);
  append_frisket(&list, other);

  map_marked_friskets(doubling(), &list);
  // Every point, the closing repeat included, and the hole's too.
  EXPECT_EQ(outline->points[1].x, 21 * kPx);
  EXPECT_EQ(outline->points.back().x, outline->points.front().x);
  const frisket* hole = frisket_of(outline->children.next);
  EXPECT_EQ(hole->points[0].x, 5 * kPx);
  EXPECT_EQ(hole->points[0].y, 4 * kPx);
  // The marks are cleared again; the unselected frisket is untouched.
  EXPECT_EQ(outline->flags & kFrisketMark, 0);
  EXPECT_EQ(other->points[0].x, 5 * kPx);

  // A point count beyond the array maps what is there and reads no further.
  other->point_count = 100;
  map_frisket_tree(doubling(), other);
  EXPECT_EQ(other->points[0].x, 11 * kPx);
  free_frisket_list(&list);
}

}  // namespace
