#include "app/shapes/ShapeDistance.h"

#include <gtest/gtest.h>

#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "app/shapes/ShapePreferences.h"
#include "shape_fixture.h"

namespace shapes_test {
namespace {

class ShapeDistance : public ::testing::Test {
 protected:
  void SetUp() override { set_current_edit_area(&view); }
  void TearDown() override {
    set_current_edit_area(nullptr);
    reset_shape_geometry_for_tests();
    reset_shape_defaults_for_tests();
  }
  EditArea view;
};

LongPoint at(double x, double y) {
  return LongPoint{px(x), px(y)};
}

TEST_F(ShapeDistance, PieceDistanceTakesTheFootWithinThePiece) {
  const struct {
    LongPoint a, b, p;
    double want;
  } cases[] = {
      {at(0, 0), at(10, 0), at(5, 3), 3},   // horizontal: x held, foot below
      {at(0, 0), at(10, 0), at(13, 4), 5},  // past the end: the end point
      {at(0, 0), at(0, 10), at(-4, 5), 4},  // vertical
      {at(0, 0), at(10, 10), at(0, 10), 7.0710678},
      {at(0, 0), at(10, 10), at(-3, -4), 5},  // before the start of a slanted piece
      {at(2, 2), at(2, 2), at(5, 6), 5},      // no length: the point itself
  };
  for (const auto& c : cases)
    EXPECT_NEAR(point_to_piece_distance(c.a, c.b, c.p), c.want * 65536, 1) << c.want;
  EXPECT_EQ(point_distance(at(0, 0), at(3, 4)), px(5));
}

// A point on a side is at distance 0; the closing side counts only when the
// path is closed.
TEST_F(ShapeDistance, TheClosingSideCountsOnlyWhenClosed) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    auto s = polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, open);
    EXPECT_EQ(shape_distance(s.get(), at(50, 0), px(2)), 0);
    EXPECT_TRUE(shape_hit_test(s.get(), at(50, 0), 1, false));
    const int32_t left = shape_distance(s.get(), at(0, 50), px(2));
    EXPECT_EQ(left, open ? px(50) : 0);
    EXPECT_EQ(shape_hit_test(s.get(), at(0, 50), px(1), false), !open);
  }
  shape empty;
  EXPECT_EQ(shape_distance(&empty, at(0, 0), px(2)), INT32_MAX);
  auto dot = polygon({{5, 5}}, true);
  EXPECT_EQ(shape_distance(dot.get(), at(5, 5), px(2)), INT32_MAX);
}

TEST_F(ShapeDistance, CurvesAreMeasuredAlongTheirFlattening) {
  // A half-circle-like arch from (0, 0) to (100, 0) bulging to y = 75.
  auto s = polygon({{0, 0}, {100, 0}}, true);
  ShapeOutlinePoint& p = shape_points(s.get())[0];
  p.c1x = px(0);
  p.c1y = px(100);
  p.c2x = px(100);
  p.c2y = px(100);
  EXPECT_NEAR(shape_distance(s.get(), at(50, 75), px(2)), 0, px(1));
  EXPECT_NEAR(shape_distance(s.get(), at(50, 85), px(2)), px(10), px(1));
}

TEST_F(ShapeDistance, HitTestIsInViewPixelsAndHonoursTheExclusion) {
  auto s = polygon({{0, 0}, {100, 0}, {100, 100}}, false);
  // 3 picture pixels away: 3 view pixels at 100 %, 1.5 (truncated 1) at 50 %.
  EXPECT_FALSE(shape_hit_test(s.get(), at(50, 3), px(2), false));
  view.inverse_zoom = px(2);
  EXPECT_TRUE(shape_hit_test(s.get(), at(50, 3), px(2), false));
  s->flags |= kShapeHitExcluded;
  EXPECT_FALSE(shape_hit_test(s.get(), at(50, 0), px(2), false));
  EXPECT_TRUE(shape_hit_test(s.get(), at(50, 0), px(2), true));
  set_current_edit_area(nullptr);
  EXPECT_FALSE(shape_hit_test(s.get(), at(50, 0), px(2), true));
}

// The kind's layer hit test takes the tolerance and the switch of the shape
// settings.
TEST_F(ShapeDistance, TheKindHitsWithTheSettingsTolerance) {
  ShapeLayerKind kind;
  build_default_shape_settings(shape_settings());
  auto s = polygon({{0, 0}, {100, 0}, {100, 100}}, false);
  EXPECT_TRUE(kind.hit_test(s.get(), at(50, 19)));
  EXPECT_FALSE(kind.hit_test(s.get(), at(50, 21)));
  s->flags |= kShapeHitExcluded;
  EXPECT_FALSE(kind.hit_test(s.get(), at(50, 0)));
  shape_settings().bytes()[60] = 1;
  EXPECT_TRUE(kind.hit_test(s.get(), at(50, 0)));
  EXPECT_TRUE(kind.outline_hit(s.get(), at(50, 1), px(2)));
  EXPECT_FALSE(kind.outline_hit(s.get(), at(50, 2), px(2)));
}

// A compound shape is hit by a member's outline as by its own.
TEST_F(ShapeDistance, TheKindHitsACompoundShapeByItsMembers) {
  ShapeLayerKind kind;
  build_default_shape_settings(shape_settings());
  auto s = polygon({{0, 0}, {100, 0}, {100, 100}}, false);
  shape* member = polygon({{300, 300}, {400, 300}, {400, 400}}, false).release();
  list_insert_after(s->compound_members.previous, &member->link);
  EXPECT_TRUE(kind.hit_test(s.get(), at(350, 301)));
  EXPECT_TRUE(kind.outline_hit(s.get(), at(350, 301), px(2)));
  EXPECT_FALSE(kind.outline_hit(s.get(), at(350, 310), px(2)));
}

}  // namespace
}  // namespace shapes_test
