#include "app/shapes/ShapeFromOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/document/model/Picture.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"
#include "rip/DTPlacementMap.h"
#include "tests/support/dt_outline.h"

namespace {

using dt_outline_test::add;
using dt_outline_test::square;

struct ShapeDeleter {
  void operator()(shape* s) const { release_cruiser(s); }
};
using ShapePtr = std::unique_ptr<shape, ShapeDeleter>;

std::vector<shape*> Members(shape* s) {
  std::vector<shape*> out;
  for_each_compound_member(s, [&](shape* m) { out.push_back(m); });
  return out;
}

TEST(ShapeFromOutline, TreeBecomesCompoundShapeOrientedAndBounded) {
  // Every contour runs the same way: the conversion orients them.
  auto outer = square(0, 0, 30, 30);
  DTShape* hole = add(outer.get(), square(10, 10, 20, 20));
  add(hole, square(13, 13, 17, 17));
  ShapePtr s(shape_to_vector_shape(outer.get(), nullptr));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, kFloaterShape);
  EXPECT_EQ(s->render_cache_stale, 1);
  ASSERT_EQ(s->point_count, 4);
  ASSERT_TRUE(shape_has_points(s.get()));
  const auto members = Members(s.get());
  ASSERT_EQ(members.size(), 1u);
  const auto islands = Members(members[0]);
  ASSERT_EQ(islands.size(), 1u);
  EXPECT_EQ(shape_orientation(s.get()), 1);
  EXPECT_EQ(shape_orientation(members[0]), 0);
  EXPECT_EQ(shape_orientation(islands[0]), 1);
  EXPECT_EQ(s->outline_bounds[0], 0);
  EXPECT_EQ(s->outline_bounds[2], 30 << 16);
  EXPECT_EQ(members[0]->outline_bounds[1], 10 << 16);
  // Each record's closing copy, and the three words after the points.
  const ShapeOutlinePoint* p = shape_points(s.get());
  EXPECT_EQ(p[4].x, p[0].x);
  EXPECT_EQ(p[4].y, p[0].y);
  for (int i = 0; i <= 4; ++i) {
    EXPECT_EQ(segment_kind(p[i]), 1);
    EXPECT_EQ(p[i].reserved[0] | p[i].reserved[1] | p[i].reserved[2], 0);
  }
}

TEST(ShapeFromOutline, AttributesAndPointsCrossAsFixedPoint) {
  auto src = std::make_unique<DTShape>();
  ASSERT_TRUE(shape_alloc_points(src.get(), 2));
  // Open, stroked, even-odd, composite method 5, and the update lock bit.
  src->flags = kDTShapeOpen | kDTShapeStroked | kDTShapeEvenOdd | (5u << kDTShapeMethodShift) |
               kShapeUpdateLock;
  src->stroke_style = kDTCapSquare | (kDTJoinBevel << 4);
  src->fill_colour = 0x00112233;
  src->stroke_colour = 0x00445566;
  src->stroke_width = 2.5f;
  src->miter_limit = 4.0f;
  src->fill_opacity = 0.5f;
  src->stroke_opacity = 1.0f;
  src->points[0] = {kDTPointCubic | kDTPointCorner, {-0.75f, 1.5f}, {2, 3}, {4.25f, 5}};
  src->points[1] = {0, {10, 10}, {10, 10}, {10, 10}};
  struct Shift : DTPointPlacement {
    DTPoint MapPoint(DTPoint p, DTPoint reference) const override { return p - reference; }
  } shift;
  const DTPlacementMap map{&shift, {100, 200}, {1, 1}};  // moves everything by (99, 199)
  ShapePtr plain(shape_to_vector_shape(src.get(), nullptr));
  ShapePtr placed(shape_to_vector_shape(src.get(), &map));
  ASSERT_NE(plain, nullptr);
  ASSERT_NE(placed, nullptr);
  EXPECT_EQ(plain->flags, src->flags & ~kShapeUpdateLock);
  EXPECT_EQ(plain->cap_join, src->stroke_style);
  EXPECT_EQ(plain->fill_colour, 0x00112233u);
  EXPECT_EQ(plain->stroke_colour, 0x00445566u);
  EXPECT_EQ(plain->stroke_width, 163840);
  EXPECT_EQ(plain->miter_limit, 4 << 16);
  EXPECT_EQ(plain->fill_opacity, 32768);
  EXPECT_EQ(plain->stroke_opacity, 0xFFFF);
  const ShapeOutlinePoint& r = shape_points(plain.get())[0];
  EXPECT_EQ(r.flags, int32_t(kDTPointCubic | kDTPointCorner));
  EXPECT_EQ(r.x, -49151);  // -0.75 x 65536 + 0.5, truncated toward zero
  EXPECT_EQ(r.y, 98304);
  EXPECT_EQ(r.c2x, 278528);
  const ShapeOutlinePoint& m = shape_points(placed.get())[1];
  EXPECT_EQ(m.x, (10 + 99) << 16);
  EXPECT_EQ(m.c1y, (10 + 199) << 16);
  // An open path is left as it runs; its bounds hold the stroke.
  EXPECT_EQ(shape_points(plain.get())[0].x, -49151);
  EXPECT_LT(plain->outline_bounds[0], -49151);
}

TEST(ShapeFromOutline, OpacityNeverWrapsToNothing) {
  struct Case {
    float in;
    uint16_t out;
  } cases[] = {{1.0f, 0xFFFF}, {0.99999994f, 0xFFFF}, {2.0f, 0xFFFF},
               {0.5f, 32768},  {0.25f, 16384},        {0.0f, 0},
               {-1.0f, 0},     {std::nanf(""), 0}};
  for (const Case& c : cases) EXPECT_EQ(shape_opacity_from_float(c.in), c.out) << c.in;
}

TEST(ShapeFromOutline, EmptyOutlineGivesAnEmptyShape) {
  DTShape empty;
  ShapePtr s(shape_to_vector_shape(&empty, nullptr));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->point_count, 0);
  EXPECT_EQ(shape_to_vector_shape(nullptr, nullptr), nullptr);
}

}  // namespace
