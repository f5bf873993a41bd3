#include "rip/DTGeometry.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

namespace {

TEST(DTRects, TheEmptyValueGrowsFromItsFirstPoint) {
  DTRect r;
  empty_float_rect(&r);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.left), 0x7E967699u);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.right), 0xFE967699u);
  EXPECT_TRUE(float_rect_is_empty(r));
  EXPECT_EQ(float_rect_width(r), 0.0f);
  EXPECT_EQ(float_rect_height(r), 0.0f);
  const DTRect before = r;
  dt_rect_offset(&r, {5, 5});
  float_rect_inset(&r, -3, -3);
  EXPECT_EQ(std::bit_cast<uint32_t>(r.left), std::bit_cast<uint32_t>(before.left));
  EXPECT_EQ(std::bit_cast<uint32_t>(r.bottom), std::bit_cast<uint32_t>(before.bottom));

  float_rect_add_point(&r, {3, 4});
  EXPECT_EQ(r.left, 3.0f);
  EXPECT_EQ(r.right, 3.0f);
  EXPECT_EQ(r.top, 4.0f);
  EXPECT_EQ(r.bottom, 4.0f);
  float_rect_add_point(&r, {-1, 9});
  float_rect_inset(&r, -1, 2);
  EXPECT_EQ(r.left, -2.0f);
  EXPECT_EQ(r.right, 4.0f);
  EXPECT_EQ(r.top, 6.0f);
  EXPECT_EQ(r.bottom, 7.0f);
}

TEST(DTRects, RoundingOutFloorsTheTopLeftAndCeilsTheBottomRight) {
  struct Case {
    DTRect in;
    IntRect out;
  } cases[] = {
      {{0.2f, -0.2f, 10.1f, 9.9f}, {0, -1, 11, 10}},
      {{-3.0f, 2.0f, -1.0f, 2.0f}, {-3, 2, -1, 2}},
      {{-0.5f, -1.5f, 0.5f, 1.5f}, {-1, -2, 1, 2}},
  };
  for (const Case& c : cases) {
    const IntRect r = dt_rect_round_out(c.in);
    EXPECT_EQ(r.left, c.out.left);
    EXPECT_EQ(r.top, c.out.top);
    EXPECT_EQ(r.right, c.out.right);
    EXPECT_EQ(r.bottom, c.out.bottom);
  }
}

TEST(DTPoints, NormalisingAZeroOrNonFiniteVectorGivesTheXAxis) {
  DTPoint p{3, 4};
  dt_normalise(&p);
  EXPECT_FLOAT_EQ(p.x, 0.6f);
  EXPECT_FLOAT_EQ(p.y, 0.8f);
  for (DTPoint q : {DTPoint{0, 0}, DTPoint{INFINITY, 1}, DTPoint{NAN, 0}}) {
    dt_normalise(&q);
    EXPECT_EQ(q.x, 1.0f);
    EXPECT_EQ(q.y, 0.0f);
  }
  EXPECT_EQ(dt_cross({1, 0}, {0, 1}), 1.0f);
  const DTPoint from_qd = dt_point_from_qd(QDPoint{7, 2});
  EXPECT_EQ(from_qd.x, 2.0f);
  EXPECT_EQ(from_qd.y, 7.0f);
}

TEST(DTMatrices, TheParameterFormRotatesScalesShearsAndMirrors) {
  DTTransformParams p;
  dt_transform_params_set(&p, 0, 0, 2.0, 3.0, 0.0, 1.0, M_PI / 2, 10.0, 20.0);
  DTMatrix m;
  dt_matrix_from_params(&m, p);
  // A quarter turn with y down: the x axis goes to (0, -2), the y axis to (3, 0).
  const DTPoint x = dt_matrix_apply(m, {1, 0});
  const DTPoint y = dt_matrix_apply(m, {0, 1});
  EXPECT_NEAR(x.x, 10.0f, 1e-5);
  EXPECT_NEAR(x.y, 18.0f, 1e-5);
  EXPECT_NEAR(y.x, 13.0f, 1e-5);
  EXPECT_NEAR(y.y, 20.0f, 1e-5);

  dt_transform_params_set(&p, 1, 0, 1.0, 1.0, 0.5, 2.0, 0.0, 0.0, 0.0);
  dt_matrix_from_params(&m, p);
  EXPECT_FLOAT_EQ(m.a, -2.0f);
  EXPECT_FLOAT_EQ(m.c, 1.0f);
  EXPECT_FLOAT_EQ(m.d, 2.0f);
  // A mirror has a negative determinant; its scale factor is still 2.
  EXPECT_FLOAT_EQ(dt_matrix_scale_factor(m), 2.0f);
}

TEST(DTMatrices, TheCoreRecordFoldsItsOriginIntoTheTranslation) {
  fixed_xform xf;
  // Scale 2 about the 16.16 source origin (1, 1), then offset by (5, 0).
  fixed_xform_init(&xf, 2 << 16, 0, 0, 2 << 16, 5 << 16, 0, 1 << 16, 1 << 16);
  DTMatrix m;
  dt_matrix_from_fixed_xform(&m, xf);
  const DTPoint origin = dt_matrix_apply(m, {1, 1});
  EXPECT_FLOAT_EQ(origin.x, 5.0f);
  EXPECT_FLOAT_EQ(origin.y, 0.0f);
  const DTPoint q = dt_matrix_apply(m, {3, 2});
  EXPECT_FLOAT_EQ(q.x, 9.0f);
  EXPECT_FLOAT_EQ(q.y, 2.0f);

  const int32_t six[6] = {0x8000, 0, 0, 0x8000, 0x18000, -0x10000};
  dt_matrix_from_fixed(&m, six);
  DTRect r{0, 0, 4, 2};
  dt_matrix_apply_rect(m, &r);
  EXPECT_FLOAT_EQ(r.left, 1.5f);
  EXPECT_FLOAT_EQ(r.top, -1.0f);
  EXPECT_FLOAT_EQ(r.right, 3.5f);
  EXPECT_FLOAT_EQ(r.bottom, 0.0f);
  DTRect empty;
  empty_float_rect(&empty);
  dt_matrix_apply_rect(m, &empty);
  EXPECT_TRUE(float_rect_is_empty(empty));
  EXPECT_EQ(empty.left, 1e38f);
}

}  // namespace
