#include "foundation/FixedPoint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(DoubleToFixed, RoundsToNearestEvenAndWraps) {
  struct Case {
    double x;
    int32_t expected;
  };
  const Case cases[] = {
      {1.0, 65536},         {-1.0, -65536},        {0.5, 32768},
      {1.2345, 80904},      {0.5 / 65536, 0},      {1.5 / 65536, 2},
      {2.5 / 65536, 2},     {-1.5 / 65536, -2},    {32767.99999, 2147483647},
      {32768.0, INT32_MIN}, {-32768.0, INT32_MIN}, {40000.0, -1673527296},
  };
  for (const Case& c : cases) EXPECT_EQ(double_to_fixed(c.x), c.expected) << c.x;
}

TEST(DoubleToFixed, NonFiniteGivesZero) {
  EXPECT_EQ(double_to_fixed(std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(double_to_fixed(-std::numeric_limits<double>::infinity()), 0);
  EXPECT_EQ(double_to_fixed(std::nan("")), 0);
  // A NaN with a payload in its low bits must not leak them.
  EXPECT_EQ(double_to_fixed(std::bit_cast<double>(0x7FF8000012345678ull)), 0);
}

TEST(PackedPoint, PacksLowHalvesAndUnpacksSignExtended) {
  EXPECT_EQ(pack_point({-1, 1}), 0xFFFF0001u);
  EXPECT_EQ(pack_point({70000, 5}) >> 16, 4464u);
  int32_t out[2];
  unpack_point(0xFFFF0001u, out);
  EXPECT_EQ(out[0], -1);
  EXPECT_EQ(out[1], 1);
  unpack_point(0x00028000u, out);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], -32768);
  for (int32_t a : {-32768, -7, 0, 12, 32767}) {
    unpack_point(pack_point({a, -a / 2}), out);
    EXPECT_EQ(out[0], a);
    EXPECT_EQ(out[1], -a / 2);
  }
}

TEST(PointInXYWHRect, AllEdgesInside) {
  const XYWHRect empty{10, 20, 0, 0};
  EXPECT_TRUE(point_in_xywh_rect(empty, 10, 20));
  EXPECT_FALSE(point_in_xywh_rect(empty, 11, 20));
  EXPECT_FALSE(point_in_xywh_rect(empty, 10, 21));
  EXPECT_FALSE(point_in_xywh_rect(empty, 9, 20));
  const XYWHRect r{0, 0, 5, 3};
  EXPECT_TRUE(point_in_xywh_rect(r, 5, 3));
  EXPECT_FALSE(point_in_xywh_rect(r, 6, 3));
  EXPECT_FALSE(point_in_xywh_rect(r, 5, 4));
  // A rectangle reaching past INT_MAX does not wrap around.
  EXPECT_TRUE(point_in_xywh_rect({INT32_MAX - 1, 0, 10, 10}, INT32_MAX, 5));
}

TEST(TruncatingFloatToFixed, AddsTheHalfThenTruncatesTowardZero) {
  struct Case {
    double x;
    int32_t expected;
  };
  const Case cases[] = {{0.0, 0},
                        {1.0, 65536},
                        {0.5, 32768},
                        {-0.75, -49151},
                        {4.0, 0x40000},
                        {1.38873291015625, 0x16384},
                        {40000.0, INT32_MAX},
                        {-40000.0, INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(truncating_float_to_fixed(c.x), c.expected) << c.x;
  EXPECT_EQ(truncating_float_to_fixed(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The same answer as std::lround everywhere: the hard cases (halves, the
// doubles and floats either side of them, the largest values the fast path
// takes and the first it leaves to lround), every float of [0.25, 2) and of
// [254, 258) with either sign (opacities, colour steps and the coverage
// fractions the renderer rounds), and the doubles either side of every
// half-integer up to 70000 (16.16 opacity steps).
TEST(ExactLround, AgreesWithTheLibraryEverywhere) {
  const double hard[] = {0.0,
                         -0.0,
                         0.5,
                         1.5,
                         2.5,
                         0.49999999999999994,
                         0.5000000000000001,
                         4503599627370495.5,
                         4503599627370496.0,
                         9007199254740993.0,
                         0x1p62,
                         std::nextafter(0x1p62, 0.0),
                         0x1p63,
                         1e300,
                         std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::denorm_min()};
  for (double x : hard)
    for (double y : {x, -x}) {
      EXPECT_EQ(exact_lround(y), std::lround(y)) << y;
      const auto f = float(y);
      EXPECT_EQ(exact_lround(f), std::lround(f)) << f;
    }
  for (float f : {0x1p30f, std::nextafter(0x1p30f, 0.0f), 8388607.5f, 0.49999997f, 1e30f})
    for (float g : {f, -f}) EXPECT_EQ(exact_lround(g), std::lround(g)) << g;
  size_t mismatches = 0;
  auto floats = [&](float from, float to) {
    for (float f = from; f < to; f = std::nextafter(f, to)) {
      mismatches += exact_lround(f) != std::lround(f);
      mismatches += exact_lround(-f) != std::lround(-f);
    }
  };
  floats(0.25f, 2.0f);
  floats(254.0f, 258.0f);
  for (int32_t n = 0; n < 70000; ++n) {
    double x = double(n) + 0.5, y = x;
    for (int k = 0; k < 8; ++k) {
      x = std::nextafter(x, 0.0);
      y = std::nextafter(y, 1e9);
      for (double d : {x, y, -x, -y}) mismatches += exact_lround(d) != std::lround(d);
    }
  }
  EXPECT_EQ(mismatches, 0u);
}
