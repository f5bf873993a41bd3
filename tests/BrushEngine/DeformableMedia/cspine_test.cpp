#include "BrushEngine/DeformableMedia/CSpine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

constexpr double kSpineTestPi = std::numbers::pi;
constexpr int32_t kSpineTestCamelHair = 5;
constexpr int32_t kSpineTestKnife = 7;

TEST(SpineGeometry, TableLookupsStayInsideTheTables) {
  EXPECT_NEAR(table_sin(kSpineTestPi / 2), 1.0, 1e-8);
  EXPECT_NEAR(table_cos(kSpineTestPi), -1.0, 1e-8);
  EXPECT_EQ(table_cos(0), 1.0);
  // Whole turns either way read the same entry.
  EXPECT_EQ(table_sin(1.0), table_sin(1.0 + 3 * 6.28318530717959));
  EXPECT_EQ(table_sin(-1.0), table_sin(-1.0 + 6.28318530717959));
  // Just below a full turn, and a tiny negative angle that rounds up to a
  // full turn, would read entry 65535; they read the last entry instead.
  const double below = std::nextafter(6.28318530717959, 0.0);
  EXPECT_NEAR(table_cos(below), 1.0, 1e-8);
  EXPECT_NEAR(table_sin(-1e-300), 0.0, 1e-3);
  // Angles far out and non-finite ones end in a table entry too.
  EXPECT_TRUE(std::isfinite(table_sin(1e300)));
  EXPECT_TRUE(std::isfinite(table_cos(-1e18)));
  EXPECT_EQ(table_cos(std::nan("")), 1.0);
  EXPECT_EQ(table_sin(INFINITY), 0.0);

  // The solver's lookups: a step far below the entry spacing still moves
  // the value at the right slope, where the plain lookup does not move.
  const double h = 1e-8;
  EXPECT_EQ(table_sin(1.0 + h), table_sin(1.0));
  EXPECT_NEAR((table_sin_smooth(1.0 + h) - table_sin_smooth(1.0)) / h, std::cos(1.0), 1e-3);
  EXPECT_NEAR((table_cos_smooth(2.0 + h) - table_cos_smooth(2.0)) / h, -std::sin(2.0), 1e-3);
  EXPECT_NEAR(table_cos_smooth(std::nextafter(6.28318530717959, 0.0)), 1.0, 1e-8);
}

TEST(SpineGeometry, TransformsComposeInRowVectorOrder) {
  const Mat4 t = joint_transform(2.0, 0, 0, 0);
  EXPECT_EQ(t.m[3][2], 2.0);
  EXPECT_EQ(t.m[0][0], 1.0);
  // Row vectors: Tz(length) x Rx(a) moves along z first and then turns, so
  // the segment's end (0, 0, length) turned a quarter about x lies on -y.
  const Mat4 bent = joint_transform(1.0, kSpineTestPi / 2, 0, 0);
  EXPECT_NEAR(bent.m[3][1], -1.0, 1e-8);
  EXPECT_NEAR(bent.m[3][2], 0.0, 1e-4);  // the table's entry just below pi/2

  // The written-out joint matrix is the product of its four factors.
  auto rx = [](double a) {
    const double c = table_cos(a), s = table_sin(a);
    return Mat4{{{1, 0, 0, 0}, {0, c, s, 0}, {0, -s, c, 0}, {0, 0, 0, 1}}};
  };
  auto ry = [](double b) {
    const double c = table_cos(b), s = table_sin(b);
    return Mat4{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {0, 0, 0, 1}}};
  };
  auto rz = [](double z) {
    const double c = table_cos(z), s = table_sin(z);
    return Mat4{{{c, s, 0, 0}, {-s, c, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  };
  const double angles[][4] = {{2, 0.3, -1.2, 2.5}, {7, 3.0, 0.1, -0.7}, {-3, -2.0, 4.0, 1.0}};
  for (const auto& q : angles) {
    Mat4 tz = Mat4::Identity();
    tz.m[3][2] = q[0];
    const Mat4 expected = tz * rx(q[1]) * ry(q[2]) * rz(q[3]);
    const Mat4 got = joint_transform(q[0], q[1], q[2], q[3]);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) EXPECT_NEAR(got.m[i][j], expected.m[i][j], 1e-14);
    }
    // The chain's product of two transforms equals the general one bit for bit.
    const Mat4 general = got * orientation_transform(q[0], q[1], q[2], q[3]);
    const Mat4 affine = affine_product(got, orientation_transform(q[0], q[1], q[2], q[3]));
    EXPECT_EQ(std::memcmp(&general, &affine, sizeof(Mat4)), 0);
  }

  // Tilt 0: a translation along z, then a rotation about z alone.
  const Mat4 o = orientation_transform(3.0, 0.3, 0.0, 0.25);
  EXPECT_EQ(o.m[3][2], 3.0);
  EXPECT_NEAR(o.m[0][1], 1.0, 1e-8);
  EXPECT_NEAR(o.m[1][0], -1.0, 1e-8);
  EXPECT_EQ(o.m[2][2], 1.0);
}

spine_setup SpineParams(int32_t kind, double px, double py) {
  spine_setup s;
  s.joints = 3;
  s.kind = kind;
  s.half_width = 20 * std::numbers::sqrt2;
  s.offset_x = px;
  s.offset_y = py;
  s.length = 60;
  s.initial_angle = kSpineTestPi / 2;
  s.stiffness_falloff = 0.5;
  s.friction = 0.5;
  s.radius = 20;
  s.boost = 1;
  return s;
}

TEST(CSpine, InitLaysOutTheChain) {
  CSpine bristle;
  bristle.Init(SpineParams(kSpineTestCamelHair, -3, 4));
  EXPECT_DOUBLE_EQ(bristle.root_joint().length, 5);
  EXPECT_NEAR(bristle.root_joint().c, std::atan(4.0 / -3.0) + kSpineTestPi, 1e-15);
  // Segments shorten towards the tip and add up to the length.
  EXPECT_DOUBLE_EQ(bristle.joint(0).length, 30);
  EXPECT_DOUBLE_EQ(bristle.joint(1).length, 20);
  EXPECT_DOUBLE_EQ(bristle.joint(2).length, 10);
  EXPECT_DOUBLE_EQ(bristle.joint(0).a, kSpineTestPi / 2);
  EXPECT_DOUBLE_EQ(bristle.joint(0).stiffness, 10);
  EXPECT_LT(bristle.joint(2).stiffness, bristle.joint(1).stiffness);
  EXPECT_EQ(bristle.variable_count(), 6);
  EXPECT_EQ(bristle.inequality_count(), 3);
  EXPECT_EQ(bristle.iteration_limit(), 20);

  // A knife left of the middle: a negative root length, first angle 3 pi/4,
  // segments shortened by the whole-pixel part of the offset.
  CSpine knife;
  knife.Init(SpineParams(kSpineTestKnife, -10.7, 0));
  EXPECT_DOUBLE_EQ(knife.root_joint().length, -10.7);
  EXPECT_DOUBLE_EQ(knife.joint(0).a, 3 * kSpineTestPi / 4);
  EXPECT_DOUBLE_EQ(knife.joint(0).length, 30 * (1 - 10 / (20 * std::numbers::sqrt2)));
}

TEST(CSpine, SolvePeriodFollowsRadiusAndBoost) {
  struct Case {
    double radius, boost;
    int32_t period;
  } cases[] = {{20, 1, 5}, {20, 0, 25}, {100, 0, 100}, {100, 1, 20}, {40, 0.5, 24}};
  for (const Case& c : cases) {
    spine_setup s = SpineParams(kSpineTestCamelHair, 0, 0);
    s.radius = c.radius;
    s.boost = c.boost;
    CSpine spine;
    spine.Init(s);
    EXPECT_EQ(spine.solve_period(), c.period) << c.radius << " " << c.boost;
  }

  // Period 5: the spine solves on the calls 1, 7, 13, ...
  CSpine spine;
  spine.Init(SpineParams(kSpineTestCamelHair, 0, 0));
  const double root[4] = {0, 0, 100, 1};
  std::vector<int> solving_calls;
  for (int call = 1; call <= 14; ++call) {
    if (spine.solve_counter() == 0) solving_calls.push_back(call);
    spine.Update(root, Mat4::Identity(), true, 1);
  }
  EXPECT_EQ(solving_calls, (std::vector<int>{1, 7, 13}));
}

TEST(CSpine, SolvedShapeKeepsEveryJointAboveTheCanvas) {
  for (int32_t kind : {kSpineTestCamelHair, kSpineTestKnife}) {
    int converged_from_below = 0;
    for (double height = 5; height <= 60; height += 5) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << " root height " << height);
      CSpine spine;
      spine.Init(SpineParams(kind, 4, 3));
      const double root[4] = {10, 5, height, 1};
      const Mat4 tilted = orientation_transform(0, 0.1, 0.3, 0);
      spine.Update(root, tilted, false, 1);
      bool below = false;
      for (int i = 0; i < spine.joint_count(); ++i) below |= spine.joint(i).position[2] < 0;

      std::vector<double> x(6, 0.0);
      if (kind == kSpineTestKnife) {
        x[0] = spine.joint(0).c;
        for (int i = 1; i < 3; ++i) x[size_t(i)] = spine.joint(i).b;
      } else {
        for (int i = 0; i < 3; ++i) x[size_t(i)] = spine.joint(i).a;
        x[3] = spine.joint(0).c;
        for (int i = 1; i < 3; ++i) x[size_t(3 + i)] = spine.joint(i).b;
      }
      if (!spine.Solve(x.data())) continue;
      converged_from_below += below ? 1 : 0;
      double f = 0, c[3];
      spine.Evaluate(&f, c, x.data());
      for (int i = 0; i < 3; ++i) EXPECT_GE(spine.joint(i).position[2], -1e-4) << i;
    }
    EXPECT_GT(converged_from_below, 0) << kind;
  }
}

TEST(CSpine, DragOnlyWithMoreThanOneJointOnTheCanvas) {
  // One joint: the energy is the bending alone, wherever the joint was.
  spine_setup s = SpineParams(kSpineTestCamelHair, 0, 0);
  s.joints = 1;
  CSpine one;
  one.Init(s);
  const double low[4] = {0, 0, 1, 1}, moved[4] = {30, 0, 1, 1};
  one.Update(low, Mat4::Identity(), false, 0);
  const double x[2] = {kSpineTestPi / 2 + 0.3, 0.2};
  double f1 = 0, c[1];
  one.Evaluate(&f1, c, x);
  one.Update(moved, Mat4::Identity(), false, 0);
  double f2 = 0;
  one.Evaluate(&f2, c, x);
  EXPECT_EQ(f1, f2);

  // Three joints lying on the canvas and dragged across it cost more than
  // the same shape lifted clear of it.
  CSpine dragged, lifted;
  dragged.Init(SpineParams(kSpineTestCamelHair, 0, 0));
  lifted.Init(SpineParams(kSpineTestCamelHair, 0, 0));
  for (CSpine* spine : {&dragged, &lifted}) {
    for (int i = 1; i < 3; ++i) spine->joint(i).b = 0.4;  // a bent chain
  }
  const double flat_a = kSpineTestPi / 2;  // joint 0 along the canvas
  for (CSpine* spine : {&dragged, &lifted}) spine->joint(0).a = flat_a;
  const double on_canvas[4] = {0, 0, 0, 1}, next[4] = {5, 0, 0, 1};
  const double above[4] = {0, 0, 500, 1}, next_above[4] = {5, 0, 500, 1};
  dragged.Update(on_canvas, Mat4::Identity(), false, 0);
  dragged.Update(next, Mat4::Identity(), false, 0);
  lifted.Update(above, Mat4::Identity(), false, 0);
  lifted.Update(next_above, Mat4::Identity(), false, 0);
  const double shape[6] = {flat_a, 0, 0, 0, 0.4, 0.4};
  double fd = 0, fl = 0, cd[3], cl[3];
  dragged.Evaluate(&fd, cd, shape);
  lifted.Evaluate(&fl, cl, shape);
  EXPECT_GT(fd, fl);
}

}  // namespace
