#include "foundation/Saturate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(Saturate, WideIntegersStickAtTheEndsOfTheRange) {
  const struct {
    int64_t in;
    int32_t out;
  } cases[] = {
      {0, 0},
      {-1, -1},
      {INT32_MAX, INT32_MAX},
      {int64_t(INT32_MAX) + 1, INT32_MAX},
      {INT32_MIN, INT32_MIN},
      {int64_t(INT32_MIN) - 1, INT32_MIN},
      {INT64_MAX, INT32_MAX},
      {INT64_MIN, INT32_MIN},
      // Not the low 32 bits: 2^32 + 5 would wrap to 5.
      {(int64_t(1) << 32) + 5, INT32_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(saturate_to_int32(c.in), c.out) << c.in;
}

TEST(Saturate, DoublesTruncateTowardZeroAndStickAtTheEnds) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double in;
    int32_t out;
  } cases[] = {
      {0.0, 0},
      {1.9, 1},
      {-1.9, -1},
      {2147483646.5, 2147483646},
      {2147483647.0, INT32_MAX},
      {1e300, INT32_MAX},
      {inf, INT32_MAX},
      {-2147483647.5, -2147483647},
      {-2147483648.0, INT32_MIN},
      {-inf, INT32_MIN},
      {std::nan(""), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(truncate_saturated_to_int32(c.in), c.out) << c.in;
}
