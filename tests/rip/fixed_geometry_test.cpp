#include "rip/FixedGeometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>

#include "foundation/FixedPoint.h"
#include "rip/BoundingBox.h"

namespace {

constexpr int32_t kGeometryOne = 0x10000;

void ExpectRect(const IntRect& r, int32_t l, int32_t t, int32_t rt, int32_t b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}

bool SameMatrix(const FixedMatrix& x, const FixedMatrix& y, int32_t tolerance = 0) {
  return std::abs(x.a - y.a) <= tolerance && std::abs(x.b - y.b) <= tolerance &&
         std::abs(x.c - y.c) <= tolerance && std::abs(x.d - y.d) <= tolerance &&
         std::abs(x.tx - y.tx) <= tolerance && std::abs(x.ty - y.ty) <= tolerance;
}

IntRect EmptyAccumulator() {
  IntRect r;
  bbox_init_empty(&r);
  return r;
}

}  // namespace

TEST(BoundingBox, AccumulatesInclusiveMaxima) {
  IntRect box = EmptyAccumulator();
  EXPECT_TRUE(bbox_is_empty(box));
  EXPECT_TRUE(bbox_is_empty_2(box));
  EXPECT_EQ(bbox_width(box), 0);
  EXPECT_EQ(bbox_height(box), 0);
  bbox_add_point(&box, {3, 4});
  ExpectRect(box, 3, 4, 3, 4);
  EXPECT_FALSE(bbox_is_empty(box));
  EXPECT_EQ(bbox_width(box), 0);
  EXPECT_EQ(bbox_height(box), 0);
  bbox_add_point(&box, {10, -2});
  ExpectRect(box, 3, -2, 10, 4);
  EXPECT_EQ(bbox_width(box), 7);
  EXPECT_EQ(bbox_height(box), 6);
}

TEST(BoundingBox, WidthIsTruncatedToSixteenBits) {
  EXPECT_EQ(bbox_width({0, 0, 70000, 0}), 4464);
  EXPECT_EQ(bbox_width({0, 0, 40000, 0}), 40000 - 65536);
  EXPECT_EQ(bbox_height({0, INT32_MIN, 0, INT32_MAX}), -1);
  int32_t v = 0;
  EXPECT_EQ(store_int(&v, -9), -9);
  EXPECT_EQ(v, -9);
}

TEST(FixedMatrix, ApplyPoint) {
  FixedMatrix m;
  fixed_matrix_identity(&m);
  LongPoint out;
  fixed_matrix_apply_point(m, {12345, -678}, &out);
  EXPECT_EQ(out.x, 12345);
  EXPECT_EQ(out.y, -678);

  fixed_matrix_set(&m, 2 * kGeometryOne, 0, 0, 2 * kGeometryOne, 0, 0);
  fixed_matrix_apply_point(m, {12345, -678}, &out);
  EXPECT_EQ(out.x, 24690);
  EXPECT_EQ(out.y, -1356);

  // a rotation by 90 degrees with a translation: (x, y) -> (-y + 5, x + 7)
  fixed_matrix_set(&m, 0, kGeometryOne, -kGeometryOne, 0, 5, 7);
  LongPoint p{3, 4};
  fixed_matrix_apply_point_in_place(m, &p);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 10);
  LongPoint v{3, 4};
  fixed_matrix_apply_vector(m, &v);
  EXPECT_EQ(v.x, -4);
  EXPECT_EQ(v.y, 3);

  // Scaling truncates toward zero.
  fixed_matrix_set(&m, kGeometryOne / 2, 0, 0, kGeometryOne / 2, 0, 0);
  fixed_matrix_apply_point(m, {-3, 3}, &out);
  EXPECT_EQ(out.x, -1);
  EXPECT_EQ(out.y, 1);
}

TEST(FixedMatrix, InvertAndUnapply) {
  FixedMatrix m;
  fixed_matrix_set(&m, 1, 2, 3, 6, 9, 9);  // det = 0
  fixed_matrix_invert(&m);
  EXPECT_TRUE(SameMatrix(m, FixedMatrix{0, 0, 0, 0, 0, 0}));

  fixed_matrix_set(&m, 2 * kGeometryOne, kGeometryOne / 2, -kGeometryOne / 4, 3 * kGeometryOne,
                   10 * kGeometryOne, -4 * kGeometryOne);
  FixedMatrix inv = m;
  fixed_matrix_invert(&inv);
  for (LongPoint p : {LongPoint{0, 0}, LongPoint{5 * kGeometryOne, 7 * kGeometryOne},
                      LongPoint{-300000, 123456}}) {
    LongPoint image;
    fixed_matrix_apply_point(m, p, &image);
    LongPoint back = image;
    fixed_matrix_unapply_point(m, &back);
    EXPECT_NEAR(back.x, p.x, 2);
    EXPECT_NEAR(back.y, p.y, 2);
    LongPoint via_inverse;
    fixed_matrix_apply_point(inv, image, &via_inverse);
    // The inverse holds rounded entries, so it drifts with the size of the point.
    EXPECT_NEAR(via_inverse.x, back.x, 16);
    EXPECT_NEAR(via_inverse.y, back.y, 16);
  }
  LongPoint v{kGeometryOne, 0};
  fixed_matrix_apply_vector(m, &v);
  fixed_matrix_unapply_vector(m, &v);
  EXPECT_NEAR(v.x, kGeometryOne, 1);
  EXPECT_NEAR(v.y, 0, 1);

  FixedMatrix singular{kGeometryOne, kGeometryOne, kGeometryOne, kGeometryOne, 3, 3};
  LongPoint q{100, 200};
  fixed_matrix_unapply_point(singular, &q);
  EXPECT_EQ(q.x, 0);
  EXPECT_EQ(q.y, 0);
}

TEST(FixedMatrix, ConcatAndScaleAbout) {
  FixedMatrix m{3 * kGeometryOne, kGeometryOne / 3, -kGeometryOne, kGeometryOne / 2, 17, -4};
  FixedMatrix id;
  fixed_matrix_identity(&id);
  FixedMatrix c = m;
  fixed_matrix_concat(&c, id);
  EXPECT_TRUE(SameMatrix(c, m));

  // A translation applied first, then a doubling: p -> 2 (p + t).
  FixedMatrix twice{2 * kGeometryOne, 0, 0, 2 * kGeometryOne, 0, 0};
  FixedMatrix shift{kGeometryOne, 0, 0, kGeometryOne, 10 * kGeometryOne, 0};
  fixed_matrix_concat(&twice, shift);
  LongPoint out;
  fixed_matrix_apply_point(twice, {kGeometryOne, kGeometryOne}, &out);
  EXPECT_EQ(out.x, 22 * kGeometryOne);
  EXPECT_EQ(out.y, 2 * kGeometryOne);

  // Scaling about p keeps p fixed.
  FixedMatrix s;
  fixed_matrix_identity(&s);
  fixed_matrix_scale_about(&s, 3 * kGeometryOne, {4 * kGeometryOne, -2 * kGeometryOne});
  fixed_matrix_apply_point(s, {4 * kGeometryOne, -2 * kGeometryOne}, &out);
  EXPECT_EQ(out.x, 4 * kGeometryOne);
  EXPECT_EQ(out.y, -2 * kGeometryOne);
  fixed_matrix_apply_point(s, {5 * kGeometryOne, -2 * kGeometryOne}, &out);
  EXPECT_EQ(out.x, 7 * kGeometryOne);

  FixedMatrix area{2 * kGeometryOne, 0, 0, 8 * kGeometryOne, 0, 0};
  EXPECT_EQ(fixed_matrix_scale_factor(area), 4 * kGeometryOne);
  EXPECT_FLOAT_EQ(fixed_matrix_area_factor(area), 16.0f);
  FixedMatrix mirrored{-2 * kGeometryOne, 0, 0, 8 * kGeometryOne, 0, 0};
  EXPECT_FLOAT_EQ(fixed_matrix_area_factor(mirrored), 16.0f);
}

TEST(FixedMatrix, MapBounds) {
  FixedMatrix m{0, kGeometryOne, -kGeometryOne, 0, 0, 0};  // quarter turn
  IntRect r{0, 0, 10, 20};
  fixed_matrix_map_bounds(m, &r);
  ExpectRect(r, -20, 0, 0, 10);
  fixed_matrix_unmap_bounds(m, &r);
  ExpectRect(r, 0, 0, 10, 20);
  IntRect empty = EmptyAccumulator();
  fixed_matrix_map_bounds(m, &empty);
  EXPECT_EQ(empty.left, INT32_MAX);
  EXPECT_EQ(empty.right, INT32_MIN);
}

TEST(TransformParts, DefaultsAndMatrixRoundTrip) {
  TransformParts t;
  transform_parts_init(&t);
  EXPECT_TRUE(transform_parts_is_plain(t));
  EXPECT_TRUE(transform_parts_is_translation(t));
  FixedMatrix m;
  transform_parts_to_matrix(&m, t);
  FixedMatrix id;
  fixed_matrix_identity(&id);
  EXPECT_TRUE(SameMatrix(m, id));

  transform_parts_set(&t, false, true, 1.0, 1.5, 0.25, 2.0, 0.5, {3.0, -4.0});
  EXPECT_FALSE(transform_parts_is_plain(t));
  transform_parts_to_matrix(&m, t);
  EXPECT_EQ(m.tx, 3 * kGeometryOne);
  EXPECT_EQ(m.ty, -4 * kGeometryOne);
  TransformParts back;
  transform_parts_from_matrix(m, &back);
  EXPECT_EQ(back.flip_y, 1);
  EXPECT_NEAR(back.y_scale, 1.5, 1e-4);
  EXPECT_NEAR(back.shear, 0.25, 1e-4);
  EXPECT_NEAR(back.scale, 2.0, 1e-4);
  EXPECT_NEAR(back.angle, 0.5, 1e-4);
  FixedMatrix again;
  transform_parts_to_matrix(&again, back);
  EXPECT_TRUE(SameMatrix(again, m, 2));

  // The double-precision mapping agrees with the matrix.
  DoublePoint p{2.0, 1.0};
  transform_parts_apply_point(t, &p);
  LongPoint fp;
  fixed_matrix_apply_point(m, {2 * kGeometryOne, kGeometryOne}, &fp);
  EXPECT_NEAR(p.x, fp.x / 65536.0, 1e-3);
  EXPECT_NEAR(p.y, fp.y / 65536.0, 1e-3);
  DoublePoint v{2.0, 1.0};
  transform_parts_apply_vector(t, &v);
  EXPECT_NEAR(v.x, p.x - 3.0, 1e-9);
}

TEST(TransformParts, ZeroOrSingularMatrixGivesFiniteParts) {
  TransformParts t;
  transform_parts_from_matrix(FixedMatrix{0, 0, 0, 0, kGeometryOne, 2 * kGeometryOne}, &t);
  EXPECT_EQ(t.scale, 0.0);
  EXPECT_EQ(t.tx, 1.0);
  EXPECT_EQ(t.ty, 2.0);
  transform_parts_from_matrix(FixedMatrix{kGeometryOne, 0, kGeometryOne, 0, 0, 0}, &t);
  EXPECT_TRUE(std::isfinite(t.shear));
  EXPECT_TRUE(std::isfinite(t.y_scale));
}

TEST(IntRects, FixedAndPixelRectangles) {
  IntRect out;
  fixed_rect_to_pixel_rect({0x18000, -0x8000, 0x28000, 0x10000}, &out);
  ExpectRect(out, 1, -1, 3, 1);
  fixed_rect_to_pixel_rect({0, 0, INT32_MAX, INT32_MAX}, &out);
  EXPECT_EQ(out.right, 0x8000);
  pixel_rect_to_fixed_rect(&out, {1, -2, 3, 4});
  ExpectRect(out, kGeometryOne, -2 * kGeometryOne, 3 * kGeometryOne, 4 * kGeometryOne);
  pixel_rect_to_fixed_rect(&out, {5, 0, 4, 0});
  ExpectRect(out, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
}

TEST(IntRects, ScaleOffsetInset) {
  // 12.0 is exact even where fixed_mul would lose bits.
  IntRect r{-1, 178956970, 3, 178956970};
  int_rect_scale(&r, 0xC0000);
  ExpectRect(r, -12, 2147483640, 36, 2147483640);
  IntRect big{0, 0, 200000000, 5};
  int_rect_scale(&big, 0xC0000);
  EXPECT_EQ(big.right, int32_t(uint32_t(200000000) * 12u));  // wraps as 32-bit
  IntRect half{10, 20, 30, 41};
  int_rect_scale(&half, kGeometryOne / 2);
  ExpectRect(half, 5, 10, 15, 20);

  IntRect empty = EmptyAccumulator();
  int_rect_offset(&empty, {5, 5});
  ExpectRect(empty, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);
  int_rect_scale(&empty, 2 * kGeometryOne);
  int_rect_inset(&empty, 1, 1);
  ExpectRect(empty, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN);

  IntRect a{0, 0, 10, 10};
  int_rect_offset(&a, {3, -2});
  ExpectRect(a, 3, -2, 13, 8);
  int_rect_inset(&a, 2, 1);
  ExpectRect(a, 5, -1, 11, 7);
  EXPECT_EQ(int_rect_width(a), 6);
  EXPECT_EQ(int_rect_height(a), 8);
  EXPECT_EQ(int_rect_width(EmptyAccumulator()), 0);
}

TEST(IntRects, ScaleAboutCentreMovesAllSides) {
  IntRect r{10, 20, 30, 60};  // centre (20, 40)
  int_rect_scale_about_centre(&r, 2 * kGeometryOne);
  ExpectRect(r, 0, 0, 40, 80);
  FloatRect f{10, 20, 30, 60};
  float_rect_scale_about_centre(&f, 0.5f);
  EXPECT_FLOAT_EQ(f.left, 15);
  EXPECT_FLOAT_EQ(f.top, 30);
  EXPECT_FLOAT_EQ(f.right, 25);
  EXPECT_FLOAT_EQ(f.bottom, 50);
}

TEST(IntRects, UnionSectCornersCentre) {
  IntRect u = EmptyAccumulator();
  int_rect_union(&u, {1, 2, 3, 4});
  ExpectRect(u, 1, 2, 3, 4);
  int_rect_union(&u, {-1, 3, 2, 9});
  ExpectRect(u, -1, 2, 3, 9);
  int_rect_sect(&u, {0, 0, 10, 5});
  ExpectRect(u, 0, 2, 3, 5);
  int_rect_sect(&u, {7, 7, 8, 8});
  ExpectRect(u, 7, 7, 3, 5);  // not normalised
  EXPECT_TRUE(bbox_is_empty(u));

  IntRect r{1, 2, 3, 4};
  EXPECT_TRUE(long_points_equal(int_rect_top_left(r), {1, 2}));
  EXPECT_TRUE(long_points_equal(int_rect_top_right(r), {3, 2}));
  EXPECT_TRUE(long_points_equal(int_rect_bottom_right(r), {3, 4}));
  EXPECT_TRUE(long_points_equal(int_rect_bottom_left(r), {1, 4}));
  int_rect_set_top_left(&r, {0, 0});
  int_rect_set_bottom_right(&r, {8, 9});
  int_rect_set_top_right(&r, {7, -1});
  int_rect_set_bottom_left(&r, {-2, 10});
  ExpectRect(r, -2, -1, 7, 10);
  EXPECT_TRUE(long_points_equal(int_rect_centre({-3, -3, 0, 4}), {-1, 0}));
  EXPECT_TRUE(long_points_equal(int_rect_centre({INT32_MAX, 0, INT32_MAX, 0}), {INT32_MAX, 0}));
}

TEST(FloatRects, Basics) {
  FloatRect e;
  float_rect_set_empty(&e);
  EXPECT_EQ(std::bit_cast<uint32_t>(e.left), 0x7CF0BDC2u);
  EXPECT_TRUE(float_rect_is_empty(e));
  EXPECT_EQ(float_rect_width(e), 0.0f);
  float_rect_union(&e, {1.5f, 2.5f, 3.5f, 4.5f});
  EXPECT_FLOAT_EQ(e.left, 1.5f);
  EXPECT_FLOAT_EQ(e.bottom, 4.5f);
  float_rect_offset(&e, 1.0f, -1.0f);
  EXPECT_FLOAT_EQ(e.left, 2.5f);
  EXPECT_FLOAT_EQ(e.top, 1.5f);
  float_rect_inset(&e, 0.5f, 0.5f);
  EXPECT_FLOAT_EQ(float_rect_width(e), 1.0f);
  EXPECT_FLOAT_EQ(float_rect_height(e), 1.0f);
  float_rect_scale(&e, 2.0f);
  EXPECT_FLOAT_EQ(e.left, 6.0f);
  float c[2];
  float_rect_centre(e, c);
  EXPECT_FLOAT_EQ(c[0], 7.0f);
  EXPECT_FLOAT_EQ(c[1], 5.0f);
  float_rect_sect(&e, {0, 0, 6.5f, 100});
  EXPECT_FLOAT_EQ(e.right, 6.5f);

  IntRect ir;
  float_rect_to_int_rect({-1.5f, 0.25f, 2.25f, 3.0f}, &ir);
  ExpectRect(ir, -2, 0, 3, 3);
  FloatRect fr;
  int_rect_to_float_rect(&fr, EmptyAccumulator());
  EXPECT_FLOAT_EQ(fr.left, 1e37f);
  EXPECT_FLOAT_EQ(fr.right, -1e37f);
  int_rect_to_float_rect(&fr, {1, 2, 3, 4});
  EXPECT_FLOAT_EQ(fr.bottom, 4.0f);
}

TEST(Points, Arithmetic) {
  LongPoint p;
  set_long_point(&p, 3, 4);
  EXPECT_TRUE(long_points_equal(add_long_point(p, {1, 1}), {4, 5}));
  EXPECT_TRUE(long_points_equal(sub_long_point(p, {1, 1}), {2, 3}));
  EXPECT_TRUE(long_points_equal(negate_long_point(p), {-3, -4}));
  long_point_add_to(&p, {10, 10});
  long_point_sub_from(&p, {1, 2});
  EXPECT_TRUE(long_points_equal(p, {12, 12}));
  EXPECT_TRUE(long_points_differ(p, {12, 13}));
  set_point(&p, -1, 2);
  LongPoint f;
  long_point_to_fixed(&f, p);
  EXPECT_TRUE(long_points_equal(f, {-kGeometryOne, 2 * kGeometryOne}));

  EXPECT_TRUE(long_points_equal(long_point_scaled({10, -10}, kGeometryOne / 2), {5, -5}));
  LongPoint q{9, -9};
  long_point_scale(&q, 2 * kGeometryOne);
  EXPECT_TRUE(long_points_equal(q, {18, -18}));
  EXPECT_TRUE(long_points_equal(long_point_divided({7, 8}, 0), {7, 8}));
  EXPECT_TRUE(
      long_points_equal(long_point_divided({8 * kGeometryOne, -4 * kGeometryOne}, 2 * kGeometryOne),
                        {4 * kGeometryOne, -2 * kGeometryOne}));
  long_point_divide(&q, 0);
  EXPECT_TRUE(long_points_equal(q, {18, -18}));
}

TEST(Vectors, DotCrossLength) {
  EXPECT_EQ(
      fixed_vector_dot({2 * kGeometryOne, 3 * kGeometryOne}, {4 * kGeometryOne, -kGeometryOne}),
      5 * kGeometryOne);
  EXPECT_EQ(fixed_vector_cross({kGeometryOne, 0}, {0, kGeometryOne}), kGeometryOne);
  EXPECT_EQ(fixed_vector_cross({0, kGeometryOne}, {kGeometryOne, 0}), -kGeometryOne);
  EXPECT_EQ(fixed_vector_length({3 * kGeometryOne, 4 * kGeometryOne}), 5 * kGeometryOne);
  EXPECT_EQ(fixed_vector_length({0, 0}), 0);
  EXPECT_EQ(fixed_vector_length_squared({3 * kGeometryOne, 4 * kGeometryOne}), 25 * kGeometryOne);
}

TEST(Vectors, Normalize) {
  LongPoint v{0, -5};
  fixed_vector_normalize(&v);
  EXPECT_TRUE(long_points_equal(v, {0, -kGeometryOne}));
  v = {7, 0};
  fixed_vector_normalize(&v);
  EXPECT_TRUE(long_points_equal(v, {kGeometryOne, 0}));
  v = {0, 0};
  fixed_vector_normalize(&v);
  EXPECT_TRUE(long_points_equal(v, {0, 0}));
  v = {3 * kGeometryOne, -4 * kGeometryOne};
  fixed_vector_normalize(&v);
  EXPECT_NEAR(v.x, double_to_fixed(0.6), 1);
  EXPECT_NEAR(v.y, double_to_fixed(-0.8), 1);

  LongPoint out{9, 9};
  EXPECT_EQ(fixed_vector_normalized({0, 0}, &out), 0);
  EXPECT_TRUE(long_points_equal(out, {0, 0}));
  EXPECT_EQ(fixed_vector_normalized({3 * kGeometryOne, 4 * kGeometryOne}, &out),
            double_to_fixed(16777216.0 / (5 * kGeometryOne)));
  EXPECT_NEAR(out.x, double_to_fixed(0.6), 1);  // a unit vector, not truncated to whole numbers
  EXPECT_NEAR(out.y, double_to_fixed(0.8), 1);
}

TEST(Vectors, FloatConversions) {
  float f[2];
  fixed_point_to_floats({kGeometryOne + kGeometryOne / 2, -kGeometryOne / 4}, f);
  EXPECT_FLOAT_EQ(f[0], 1.5f);
  EXPECT_FLOAT_EQ(f[1], -0.25f);
  const float in[2] = {-2.75f, 40000.0f};
  LongPoint p;
  floats_to_fixed_point(in, &p);
  EXPECT_EQ(p.x, -2 * kGeometryOne - 3 * kGeometryOne / 4);
  EXPECT_EQ(p.y, INT32_MAX);
  const float small[2] = {1e-6f, -1e-6f};
  floats_to_fixed_point(small, &p);
  EXPECT_TRUE(long_points_equal(p, {0, 0}));
}
