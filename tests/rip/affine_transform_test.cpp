#include "rip/AffineTransform.h"

#include <gtest/gtest.h>

#include <cstring>

#include "rip/BoundingBox.h"

namespace {

constexpr int32_t kXformOne = 0x10000;

fixed_xform Make(int32_t a, int32_t b, int32_t c, int32_t d, int32_t ox = 0, int32_t oy = 0,
                 int32_t gx = 0, int32_t gy = 0) {
  fixed_xform xf;
  fixed_xform_init(&xf, a, b, c, d, ox, oy, gx, gy);
  return xf;
}

LongPoint Forward(const fixed_xform& xf, LongPoint p) {
  fixed_xform_point(xf, &p);
  return p;
}

LongPoint Backward(const fixed_xform& xf, LongPoint p) {
  fixed_xform_inverse_point(xf, &p);
  return p;
}

void ExpectPoint(LongPoint p, int32_t x, int32_t y) {
  EXPECT_EQ(p.x, x);
  EXPECT_EQ(p.y, y);
}

TEST(AffineTransform, IdentityAndTranslation) {
  fixed_xform id;
  fixed_xform_identity(&id);
  for (LongPoint p : {LongPoint{0, 0}, LongPoint{-7, 12345}, LongPoint{INT32_MAX, INT32_MIN}}) {
    ExpectPoint(Forward(id, p), p.x, p.y);
    ExpectPoint(Backward(id, p), p.x, p.y);
  }
  const fixed_xform moved = Make(kXformOne, 0, 0, kXformOne, 0, 0, 10, 20);
  ExpectPoint(Forward(moved, {15, 25}), 5, 5);
  ExpectPoint(Backward(moved, {5, 5}), 15, 25);

  fixed_xform xf = moved;
  fixed_xform_offset_dest(&xf, {100, 200});
  fixed_xform_offset_origin(&xf, {1, 2});
  ExpectPoint(Forward(xf, {15, 25}), 104, 203);
  LongPoint out{};
  fixed_xform_point_to(xf, {15, 25}, &out);
  ExpectPoint(out, 104, 203);
}

TEST(AffineTransform, ForwardTruncatesTowardZeroAndBackwardRounds) {
  const fixed_xform half = Make(kXformOne / 2, 0, 0, kXformOne / 2);
  ExpectPoint(Forward(half, {3, -3}), 1, -1);
  // Backward divides by 0.5 exactly.
  ExpectPoint(Backward(half, {1, -1}), 2, -2);

  // A shear takes the general path: (7, 3) -> x = 7 + 1.5 = 8.5 -> 8; y = 3.
  const fixed_xform shear = Make(kXformOne, 0, kXformOne / 2, kXformOne);
  ExpectPoint(Forward(shear, {7, 3}), 8, 3);
  ExpectPoint(Forward(shear, {-7, -3}), -8, -3);
  // Back from (8, 3): x = 8 - 1.5 = 6.5, rounds to even 6.
  ExpectPoint(Backward(shear, {8, 3}), 6, 3);

  // Scale by 3: back from 10 is 3.333 -> 3, from 11 is 3.667 -> 4.
  const fixed_xform three = Make(3 * kXformOne, 0, 0, 3 * kXformOne, 1, 1);
  ExpectPoint(Backward(three, {11, 12}), 3, 4);

  DoublePoint dp{3.0, -3.0};
  fixed_xform_point_double(half, &dp);
  EXPECT_DOUBLE_EQ(dp.x, 1.5);
  EXPECT_DOUBLE_EQ(dp.y, -1.5);
}

TEST(AffineTransform, VectorIgnoresOriginAndOffset) {
  const fixed_xform rot = Make(0, kXformOne, -kXformOne, 0, 50, 60, 7, 8);  // 90 degrees
  LongPoint v{3, 4};
  fixed_xform_vector(rot, &v);
  ExpectPoint(v, -4, 3);
  const fixed_xform half = Make(kXformOne / 2, 0, 0, kXformOne / 2, 9, 9, 9, 9);
  v = {-3, 5};
  fixed_xform_vector(half, &v);
  ExpectPoint(v, -1, 2);
}

TEST(AffineTransform, InvertExchangesOffsetAndOrigin) {
  fixed_xform xf = Make(2 * kXformOne, 0, 0, 2 * kXformOne, 11, 12, 13, 14);
  const fixed_xform original = xf;
  fixed_xform_invert(&xf);
  EXPECT_EQ(xf.a, kXformOne / 2);
  EXPECT_EQ(xf.d, kXformOne / 2);
  EXPECT_EQ(xf.b, 0);
  EXPECT_EQ(xf.c, 0);
  EXPECT_EQ(xf.offset_x, 13);
  EXPECT_EQ(xf.offset_y, 14);
  EXPECT_EQ(xf.origin_x, 11);
  EXPECT_EQ(xf.origin_y, 12);
  fixed_xform_invert(&xf);
  EXPECT_EQ(0, std::memcmp(&xf, &original, sizeof xf));

  // The inverse record maps a mapped point back.
  fixed_xform rot = Make(0, kXformOne, -kXformOne, 0, 5, 6, 1, 2);
  const LongPoint there = Forward(rot, {10, 20});
  fixed_xform back = rot;
  fixed_xform_invert(&back);
  ExpectPoint(Forward(back, there), 10, 20);
  ExpectPoint(Backward(rot, there), 10, 20);
}

TEST(AffineTransform, SingularMatrixInvertsToZeros) {
  fixed_xform xf = Make(kXformOne, kXformOne, kXformOne, kXformOne, 3, 4, 5, 6);
  ExpectPoint(Backward(xf, {100, -100}), 5, 6);
  fixed_xform_invert(&xf);
  EXPECT_EQ(xf.a, 0);
  EXPECT_EQ(xf.b, 0);
  EXPECT_EQ(xf.c, 0);
  EXPECT_EQ(xf.d, 0);
  ExpectPoint(Forward(xf, {100, -100}), 5, 6);
  EXPECT_EQ(fixed_xform_scale(xf), 0);
  // A zero diagonal entry with no shear is singular too.
  ExpectPoint(Backward(Make(0, 0, 0, kXformOne, 0, 0, 7, 8), {9, 9}), 7, 8);
}

TEST(AffineTransform, BoundingBox) {
  IntRect box;
  bbox_init_empty(&box);
  const IntRect before = box;
  const fixed_xform rot = Make(0, kXformOne, -kXformOne, 0);
  EXPECT_TRUE(fixed_xform_bbox(rot, &box));
  EXPECT_EQ(0, std::memcmp(&box, &before, sizeof box));

  box = {0, 0, 10, 5};
  EXPECT_FALSE(fixed_xform_bbox(rot, &box));
  // (x, y) -> (-y, x): corners (0,0) (10,0) (10,5) (0,5) -> (0,0) (0,10) (-5,10) (-5,0).
  EXPECT_EQ(box.left, -5);
  EXPECT_EQ(box.top, 0);
  EXPECT_EQ(box.right, 0);
  EXPECT_EQ(box.bottom, 10);
}

TEST(AffineTransform, GetSkipsNullPointersAndScales) {
  const fixed_xform xf = Make(1, 2, 3, 4, 5, 6, 7, 8);
  int32_t a = -1, d = -1, ox = -1, gy = -1;
  fixed_xform_get(xf, &a, nullptr, nullptr, &d, &ox, nullptr, nullptr, &gy);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(d, 4);
  EXPECT_EQ(ox, 5);
  EXPECT_EQ(gy, 8);

  EXPECT_EQ(fixed_xform_scale(Make(4 * kXformOne, 0, 0, kXformOne)), 2 * kXformOne);
  EXPECT_EQ(fixed_xform_scale(Make(0, kXformOne, -kXformOne, 0)), kXformOne);
  EXPECT_FLOAT_EQ(fixed_xform_area_float(Make(2 * kXformOne, 0, 0, -3 * kXformOne)),
                  6.0f * 65536.0f);
  EXPECT_FLOAT_EQ(fixed_xform_area_float(Make(kXformOne, 0, 0, kXformOne)), 65536.0f);
}

}  // namespace
