#include "rip/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(Rotation, AFreshRecordIsAQuarterTurnAboutTheOrigin) {
  RotationRecord r;
  r.cos_a = 5;
  rotation_init(&r);
  const DoublePoint p = rotation_apply(&r, DoublePoint{1, 0});
  EXPECT_DOUBLE_EQ(p.x, 0);
  EXPECT_DOUBLE_EQ(p.y, -1);
}

TEST(Rotation, TurnsAboutItsCentreInTheCanvasSense) {
  RotationRecord r;
  rotation_init(&r);
  rotation_set_center(&r, 10, 20);
  const struct {
    double angle, x, y, want_x, want_y;
  } cases[] = {
      {0.0, 13, -4, 13, -4},        // no angle: every point stays
      {1.234, 10, 20, 10, 20},      // the centre never moves
      {M_PI / 2, 11, 20, 10, 19},   // right of the centre goes up
      {M_PI / 2, 10, 21, 11, 20},   // below it goes right
      {M_PI, 13, 24, 7, 16},        // a half turn mirrors through it
      {-M_PI / 2, 11, 20, 10, 21},  // the other way round
  };
  for (const auto& c : cases) {
    rotation_set_angle(&r, c.angle);
    double x = c.x, y = c.y;
    rotation_apply_in_place(&r, &x, &y);
    EXPECT_NEAR(x, c.want_x, 1e-12) << c.angle << " " << c.x << "," << c.y;
    EXPECT_NEAR(y, c.want_y, 1e-12) << c.angle << " " << c.x << "," << c.y;
  }
}

}  // namespace
