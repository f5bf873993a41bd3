#include <gtest/gtest.h>

#include <climits>

#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"
#include "app/document/selection/selection_fixture.h"

using namespace seltest;

namespace {

LongPoint tree_point(double x, double y) {
  return {int32_t(x * kPx), int32_t(y * kPx)};
}

}  // namespace

TEST(FrisketTree, OrientationReversalAndNestedDirections) {
  // Right, down, left, up on the screen: clockwise, direction 0.
  frisket* f = square(0, 0, 10);
  EXPECT_EQ(frisket_orientation(f), 0);
  reverse_frisket_points(f);
  EXPECT_EQ(frisket_orientation(f), 1);
  EXPECT_EQ(f->points.back().x, f->points.front().x);
  EXPECT_EQ(f->points.back().y, f->points.front().y);
  EXPECT_EQ(f->points[1].x, 0);  // now running down the left side first
  EXPECT_EQ(f->points[1].y, 10 * kPx);
  frisket* empty = frisket_init();
  EXPECT_EQ(frisket_orientation(empty), 1);
  reverse_frisket_points(empty);  // nothing to reverse
  free_frisket(empty);

  // Outline, its hole, the hole's own hole: all listed the same way, they
  // end up alternating.
  frisket* hole = square(2, 2, 6);
  frisket* inner = square(4, 4, 2);
  append_frisket(&hole->children, inner);
  append_frisket(&f->children, hole);
  set_frisket_orientation(f, 0);
  EXPECT_EQ(frisket_orientation(f), 0);
  EXPECT_EQ(frisket_orientation(hole), 1);
  EXPECT_EQ(frisket_orientation(inner), 0);
  reverse_frisket_tree(f);
  EXPECT_EQ(frisket_orientation(f), 1);
  EXPECT_EQ(frisket_orientation(hole), 0);
  EXPECT_EQ(frisket_orientation(inner), 1);
  free_frisket(f);
}

TEST(FrisketTree, MarksAreReentrant) {
  frisket* f = square(0, 0, 4);
  append_frisket(&f->children, square(1, 1, 1));
  frisket* child = frisket_of(f->children.next);
  const bool outer = mark_frisket_tree(f);
  ASSERT_TRUE(outer);
  EXPECT_TRUE(child->flags & kFrisketMark);
  const bool nested = mark_frisket_tree(f);
  EXPECT_FALSE(nested);
  unmark_frisket_tree(f, nested);  // the inner caller did not set them
  EXPECT_TRUE(f->flags & kFrisketMark);
  EXPECT_TRUE(child->flags & kFrisketMark);
  unmark_frisket_tree(f, outer);
  EXPECT_FALSE(f->flags & kFrisketMark);
  EXPECT_FALSE(child->flags & kFrisketMark);

  ListLinks list;
  list_init(&list);
  append_frisket(&list, f);
  append_frisket(&list, square(9, 9, 1));
  set_frisket_marks(child);
  const bool list_set = mark_frisket_list(&list);
  EXPECT_TRUE(list_set);  // a marked child does not mark its root
  EXPECT_FALSE(mark_frisket_list(&list));
  unmark_frisket_list(&list, false);
  EXPECT_TRUE(frisket_of(list.previous)->flags & kFrisketMark);
  unmark_frisket_list(&list, list_set);
  EXPECT_FALSE(frisket_of(list.previous)->flags & kFrisketMark);
  EXPECT_FALSE(child->flags & kFrisketMark);
  free_frisket_list(&list);
}

TEST(FrisketTree, DeepCopies) {
  // A marked source with a hole: the copy is whole, unmarked, unlinked.
  frisket* f = square(0, 0, 10, kFrisketSelected | kFrisketActive);
  f->name.AssignUTF8("Outline 3");
  append_frisket(&f->children, square(2, 2, 3, kFrisketInverted));
  ShapeControlPoint c{};
  c.x = 5 * kPx;
  f->control_points.assign(3, c);
  const bool marked = mark_frisket_tree(f);
  frisket* copy = copy_frisket(f);
  unmark_frisket_tree(f, marked);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->flags, kFrisketSelected | kFrisketActive);
  ASSERT_EQ(copy->points.size(), f->points.size());
  for (size_t i = 0; i < f->points.size(); ++i)
    EXPECT_TRUE(copy->points[i].x == f->points[i].x && copy->points[i].y == f->points[i].y);
  EXPECT_EQ(copy->control_points.size(), 3u);
  EXPECT_STREQ(copy->name.UTF8CString(), "Outline 3");
  ASSERT_EQ(list_count(&copy->children), 1);
  const frisket* hole = frisket_of(copy->children.next);
  EXPECT_NE(hole, frisket_of(f->children.next));
  EXPECT_EQ(hole->flags, kFrisketInverted);
  EXPECT_FALSE(hole->flags & kFrisketMark);
  EXPECT_EQ(copy->next, copy);  // unlinked
  free_frisket(copy);

  // Without points the copy still gets a one-point block, the first point.
  f->point_count = 0;
  copy = copy_frisket(f);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->point_count, 0);
  ASSERT_EQ(copy->points.size(), 1u);
  EXPECT_EQ(copy->points[0].x, f->points[0].x);
  free_frisket(copy);
  frisket* bare = frisket_init();
  copy = copy_frisket(bare);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->points.size(), 1u);
  EXPECT_TRUE(copy->control_points.empty());
  free_frisket(copy);
  free_frisket(bare);
  free_frisket(f);
}

TEST(FrisketTree, ListCopiesReplaceTheDestination) {
  ListLinks from, to;
  list_init(&from);
  list_init(&to);
  append_frisket(&from, square(0, 0, 1));
  append_frisket(&from, group({square(2, 2, 1), square(4, 4, 1, kFrisketSelected)}, false));
  append_frisket(&from, square(6, 6, 1, kFrisketSelected));
  append_frisket(&to, square(50, 50, 1));

  ASSERT_TRUE(copy_frisket_list(&to, &from));
  EXPECT_EQ(list_count(&to), 3);
  EXPECT_EQ(frisket_of(to.next)->points[0].x, 0);  // the old content went

  // Only what holds a selection; a group goes whole.
  ASSERT_TRUE(copy_selected_friskets(&to, &from));
  ASSERT_EQ(list_count(&to), 2);
  EXPECT_EQ(list_count(&frisket_of(to.next)->children), 2);
  frisket_of(from.previous)->flags = 0;
  frisket_of(frisket_of(from.next->next)->children.previous)->flags = 0;
  ASSERT_TRUE(copy_selected_friskets(&to, &from));
  EXPECT_TRUE(list_is_empty(&to));

  // Links never set up are made a valid list first.
  ListLinks raw{};
  ASSERT_TRUE(copy_frisket_list(&raw, &from));
  EXPECT_EQ(list_count(&raw), 3);
  free_frisket_list(&raw);
  free_frisket_list(&from);
}

TEST(FrisketTree, Bounds) {
  frisket* empty_group = group({}, false);
  EXPECT_TRUE(compute_frisket_bounds(empty_group));
  EXPECT_EQ(empty_group->bounds[0], INT_MAX);
  EXPECT_EQ(empty_group->bounds[1], INT_MAX);
  EXPECT_EQ(empty_group->bounds[2], INT_MIN + 1);
  EXPECT_EQ(empty_group->bounds[3], INT_MIN + 1);
  // A member that bounds nothing adds nothing to its group.
  append_frisket(&empty_group->children, frisket_init());
  append_frisket(&empty_group->children, square(3, 4, 2));
  EXPECT_FALSE(compute_frisket_bounds(empty_group));
  EXPECT_EQ(empty_group->bounds[0], 3 * kPx);
  EXPECT_EQ(empty_group->bounds[1], 4 * kPx);
  EXPECT_EQ(empty_group->bounds[2], 5 * kPx);
  EXPECT_EQ(empty_group->bounds[3], 6 * kPx);
  free_frisket(empty_group);

  // Points past the count (a stale block) are not bounded.
  frisket* f = square(0, 0, 2);
  f->points.push_back(tree_point(100, 100));
  EXPECT_FALSE(compute_frisket_bounds(f));
  EXPECT_EQ(f->bounds[2], 2 * kPx);
  free_frisket(f);
}

TEST(FrisketTree, Containment) {
  // A step: the ray from a point at y = 10 runs along the horizontal edge
  // and through the vertices at its ends.
  frisket* step = path({{0, 0}, {20, 0}, {20, 10}, {30, 10}, {30, 20}, {0, 20}});
  frisket* diamond = path({{10, 0}, {20, 10}, {10, 20}, {0, 10}});
  struct Case {
    const char* what;
    const frisket* f;
    LongPoint p;
    bool inside;
  } cases[] = {
      {"ray along a horizontal edge", step, tree_point(10, 10), true},
      {"on the horizontal edge", step, tree_point(25, 10), false},
      {"below the step", step, tree_point(25, 15), true},
      {"above the step", step, tree_point(25, 5), false},
      {"ray through a right vertex", diamond, tree_point(5, 10), true},
      {"ray through the top vertex", diamond, tree_point(9, 0), false},
      {"ray through the bottom vertex", diamond, tree_point(9, 20), false},
      {"left of a left vertex", diamond, tree_point(-5, 10), false},
  };
  for (const Case& c : cases) EXPECT_EQ(point_in_frisket(c.p, c.f), c.inside) << c.what;

  frisket* holed = square(0, 0, 10, kFrisketSelected);
  append_frisket(&holed->children, square(3, 3, 4, kFrisketInverted));
  EXPECT_TRUE(point_in_frisket(tree_point(1, 1), holed));
  EXPECT_FALSE(point_in_frisket(tree_point(5, 5), holed));
  holed->flags |= kFrisketExcluded;
  EXPECT_FALSE(point_in_frisket(tree_point(1, 1), holed));
  holed->flags &= uint16_t(~kFrisketExcluded);

  // The selected search goes into groups in list order.
  ListLinks list;
  list_init(&list);
  frisket* unselected = square(0, 0, 10);
  frisket* member = square(0, 0, 10, kFrisketSelected);
  append_frisket(&list, unselected);
  append_frisket(&list, group({member}, false));
  append_frisket(&list, holed);
  EXPECT_EQ(find_selected_frisket_at(tree_point(1, 1), &list), member);
  EXPECT_EQ(find_selected_frisket_at(tree_point(50, 1), &list), nullptr);
  member->flags = 0;
  EXPECT_EQ(find_selected_frisket_at(tree_point(1, 1), &list), holed);
  EXPECT_EQ(find_selected_frisket_at(tree_point(5, 5), &list), nullptr);  // in the hole
  free_frisket_list(&list);
  free_frisket(step);
  free_frisket(diamond);
}
