#include "rip/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

TEST(RendererTables, DensityUndoesAbsorption) {
  const int16_t* a = Renderer::getAbsorptionTable();
  const uint8_t* d = Renderer::getDensityTable();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(a[255], 0);
  EXPECT_EQ(a[0], Renderer::kMaxAbsorbance);
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(d[a[c]], c) << c;
    if (c > 0) {
      EXPECT_LT(a[c], a[c - 1]) << c;  // strictly decreasing, all >= 0
    }
  }
  // Same tables on every call.
  EXPECT_EQ(Renderer::getAbsorptionTable(), a);
  EXPECT_EQ(Renderer::getDensityTable(), d);
}

TEST(RendererTables, DensityCoversEverySumTheMixesForm) {
  const int16_t* a = Renderer::getAbsorptionTable();
  const uint8_t* d = Renderer::getDensityTable();
  // Largest indices: one absorbance plus up to 65535/8192 of another, and
  // the two-layer mixes that reach twice the largest absorbance.
  const int32_t x8 = a[0] + ((a[0] * 65535) >> 13);
  EXPECT_LT(x8, Renderer::kDensityTableLength);
  EXPECT_LT(2 * a[0], Renderer::kDensityTableLength);
  // Darker with more absorbance, black at the far end.
  for (int i = 1; i < Renderer::kDensityTableLength; ++i) EXPECT_LE(d[i], d[i - 1]) << i;
  EXPECT_EQ(d[Renderer::kDensityTableLength - 1], 0);
  EXPECT_EQ(d[0], 255);
}

// Every entry is the rounded density of its absorbance, held to a channel:
// the table is what the formula gives at each index.
TEST(RendererTables, DensityIsTheFormulaAtEveryIndex) {
  const int16_t* a = Renderer::getAbsorptionTable();
  const uint8_t* d = Renderer::getDensityTable();
  std::vector<uint8_t> expected(size_t(Renderer::kDensityTableLength));
  for (int i = 0; i < Renderer::kDensityTableLength; ++i) {
    const long v = std::lround(256.0 * std::pow(10.0, -i / 1024.0) - 1.0);
    expected[size_t(i)] = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
  }
  for (int c = 0; c < 256; ++c) expected[size_t(a[c])] = static_cast<uint8_t>(c);
  for (int i = 0; i < Renderer::kDensityTableLength; ++i) ASSERT_EQ(d[i], expected[size_t(i)]) << i;
  for (int c = 0; c < 256; ++c)
    ASSERT_EQ(a[c], std::lround(1024.0 * std::log10(256.0 / (c + 1)))) << c;
}

}  // namespace
