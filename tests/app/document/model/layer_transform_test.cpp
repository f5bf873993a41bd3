#include "app/document/model/LayerTransform.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(LayerTransform, PointsMapForwardAndBack) {
  transform_params p;
  p.h_scale = 0x18000;  // 1.5
  p.v_scale = 0x8000;   // 0.5
  p.angle = 30000;
  p.slant = 10000;
  layer_transform t = identity_transform(10 << 16, 20 << 16);
  t.words[kDestX] = 100 << 16;
  ASSERT_TRUE(params_to_transform(p, &t));
  for (LongPoint start : {LongPoint{10 << 16, 20 << 16}, LongPoint{57 << 16, -3 << 16}}) {
    LongPoint q = start;
    transform_point(t, &q);
    untransform_point(t, &q);
    // The inverse is truncated to 16.16: a few 1/65536 per pixel.
    EXPECT_LE(std::abs(q.x - start.x), 64) << start.x;
    EXPECT_LE(std::abs(q.y - start.y), 64) << start.y;
  }
  LongPoint origin{10 << 16, 20 << 16};
  transform_point(t, &origin);
  EXPECT_EQ(origin.x, 100 << 16);
  EXPECT_EQ(origin.y, 20 << 16);
}

TEST(LayerTransform, ParamsRoundTripUpToTruncation) {
  const transform_params cases[] = {
      {0x10000, 0x10000, 0, 0}, {0x20000, 0x8000, 51472, 0}, {0xC000, 0x14000, -80000, 20000}};
  for (const transform_params& in : cases) {
    layer_transform t;
    ASSERT_TRUE(params_to_transform(in, &t));
    transform_params out;
    transform_to_params(t, &out);
    EXPECT_NEAR(out.h_scale, in.h_scale, 64);
    EXPECT_NEAR(out.v_scale, in.v_scale, 64);
    EXPECT_NEAR(out.angle, in.angle, 8);
    EXPECT_NEAR(out.slant, in.slant, 8);
  }
}

TEST(LayerTransform, DegenerateMatricesAreRefusedAndChangeNothing) {
  layer_transform t = identity_transform(0, 0);
  const layer_transform before = t;
  transform_params p;
  p.slant = kHalfPiFixed;  // 90 degrees: no finite matrix
  EXPECT_FALSE(params_to_transform(p, &t));
  p.slant = -kHalfPiFixed;
  EXPECT_FALSE(params_to_transform(p, &t));
  p.slant = 0;
  p.h_scale = 0;
  EXPECT_FALSE(params_to_transform(p, &t));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(t.words[i], before.words[i]);
  layer_transform flat = identity_transform(0, 0);
  flat.words[kForwardsYY] = 0;
  EXPECT_FALSE(compute_inverse(&flat));
  EXPECT_EQ(flat.words[kBackwardsYY], 0x10000);  // inverse left as it was
}

TEST(LayerTransform, BoundsCoverTheMappedCorners) {
  layer_transform t = identity_transform(0, 0);
  t.words[kForwardsXX] = 0x20000;  // twice as wide
  ASSERT_TRUE(compute_inverse(&t));
  t.words[kDestX] = 0x8000;  // half a pixel to the right
  const QDRect r = transformed_pixel_rect(QDRect{0, 0, 10, 10}, t);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 21);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 10);
}

}  // namespace
