#include <gtest/gtest.h>

#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketGeometry.h"

#include <utility>
#include <vector>

namespace {

frisket* Square(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool clockwise) {
  frisket* f = frisket_init();
  const int32_t s = 65536;
  f->points = clockwise ? std::vector<LongPoint>{{x0 * s, y0 * s},
                                                 {x1 * s, y0 * s},
                                                 {x1 * s, y1 * s},
                                                 {x0 * s, y1 * s},
                                                 {x0 * s, y0 * s}}
                        : std::vector<LongPoint>{{x0 * s, y0 * s},
                                                 {x0 * s, y1 * s},
                                                 {x1 * s, y1 * s},
                                                 {x1 * s, y0 * s},
                                                 {x0 * s, y0 * s}};
  f->point_count = 4;
  return f;
}

TEST(FrisketGeometry, OrientationAndInside) {
  frisket* f = Square(0, 0, 10, 10, false);
  EXPECT_LT(frisket_signed_area(f), 0.0);
  set_frisket_orientation(f, 0);
  EXPECT_DOUBLE_EQ(frisket_signed_area(f), 200.0);  // twice the area
  // A hole on its own runs the way it is told; inside its container it
  // runs the other way, and a hole inside it the container's way again.
  f->flags |= kFrisketInverted;
  set_frisket_orientation(f, 1);
  EXPECT_DOUBLE_EQ(frisket_signed_area(f), -200.0);
  set_frisket_orientation(f, 0);
  EXPECT_DOUBLE_EQ(frisket_signed_area(f), 200.0);
  frisket* outer = Square(-10, -10, 20, 20, true);
  frisket* hole = Square(0, 0, 10, 10, true);
  frisket* inner = Square(2, 2, 8, 8, true);
  hole->flags |= kFrisketInverted;
  inner->flags |= kFrisketInverted;
  append_frisket(&hole->children, inner);
  append_frisket(&outer->children, hole);
  set_frisket_orientation(outer, 0);
  EXPECT_EQ(frisket_orientation(outer), 0);
  EXPECT_EQ(frisket_orientation(hole), 1);
  EXPECT_EQ(frisket_orientation(inner), 0);
  free_frisket(outer);
  EXPECT_TRUE(point_in_frisket(LongPoint{5 << 16, 5 << 16}, f));
  EXPECT_FALSE(point_in_frisket(LongPoint{11 << 16, 5 << 16}, f));
  EXPECT_FALSE(point_in_frisket(LongPoint{5 << 16, -1}, f));
  free_frisket(f);

  // Curved outlines reverse their control points and keep their shape.
  frisket* c = frisket_init();
  const int32_t s = 65536;
  for (auto [x, y] : {std::pair{0, 0}, std::pair{0, 10}, std::pair{10, 10}, std::pair{10, 0}}) {
    ShapeControlPoint p;
    p.fl = 0x10000;
    p.x = p.c1x = p.c2x = x * s;
    p.y = p.c1y = p.c2y = y * s;
    c->control_points.push_back(p);
  }
  flatten_frisket(c);
  EXPECT_LT(frisket_signed_area(c), 0.0);
  set_frisket_orientation(c, 0);
  EXPECT_GT(frisket_signed_area(c), 0.0);
  EXPECT_EQ(c->control_points[0].x, 10 * s);
  EXPECT_EQ(c->control_points[0].y, 0);
  EXPECT_TRUE(point_in_frisket(LongPoint{3 * s, 7 * s}, c));
  free_frisket(c);
}

}  // namespace
