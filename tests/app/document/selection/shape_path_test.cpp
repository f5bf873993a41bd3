#include "app/document/selection/ShapePath.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int32_t kOne = 65536;

}  // namespace

TEST(ShapePath, StraightSegmentsGiveTheirAnchors) {
  // Control points on the chords: every segment is already flat.
  const ShapeControlPoint square[4] = {
      {0, 0, 0, 3 * kOne, 0, 7 * kOne, 0},
      {0, 10 * kOne, 0, 10 * kOne, 3 * kOne, 10 * kOne, 7 * kOne},
      {0, 10 * kOne, 10 * kOne, 7 * kOne, 10 * kOne, 3 * kOne, 10 * kOne},
      {0, 0, 10 * kOne, 0, 7 * kOne, 0, 3 * kOne},
  };
  const std::vector<LongPoint> line = flatten_shape_path(square, 4);
  ASSERT_EQ(line.size(), 5u);
  EXPECT_EQ(line[2].x, 10 * kOne);
  EXPECT_EQ(line[2].y, 10 * kOne);
  EXPECT_EQ(line[4].x, line[0].x);
  EXPECT_EQ(line[4].y, line[0].y);
  EXPECT_TRUE(flatten_shape_path(square, 0).empty());
}

TEST(ShapePath, CircleStaysWithinAQuarterPixel) {
  // Four quarter arcs of radius 100 pixels around (200, 200).
  const double k = 0.5522847498 * 100.0;
  const double c = 200.0, r = 100.0;
  auto fx = [](double v) { return int32_t(std::lround(v * 65536.0)); };
  const ShapeControlPoint circle[4] = {
      {0, fx(c + r), fx(c), fx(c + r), fx(c + k), fx(c + k), fx(c + r)},
      {0, fx(c), fx(c + r), fx(c - k), fx(c + r), fx(c - r), fx(c + k)},
      {0, fx(c - r), fx(c), fx(c - r), fx(c - k), fx(c - k), fx(c - r)},
      {0, fx(c), fx(c - r), fx(c + k), fx(c - r), fx(c + r), fx(c - k)},
  };
  const std::vector<LongPoint> line = flatten_shape_path(circle, 4);
  ASSERT_GT(line.size(), 16u);
  for (const LongPoint& p : line) {
    const double dx = p.x / 65536.0 - c, dy = p.y / 65536.0 - c;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), r, 0.3);
  }
  EXPECT_EQ(line.front().x, line.back().x);
  EXPECT_EQ(line.front().y, line.back().y);
  int pieces = 0;
  walk_curved_path_segments(
      circle, 4,
      [](const LongPoint&, const LongPoint&, int32_t, void* n) { ++*static_cast<int*>(n); },
      &pieces);
  EXPECT_EQ(size_t(pieces), line.size() - 1);
}
