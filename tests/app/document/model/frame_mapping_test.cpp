// Mapping coordinates between frames with 16.16 origins and scales.
#include "app/document/model/FrameMapping.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Source origin (10, 0), scales 1.5 and 1/3, destination origin (100, -50).
frame_mapping sample() {
  frame_mapping m;
  m.source_x = 10 << 16;
  m.source_y = 0;
  m.scale_x = 3 * 65536 / 2;
  m.scale_y = 65536 / 3;
  m.dest_x = 100 << 16;
  m.dest_y = -50 * 65536;
  return m;
}

TEST(FrameMapping, LongPointsTruncateBeforeTheDestinationIsAdded) {
  struct Case {
    int32_t x, y, mx, my;
  };
  const std::vector<Case> cases = {
      // (15 - 10) x 1.5 = 7.5 plus 1.5/65536, truncated, + 100.
      {(15 << 16) + 1, 7 << 16, (107 << 16) + 32769, -3123885},
      // The source origin maps onto the destination origin.
      {10 << 16, 0, 100 << 16, -50 * 65536},
      // -1.5 units truncates toward zero before 100 is added: one unit
      // below 100, not two.
      {(10 << 16) - 1, 1, (100 << 16) - 1, -50 * 65536},
      // Far off: held at the 32-bit limit, never wrapping round.
      {INT32_MAX, INT32_MIN, INT32_MAX, -715816960 - 50 * 65536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    LongPoint p{c.x, c.y};
    map_point_long(sample(), &p);
    EXPECT_EQ(p.x, c.mx);
    EXPECT_EQ(p.y, c.my);
  }
}

TEST(FrameMapping, PixelPointsRoundAreSignedAndNeverNegative) {
  frame_mapping shift;  // scale 1: a move by (-5, +3) pixels
  shift.dest_x = -5 << 16;
  shift.dest_y = 3 << 16;
  struct Case {
    int16_t v, h, mv, mh;
  };
  const std::vector<Case> cases = {
      {10, 10, 13, 5},
      {0, 5, 3, 0},
      // -1 is one pixel before the origin, not 65535: v maps to 2, h to 0.
      {-1, -1, 2, 0},
      {-32768, 4, 0, 0},
      {32767, 32767, 32767, 32762},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v << "," << c.h);
    QDPoint p{c.v, c.h};
    map_point16(shift, &p);
    EXPECT_EQ(p.v, c.mv);
    EXPECT_EQ(p.h, c.mh);
    EXPECT_GE(p.v, 0);
    EXPECT_GE(p.h, 0);
  }
  // Rectangles: corners as points, 101.5 and 104.5 rounding up, -50 held at 0.
  QDRect r{0, 11, 2, 13};
  map_rect16(sample(), &r);
  EXPECT_EQ(r.left, 102);
  EXPECT_EQ(r.right, 105);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 0);
}

TEST(FrameMapping, LengthsAndRealPoints) {
  const frame_mapping m = sample();
  int16_t w = 3, h = 7;
  EXPECT_EQ(scale_width16(m, &w), 5);  // 4.5 rounds up
  EXPECT_EQ(w, 5);
  EXPECT_EQ(scale_height16(m, &h), 2);  // 2.33
  int16_t negative = -3;
  EXPECT_EQ(scale_width16(m, &negative), -4);  // -4.5 rounds half up
  double x = 15.25, y = 3.0;
  map_real_point(m, &x, &y);
  EXPECT_DOUBLE_EQ(x, 107.875);
  EXPECT_NEAR(y, -49.0, 2.0 / 65536);
}

}  // namespace
