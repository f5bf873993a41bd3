#include "foundation/FastSqrt.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(FastSqrt, MatchesLibrarySquareRoot) {
  EXPECT_NEAR(fast_sqrt(4.0), 2.0, 1e-12);
  for (double x : {1e-30, 0.25, 1.0, 2.0, 3.0, 12345.678, 1e10, 4.5e15}) {
    EXPECT_NEAR(fast_sqrt(x), std::sqrt(x), std::sqrt(x) * 1e-12) << x;
  }
}

TEST(FastSqrt, TinyValuesGiveZero) {
  EXPECT_EQ(fast_sqrt(0.0), 0.0);
  EXPECT_EQ(fast_sqrt(1e-39), 0.0);
  EXPECT_EQ(fast_sqrt(-4.0), 0.0);
}

TEST(FastRsqrt, MatchesReciprocalSquareRoot) {
  EXPECT_NEAR(fast_rsqrt(4.0, 0.0, 0.5f, 3.0f), 0.5, 1e-12);
  for (double x : {0.01, 1.0, 2.0, 65536.0, 8.6e9}) {
    EXPECT_NEAR(fast_rsqrt_d(x, 0.5f, 3.0f), 1.0 / std::sqrt(x), 1e-12 / std::sqrt(x)) << x;
  }
}
