#include "platform/renderer.h"

#include <gtest/gtest.h>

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

}  // namespace
