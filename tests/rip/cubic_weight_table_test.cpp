#include "rip/CubicWeightTable.h"

#include <cmath>

#include <gtest/gtest.h>
#include "rip/SubpixelSampling.h"

namespace {

TEST(CubicWeightTable, LagrangeWeightsInstalledForTheSamplers) {
  ASSERT_TRUE(build_cubic_weight_table());
  const float* w = cubic_weight_table();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetCubicWeightTable(), w);
  // t = 0 picks the tap at 0; t = 1/2 is the symmetric cubic midpoint.
  EXPECT_FLOAT_EQ(w[0], 0.0f);
  EXPECT_FLOAT_EQ(w[1], 1.0f);
  EXPECT_FLOAT_EQ(w[2], 0.0f);
  EXPECT_FLOAT_EQ(w[3], 0.0f);
  const float* h = w + 4 * 2048;
  EXPECT_FLOAT_EQ(h[0], -0.0625f);
  EXPECT_FLOAT_EQ(h[1], 0.5625f);
  EXPECT_FLOAT_EQ(h[2], 0.5625f);
  EXPECT_FLOAT_EQ(h[3], -0.0625f);
  for (int k = 0; k < kCubicWeightEntries; ++k) {
    const float* e = w + 4 * k;
    EXPECT_NEAR(e[0] + e[1] + e[2] + e[3], 1.0f, 1e-6f) << k;
  }
  // Building again keeps the same table.
  ASSERT_TRUE(build_cubic_weight_table());
  EXPECT_EQ(cubic_weight_table(), w);
}

}  // namespace
