#include "app/shapes/ShapeStrokes.h"

#include <gtest/gtest.h>

#include "app/document/selection/Frisket.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLayerKind.h"
#include "shape_fixture.h"

namespace shapes_test {
namespace {

class ShapeStrokes : public ::testing::Test {
 protected:
  void TearDown() override { reset_shape_geometry_for_tests(); }
};

std::unique_ptr<shape> square(double from, double to, bool open = false) {
  return polygon({{from, from}, {to, from}, {to, to}, {from, to}}, open);
}

// A square with a smaller square as its member: the member is a hole by
// either fill rule, and the path's own rule counts its crossings.
TEST_F(ShapeStrokes, FillHoldsTheInsideAndLeavesTheMembersHole) {
  for (bool even_odd : {false, true}) {
    SCOPED_TRACE(even_odd ? "even-odd" : "winding");
    auto s = square(0, 100);
    add_member(s.get(), square(40, 60));
    if (even_odd) s->flags |= kShapeEvenOdd;
    EXPECT_TRUE(point_in_shape({px(20), px(20)}, s.get()));
    EXPECT_FALSE(point_in_shape({px(50), px(50)}, s.get()));
    EXPECT_FALSE(point_in_shape({px(150), px(50)}, s.get()));
  }
  // An open path fills as if closed back to its start.
  auto open = polygon({{0, 0}, {100, 0}, {100, 100}}, true);
  EXPECT_TRUE(point_in_shape({px(80), px(20)}, open.get()));
  EXPECT_FALSE(point_in_shape({px(20), px(80)}, open.get()));
}

TEST_F(ShapeStrokes, StrokeHitFollowsTheWidthAndTheClosingSide) {
  for (bool open : {false, true}) {
    SCOPED_TRACE(open ? "open" : "closed");
    auto s = polygon({{0, 0}, {100, 0}, {100, 100}}, open);
    s->stroke_width = px(4);
    EXPECT_TRUE(point_on_stroke({px(50), px(1.5)}, s.get()));
    EXPECT_TRUE(point_on_stroke({px(50), px(-1.5)}, s.get()));
    EXPECT_FALSE(point_on_stroke({px(50), px(3)}, s.get()));
    // The diagonal back to the start is stroked only when the path is closed.
    EXPECT_EQ(point_on_stroke({px(50), px(50)}, s.get()), !open);
  }
}

// Square caps reach r beyond the ends of an open path; butt caps do not.
TEST_F(ShapeStrokes, BoundsReachTheCapsOfAnOpenPath) {
  const struct {
    uint8_t cap;
    double left, right;
  } cases[] = {{kStrokeCapButt, 0, 10}, {kStrokeCapSquare, -2, 12}};
  for (const auto& c : cases) {
    auto s = polygon({{0, 0}, {10, 0}}, true);
    s->stroke_width = px(4);
    s->cap_join = c.cap;
    int32_t b[4];
    ASSERT_FALSE(stroke_bounds(s.get(), b));
    EXPECT_EQ(b[0], px(c.left)) << int(c.cap);
    EXPECT_EQ(b[1], px(-2));
    EXPECT_EQ(b[2], px(c.right));
    EXPECT_EQ(b[3], px(2));
  }
  shape empty;
  int32_t b[4];
  EXPECT_TRUE(stroke_bounds(&empty, b));
}

TEST_F(ShapeStrokes, ClosedShapeBuildsAnOutlineWithAHoleAndItsName) {
  auto s = square(0, 100);
  s->stroke_width = px(10);
  s->name = TVXStringUTF8("Edge");
  ListLinks built;
  list_init(&built);
  ASSERT_TRUE(stroke_to_friskets(s.get(), &built).ok());
  ASSERT_EQ(list_count(&built), 1);
  const frisket* outer = frisket_of(built.next);
  EXPECT_EQ(outer->flags, kStrokeOutlineFlags);
  EXPECT_STREQ(outer->name.UTF8CString(), "Edge");
  EXPECT_EQ(list_count(&outer->children), 1);
  EXPECT_EQ(outer->bounds[0], px(-5));
  free_frisket_list(&built);
}

// The document reaches the tests through the shape kind.
TEST_F(ShapeStrokes, TheKindAnswersFillAndStrokeTests) {
  ShapeLayerKind kind;
  auto s = square(0, 100);
  s->stroke_width = px(4);
  EXPECT_TRUE(kind.fill_contains_point({px(50), px(50)}, s.get()));
  EXPECT_FALSE(kind.stroke_contains_point({px(50), px(50)}, s.get()));
  EXPECT_TRUE(kind.stroke_contains_point({px(100), px(50)}, s.get()));
  EXPECT_EQ(s->flags & kShapeUpdateLock, 0u);
}

}  // namespace
}  // namespace shapes_test
