#include "app/shapes/ShapeGeometry.h"

#include <gtest/gtest.h>

#include <vector>

#include "shape_fixture.h"

namespace shapes_test {
namespace {

TEST(ShapeUpdateLock, NestedLocksLeaveTheBitSetUntilTheOuterUnlock) {
  shape s;
  const bool outer = lock_layer_update(&s);
  const bool inner = lock_layer_update(&s);
  EXPECT_TRUE(outer);
  EXPECT_FALSE(inner);
  unlock_layer_update(&s, inner);
  EXPECT_NE(s.flags & kShapeUpdateLock, 0u);
  unlock_layer_update(&s, outer);
  EXPECT_EQ(s.flags & kShapeUpdateLock, 0u);
  {
    ShapeUpdateLock a(&s);
    ShapeUpdateLock b(&s);
  }
  EXPECT_EQ(s.flags & kShapeUpdateLock, 0u);
}

class Flattener : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(alloc_shape_work_buffers()); }
  void TearDown() override { reset_shape_geometry_for_tests(); }
};

TEST_F(Flattener, AStraightSegmentGivesItsTwoEnds) {
  const LongPoint a{px(1), px(2)}, b{px(30), px(-7)};
  ASSERT_EQ(flatten_segment(a, a, b, b, px(0.25)), 2);
  const FlattenedPoint* p = flattened_points();
  EXPECT_EQ(p[0].x, a.x);
  EXPECT_EQ(p[0].t, 0);
  EXPECT_EQ(p[1].y, b.y);
  EXPECT_EQ(p[1].t, 65536);
}

TEST_F(Flattener, ACurveRunsFromStartToEndWithRisingParameters) {
  const LongPoint p0{0, 0}, c1{0, px(100)}, c2{px(100), px(100)}, p3{px(100), 0};
  const int n = flatten_segment(p0, c1, c2, p3, px(0.25));
  ASSERT_GT(n, 8);
  ASSERT_LE(n, kMaxFlattenedPoints);
  const FlattenedPoint* p = flattened_points();
  EXPECT_EQ(p[n - 1].x, p3.x);
  EXPECT_EQ(p[n - 1].t, 65536);
  for (int i = 1; i < n; ++i) EXPECT_GT(p[i].t, p[i - 1].t) << i;
  // The top of the arch (t = 0.5) is at y = 75.
  int32_t highest = 0;
  for (int i = 0; i < n; ++i) highest = std::max(highest, p[i].y);
  EXPECT_NEAR(highest, px(75), px(0.25));
  // The same points as {x, y} pairs.
  ASSERT_EQ(flatten_segment_xy(p0, c1, c2, p3, px(0.25)), n);
  EXPECT_EQ(flattened_points_xy()[n - 1].x, p3.x);
}

// Pieces never flat enough (tolerance 0) stop at the stack's depth, and a
// loop whose chord has no length still splits.
TEST_F(Flattener, SubdivisionIsBoundedByTheStack) {
  const LongPoint p0{0, 0};
  EXPECT_EQ(flatten_segment(p0, {0, px(300)}, {px(300), px(300)}, {px(300), 0}, 0),
            kMaxFlattenedPoints);
  const int loop = flatten_segment(p0, {px(-50), px(80)}, {px(50), px(80)}, p0, px(0.25));
  EXPECT_GT(loop, 8);
  EXPECT_LE(loop, kMaxFlattenedPoints);
}

TEST(ShapeWorkBuffers, WithoutThemNothingIsFlattenedUntilAWalkMakesThem) {
  reset_shape_geometry_for_tests();
  EXPECT_EQ(flatten_segment({0, 0}, {0, 0}, {px(5), 0}, {px(5), 0}, px(1)), 0);
  // A walk allocates them itself.
  auto s = polygon({{0, 0}, {10, 0}, {10, 10}}, false);
  compute_shape_bounds(s.get());
  EXPECT_EQ(s->outline_bounds[2], px(10));
  EXPECT_TRUE(alloc_shape_work_buffers());
  EXPECT_TRUE(alloc_shape_work_buffers());
  reset_shape_geometry_for_tests();
}

class ShapeBounds : public Flattener {};

TEST_F(ShapeBounds, AClosedSquareGivesItsBoxAndTheLayerRectangle) {
  auto s = polygon({{10, 20}, {40.5, 20}, {40.5, 50}, {10, 50}}, false);
  compute_shape_bounds(s.get());
  EXPECT_EQ(s->outline_bounds[0], px(10));
  EXPECT_EQ(s->outline_bounds[1], px(20));
  EXPECT_EQ(s->outline_bounds[2], px(40.5));
  EXPECT_EQ(s->outline_bounds[3], px(50));
  EXPECT_EQ(s->bounds.left, 10);
  EXPECT_EQ(s->bounds.right, 41);  // rounded up
  EXPECT_EQ(s->bounds.bottom, 50);
  EXPECT_EQ(s->origin_h, 10);
  EXPECT_EQ(s->origin_v, 20);
}

TEST_F(ShapeBounds, AStrokedOpenPathGrowsByHalfItsWidthAndMoreForSquareCaps) {
  struct Case {
    uint8_t cap;
    double grown;
  } cases[] = {{0, 2}, {1, 2}, {2, 3}};
  for (const Case& c : cases) {
    auto s = polygon({{10, 10}, {50, 10}}, true);
    s->flags |= kFloaterShapeStroked;
    s->stroke_width = px(4);
    s->cap_join = uint8_t(c.cap | (1 << 4));  // round joins: no miter tips
    compute_shape_bounds(s.get());
    EXPECT_EQ(s->outline_bounds[0], px(10 - c.grown)) << int(c.cap);
    EXPECT_EQ(s->outline_bounds[3], px(10 + c.grown)) << int(c.cap);
  }
}

// A right angle's miter is sqrt(2) times the half width long: at the
// corner (10, 0) of a diamond's top the tip reaches up to y = -2.83, past
// the half width's -2.
TEST_F(ShapeBounds, MiterTipsCountOnlyWithinTheMiterLimit) {
  struct Case {
    double limit;
    int32_t top;
  } cases[] = {{1.0, px(-2)}, {1.5, -185364}};
  for (const Case& c : cases) {
    auto s = polygon({{0, 10}, {10, 0}, {20, 10}}, true);
    s->flags |= kFloaterShapeStroked;
    s->stroke_width = px(4);
    s->miter_limit = px(c.limit);
    compute_shape_bounds(s.get());
    EXPECT_NEAR(s->outline_bounds[1], c.top, 2) << c.limit;
  }
}

TEST_F(ShapeBounds, AOnePointShapeSpansItsAnchorAndFirstHandle) {
  auto s = polygon({{10, 10}}, true);
  shape_points(s.get())[0].c1x = px(30);
  shape_points(s.get())[0].c1y = px(4);
  compute_shape_bounds(s.get());
  EXPECT_EQ(s->outline_bounds[0], px(10));
  EXPECT_EQ(s->outline_bounds[1], px(4));
  EXPECT_EQ(s->outline_bounds[2], px(30));
  EXPECT_EQ(s->outline_bounds[3], px(10));
}

TEST_F(ShapeBounds, CompoundMembersJoinTheParentsBoundsAndHandleBoundsSeeEveryHandle) {
  auto s = polygon({{0, 0}, {10, 0}, {10, 10}}, false);
  shape* member = polygon({{20, 30}, {25, 30}, {25, 35}}, false).release();
  list_insert_after(s->compound_members.previous, &member->link);
  compute_shape_bounds(s.get());
  EXPECT_EQ(s->outline_bounds[2], px(25));
  EXPECT_EQ(s->outline_bounds[3], px(35));
  shape_points(s.get())[0].c1y = px(-8);
  IntRect handles;
  EXPECT_EQ(shape_handle_bounds(s.get(), handles), 3);
  EXPECT_EQ(handles.top, px(-8));
  EXPECT_EQ(handles.bottom, px(35));
}

// The bounds of every flattened point, as a walk that flattens every
// segment finds them.
IntRect flattened_bounds(shape* s) {
  PathWalker w;
  init_path_walker(w, kWalkPoints | kWalkPicture);
  IntRect r = empty_fixed_bounds();
  w.context = &r;
  w.move_to = [](PathWalker& w, LongPoint p, const ShapeOutlinePoint*) {
    extend_fixed_bounds(*static_cast<IntRect*>(w.context), p);
    return int32_t(0);
  };
  w.line_to = [](PathWalker& w, const FlattenedPoint& p, const ShapeOutlinePoint*) {
    extend_fixed_bounds(*static_cast<IntRect*>(w.context), LongPoint{p.x, p.y});
    return int32_t(0);
  };
  walk_shape_paths(s, w);
  return r;
}

// The bounds leave out the flattening of segments whose control points lie
// inside what the anchors and earlier segments span; what they find must
// stay what flattening everything finds.
TEST_F(ShapeBounds, SegmentsLeftUnflattenedChangeNothing) {
  struct Handles {
    double c1x, c1y, c2x, c2y;
  };
  struct Case {
    const char* name;
    std::vector<Handles> handles;  // per anchor of a 4-anchor path
    bool open;
  } cases[] = {
      {"handles inside", {{2, 2, 8, 2}, {10, 2, 10, 8}, {8, 10, 2, 10}, {0, 8, 0, 2}}, false},
      {"bulging out", {{3, -6, 7, -6}, {16, 3, 16, 7}, {7, 10, 3, 10}, {0, 7, 0, 3}}, false},
      {"late bulge", {{2, 0, 8, 0}, {10, 2, 10, 8}, {8, 10, 2, 10}, {-9, 12, -9, -4}}, false},
      {"open, cusps", {{0, 0, 0, 0}, {10, 0, 10, 0}, {10, 10, 10, 10}, {0, 10, 0, 10}}, true},
  };
  for (const Case& k : cases) {
    auto s = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, k.open);
    ShapeOutlinePoint* p = shape_points(s.get());
    for (size_t i = 0; i < k.handles.size(); ++i) {
      p[i].c1x = px(k.handles[i].c1x);
      p[i].c1y = px(k.handles[i].c1y);
      p[i].c2x = px(k.handles[i].c2x);
      p[i].c2y = px(k.handles[i].c2y);
    }
    rewrite_closing_copy(s.get());
    shape* member = polygon({{4, 4}, {6, 4}, {6, 6}}, false).release();
    shape_points(member)[1].c2y = px(-20);
    list_insert_after(s->compound_members.previous, &member->link);
    const IntRect expected = flattened_bounds(s.get());
    compute_shape_bounds(s.get());
    EXPECT_EQ(s->outline_bounds[0], expected.left) << k.name;
    EXPECT_EQ(s->outline_bounds[1], expected.top) << k.name;
    EXPECT_EQ(s->outline_bounds[2], expected.right) << k.name;
    EXPECT_EQ(s->outline_bounds[3], expected.bottom) << k.name;
  }
}

class ShapeDirection : public Flattener {};

// The screen's y grows downwards: right, down, left, up runs clockwise.
TEST_F(ShapeDirection, OppositeSquaresGiveOppositeDirectionsAndReversingTwiceRestores) {
  auto clockwise = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
  auto counter = polygon({{0, 0}, {0, 10}, {10, 10}, {10, 0}}, false);
  EXPECT_EQ(shape_orientation(clockwise.get()), 1);
  EXPECT_EQ(shape_orientation(counter.get()), 0);
  const auto before = records(clockwise.get());
  reverse_shape_points(clockwise.get());
  EXPECT_EQ(shape_orientation(clockwise.get()), 0);
  EXPECT_EQ(shape_points(clockwise.get())[0].x, px(0));
  EXPECT_EQ(shape_points(clockwise.get())[0].y, px(10));
  // The reversed sides are straight again: c1 on their own anchor, c2 on the
  // next.
  const ShapeOutlinePoint* p = shape_points(clockwise.get());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(p[i].c1x, p[i].x) << i;
    EXPECT_EQ(p[i].c2y, p[i + 1].y) << i;
  }
  reverse_shape_points(clockwise.get());
  EXPECT_TRUE(same_records(records(clockwise.get()), before));
}

TEST_F(ShapeDirection, SettingTheDirectionTurnsMembersTheOtherWayAndLeavesOpenPathsAlone) {
  auto s = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
  shape* hole = polygon({{2, 2}, {4, 2}, {4, 4}}, false).release();
  list_insert_after(s->compound_members.previous, &hole->link);
  set_shape_orientation(s.get(), 0);
  EXPECT_EQ(shape_orientation(s.get()), 0);
  EXPECT_EQ(shape_orientation(hole), 1);
  auto open = polygon({{0, 0}, {10, 0}, {10, 10}}, true);
  const auto before = records(open.get());
  set_shape_orientation(open.get(), 1 - shape_orientation(open.get()));
  EXPECT_TRUE(same_records(records(open.get()), before));
}

TEST_F(ShapeDirection, TranslationMovesEveryPointTheClosingCopyAndTheBounds) {
  for (const bool open : {false, true}) {
    auto s = polygon({{0, 0}, {10, 0}, {10, 10}}, open);
    compute_shape_bounds(s.get());
    translate_shape(s.get(), LongPoint{px(5), px(-2)});
    const ShapeOutlinePoint* p = shape_points(s.get());
    for (int i = 0; i <= 3; ++i) {
      EXPECT_EQ(p[i].x % 65536, 0);
      EXPECT_EQ(p[i].c2x - p[i].x, i == 0 || i == 3 ? px(10)
                                   : i == 1         ? 0
                                                    : (open ? 0 : px(-10)))
          << i << open;
    }
    EXPECT_EQ(p[3].x, px(5));
    EXPECT_EQ(p[0].y, px(-2));
    EXPECT_EQ(s->outline_bounds[0], px(5));
    EXPECT_EQ(s->outline_bounds[3], px(8));
  }
}

// A stopping walk names the segment and the parameter where it stopped.
TEST_F(ShapeDirection, AStoppedWalkRecordsWhereItStopped) {
  auto s = polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false);
  PathWalker w;
  init_path_walker(w, kWalkStop | kWalkPoints | kWalkPicture);
  w.line_to = [](PathWalker&, const FlattenedPoint& p, const ShapeOutlinePoint*) -> int32_t {
    return p.y == px(10) ? 7 : 0;
  };
  EXPECT_EQ(walk_path_points(s.get(), w), 7);
  EXPECT_EQ(w.stopped_shape, s.get());
  EXPECT_EQ(w.stopped_index, 1);
  EXPECT_EQ(w.stopped_t, 65536);
  EXPECT_EQ(s->flags & kShapeUpdateLock, 0u);
}

}  // namespace
}  // namespace shapes_test
