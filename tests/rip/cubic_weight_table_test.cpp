#include "rip/CubicWeightTable.h"

#include <bit>
#include <cmath>
#include <cstdint>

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

// The table is made by the compiler; every entry must be the float the
// run-time arithmetic gives (the index comes through a volatile so that
// this loop is not folded too).
TEST(CubicWeightTable, EveryEntryIsTheRunTimeFormula) {
  const float* w = cubic_weight_table();
  volatile int entries = kCubicWeightEntries;
  for (int k = 0; k < entries; ++k) {
    const double t = double(k) / entries;
    const float expected[4] = {float(-t * (t - 1) * (t - 2) / 6),
                               float((t + 1) * (t - 1) * (t - 2) / 2),
                               float(-(t + 1) * t * (t - 2) / 2), float((t + 1) * t * (t - 1) / 6)};
    for (int i = 0; i < 4; ++i)
      ASSERT_EQ(std::bit_cast<uint32_t>(w[4 * k + i]), std::bit_cast<uint32_t>(expected[i]))
          << k << " " << i;
  }
}

TEST(CubicWeightTable, FixedWeightsTruncateAndSumToOne) {
  const int16_t* w = cubic_weights_fixed();
  struct Entry {
    int index;
    int16_t w0, w1, w2, w3;
  };
  for (const Entry& e : {Entry{0, 0, 8192, 0, 0}, Entry{1, -10, 8175, 32, -5},
                         Entry{64, -448, 6720, 2240, -320}, Entry{128, -512, 4608, 4608, -512},
                         Entry{192, -320, 2240, 6720, -448}, Entry{255, -5, 32, 8175, -10}}) {
    const int16_t* t = w + 4 * e.index;
    EXPECT_EQ(t[0], e.w0) << e.index;
    EXPECT_EQ(t[1], e.w1) << e.index;
    EXPECT_EQ(t[2], e.w2) << e.index;
    EXPECT_EQ(t[3], e.w3) << e.index;
  }
  for (int i = 0; i < kCubicWeightsFixedEntries; ++i)
    EXPECT_EQ(w[4 * i] + w[4 * i + 1] + w[4 * i + 2] + w[4 * i + 3], 8192) << i;
}

}  // namespace
