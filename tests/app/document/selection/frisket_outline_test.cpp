#include <gtest/gtest.h>

#include <vector>

#include "app/document/selection/FrisketOutline.h"
#include "app/document/selection/selection_fixture.h"

using namespace seltest;

namespace {

LongPoint px(double x, double y) {
  return {int32_t(x * kPx), int32_t(y * kPx)};
}

}  // namespace

TEST(FrisketOutline, SquareWithHoleAndGroups) {
  frisket* outer = square(0, 0, 100);
  append_frisket(&outer->children, square(40, 40, 20, kFrisketInverted));
  EXPECT_TRUE(point_in_outline(outer, px(20.5, 20.5)));   // between the squares
  EXPECT_FALSE(point_in_outline(outer, px(50.5, 50.5)));  // in the hole
  EXPECT_FALSE(point_in_outline(outer, px(150, 50)));
  EXPECT_FALSE(point_in_outline(outer, px(-3, 50)));

  frisket* g = group({outer, square(200, 0, 10)}, false);
  EXPECT_TRUE(point_in_outline(g, px(205, 5)));
  EXPECT_TRUE(point_in_outline(g, px(20.5, 20.5)));
  EXPECT_FALSE(point_in_outline(g, px(50.5, 50.5)));
  EXPECT_FALSE(point_in_outline(nullptr, px(0, 0)));
  free_frisket(g);
}

TEST(FrisketOutline, EdgeCrossingRules) {
  struct Case {
    LongPoint a, b, p;
    int32_t crossing;
  } cases[] = {
      {px(10, 0), px(10, 10), px(5, 5), 1},   // upward edge right of the point
      {px(10, 10), px(10, 0), px(5, 5), -1},  // the same edge downward
      {px(10, 0), px(10, 10), px(15, 5), 0},  // edge left of the point
      {px(0, 5), px(20, 5), px(5, 5), 0},     // horizontal edges never count
      {px(10, 0), px(10, 10), px(5, 0), 0},   // at the lower vertex's height
      {px(10, 0), px(10, 10), px(5, 10), 1},  // at the upper vertex's height
      {px(10, 0), px(10, 10), px(5, 11), 0},  // above the edge
      {px(0, 0), px(10, 10), px(4, 5), 1},    // left of a slanted edge
      {px(0, 0), px(10, 10), px(6, 5), 0},    // right of it
  };
  for (const Case& c : cases)
    EXPECT_EQ(outline_edge_crossing(c.a, c.b, c.p), c.crossing)
        << c.p.x / kPx << "," << c.p.y / kPx;
  // A ray through a shared vertex of a diamond counts once.
  frisket* diamond = path({{10, 0}, {20, 10}, {10, 20}, {0, 10}});
  EXPECT_TRUE(point_in_outline(diamond, px(10, 10)));
  EXPECT_TRUE(point_in_outline(diamond, px(5, 10)));
  EXPECT_FALSE(point_in_outline(diamond, px(-5, 10)));
  free_frisket(diamond);
}

TEST(FrisketOutline, FlatteningClosesCurvesAndRecursesIntoChildren) {
  frisket* one = frisket_init();
  ShapeControlPoint cp;
  cp.x = 10 * kPx, cp.y = 10 * kPx;
  cp.c1x = 30 * kPx, cp.c1y = 0;
  cp.c2x = 30 * kPx, cp.c2y = 30 * kPx;
  one->control_points.push_back(cp);
  one->flags = kFrisketBezierClosed | kFrisketCurved | kFrisketInMask;
  frisket* child = frisket_init();
  child->control_points.push_back(cp);
  append_frisket(&one->children, child);
  flatten_shape_path(one);
  ASSERT_GE(one->points.size(), 3u);
  EXPECT_EQ(one->points.front().x, one->points.back().x);
  EXPECT_EQ(one->points.front().y, one->points.back().y);
  EXPECT_EQ(one->point_count, int16_t(one->points.size() - 1));
  EXPECT_TRUE(one->flags & kFrisketFlattened);
  EXPECT_FALSE(one->flags & kFrisketInMask);  // the mask no longer holds it
  EXPECT_EQ(child->points.size(), one->points.size());

  std::vector<int32_t> seen;
  for_each_outline_segment(
      one,
      [](const LongPoint&, const LongPoint&, int32_t j, void* c) {
        static_cast<std::vector<int32_t>*>(c)->push_back(j);
      },
      &seen);
  ASSERT_EQ(seen.size(), one->points.size() - 1);
  EXPECT_EQ(seen.back(), int32_t(seen.size() - 1));

  // An open curved path encloses nothing.
  one->flags &= uint16_t(~kFrisketBezierClosed);
  EXPECT_FALSE(point_in_outline(one, px(20, 12)));
  // A path without control points is left alone with its children.
  frisket* bare = frisket_init();
  frisket* kid = frisket_init();
  kid->control_points.push_back(cp);
  append_frisket(&bare->children, kid);
  flatten_shape_path(bare);
  EXPECT_TRUE(kid->points.empty());
  free_frisket(bare);
  free_frisket(one);
}

TEST(FrisketOutline, SelectedPathsAreStrokedWithTheirSubPaths) {
  ListLinks head;
  list_init(&head);
  frisket* chosen = square(0, 0, 10, kFrisketSelected);
  append_frisket(&chosen->children, square(2, 2, 3, kFrisketInverted));
  append_frisket(&head, chosen);
  append_frisket(&head, square(50, 50, 5));  // not selected
  append_frisket(&head, group({square(20, 20, 4, kFrisketSelected), square(30, 30, 4)}, false));
  EXPECT_TRUE(has_selected_outline(&head));
  std::vector<int32_t> lefts;
  for_each_selected_outline(
      &head,
      [](const LongPoint* points, int32_t count, void* c) {
        ASSERT_EQ(count, 5);
        EXPECT_EQ(points[0].x, points[count - 1].x);
        static_cast<std::vector<int32_t>*>(c)->push_back(points[0].x / kPx);
      },
      &lefts);
  EXPECT_EQ(lefts, (std::vector<int32_t>{0, 2, 20}));
  free_frisket_list(&head);
  EXPECT_FALSE(has_selected_outline(&head));
}
