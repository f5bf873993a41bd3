#include "rip/CShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "rip/CBezierFlattener.h"
#include "rip/rip_wiring.h"

namespace c_shape_test {

constexpr int32_t kOne = 0x10000;

LongPoint P(double x, double y) {
  return {int32_t(x * kOne), int32_t(y * kOne)};
}

void Line(CShape* c, LongPoint to) {
  const LongPoint from = c->points[c->count - 1].anchor;
  contour_add_cubic(c, from, to, to);
}

// A closed polygon through the points in order (straight segments).
CShape* Polygon(const std::vector<LongPoint>& pts) {
  auto* c = new CShape;
  contour_start(c, pts[0]);
  for (size_t i = 1; i < pts.size(); ++i) Line(c, pts[i]);
  close_contour(c);
  contour_bounds(c);
  return c;
}

// A square from (x, x) to (x + s, x + s), clockwise with y down.
CShape* Square(double x, double s) {
  return Polygon({P(x, x), P(x + s, x), P(x + s, x + s), P(x, x + s)});
}

class ContourTest : public ::testing::Test {
 protected:
  void TearDown() override {
    queue_delete_all(&list_);
    reset_rip_for_tests();
  }
  CQueue list_;
};

TEST_F(ContourTest, SquareIsClockwiseAndReversingFlipsIt) {
  std::unique_ptr<CShape> sq(Square(0, 1));
  EXPECT_EQ(contour_orientation(sq.get()), 0);
  reverse_contour(sq.get());
  EXPECT_EQ(contour_orientation(sq.get()), 1);
  // Reversed, it still runs through the same corners and closes on point 0.
  EXPECT_EQ(sq->points[0].anchor.x, P(0, 1).x);
  EXPECT_EQ(sq->points[0].anchor.y, P(0, 1).y);
  EXPECT_EQ(sq->points[4].anchor.x, sq->points[0].anchor.x);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(sq->points[i].flags & kShapePointKindMask, kShapePointSegment);
    // A straight segment keeps its controls on its own ends.
    EXPECT_EQ(sq->points[i].c1.y, sq->points[i].anchor.y);
    EXPECT_EQ(sq->points[i].c2.x, sq->points[i + 1].anchor.x);
    EXPECT_EQ(sq->points[i].c2.y, sq->points[i + 1].anchor.y);
  }
}

TEST_F(ContourTest, ReversingACurveSwapsItsControls) {
  CShape c;
  contour_start(&c, P(0, 0));
  contour_add_cubic(&c, P(1, 2), P(3, 2), P(4, 0));
  close_contour(&c);
  ASSERT_EQ(c.count, 2);
  reverse_contour(&c);
  // Point 0 is now (4, 0) and starts the curve run backwards (controls
  // swapped); point 1 is (0, 0) and starts the closing line back to (4, 0).
  EXPECT_EQ(c.points[0].anchor.x, P(4, 0).x);
  EXPECT_EQ(c.points[0].c1.x, P(3, 2).x);
  EXPECT_EQ(c.points[0].c2.x, P(1, 2).x);
  EXPECT_EQ(c.points[1].c1.x, P(0, 0).x);
  EXPECT_EQ(c.points[1].c2.x, P(4, 0).x);
  EXPECT_EQ(contour_orientation(&c), 0);  // it bulged downwards running right: 1 before
  EXPECT_EQ(c.points[2].anchor.x, c.points[0].anchor.x);
}

TEST_F(ContourTest, RepeatedFirstPointClosesWithoutAZeroLengthSegment) {
  std::unique_ptr<CShape> c(Polygon({P(0, 0), P(2, 0), P(2, 2), P(0, 0)}));
  EXPECT_EQ(c->count, 3);
  EXPECT_EQ(c->flags & kContourOpen, 0u);
  EXPECT_EQ(c->points[3].anchor.x, 0);
  EXPECT_EQ(c->points[2].c2.x, P(0, 0).x);  // the last segment ends at point 0
  EXPECT_EQ(c->bounds.left, 0);
  EXPECT_EQ(c->bounds.right, P(2, 0).x);
  EXPECT_EQ(c->bounds.bottom, P(0, 2).y);
}

TEST_F(ContourTest, GrowsPastItsFirstThirtyPoints) {
  std::vector<LongPoint> pts;
  for (int i = 0; i < 100; ++i) pts.push_back(P(i, (i % 2) * 0.5));
  pts.push_back(P(99, 5));
  std::unique_ptr<CShape> c(Polygon(pts));
  EXPECT_EQ(c->count, 101);
  EXPECT_EQ(c->flags & kContourOutOfMemory, 0u);
  EXPECT_EQ(c->points[101].anchor.x, 0);
  EXPECT_EQ(c->bounds.right, P(99, 0).x);
}

TEST_F(ContourTest, NestedSquaresGetAlternatingOrientationsInAnyOrder) {
  std::array<int, 3> order = {0, 1, 2};
  do {
    CQueue list;
    CShape* sq[3] = {Square(0, 10), Square(2, 6), Square(4, 2)};
    // Arriving in mixed directions must not matter either.
    reverse_contour(sq[1]);
    for (int k : order) insert_contour(&list, sq[k], 0);
    ASSERT_EQ(queue_count(&list), 1);
    ASSERT_EQ(list.next, sq[0]);
    ASSERT_EQ(queue_count(&sq[0]->children), 1);
    ASSERT_EQ(sq[0]->children.next, sq[1]);
    ASSERT_EQ(queue_count(&sq[1]->children), 1);
    ASSERT_EQ(sq[1]->children.next, sq[2]);
    EXPECT_EQ(contour_orientation(sq[0]), 0);
    EXPECT_EQ(contour_orientation(sq[1]), 1);
    EXPECT_EQ(contour_orientation(sq[2]), 0);
    queue_delete_all(&list);
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(ContourTest, SideBySideContoursStayTopLevel) {
  insert_contour(&list_, Square(0, 1), 0);
  insert_contour(&list_, Square(5, 1), 0);
  EXPECT_EQ(queue_count(&list_), 2);
}

TEST_F(ContourTest, PointInContourCountsHalfOpenCrossings) {
  // A diamond and a square; points on edges and at vertex heights.
  std::unique_ptr<CShape> sq(Square(0, 4));
  std::unique_ptr<CShape> diamond(Polygon({P(2, 0), P(4, 2), P(2, 4), P(0, 2)}));
  struct Case {
    const CShape* c;
    double x, y;
    bool inside;
  } cases[] = {
      {sq.get(), 2, 2, true},        {sq.get(), 5, 2, false},
      {sq.get(), -1, 2, false},      {sq.get(), 2, -0.5, false},
      {diamond.get(), 2, 2, true},   {diamond.get(), 0.5, 0.5, false},
      {diamond.get(), 3.9, 2, true}, {diamond.get(), 4.1, 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(point_in_contour(c.c, P(c.x, c.y)), c.inside) << c.x << "," << c.y;
}

TEST_F(ContourTest, EdgeAndUpperEndCrossNothing) {
  // The ray from a point exactly on the right edge of the square crosses
  // nothing (not even that edge), so the point is outside; a point level with
  // a segment's upper end does not count that segment.
  std::unique_ptr<CShape> sq(Square(0, 4));
  EXPECT_FALSE(point_in_contour(sq.get(), P(4, 2)));
  EXPECT_FALSE(point_in_contour(sq.get(), P(2, 0)));
  // Level with the top: the left and right edges start there; neither counts.
  EXPECT_FALSE(point_in_contour(sq.get(), P(-1, 0)));
  // Level with the bottom: each vertical edge counts once, crossings cancel
  // to an outside answer left of the square.
  EXPECT_FALSE(point_in_contour(sq.get(), P(-1, 4)));
}

TEST_F(ContourTest, EvenOddRuleUsesParity) {
  // A contour winding twice round the same square: nonzero inside, even-odd
  // outside.
  CShape c;
  contour_start(&c, P(0, 0));
  for (int turn = 0; turn < 2; ++turn) {
    Line(&c, P(4, 0));
    Line(&c, P(4, 4));
    Line(&c, P(0, 4));
    Line(&c, P(0, 0));
  }
  close_contour(&c);
  EXPECT_TRUE(point_in_contour(&c, P(2, 2)));
  c.flags |= kContourEvenOdd;
  EXPECT_FALSE(point_in_contour(&c, P(2, 2)));
}

TEST_F(ContourTest, WalkStopsAtFirstNonZeroAnswerWithItsPolarity) {
  std::unique_ptr<CShape> sq(Square(0, 4));
  CShapeVisitor v;
  int seen = 0;
  v.flags = kVisitStop | kVisitFlatten;
  v.flattened_point = [](void* ctx, LongPoint) {
    return int32_t(++*static_cast<int*>(ctx) == 3 ? 1 : 0);
  };
  EXPECT_EQ(walk_shape(sq.get(), &v, &seen), 1);  // stopped: complement of polarity 0
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(v.stop_index, 2);
  EXPECT_EQ(v.stopped, sq.get());
  seen = -100;
  v.flags |= kVisitPolarity;
  EXPECT_EQ(walk_shape(sq.get(), &v, &seen), 1);  // full walk: polarity 1
  EXPECT_EQ(seen, -96);
}

TEST_F(ContourTest, OutOfMemoryContourKeepsItsPoints) {
  CShape c;
  contour_start(&c, P(0, 0));
  Line(&c, P(1, 0));
  c.flags |= kContourOutOfMemory;
  Line(&c, P(1, 1));
  EXPECT_EQ(c.count, 2);
}

TEST(CBezierFlattenerTest, StraightAndCurvedPointCounts) {
  CBezierFlattener f;
  ASSERT_TRUE(flattener_set_depth(&f, 9));
  const LongPoint* out = nullptr;
  // Straight segments in their two stored forms.
  flatten_cubic(&f, P(0, 0), P(0, 0), P(5, 5), P(5, 5), 0x4000);
  EXPECT_EQ(flattener_points(f, &out), 2);
  flatten_cubic(&f, P(0, 0), P(5, 5), P(5, 5), P(5, 5), 0x4000);
  EXPECT_EQ(flattener_points(f, &out), 2);
  // A straight cubic with controls at the thirds is split once and no more.
  flatten_cubic(&f, P(0, 0), P(1, 0), P(2, 0), P(3, 0), 0x4000);
  ASSERT_EQ(flattener_points(f, &out), 5);
  EXPECT_EQ(out[2].x, P(1.5, 0).x);
  EXPECT_EQ(out[4].x, P(3, 0).x);
  // A large arc: many points, all within the tolerance of the curve, ending
  // exactly on p3.
  const LongPoint p0 = P(0, 0), p1 = P(0, 100), p2 = P(100, 100), p3 = P(100, 0);
  flatten_cubic(&f, p0, p1, p2, p3, 0x4000);
  const int16_t n = flattener_points(f, &out);
  EXPECT_GT(n, 20);
  EXPECT_LE(n, 513);
  EXPECT_EQ(out[n - 1].x, p3.x);
  for (int i = 1; i < n; ++i) EXPECT_GE(out[i].x, out[i - 1].x);
  // The deepest split stops at the depth: at most 2^8 leaves.
  flatten_cubic(&f, p0, p1, p2, p3, 0);
  EXPECT_EQ(flattener_points(f, &out), 513);
  // A loop that returns to its start is split until flat like any curve.
  flatten_cubic(&f, P(0, 0), P(0, 100), P(100, 100), P(0, 0), 0x4000);
  EXPECT_GT(flattener_points(f, &out), 20);
  flattener_free(&f);
  flatten_cubic(&f, p0, p1, p2, p3, 0x4000);
  EXPECT_EQ(flattener_points(f, &out), 0);
  EXPECT_FALSE(flattener_set_depth(&f, 0));
}

}  // namespace c_shape_test
