// The outline fitter: simplification, straight sides, circles split at their
// extremes and held within tolerance, strict mode, groups and holes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/document/selection/CurveFitting.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/ShapePath.h"
#include "app/document/selection/selection_fixture.h"

namespace curve_fitting_test {

using seltest::kPx;

// A closed path through 16.16 points (the closing repeat added).
frisket* fixed_path(const std::vector<LongPoint>& points) {
  frisket* f = frisket_init();
  f->points = points;
  f->points.push_back(points.front());
  f->point_count = int16_t(points.size());
  compute_frisket_bounds(f);
  return f;
}

frisket* circle(double cx, double cy, double radius, int n) {
  std::vector<LongPoint> points;
  for (int i = 0; i < n; ++i) {
    const double a = 2.0 * M_PI * i / n;
    points.push_back({int32_t(std::lround((cx + radius * std::cos(a)) * kPx)),
                      int32_t(std::lround((cy + radius * std::sin(a)) * kPx))});
  }
  return fixed_path(points);
}

bool is_straight(const ShapeControlPoint& c, const ShapeControlPoint& next) {
  return c.c1x == c.x && c.c1y == c.y && c.c2x == next.x && c.c2y == next.y;
}

class CurveFittingTest : public ::testing::Test {
 protected:
  void SetUp() override { reset_curve_fitting_for_tests(); }
  seltest::SelectionDocument d;
};

TEST_F(CurveFittingTest, SimplificationDropsNearAndCollinearPoints) {
  struct Case {
    const char* what;
    std::vector<LongPoint> points;
    int16_t kept;
  };
  const std::vector<Case> cases = {
      {"plain triangle", {{0, 0}, {40 * kPx, 0}, {0, 30 * kPx}}, 3},
      {"a point 1/16 px from the next",
       {{0, 0}, {40 * kPx, 0}, {40 * kPx + 4096, 4096}, {0, 30 * kPx}},
       3},
      {"a point just over 1/16 px away stays",
       {{0, 0}, {40 * kPx, 0}, {40 * kPx, 4097}, {0, 30 * kPx}},
       4},
      {"collinear middles",
       {{0, 0}, {10 * kPx, 0}, {20 * kPx, 0}, {40 * kPx, 0}, {0, 30 * kPx}},
       3},
      {"a collinear first point",
       {{20 * kPx, 0}, {40 * kPx, 0}, {40 * kPx, 30 * kPx}, {0, 30 * kPx}, {0, 0}},
       4},
  };
  for (const Case& c : cases) {
    frisket* f = fixed_path(c.points);
    simplify_frisket_points(f);
    EXPECT_EQ(f->point_count, c.kept) << c.what;
    ASSERT_EQ(f->points.size(), size_t(f->point_count) + 1) << c.what;
    EXPECT_EQ(f->points.back().x, f->points.front().x) << c.what;
    EXPECT_EQ(f->points.back().y, f->points.front().y) << c.what;
    free_frisket(f);
  }
}

// Every side is longer than a sixth of width + height, so every corner is a
// key point and the fit is the rectangle itself, whatever the trace's extra
// points along its sides.
TEST_F(CurveFittingTest, RectangleBecomesFourStraightSegments) {
  frisket* f = seltest::path({{10, 5}, {30, 5}, {70, 5}, {70, 45}, {70, 45}, {10, 45}, {10, 20}});
  fit_frisket_curves(f, d.doc, false);
  ASSERT_EQ(f->control_points.size(), 4u);
  const std::vector<LongPoint> anchors = {{10, 5}, {70, 5}, {70, 45}, {10, 45}};
  for (size_t i = 0; i < 4; ++i) {
    const ShapeControlPoint& c = f->control_points[i];
    EXPECT_EQ(c.fl, 0x10000);
    EXPECT_EQ(c.x, anchors[i].x * kPx) << i;
    EXPECT_EQ(c.y, anchors[i].y * kPx) << i;
    EXPECT_TRUE(is_straight(c, f->control_points[(i + 1) % 4])) << i;
  }
  EXPECT_EQ(f->flags & (kFrisketActive | kFrisketCurved | kFrisketBezierClosed),
            kFrisketActive | kFrisketCurved | kFrisketBezierClosed);
  EXPECT_EQ(f->bounds[0], 10 * kPx);
  EXPECT_EQ(f->bounds[3], 45 * kPx);
  EXPECT_FALSE(curve_fit_ran_out_of_memory());
  free_frisket(f);
}

TEST_F(CurveFittingTest, CircleIsSplitAtItsExtremesAndStaysOnTheCircle) {
  constexpr double kCx = 200, kCy = 150, kR = 100;
  frisket* f = circle(kCx, kCy, kR, 360);
  fit_frisket_curves(f, d.doc, false);
  ASSERT_GE(f->control_points.size(), 4u);
  // Anchors at the four extremes (within the polygon's rounding).
  const double extremes[4][2] = {
      {kCx + kR, kCy}, {kCx, kCy + kR}, {kCx - kR, kCy}, {kCx, kCy - kR}};
  for (const auto& e : extremes) {
    bool hit = false;
    for (const ShapeControlPoint& c : f->control_points)
      hit = hit || std::hypot(c.x / double(kPx) - e[0], c.y / double(kPx) - e[1]) < 0.01;
    EXPECT_TRUE(hit) << e[0] << "," << e[1];
  }
  // No segment is straight, and the curve never strays from the circle by
  // more than the fitter's tolerance.
  for (size_t i = 0; i < f->control_points.size(); ++i)
    EXPECT_FALSE(
        is_straight(f->control_points[i], f->control_points[(i + 1) % f->control_points.size()]));
  const std::vector<LongPoint> flat =
      flatten_shape_path(f->control_points.data(), int32_t(f->control_points.size()));
  ASSERT_FALSE(flat.empty());
  for (const LongPoint& p : flat)
    EXPECT_NEAR(std::hypot(p.x / double(kPx) - kCx, p.y / double(kPx) - kCy), kR, 1.5);
  free_frisket(f);
}

// A staircase of 3-pixel steps (every step deviating 3 pixels on both
// sides) closed by two long sides: strict mode makes each step a key point,
// so every step edge is a straight line record; normal mode, which wants the
// two deviations to differ, fits the steps as cubic spans instead.
TEST_F(CurveFittingTest, StrictModeKeepsStepsOfTwoPixelsOrMoreStraight) {
  constexpr int kSteps = 20, kStep = 3;
  std::vector<LongPoint> points;
  for (int k = 0; k < kSteps; ++k) {
    points.push_back({k * kStep * kPx, k * kStep * kPx});
    points.push_back({(k + 1) * kStep * kPx, k * kStep * kPx});
  }
  points.push_back({kSteps * kStep * kPx, kSteps * kStep * kPx});
  points.push_back({0, kSteps * kStep * kPx});
  for (const bool strict : {true, false}) {
    SCOPED_TRACE(strict ? "strict" : "normal");
    frisket* f = fixed_path(points);
    fit_frisket_curves(f, d.doc, strict);
    ASSERT_EQ(f->control_points.size(), points.size());
    // The middle steps, away from where the long sides join.
    for (size_t i = 4; i + 4 < 2 * kSteps; ++i)
      EXPECT_EQ(is_straight(f->control_points[i], f->control_points[i + 1]), strict) << i;
    free_frisket(f);
  }
}

// A group's own points are never fitted; its members and their holes are,
// the same way as top-level friskets.
TEST_F(CurveFittingTest, GroupsFitTheirMembersAndHoles) {
  frisket* outer = seltest::square(0, 0, 60);
  frisket* hole = seltest::square(20, 20, 10, kFrisketInverted);
  append_frisket(&outer->children, hole);
  frisket* g = seltest::group({outer}, false);
  fit_frisket_curves(g, d.doc, false);
  EXPECT_TRUE(g->control_points.empty());
  EXPECT_EQ(outer->control_points.size(), 4u);
  EXPECT_EQ(hole->control_points.size(), 4u);
  EXPECT_NE(hole->flags & kFrisketInverted, 0);
  free_frisket(g);
}

// A refit replaces the old curve instead of adding to it, and a polygon the
// simplification leaves without area gets no curve.
TEST_F(CurveFittingTest, RefitReplacesAndDegenerateOutlinesGetNoCurve) {
  frisket* f = seltest::square(0, 0, 30);
  fit_frisket_curves(f, d.doc, false);
  fit_frisket_curves(f, d.doc, false);
  EXPECT_EQ(f->control_points.size(), 4u);
  free_frisket(f);
  frisket* speck = fixed_path({{0, 0}, {100, 100}, {200, 0}});
  fit_frisket_curves(speck, d.doc, false);
  EXPECT_TRUE(speck->control_points.empty());
  free_frisket(speck);
}

}  // namespace curve_fitting_test
