#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rip/DTBezierFlattener.h"
#include "rip/DTCurvePolyline.h"

namespace {

DTPoint CubicAt(DTPoint p0, DTPoint p1, DTPoint p2, DTPoint p3, float t) {
  const float s = 1 - t;
  return p0 * (s * s * s) + p1 * (3 * s * s * t) + p2 * (3 * s * t * t) + p3 * (t * t * t);
}

std::vector<DTPoint> Flatten(DTBezierFlattener* f, DTPoint p0, DTPoint p1, DTPoint p2, DTPoint p3,
                             float tol) {
  dt_flatten_cubic(f, p0, p1, p2, p3, tol);
  const DTPoint* pts = nullptr;
  const int16_t n = dt_flattener_points(*f, &pts);
  return {pts, pts + n};
}

class DTFlattener : public testing::Test {
 protected:
  void SetUp() override {
    dt_flattener_init(&f_);
    ASSERT_TRUE(dt_flattener_set_depth(&f_, kDTFlattenerDepth));
  }
  void TearDown() override { dt_flattener_free(&f_); }
  DTBezierFlattener f_;
};

TEST_F(DTFlattener, StraightCubicsGiveTheirEndsOrTheQuarterPoints) {
  auto two = Flatten(&f_, {0, 0}, {0, 0}, {9, 3}, {9, 3}, 0.25f);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[1].x, 9.0f);

  auto five = Flatten(&f_, {0, 0}, {10, 0}, {20, 0}, {30, 0}, 0.25f);
  ASSERT_EQ(five.size(), 5u);
  const float want[] = {0, 7.5f, 15, 22.5f, 30};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(five[i].x, want[i]);
    EXPECT_EQ(five[i].y, 0.0f);
  }
}

TEST_F(DTFlattener, ACurveStaysWithinTheToleranceAndEndsAtItsLastPoint) {
  const DTPoint p0{0, 0}, p1{0, 100}, p2{100, 100}, p3{100, 0};
  for (float tol : {2.0f, 0.25f}) {
    auto pts = Flatten(&f_, p0, p1, p2, p3, tol);
    ASSERT_GE(pts.size(), 9u);
    EXPECT_TRUE(pts.front() == p0);
    EXPECT_TRUE(pts.back() == p3);
    // Each chord's middle lies near the curve.
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const DTPoint mid = (pts[i] + pts[i + 1]) / 2.0f;
      float best = 1e9f;
      for (int k = 0; k <= 2000; ++k)
        best = std::min(best, dt_length(CubicAt(p0, p1, p2, p3, k / 2000.0f) - mid));
      EXPECT_LT(best, tol) << i;
    }
  }
}

TEST_F(DTFlattener, ANeverFlatPieceStopsAtTheBottomOfTheStack) {
  // Tolerance 0 is never above a flatness: every piece splits to the last
  // entry, which fills the buffer to 2^9 + 1 points and no further.
  auto pts = Flatten(&f_, {0, 0}, {5, 50}, {-5, 50}, {0, 0}, 0.0f);
  EXPECT_EQ(pts.size(), 513u);
  EXPECT_TRUE(pts.back() == (DTPoint{0, 0}));
}

TEST_F(DTFlattener, SizingToTheCurrentDepthKeepsTheBuffers) {
  DTPoint* out = f_.output;
  EXPECT_TRUE(dt_flattener_set_depth(&f_, kDTFlattenerDepth));
  EXPECT_EQ(f_.output, out);
  EXPECT_FALSE(dt_flattener_set_depth(&f_, 0));
  EXPECT_EQ(f_.output, nullptr);
  EXPECT_EQ(f_.depth, -1);
  EXPECT_EQ(Flatten(&f_, {0, 0}, {5, 50}, {-5, 50}, {0, 0}, 0.25f).size(), 0u);
  ASSERT_TRUE(dt_flattener_set_depth(&f_, 3));
  EXPECT_EQ(Flatten(&f_, {0, 0}, {5, 50}, {-5, 50}, {0, 0}, 0.0f).size(), 9u);
}

TEST(DTSharedFlattener, IsMadeOnceAndReleasedByTheReset) {
  DTBezierFlattener* f = shared_dt_flattener();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->depth, kDTFlattenerDepth);
  EXPECT_EQ(shared_dt_flattener(), f);
  release_shared_dt_flattener();
  release_shared_dt_flattener();
}

TEST(DTPolylines, AStraightSegmentHasUnitLengthStepsFromOne) {
  DTCurvePolyline poly;
  DTArray<DTCurveSegment> segs;
  ASSERT_TRUE(segs.append({{100.0f / 3, 0}, {200.0f / 3, 0}, {100, 0}, -1, 2}));
  ASSERT_TRUE(polyline_build(&poly, {0, 0}, &segs, 0.5f));
  ASSERT_EQ(poly.points.count(), 2u);
  EXPECT_EQ(polyline_length(poly, 0), 1.0f);
  EXPECT_EQ(polyline_last_length(poly), 101.0f);
  for (uint32_t i = 0; i < poly.points.count(); ++i) {
    EXPECT_EQ(polyline_tangent(poly, i).x, 1.0f);
    EXPECT_EQ(polyline_tangent(poly, i).y, 0.0f);
  }
  EXPECT_EQ(segs[0].last_index, 1);
}

TEST(DTPolylines, ACurvedBaselineHasUnitTangentsAndGrowingLengths) {
  DTCurvePolyline poly;
  DTArray<DTCurveSegment> segs;
  ASSERT_TRUE(segs.append({{0, -50}, {100, -50}, {100, 0}, -1, 1}));
  // A segment whose four points coincide adds no step and no NaN.
  ASSERT_TRUE(segs.append({{100, 0}, {100, 0}, {100, 0}, -1, 2}));
  ASSERT_TRUE(segs.append({{100, 40}, {200, 40}, {200, 0}, -1, 1}));
  ASSERT_TRUE(polyline_build(&poly, {0, 0}, &segs, 0.5f));
  const uint32_t n = poly.points.count();
  ASSERT_GT(n, 10u);
  EXPECT_EQ(segs[1].last_index, segs[0].last_index);
  EXPECT_EQ(segs[2].last_index, int32_t(n) - 1);
  for (uint32_t i = 0; i < n; ++i) {
    const DTPoint t = polyline_tangent(poly, i);
    EXPECT_NEAR(dt_length(t), 1.0f, 1e-5f) << i;
    if (i > 0) {
      EXPECT_GT(polyline_length(poly, i), polyline_length(poly, i - 1)) << i;
      const float step = dt_length(polyline_point(poly, i) - polyline_point(poly, i - 1));
      EXPECT_NEAR(polyline_length(poly, i) - polyline_length(poly, i - 1), step, 1e-3f);
    }
  }
  // The arc length of both curves, sampled finely.
  float arc = 0;
  DTPoint prev{0, 0};
  for (int k = 1; k <= 4000; ++k) {
    const float t = k / 4000.0f;
    const DTPoint a = CubicAt({0, 0}, {0, -50}, {100, -50}, {100, 0}, t);
    arc += dt_length(a - prev);
    prev = a;
  }
  prev = {100, 0};
  for (int k = 1; k <= 4000; ++k) {
    const DTPoint a = CubicAt({100, 0}, {100, 40}, {200, 40}, {200, 0}, k / 4000.0f);
    arc += dt_length(a - prev);
    prev = a;
  }
  EXPECT_NEAR(polyline_last_length(poly), 1.0f + arc, 0.01f * arc);
  EXPECT_NEAR(polyline_tangent(poly, 0).y, -1.0f, 0.2f);

  // A zero tolerance never satisfies the chord tests; the split stops anyway.
  ASSERT_TRUE(polyline_build(&poly, {0, 0}, &segs, 0.0f));
  EXPECT_GT(poly.points.count(), n);
  polyline_destroy(&poly);
  EXPECT_EQ(poly.points.count(), 0u);
}

}  // namespace
