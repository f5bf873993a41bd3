#include "rip/LongRects.h"

#include <gtest/gtest.h>

#include <climits>

namespace {
void ExpectLongRect(const IntRect& r, int32_t l, int32_t t, int32_t rt, int32_t b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}
}  // namespace

TEST(LongRects, QuickDrawOrder) {
  IntRect r;
  set_long_rect(&r, 0, 0, 480, 640);
  ExpectLongRect(r, 0, 0, 640, 480);
  QDRect qd;
  long_rect_to_qd_rect({-1, 70000, 3, 4}, &qd);
  EXPECT_EQ(qd.top, 32767);  // clamped, not wrapped to 4464
  long_rect_to_qd_rect({-70000, 0, 3, 4}, &qd);
  EXPECT_EQ(qd.left, -32768);
  long_rect_to_qd_rect({-1, 70000, 3, 4}, &qd);
  EXPECT_EQ(qd.left, -1);
  EXPECT_EQ(qd.bottom, 4);
  EXPECT_EQ(qd.right, 3);
  qd_rect_to_long_rect(&r, QDRect{-5, -6, 7, 8});
  ExpectLongRect(r, -6, -5, 8, 7);
}

TEST(LongRects, AddPointIsHalfOpen) {
  IntRect r;
  empty_long_rect(&r);
  ExpectLongRect(r, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  long_rect_add_point(&r, {5, 7});
  ExpectLongRect(r, 5, 7, 6, 8);
  EXPECT_TRUE(point_in_long_rect(r, {5, 7}));
  EXPECT_FALSE(point_in_long_rect(r, {6, 7}));
  EXPECT_FALSE(point_in_long_rect(r, {5, 8}));
  long_rect_add_point(&r, {2, 7});
  ExpectLongRect(r, 2, 7, 6, 8);
}

TEST(LongRects, Disjoint) {
  EXPECT_TRUE(long_rects_disjoint({0, 0, 10, 10}, {10, 0, 20, 10}));
  EXPECT_TRUE(long_rects_disjoint({0, 0, 10, 10}, {0, 10, 10, 20}));
  EXPECT_FALSE(long_rects_disjoint({0, 0, 10, 10}, {9, 9, 20, 20}));
  EXPECT_TRUE(rects_disjoint(QDRect{0, 0, 10, 10}, QDRect{0, 10, 10, 20}));
  EXPECT_FALSE(rects_disjoint(QDRect{0, 0, 10, 10}, QDRect{5, 5, 6, 6}));
  EXPECT_TRUE(long_rect_inside({1, 1, 9, 9}, {0, 0, 10, 10}));
  EXPECT_TRUE(long_rect_inside({0, 0, 10, 10}, {0, 0, 10, 10}));
  EXPECT_FALSE(long_rect_inside({0, 0, 11, 10}, {0, 0, 10, 10}));
}

TEST(LongRects, OffsetUnionSectInset) {
  IntRect e;
  empty_long_rect(&e);
  EXPECT_EQ(offset_long_rect(&e, {3, 4}), &e);
  ExpectLongRect(e, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  IntRect r{0, 0, 10, 10};
  offset_long_rect(&r, {3, 4});
  ExpectLongRect(r, 3, 4, 13, 14);
  offset_long_rect_back(&r, {3, 4});
  ExpectLongRect(r, 0, 0, 10, 10);
  union_long_rect(&e, r);
  ExpectLongRect(e, 0, 0, 10, 10);
  sect_long_rect(&e, {5, -5, 20, 5});
  ExpectLongRect(e, 5, 0, 10, 5);
  inset_long_rect(&e, 1, 2);
  ExpectLongRect(e, 6, 2, 9, 3);
  const LongPoint c = long_rect_center({-5, 0, 0, 3});
  EXPECT_EQ(c.x, -2);
  EXPECT_EQ(c.y, 1);
}

TEST(LongRects, Corners) {
  const IntRect r{1, 2, 3, 4};
  LongPoint tl, tr, br, bl;
  long_rect_corners(r, &tl, &tr, &br, &bl);
  EXPECT_EQ(tr.x, 3);
  EXPECT_EQ(tr.y, 2);
  EXPECT_EQ(bl.x, 1);
  EXPECT_EQ(bl.y, 4);
  LongPoint p;
  long_rect_bottom_right(r, &p);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, 4);
  long_rect_top_left(r, &p);
  EXPECT_EQ(p.x, 1);
  long_rect_top_right(r, &p);
  EXPECT_EQ(p.x, 3);
  long_rect_bottom_left(r, &p);
  EXPECT_EQ(p.y, 4);
  IntRect s = r;
  set_long_rect_top_right(&s, {9, 8});
  set_long_rect_bottom_left(&s, {-1, 20});
  ExpectLongRect(s, -1, 8, 9, 20);
  set_long_rect_bottom_right(&s, {30, 40});
  ExpectLongRect(s, -1, 8, 30, 40);
  copy_long_point(&p, {7, 6});
  EXPECT_EQ(p.x, 7);
  EXPECT_EQ(p.y, 6);
}

// Four corners of a rotated rectangle, in any order: the least and greatest
// of each coordinate, inclusive.
TEST(LongRects, BoundingRectOfFourPoints) {
  const LongPoint rotated[4] = {{10, -5}, {25, 3}, {17, 19}, {2, 11}};
  IntRect r{};
  bounding_rect_of_points(rotated, &r);
  ExpectLongRect(r, 2, -5, 25, 19);
  const LongPoint one[4] = {{-7, 4}, {-7, 4}, {-7, 4}, {-7, 4}};
  bounding_rect_of_points(one, &r);
  ExpectLongRect(r, -7, 4, -7, 4);
}
