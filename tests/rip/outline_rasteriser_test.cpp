#include "rip/OutlineRasteriser.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int32_t kOne = 65536;

std::vector<uint32_t> Fill(const std::vector<int32_t>& xs, const std::vector<int32_t>& ys,
                           int32_t w, int32_t h, int32_t clip_right) {
  std::vector<uint32_t> pixels(size_t(w * h), 0xAB000000u);
  OutlineRasteriser r;
  r.begin(0, 0, clip_right, h);
  r.add_polygon(xs.data(), ys.data(), int32_t(xs.size()));
  r.fill_pixels(pixels.data(), w, h, 0x123456);
  return pixels;
}

TEST(OutlineRasteriser, FillsPixelCentresInsideAndKeepsTheTopByte) {
  // The square (1, 1)-(4, 3): columns 1..3, rows 1..2.
  const auto p = Fill({1 * kOne, 4 * kOne, 4 * kOne, 1 * kOne},
                      {1 * kOne, 1 * kOne, 3 * kOne, 3 * kOne}, 6, 5, 6);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 3 && y >= 1 && y <= 2;
      EXPECT_EQ(p[size_t(y * 6 + x)], inside ? 0xAB123456u : 0xAB000000u) << x << "," << y;
    }
}

TEST(OutlineRasteriser, ClipsAndWindsEitherWay) {
  // The same square given the other way round, clipped at column 3, and
  // partly outside the map.
  const auto p = Fill({1 * kOne, 1 * kOne, 9 * kOne, 9 * kOne},
                      {-2 * kOne, 3 * kOne, 3 * kOne, -2 * kOne}, 6, 5, 3);
  EXPECT_EQ(p[size_t(0 * 6 + 2)], 0xAB123456u);
  EXPECT_EQ(p[size_t(2 * 6 + 2)], 0xAB123456u);
  EXPECT_EQ(p[size_t(2 * 6 + 3)], 0xAB000000u);
  EXPECT_EQ(p[size_t(3 * 6 + 2)], 0xAB000000u);
  EXPECT_EQ(p[size_t(0 * 6 + 0)], 0xAB000000u);
}

TEST(OutlineRasteriser, ATriangleNarrowsRowByRow) {
  // Apex at (4, 0), base from (0, 8) to (8, 8).
  const auto p = Fill({4 * kOne, 8 * kOne, 0}, {0, 8 * kOne, 8 * kOne}, 8, 8, 8);
  int previous = 0;
  for (int y = 0; y < 8; ++y) {
    int count = 0;
    for (int x = 0; x < 8; ++x) count += p[size_t(y * 8 + x)] == 0xAB123456u;
    EXPECT_GE(count, previous) << y;
    previous = count;
  }
  EXPECT_EQ(previous, 8);
}

}  // namespace
