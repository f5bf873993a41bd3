#include "rip/Point5.h"

#include <gtest/gtest.h>

namespace {

TEST(Point5, RoundsHalvesAwayFromZero) {
  const struct {
    float in;
    int32_t out;
  } cases[] = {{0.5f, 1}, {-0.5f, -1}, {1.49f, 1}, {-1.49f, -1}, {2.5f, 3}, {-2.5f, -3}, {0.0f, 0}};
  for (const auto& c : cases) EXPECT_EQ(round_half_away(c.in), c.out) << c.in;
}

TEST(Point5, ArithmeticActsOnAllFieldsLengthOnXYOnly) {
  const Point5 a{3, 4, 1, 0.5f, 2}, b{1, 1, 1, 1, 1};
  EXPECT_EQ(a - b, (Point5{2, 3, 0, -0.5f, 1}));
  EXPECT_EQ((a + b) * 2.0f, (Point5{8, 10, 4, 3, 6}));
  EXPECT_FLOAT_EQ(point5_length(a), 5.0f);
  const Point5 n = point5_normalised(a);
  EXPECT_FLOAT_EQ(n.x, 0.6f);
  EXPECT_FLOAT_EQ(n.pressure, 0.2f);
  EXPECT_EQ(point5_normalised(Point5{}), Point5{});
}

TEST(Point5, CatmullRomRunsFromTheInnerPoints) {
  const Point5 p0{0, 0}, p1{10, 0}, p2{20, 10}, p3{30, 10};
  EXPECT_EQ(catmull_rom_2d(p0, p1, p2, p3, 0.0f), (Point5{10, 0}));
  const Point5 end = catmull_rom_2d(p0, p1, p2, p3, 1.0f);
  EXPECT_FLOAT_EQ(end.x, 20.0f);
  EXPECT_FLOAT_EQ(end.y, 10.0f);
  // Evenly spaced collinear points give the straight line.
  const Point5 mid = catmull_rom_2d(Point5{0, 0}, Point5{1, 1}, Point5{2, 2}, Point5{3, 3}, 0.5f);
  EXPECT_FLOAT_EQ(mid.x, 1.5f);
  EXPECT_FLOAT_EQ(mid.y, 1.5f);
}

}  // namespace
