#include "rip/DTShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "rip/DTShapeProcs.h"
#include "tests/support/dt_outline.h"

namespace {

using dt_outline_test::add;
using dt_outline_test::polygon;
using dt_outline_test::square;

DTPoint CubicAt(const DTShapePoint& p, DTPoint end, float t) {
  const float s = 1 - t;
  return p.anchor * (s * s * s) + p.c1 * (3 * s * s * t) + p.c2 * (3 * s * t * t) +
         end * (t * t * t);
}

// An "O": a ring (outer square with a square hole), and an island inside
// the hole. The hole runs the same way round as the outer contour, so only
// nesting can tell it is a hole.
std::unique_ptr<DTShape> RingWithIsland() {
  auto outer = square(0, 0, 30, 30);
  DTShape* hole = add(outer.get(), square(10, 10, 20, 20));
  add(hole, square(13, 13, 17, 17));
  return outer;
}

TEST(DTShapePointInside, NestingMakesHolesAndIslands) {
  auto o = RingWithIsland();
  struct Case {
    DTPoint p;
    bool inside;
  } cases[] = {
      {{5, 5}, true},     // in the ring
      {{11, 11}, false},  // in the hole
      {{15, 15}, true},   // on the island
      {{40, 15}, false},  // beside everything
      {{25, 15}, true},   // ring, right of the hole
      {{15, -1}, false},  // above
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shape_point_inside(o.get(), c.p), c.inside) << c.p.x << "," << c.p.y;
  }
  // The same with the hole turned the other way.
  ASSERT_TRUE(shape_set_orientation(o.get(), 1));
  for (const Case& c : cases) EXPECT_EQ(shape_point_inside(o.get(), c.p), c.inside);
}

TEST(DTShapePointInside, FillRuleAndOpenContours) {
  // A five-pointed star drawn in one stroke winds twice round its middle.
  std::vector<DTPoint> tips;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    tips.push_back({float(50 + 40 * std::cos(a)), float(50 + 40 * std::sin(a))});
  }
  auto star = polygon({tips[0], tips[1], tips[2], tips[3], tips[4]});
  EXPECT_TRUE(shape_point_inside(star.get(), {50, 50}));
  star->flags |= kDTShapeEvenOdd;
  EXPECT_FALSE(shape_point_inside(star.get(), {50, 50}));
  EXPECT_TRUE(shape_point_inside(star.get(), {50, 15}));  // in a tip: once either way

  // An open contour is tested as if closed by a straight side.
  auto open = polygon({{0, 0}, {20, 0}, {20, 20}}, true);
  EXPECT_TRUE(shape_point_inside(open.get(), {15, 5}));
  EXPECT_FALSE(shape_point_inside(open.get(), {5, 15}));
}

TEST(DTShapePointInside, MappedOutlineIsTestedWhereItIsPlaced) {
  struct Doubling : DTPointPlacement {
    DTPoint MapPoint(DTPoint p, DTPoint reference) const override {
      return reference + (p - reference) * 2.0f;
    }
  } doubling;
  auto sq = square(0, 0, 10, 10);
  const DTPlacementMap map{&doubling, {100, 0}, {0, 0}};
  EXPECT_TRUE(shape_point_inside_mapped(sq.get(), {115, 15}, &map));
  EXPECT_FALSE(shape_point_inside_mapped(sq.get(), {5, 5}, &map));
  EXPECT_TRUE(shape_point_inside_mapped(sq.get(), {5, 5}, nullptr));
}

TEST(DTShapeEdgeCrossing, CountsEdgesStrictlyRightWithinTheirSpan) {
  struct Case {
    DTPoint p, q, previous;
    int32_t crossing;
  } cases[] = {
      {{0, 5}, {10, 5}, {20, 5}, 0},     // horizontal
      {{0, 5}, {10, 0}, {10, 10}, 1},    // rising edge (toward smaller y) on the right
      {{0, 5}, {10, 10}, {10, 0}, -1},   // falling edge
      {{20, 5}, {10, 0}, {10, 10}, 0},   // on the left
      {{0, 0}, {10, 10}, {10, 0}, 0},    // at the smaller y: not counted
      {{0, 10}, {10, 10}, {10, 0}, -1},  // at the larger y: counted
      {{0, 11}, {10, 10}, {10, 0}, 0},   // beyond
      {{2, 5}, {10, 10}, {0, 0}, -1},    // slanted, edge right of the point
      {{8, 5}, {10, 10}, {0, 0}, 0},     // slanted, edge left of it
      {{5, 5}, {10, 10}, {0, 0}, 0},     // on the edge
  };
  for (const Case& c : cases)
    EXPECT_EQ(edge_crossing(c.p, c.q, c.previous), c.crossing) << c.p.x << "," << c.p.y;
}

TEST(DTShapeOrientation, ScreenDirectionAndNormalisation) {
  auto cw = square(0, 0, 10, 10, true);  // along the top first, then down
  EXPECT_EQ(shape_orientation(cw.get()), 0);
  auto ccw = square(0, 0, 10, 10, false);
  EXPECT_EQ(shape_orientation(ccw.get()), 1);

  // Normalising alternates the direction level by level.
  auto o = RingWithIsland();
  ASSERT_TRUE(shape_set_orientation(o.get(), 1));
  DTShape* hole = o->children[0];
  EXPECT_EQ(shape_orientation(o.get()), 1);
  EXPECT_EQ(shape_orientation(hole), 0);
  EXPECT_EQ(shape_orientation(hole->children[0]), 1);
  // Open shapes are left alone.
  auto open = polygon({{0, 0}, {10, 0}, {10, 10}}, true);
  const DTPoint before = open->points[0].anchor;
  EXPECT_TRUE(shape_set_orientation(open.get(), 1));
  EXPECT_EQ(open->points[0].anchor, before);
}

TEST(DTShapeReverse, SegmentsKeepTheirCurves) {
  // Two points, two curved segments.
  auto lens = std::make_unique<DTShape>();
  ASSERT_TRUE(shape_alloc_points(lens.get(), 2));
  lens->flags = 0;
  lens->points[0] = {kDTPointCubic | kDTPointCorner, {0, 0}, {3, -5}, {7, -5}};
  lens->points[1] = {kDTPointCubic, {10, 0}, {8, 6}, {2, 4}};
  lens->points[2] = lens->points[0];
  const DTShapePoint a = lens->points[0], b = lens->points[1];
  shape_reverse_contour(lens.get());
  const DTShapePoint* p = lens->points;
  EXPECT_EQ(p[0].anchor, b.anchor);
  EXPECT_EQ(p[1].anchor, a.anchor);
  // The segment from b to a is the old a-to-b one backwards, and so on.
  EXPECT_EQ(p[0].c1, a.c2);
  EXPECT_EQ(p[0].c2, a.c1);
  EXPECT_EQ(p[1].c1, b.c2);
  EXPECT_EQ(p[1].c2, b.c1);
  EXPECT_EQ(p[1].flags & kDTPointCorner, kDTPointCorner);  // the anchor's own mark
  EXPECT_EQ(p[2].anchor, p[0].anchor);
  for (float t : {0.25f, 0.5f}) {
    const DTPoint old0 = CubicAt(a, b.anchor, t), new0 = CubicAt(p[0], a.anchor, 1 - t);
    const DTPoint old1 = CubicAt(b, a.anchor, t), new1 = CubicAt(p[1], b.anchor, 1 - t);
    EXPECT_NEAR(old0.x, new0.x, 1e-4);
    EXPECT_NEAR(old0.y, new0.y, 1e-4);
    EXPECT_NEAR(old1.x, new1.x, 1e-4);
    EXPECT_NEAR(old1.y, new1.y, 1e-4);
  }

  // An open path's last record starts no segment, before and after.
  auto open = polygon({{0, 0}, {10, 0}, {10, 10}}, true);
  ASSERT_TRUE(shape_compute_bounds(open.get()));
  const DTRect before = open->bounds;
  shape_reverse_contour(open.get());
  EXPECT_EQ(dt_point_kind(open->points[0]), 1u);
  EXPECT_EQ(dt_point_kind(open->points[1]), 1u);
  EXPECT_EQ(dt_point_kind(open->points[2]), 0u);
  EXPECT_EQ(open->points[0].anchor, (DTPoint{10, 10}));
  ASSERT_TRUE(shape_compute_bounds(open.get()));
  EXPECT_EQ(open->bounds.right, before.right);
  EXPECT_EQ(open->bounds.bottom, before.bottom);
}

TEST(DTShapeBounds, StrokeGrowthByCap) {
  struct Case {
    uint8_t cap;
    float grow;
  } cases[] = {{kDTCapSquare, 3}, {kDTCapRound, 2}, {kDTCapButt, 2}};
  for (const Case& c : cases) {
    auto path = polygon({{10, 10}, {30, 10}, {30, 20}}, true);
    path->flags |= kDTShapeStroked;
    path->stroke_width = 4;
    path->stroke_style = uint8_t(c.cap | (kDTJoinRound << 4));
    ASSERT_TRUE(shape_compute_bounds(path.get()));
    EXPECT_EQ(path->bounds.left, 10 - c.grow) << int(c.cap);
    EXPECT_EQ(path->bounds.top, 10 - c.grow);
    EXPECT_EQ(path->bounds.right, 30 + c.grow);
    EXPECT_EQ(path->bounds.bottom, 20 + c.grow);
  }
  // A closed outline never takes the square caps' extra.
  auto closed = square(0, 0, 10, 10);
  closed->flags |= kDTShapeStroked;
  closed->stroke_width = 4;
  closed->stroke_style = kDTCapSquare | (kDTJoinBevel << 4);
  ASSERT_TRUE(shape_compute_bounds(closed.get()));
  EXPECT_EQ(closed->bounds.left, -2);
}

TEST(DTShapeBounds, CurvesByTheirQuarterPointsAndChildrenUnited) {
  auto bulge = std::make_unique<DTShape>();
  ASSERT_TRUE(shape_alloc_points(bulge.get(), 2));
  bulge->flags = kDTShapeOpen;
  bulge->points[0] = {kDTPointCubic, {0, 0}, {0, 100}, {30, 40}};
  bulge->points[1] = {0, {100, 0}, {100, 0}, {100, 0}};
  ASSERT_TRUE(shape_compute_bounds(bulge.get()));
  float lowest = 0, sampled_lowest = 0;
  for (float t : {0.25f, 0.5f, 0.75f})
    lowest = std::max(lowest, CubicAt(bulge->points[0], {100, 0}, t).y);
  for (int i = 0; i <= 1000; ++i)
    sampled_lowest = std::max(sampled_lowest, CubicAt(bulge->points[0], {100, 0}, i / 1000.0f).y);
  EXPECT_NEAR(bulge->bounds.bottom, lowest, 1e-3);
  EXPECT_LT(bulge->bounds.bottom, sampled_lowest - 0.1f);  // not the true extreme
  EXPECT_EQ(bulge->bounds.left, 0);
  EXPECT_EQ(bulge->bounds.right, 100);

  auto o = square(0, 0, 30, 30);
  DTShape* far_child = add(o.get(), square(40, 5, 50, 8));
  ASSERT_TRUE(shape_compute_bounds(o.get()));
  EXPECT_EQ(o->bounds.right, 50);
  EXPECT_EQ(far_child->bounds.left, 40);
  EXPECT_EQ(far_child->bounds.bottom, 8);
}

TEST(DTShapeBounds, MiterSpikesOfMarkedCornersWithinTheLimit) {
  // Apex (10, 0): its miter reaches 1 / sin(atan(1/2)) = sqrt(5) half widths
  // out; the base corners' about 1.9.
  auto make = [](float limit) {
    auto t = polygon({{0, 20}, {10, 0}, {20, 20}});
    for (int i = 0; i <= 3; ++i) t->points[i].flags |= kDTPointCorner;
    t->flags |= kDTShapeStroked;
    t->stroke_width = 2;
    t->miter_limit = limit;
    return t;
  };
  auto wide = make(10);
  ASSERT_TRUE(shape_compute_bounds(wide.get()));
  EXPECT_NEAR(wide->bounds.top, -std::sqrt(5.0f), 1e-4);
  auto tight = make(2);
  ASSERT_TRUE(shape_compute_bounds(tight.get()));
  EXPECT_EQ(tight->bounds.top, -1);      // half the width only
  EXPECT_LT(tight->bounds.left, -1.5f);  // the base corners' spikes stay
  // Unmarked corners give none.
  auto plain = make(10);
  for (int i = 0; i <= 3; ++i) plain->points[i].flags &= ~kDTPointCorner;
  ASSERT_TRUE(shape_compute_bounds(plain.get()));
  EXPECT_EQ(plain->bounds.top, -1);
}

TEST(DTShapeTranslate, MovesEveryPointAndBoundsOfTheTree) {
  auto o = RingWithIsland();
  ASSERT_TRUE(shape_compute_bounds(o.get()));
  DTShape* hole = o->children[0];
  const DTShapePoint before = hole->points[1];
  ASSERT_TRUE(shape_translate(o.get(), {5, -3}));
  EXPECT_EQ(hole->points[1].anchor, before.anchor + (DTPoint{5, -3}));
  EXPECT_EQ(hole->points[1].c1, before.c1 + (DTPoint{5, -3}));
  EXPECT_EQ(hole->points[1].c2, before.c2 + (DTPoint{5, -3}));
  EXPECT_EQ(o->points[4].anchor, o->points[0].anchor);
  EXPECT_EQ(o->bounds.left, 5);
  EXPECT_EQ(o->bounds.top, -3);
  EXPECT_EQ(hole->bounds.left, 15);
  EXPECT_FALSE(shape_point_inside(o.get(), {16, 8}));  // the moved hole
  EXPECT_TRUE(shape_point_inside(o.get(), {20, 12}));  // the moved island
  EXPECT_TRUE(shape_point_inside(o.get(), {10, 0}));   // the moved ring

  // Bounds never computed stay empty.
  auto fresh = square(0, 0, 1, 1);
  ASSERT_TRUE(shape_translate(fresh.get(), {5, 5}));
  EXPECT_GT(fresh->bounds.left, fresh->bounds.right);
}

TEST(DTShapeTree, DestroyFreesTheTreeAndDefaultsReset) {
  auto o = RingWithIsland();
  shape_destroy(o.get());
  EXPECT_EQ(o->children.count(), 0u);
  EXPECT_EQ(o->points, nullptr);
  // The emptied shape takes new points and children.
  ASSERT_TRUE(shape_alloc_points(o.get(), 3));
  ASSERT_NE(add(o.get(), square(0, 0, 1, 1)), nullptr);
  shape_init_defaults(o.get());
  EXPECT_EQ(o->flags, 3u);
  EXPECT_EQ(o->point_count, 0);
  EXPECT_EQ(o->points, nullptr);
  EXPECT_EQ(o->stroke_width, 1.0f);
  EXPECT_EQ(o->fill_opacity, 1.0f);
  EXPECT_GT(o->bounds.left, o->bounds.right);
  EXPECT_FALSE(shape_alloc_points(o.get(), -1));
}

TEST(DTShapeWalk, StoppingWalkRecordsWhereItStopped) {
  struct StopAtThird : DTShapeProcs {
    int seen = 0;
    int16_t NextPoint(DTPoint, DTShapePoint*) override { return ++seen == 6 ? 7 : 0; }
  } procs;
  init_shape_procs(&procs, kDTProcsFlatten | kDTProcsStop);
  auto sq = square(0, 0, 10, 10);
  // Each side gives its quarter points: the sixth lies on side 1.
  EXPECT_EQ(walk_shape_tree(sq.get(), &procs), 1);
  EXPECT_EQ(procs.hit_index, 1);
  EXPECT_EQ(procs.hit_shape, sq.get());
}

}  // namespace
