#include "rip/CoverageKernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace coverage_kernels_test {

TEST(CoverageKernels, CompositeMethodsMapToTheirKernel) {
  struct Case {
    int16_t method;
    int16_t kernel;
  } cases[] = {
      {0, 0},   {7, 0},   {8, 0},   {10, 0},  {16, 0},  {20, 0},  {-1, 0},  {26, 0},
      {300, 0}, {2, 1},   {3, 2},   {5, 3},   {6, 4},   {9, 5},   {1, 6},   {4, 6},
      {11, 6},  {25, 6},  {12, 7},  {13, 8},  {14, 9},  {15, 10}, {17, 11}, {18, 12},
      {19, 13}, {21, 14}, {22, 15}, {23, 16}, {24, 17},
  };
  for (const Case& c : cases) EXPECT_EQ(text_composite_kernel(c.method), c.kernel) << c.method;
}

constexpr int32_t kFull = 0x10000;

TEST(CoverageKernels, NormalWeighsTheColourByCoverageAndOpacityAndKeepsTopBytes) {
  struct Case {
    int32_t coverage;
    int32_t opacity;
    uint32_t blue;  // white over black: the blue byte is the weight
  } cases[] = {
      {kFull, kFull, 255},   {0x8000, kFull, 128}, {kFull, 0x8000, 128},
      {0, kFull, 0},         {-7, kFull, 0},       {0x20000, kFull, 255},
      {kFull, 0x30000, 255}, {kFull, 0, 0},        {kFull, -kFull, 0},
  };
  for (const Case& c : cases) {
    uint32_t p = 0x5A000000;
    composite_colour_coverage(0, c.opacity, &p, 0xAAFFFFFF, &c.coverage, 1);
    EXPECT_EQ(p >> 24, 0x5Au);
    EXPECT_NEAR(int(p & 0xFF), int(c.blue), 1) << c.coverage << " " << c.opacity;
  }
}

TEST(CoverageKernels, OneColourRowsAgreeWithTheUniformAndByteForms) {
  for (int16_t k = 0; k < kCoverageKernelCount; ++k) {
    const uint32_t dest = 0x11336699, colour = 0x00C04020;
    std::vector<uint32_t> a(300, dest), b(300, dest), c(300, dest), d(300, dest), e(300, dest);
    const std::vector<int32_t> coverage(300, kFull);
    const std::vector<uint8_t> bytes(300, 255);
    const std::vector<uint32_t> colours(300, colour);
    composite_colour_coverage(k, 0xC000, a.data(), colour, coverage.data(), 300, 5, 9);
    composite_colour_uniform(k, 0xC000, b.data(), colour, 300, 5, 9);
    composite_colour_byte_coverage(c.data(), colour, bytes.data(), 300, 0xC000, k, 5, 9);
    composite_colours_coverage(k, 0xC000, d.data(), colours.data(), coverage.data(), 300, 5, 9);
    composite_colour_array_coverage(e.data(), colours.data(), bytes.data(), 300, 0xC000, k, 5, 9);
    EXPECT_EQ(a, b) << k;
    EXPECT_EQ(a, e) << k;
    EXPECT_EQ(a, c) << k;
    EXPECT_EQ(a, d) << k;
    EXPECT_NE(a[0], dest) << k;
  }
}

TEST(CoverageKernels, ARowOfColoursTakesEachPixelsOwnColourAndCoverageByte) {
  const uint32_t colours[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
  const uint8_t bytes[4] = {255, 128, 0, 64};
  for (int16_t k : {int16_t(0), int16_t(6), int16_t(13)}) {
    uint32_t row[4], one[4];
    for (int i = 0; i < 4; ++i) row[i] = one[i] = 0x22406080;
    composite_colour_array_coverage(row, colours, bytes, 4, kFull, k, 3, 1);
    for (int i = 0; i < 4; ++i)
      composite_colour_byte_coverage(one + i, colours[i], bytes + i, 1, kFull, k, 3 + i, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(row[i], one[i]) << k << " " << i;
  }
  uint32_t p = 0x00000000;
  const uint8_t full = 255;
  composite_colour_array_coverage(&p, colours, &full, 1, 0, 0);
  EXPECT_EQ(p, 0u);  // no opacity, nothing drawn
}

TEST(CoverageKernels, MultiplyAndDissolveDrawTheirBlend) {
  uint32_t p = 0x00808080;
  const int32_t full = kFull;
  composite_colour_coverage(6, kFull, &p, 0x00808080, &full, 1);
  EXPECT_NEAR(int(p & 0xFF), 64, 1);

  // A dissolve drawn in two pieces repeats the one drawn whole.
  std::vector<uint32_t> whole(64, 0), pieces(64, 0);
  const std::vector<int32_t> half(64, 0x8000);
  composite_colour_coverage(5, kFull, whole.data(), 0x00FFFFFF, half.data(), 64, 10, 3);
  composite_colour_coverage(5, kFull, pieces.data(), 0x00FFFFFF, half.data(), 20, 10, 3);
  composite_colour_coverage(5, kFull, pieces.data() + 20, 0x00FFFFFF, half.data(), 44, 30, 3);
  EXPECT_EQ(whole, pieces);
}

TEST(CoverageKernels, AnIndexOutsideTheTableDrawsNothing) {
  for (int16_t k : {int16_t(-1), kCoverageKernelCount, int16_t(1000)}) {
    uint32_t p = 0x00102030;
    const int32_t full = kFull;
    composite_colour_coverage(k, kFull, &p, 0x00FFFFFF, &full, 1);
    composite_colour_uniform(k, kFull, &p, 0x00FFFFFF, 1);
    EXPECT_EQ(p, 0x00102030u) << k;
  }
}

}  // namespace coverage_kernels_test
