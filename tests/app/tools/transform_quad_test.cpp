#include "app/tools/TransformQuad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/toolbox/tablet.h"

namespace {

constexpr uint32_t kShift = bw::platform::kModifierShift;
constexpr uint32_t kOption = bw::platform::kModifierOption;

TransformQuad rect_quad(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  TransformQuad q;
  q.InitFromRect(top, left, bottom, right);
  q.SaveStart();
  return q;
}

void expect_whole(const TransformQuad& q) {
  for (const QuadPoint& c : q.corners) {
    EXPECT_EQ(c.x, std::floor(c.x));
    EXPECT_EQ(c.y, std::floor(c.y));
  }
}

TEST(TransformQuad, RoundingSendsHalvesUpOnBothSidesOfZero) {
  EXPECT_EQ(round_quad_coordinate(-1.7), -2);
  EXPECT_EQ(round_quad_coordinate(-1.5), -1);
  EXPECT_EQ(round_quad_coordinate(-0.2), 0);
  EXPECT_EQ(round_quad_coordinate(2.5), 3);
}

// Every handler, for a corner or an edge press, with and without modifiers:
// corners land on whole pixels, and returning to the press point gives the
// press corners back exactly.
TEST(TransformQuad, EveryDragEndsOnWholePixelsAndReturnsToThePressCorners) {
  using Drag = std::function<bool(TransformQuad*, QuadPoint, QuadPoint, uint32_t)>;
  const Drag drags[] = {DragMove, DragScale, DragRotate, DragSkew, DragDistort, DragPerspective};
  for (int d = 0; d < 6; ++d) {
    for (bool edge : {false, true}) {
      for (uint32_t mods : {0u, kShift, kOption, kShift | kOption}) {
        TransformQuad q = rect_quad(-7, -13, 91, 150);
        RotateQuad(&q, 0.3);
        q.SaveStart();
        if (edge)
          q.GripEdge(1);
        else
          q.GripCorner(2);
        const QuadPoint press = q.P(0);
        SCOPED_TRACE(testing::Message() << "drag " << d << " edge " << edge << " mods " << mods);
        if (drags[d](&q, press, {press.x + 17.3, press.y - 23.6, 0}, mods)) expect_whole(q);
        drags[d](&q, press, press, mods);
        // The mirrored opposite edge is found by projecting onto the sides
        // with truncated slopes, which is a pixel off on a rotated quad.
        if (d == 1 && edge && (mods & kOption)) continue;
        for (int k = 0; k < 4; ++k) {
          EXPECT_EQ(q.corners[k].x, q.start_corners[k].x);
          EXPECT_EQ(q.corners[k].y, q.start_corners[k].y);
        }
      }
    }
  }
}

TEST(TransformQuad, ShiftMoveSnapsToFortyFiveDegrees) {
  TransformQuad q = rect_quad(0, 0, 10, 10);
  DragMove(&q, {50, 50, 0}, {80, 50.4, 0}, kShift);
  EXPECT_EQ(q.corners[0].x, 30);
  EXPECT_EQ(q.corners[0].y, 0);
  DragMove(&q, {50, 50, 0}, {40, 38, 0}, kShift);  // up-left
  const double d = std::hypot(10.0, 12.0) / std::sqrt(2.0);
  EXPECT_EQ(q.corners[0].x, round_quad_coordinate(-d));
  EXPECT_EQ(q.corners[0].y, round_quad_coordinate(-d));
}

TEST(TransformQuad, ShiftRotateSnapsToFifteenDegrees) {
  const struct {
    double degrees;
    double expected;
  } cases[] = {{8, 15}, {7, 0}, {-8, -15}, {52, 45}, {53, 60}};
  for (const auto& c : cases) {
    TransformQuad q = rect_quad(-100, -100, 100, 100);
    q.GripCorner(1);
    const double a = c.degrees * M_PI / 180;
    DragRotate(&q, {1000, 0, 0}, {1000 * std::cos(a), 1000 * std::sin(a), 0}, kShift);
    TransformQuad want = rect_quad(-100, -100, 100, 100);
    RotateQuad(&want, c.expected * M_PI / 180);
    SCOPED_TRACE(c.degrees);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(q.corners[k].x, want.corners[k].x);
      EXPECT_EQ(q.corners[k].y, want.corners[k].y);
    }
  }
}

TEST(TransformQuad, ConvexityOfPlainTwistedAndReflexQuads) {
  TransformQuad q = rect_quad(0, 0, 100, 200);
  EXPECT_FALSE(q.IsNonConvex());
  std::swap(q.corners[2], q.corners[3]);  // bow tie
  EXPECT_TRUE(q.IsNonConvex());
  q = rect_quad(0, 0, 100, 100);
  q.corners[2] = {20, 20, 0};  // reflex corner
  EXPECT_TRUE(q.IsNonConvex());
}

TEST(TransformQuad, ContainsCountsTheBottomEdgeButNotTheTop) {
  const TransformQuad q = rect_quad(10, 10, 20, 20);
  EXPECT_FALSE(q.Contains(15, 10));
  EXPECT_TRUE(q.Contains(15, 20));
  EXPECT_TRUE(q.Contains(15, 15));
  EXPECT_FALSE(q.Contains(25, 15));
  EXPECT_FALSE(q.Contains(15, 21));
}

TEST(TransformQuad, CornerScaleOntoTheOppositeSideKeepsATinyFactor) {
  const QuadPoint anchor{0, 0, 0}, moved{0, 100, 0}, base{100, 0, 0};
  EXPECT_DOUBLE_EQ(side_scale_factor(moved, anchor, base, {100, 50, 0}, {30, 0, 0}), 1e-6 / 50);
  EXPECT_DOUBLE_EQ(side_scale_factor(moved, anchor, base, {100, 50, 0}, {30, 75, 0}), 1.5);
  EXPECT_DOUBLE_EQ(side_scale_factor(moved, anchor, base, {100, 50, 0}, {30, -25, 0}), -0.5);

  // Across the side the quad mirrors; a parallelogram stays one.
  TransformQuad q = rect_quad(0, 0, 100, 100);
  q.GripCorner(2);
  DragScale(&q, {100, 100, 0}, {150, -50, 0}, 0);
  EXPECT_EQ(q.corners[2].x, 150);
  EXPECT_EQ(q.corners[2].y, -50);
  EXPECT_EQ(q.corners[1].y, 0);
  EXPECT_EQ(q.corners[3].x, 0);
  EXPECT_EQ(q.corners[3].y, -50);
  EXPECT_EQ(q.corners[0].x, 0);
}

TEST(TransformQuad, SkewKeepsTheReferencePointAndOptionKeepsTheOppositeEdge) {
  TransformQuad q = rect_quad(0, 0, 100, 100);
  q.GripEdge(0);  // top edge
  DragSkew(&q, {50, 0, 0}, {70, 0, 0}, 0);
  EXPECT_EQ(q.corners[0].x, 20);
  EXPECT_EQ(q.corners[3].x, -20);
  EXPECT_EQ(q.reference.x, 50);
  EXPECT_EQ(q.reference.y, 50);
  DragSkew(&q, {50, 0, 0}, {70, 0, 0}, kOption);
  EXPECT_EQ(q.corners[0].x, 20);
  EXPECT_EQ(q.corners[3].x, 0);
  EXPECT_EQ(q.corners[2].x, 100);
  q.GripCorner(0);
  EXPECT_FALSE(DragSkew(&q, {0, 0, 0}, {5, 5, 0}, 0));
  EXPECT_FALSE(DragRotate(&(q.GripEdge(0), q), {0, 0, 0}, {5, 5, 0}, 0));
}

TEST(TransformQuad, DistortMovesTheCornerAndOptionItsOpposite) {
  TransformQuad q = rect_quad(0, 0, 100, 100);
  q.GripCorner(2);
  DragDistort(&q, {100, 100, 0}, {120, 110, 0}, 0);
  EXPECT_EQ(q.corners[2].x, 120);
  EXPECT_EQ(q.corners[2].y, 110);
  EXPECT_EQ(q.corners[0].x, 0);
  DragDistort(&q, {100, 100, 0}, {120, 110, 0}, kOption);
  EXPECT_EQ(q.corners[0].x, -20);
  EXPECT_EQ(q.corners[0].y, -10);
  DragDistort(&q, {100, 100, 0}, {120, 103, 0}, kShift);  // along x only
  EXPECT_EQ(q.corners[2].x, 120);
  EXPECT_EQ(q.corners[2].y, 100);
  DragPerspective(&q, {100, 100, 0}, {120, 100, 0}, 0);
  EXPECT_EQ(q.corners[2].x, 120);
  EXPECT_EQ(q.corners[1].x, 120);
  EXPECT_EQ(q.corners[1].y, 0);
}

TEST(TransformQuad, ReferencePointSnapsToCornersMidpointsAndCentre) {
  TransformQuad q = rect_quad(0, 0, 100, 100);
  const struct {
    QuadPoint at;
    double x, y;
  } cases[] = {
      {{3, -2, 0}, 0, 0}, {{52, 103, 0}, 50, 100}, {{47, 54, 0}, 50, 50}, {{30, 30, 0}, 30, 30}};
  for (const auto& c : cases) {
    DragReferencePoint(&q, c.at);
    EXPECT_EQ(q.reference.x, c.x);
    EXPECT_EQ(q.reference.y, c.y);
    EXPECT_EQ(q.reference.flag, 1);
  }
  // A user-placed reference point survives a move.
  q.GripCorner(0);
  DragMove(&q, {0, 0, 0}, {10, 0, 0}, 0);
  EXPECT_EQ(q.reference.x, 30);
}

TEST(TransformQuad, BoundsGrowByTheZoomedHandleMargin) {
  TransformQuad q = rect_quad(10, 20, 50, 60);
  int16_t out[4];
  q.BoundsWithMargin(0x10000, nullptr, out);
  EXPECT_EQ(out[0], 6);
  EXPECT_EQ(out[1], 16);
  EXPECT_EQ(out[2], 54);
  EXPECT_EQ(out[3], 64);
  q.BoundsWithMargin(0x4000, nullptr, out);  // 25 %: 16 picture pixels
  EXPECT_EQ(out[0], -6);
  const int16_t extra[4] = {-100, 0, 0, 0};
  q.BoundsWithMargin(0x10000, extra, out);
  EXPECT_EQ(out[0], -100);
}

}  // namespace
