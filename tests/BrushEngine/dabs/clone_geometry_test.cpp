#include "BrushEngine/dabs/CloneGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/engine_host_fixture.h"

namespace {

CloneQuadrilateral Quad(double x0, double y0, double x1, double y1, double x2, double y2, double x3,
                        double y3) {
  CloneQuadrilateral q;
  q.c[0] = {x0, y0};
  q.c[1] = {x1, y1};
  q.c[2] = {x2, y2};
  q.c[3] = {x3, y3};
  return q;
}

TEST(CloneGeometry, AffineFromPointMatricesMapsThePointsAndRefusesCollinearOnes) {
  const double P[9] = {0, 0, 1, 10, 0, 1, 0, 10, 1};
  const double Q[9] = {5, 7, 1, 5, 27, 1, -15, 7, 1};  // rotate 90 degrees, scale 2, shift
  double M[9];
  ASSERT_TRUE(affine_from_point_matrices(P, Q, M));
  for (int i = 0; i < 3; ++i) {
    const double v[3] = {P[3 * i], P[3 * i + 1], 1};
    double r[3];
    matrix_times_vector(M, v, r);
    EXPECT_NEAR(r[0], Q[3 * i], 1e-9);
    EXPECT_NEAR(r[1], Q[3 * i + 1], 1e-9);
  }
  double inverse[9];
  affine_inverse(M, inverse);
  double back[9];
  multiply_3x3(M, inverse, back);
  EXPECT_NEAR(back[0], 1, 1e-12);
  EXPECT_NEAR(back[1], 0, 1e-12);
  EXPECT_NEAR(back[6], 0, 1e-12);

  const double line[9] = {0, 0, 1, 1, 1, 1, 2, 2, 1};
  EXPECT_FALSE(affine_from_point_matrices(line, Q, M));
  for (int i = 0; i < 9; ++i) EXPECT_EQ(M[i], (i % 4 == 0) ? 1.0 : 0.0);
}

TEST(CloneGeometry, AffineMapsTruncateAndSaturate) {
  const double shift[6] = {1, 0, 0, 1, -1.5, 0};
  // x 16.16 of 0 plus -1.5 px = -98304 exactly; a 0.7 fraction below it
  // truncates toward zero.
  const double shift_frac[6] = {1, 0, 0, 1, -98304.7 / 65536.0, 0};
  EXPECT_EQ(affine_map_fixed_x(0, 0, shift), -98304);
  EXPECT_EQ(affine_map_fixed_x(0, 0, shift_frac), -98304);
  const double big[6] = {1000, 0, 0, 1000, 0, 0};
  EXPECT_EQ(affine_map_short_x(100, 0, big), 32767);
  EXPECT_EQ(affine_map_short_x(-100, 0, big), -32768);
  EXPECT_EQ(affine_map_short_y(0, -100, big), -32768);
  EXPECT_EQ(affine_map_fixed_y(0, 0x7000000, big), std::numeric_limits<int32_t>::max());
  // A broken transform never reaches the integer conversion.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double broken[6] = {nan, nan, nan, nan, inf, -inf};
  EXPECT_EQ(affine_map_fixed_x(5, 6, broken), 5);
  EXPECT_EQ(affine_map_short_y(5, 6, broken), 6);
  const double infinite[6] = {1, 0, 0, 1, inf, -inf};
  EXPECT_EQ(affine_map_fixed_x(5, 6, infinite), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(affine_map_short_y(5, 6, infinite), -32768);
}

TEST(CloneGeometry, BilinearRoundTripsAndTakesTheLinearFallbackForAParallelogram) {
  struct Case {
    const char* name;
    CloneQuadrilateral quad;
  };
  const Case cases[] = {
      {"trapezoid", Quad(0, 0, 100, 0, 80, 50, 10, 60)},
      {"parallelogram", Quad(0, 0, 100, 0, 130, 50, 30, 50)},
      {"clockwise", Quad(0, 0, 10, 60, 80, 50, 100, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double k[8];
    bilinear_coefficients(c.quad, k);
    const bool root = quad_is_negative(c.quad);
    for (double u : {0.1, 0.5, 0.9})
      for (double v : {0.2, 0.7}) {
        const double uv[2] = {u, v};
        double p[2], back[2];
        bilinear_forward(uv, k, p);
        bilinear_inverse(p, k, root, back);
        EXPECT_NEAR(back[0], u, 1e-9);
        EXPECT_NEAR(back[1], v, 1e-9);
      }
  }
  // A degenerate quadrilateral (all corners on one point) gives the point.
  double k[8];
  bilinear_coefficients(Quad(3, 3, 3, 3, 3, 3, 3, 3), k);
  const double p[2] = {17, -4};
  double r[2];
  bilinear_inverse(p, k, false, r);
  EXPECT_EQ(r[0], 17);
  EXPECT_EQ(r[1], -4);
}

TEST(CloneGeometry, ProjectiveMapsCornersAndGuardsDegenerateCases) {
  const CloneQuadrilateral q = Quad(10, 10, 110, 20, 90, 120, 0, 90);
  double H[9], inverse[9];
  projective_from_quad(q, H);
  projective_inverse_from_quad(q, inverse);
  const double corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    double p[2], back[2];
    projective_apply(corners[i], H, p);
    EXPECT_NEAR(p[0], q.c[i].x, 1e-9);
    EXPECT_NEAR(p[1], q.c[i].y, 1e-9);
    projective_apply(p, inverse, back);
    EXPECT_NEAR(back[0], corners[i][0], 1e-9);
    EXPECT_NEAR(back[1], corners[i][1], 1e-9);
  }
  // Collinear corners: the identity, so a point passes through.
  double I[9];
  projective_from_quad(Quad(0, 0, 10, 10, 20, 20, 30, 30), I);
  const double p[2] = {4.5, -2};
  double r[2];
  projective_apply(p, I, r);
  EXPECT_EQ(r[0], 4.5);
  EXPECT_EQ(r[1], -2);
  // A point on the horizon (W = 0) maps to itself.
  const double horizon[9] = {1, 0, 1, 0, 1, 0, 0, 0, 0};
  const double q0[2] = {0, 7};
  projective_apply(q0, horizon, r);
  EXPECT_EQ(r[0], 0);
  EXPECT_EQ(r[1], 7);
}

TEST(CloneGeometry, WrappedMapsRepeatTheSourceAndPlainOnesExtrapolate) {
  const CloneQuadrilateral dest = Quad(0, 0, 100, 0, 100, 100, 0, 100);
  const CloneQuadrilateral source = Quad(200, 200, 210, 200, 210, 210, 200, 210);
  const double outside[2] = {150, 25};  // u = 1.5, v = 0.25
  double r[2];
  map_quads_bilinear(dest, source, outside, r);
  EXPECT_NEAR(r[0], 215, 1e-9);
  map_quads_bilinear_wrapped(dest, source, outside, r);
  EXPECT_NEAR(r[0], 205, 1e-9);
  EXPECT_NEAR(r[1], 202.5, 1e-9);
  map_quads_perspective(dest, source, outside, r);
  EXPECT_NEAR(r[0], 215, 1e-9);
  map_quads_perspective_wrapped(dest, source, outside, r);
  EXPECT_NEAR(r[0], 205, 1e-9);
  double pair[2] = {-0.25, 3.5};
  wrap_unit(pair);
  EXPECT_EQ(pair[0], 0.75);
  EXPECT_EQ(pair[1], 0.5);
}

TEST(CloneGeometry, PolygonAreaStatuses) {
  const ClonePoint square[4] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  double cx = -1, cy = -1, area = -1;
  EXPECT_EQ(polygon_area_centroid(square, 4, &cx, &cy, &area), kPolygonOk);
  EXPECT_EQ(area, 4);
  EXPECT_EQ(cx, 1);
  EXPECT_EQ(cy, 1);
  area = -1;
  EXPECT_EQ(polygon_area_centroid(square, 2, &cx, &cy, &area), kPolygonTooFewPoints);
  EXPECT_EQ(area, -1);
  const ClonePoint line[4] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}};
  cx = -7;
  EXPECT_EQ(polygon_area_centroid(line, 4, &cx, &cy, &area), kPolygonNoArea);
  EXPECT_EQ(area, 0);
  EXPECT_EQ(cx, -7);
  EXPECT_FALSE(quad_is_negative(Quad(0, 0, 2, 0, 2, 2, 0, 2)));
  EXPECT_TRUE(quad_is_negative(Quad(0, 0, 0, 2, 2, 2, 2, 0)));
}

TEST(CloneGeometry, GrainTexelWrapsNegativeAndFarCoordinates) {
  enginetest::ResetEngine();
  enginetest::FakeHost host;
  int16_t w = 3, h = 2, row = 4;
  uint8_t texels[8] = {1, 2, 3, 0, 4, 5, 6, 0};
  uint8_t* pixels = texels;
  uint8_t** handle = &pixels;
  host.globals.grain_width = &w;
  host.globals.grain_height = &h;
  host.globals.grain_row_bytes = &row;
  host.globals.grain_pixels = &handle;
  host.Install();
  EXPECT_EQ(grain_texel_wrapped(-1, -1), 6);  // column Wg - 1 of row Hg - 1
  EXPECT_EQ(grain_texel_wrapped(0, 0), 1);
  EXPECT_EQ(grain_texel_wrapped(4, 3), 5);
  EXPECT_EQ(grain_texel_wrapped(-30001, 30001), 6);  // (2, 1)
  enginetest::ResetEngine();
  EXPECT_EQ(grain_texel_wrapped(1, 1), 0);
}

TEST(CloneGeometry, ByteImageBilinearSampleFloorsEachStep) {
  enginetest::ResetEngine();
  enginetest::FakeHost host;
  host.captured_width = 3;
  host.captured_height = 2;
  host.Install();
  const uint8_t image[6] = {0, 100, 200, 50, 150, 250};
  struct Case {
    int32_t x, y;
    uint8_t expected;
  } cases[] = {
      {0, 0, 0},                  // at and before the first centre: the first byte
      {0x4000, 0x4000, 0},        // left of and above it
      {0x10000, 0x8000, 50},      // half way to the right neighbour
      {0x8000, 0x10000, 25},      // half way to the one below
      {10 << 16, 10 << 16, 248},  // beyond the last pixel: toward the last row and column
  };
  for (const Case& c : cases)
    EXPECT_EQ(sample_byte_image_bilinear(image, c.x, c.y), c.expected) << c.x << "," << c.y;
  // A falling edge floors: three steps of 1/65536 below 100 is 99.
  const uint8_t falling[2] = {100, 0};
  EXPECT_EQ(bilinear_byte_sample(falling, 2, 1, 0x8003, 0), 99);
  // A one-pixel image is its own neighbour.
  EXPECT_EQ(bilinear_byte_sample(falling, 1, 1, 5 << 16, 5 << 16), 100);
  EXPECT_EQ(sample_byte_image_bilinear(nullptr, 0, 0), 0);
  enginetest::ResetEngine();
  EXPECT_EQ(sample_byte_image_bilinear(image, 0, 0), 0);  // no size installed
}

// The engine's four-point clone types map through the prepared quadrilaterals.
TEST(CloneGeometry, InstalledQuadServicesMapTheCloneTypes) {
  reset_clone_geometry_for_tests();
  const CloneQuadrilateral dest = Quad(0, 0, 100, 0, 100, 100, 0, 100);
  const CloneQuadrilateral source = Quad(200, 200, 210, 200, 210, 210, 200, 210);
  double sx = 0, sy = 0;
  EXPECT_FALSE(map_clone_quads(kCloneBilinear, false, 0, 50, 50, &sx, &sy));  // nothing prepared
  for (uint8_t type : {kCloneBilinear, kClonePerspective}) {
    const int32_t selector = prepare_clone_quads(type, &dest, &source);
    ASSERT_TRUE(map_clone_quads(type, false, selector, 50, 50, &sx, &sy));
    EXPECT_NEAR(sx, 205, 1e-9);
    EXPECT_NEAR(sy, 205, 1e-9);
    ASSERT_TRUE(map_clone_quads(type, true, selector, 150, 50, &sx, &sy));
    EXPECT_NEAR(sx, 205, 1e-9);
  }
  reset_clone_source_for_tests();
  reset_clone_geometry_for_tests();
}

}  // namespace
