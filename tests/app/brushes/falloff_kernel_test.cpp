#include "app/brushes/FalloffKernel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"
#include "rip/Tiles.h"
#include "support/test_env.h"

namespace {

constexpr int32_t kOne = 0x10000;

FalloffKernel built(double radius) {
  FalloffKernel k;
  init_falloff_kernel(&k, int32_t(radius * 65536.0));
  EXPECT_TRUE(build_falloff_kernel_weights(&k));
  return k;
}

class FalloffKernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_tile_store_for_tests();
    SetScratchVolume(bwtest::FreshDir("scratch").c_str());
    ASSERT_TRUE(StartRasterLibrary());
  }
  // A W x H picture whose pixel (y, x) is 0x00YYXX00 | the given top byte.
  TilePicture* picture(int16_t w, int16_t h, uint32_t top = 0) {
    EXPECT_TRUE(ref_.Create(nullptr, w, h, 0, kPixelARGB, 0, 0, 0));
    std::vector<uint32_t> row(w);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) row[x] = top << 24 | uint32_t(y) << 16 | uint32_t(x) << 8;
      EXPECT_TRUE(WritePictureRow(ref_.GetPicture(), y, 0, w, row.data()));
    }
    return ref_.GetPicture();
  }
  TilePictureRef ref_;
};

TEST(FalloffKernel, BoundsRoundTheRadiusWithHalvesDown) {
  const struct {
    double radius;
    int16_t top;
  } cases[] = {{2.0, -2}, {2.5, -2}, {2.6, -3}, {0.4, 0}, {0.5, 0}, {1.0, -1}, {40.0, -40}};
  for (const auto& c : cases) {
    FalloffKernel k;
    init_falloff_kernel(&k, int32_t(c.radius * 65536.0));
    EXPECT_EQ(k.top, c.top) << c.radius;
    EXPECT_EQ(k.left, c.top) << c.radius;
    EXPECT_EQ(k.bottom, 1 - c.top) << c.radius;
    EXPECT_EQ(k.right, 1 - c.top) << c.radius;
    EXPECT_TRUE(k.weights.empty());
  }
}

TEST(FalloffKernel, WeightsSumToOneAndFallOffFromTheCentre) {
  EXPECT_EQ(built(0.3).weights, std::vector<int32_t>{kOne});
  // Radius 1: edges at distance exactly 1 and corners at sqrt 2 weigh 0.
  EXPECT_EQ(built(1.0).weights, (std::vector<int32_t>{0, 0, 0, 0, kOne, 0, 0, 0, 0}));
  for (double r : {1.5, 2.6, 3.0, 8.0, 13.7, 40.0, 100.0}) {
    const FalloffKernel k = built(r);
    const int64_t sum = std::accumulate(k.weights.begin(), k.weights.end(), int64_t(0));
    // However many weights are rounded, they sum to 1.0 within 4 units.
    EXPECT_NEAR(double(sum), 65536.0, 4.0) << r;
    const int32_t w = k.width(), c = w / 2;
    EXPECT_GE(k.weights[c * w + c], k.weights[c * w + c + 1]) << r;
    if (r > 2.0) {
      EXPECT_EQ(k.weights[0], 0) << r;  // corner outside the circle
    }
    // Symmetric about both axes and the diagonal.
    for (int32_t i = 0; i < w; ++i)
      for (int32_t j = 0; j < w; ++j) {
        const int32_t here = k.weights[i * w + j];
        ASSERT_EQ(here, k.weights[j * w + i]) << r << " " << i << "," << j;
        ASSERT_EQ(here, k.weights[(w - 1 - i) * w + j]) << r << " " << i << "," << j;
        ASSERT_EQ(here, k.weights[i * w + (w - 1 - j)]) << r << " " << i << "," << j;
      }
  }
  FalloffKernel k = built(3.0);
  free_falloff_kernel(&k);
  EXPECT_TRUE(k.weights.empty());
  free_falloff_kernel(&k);  // freeing twice does nothing
}

TEST_F(FalloffKernelTest, EdgesRepeatWithoutWrapAround) {
  const FalloffSource src{picture(8, 6), 8, 6, false};
  std::vector<uint32_t> buf(4);
  ASSERT_TRUE(fetch_kernel_source_row(src, nullptr, -3, -2, 4, buf.data()));
  // Row above the top repeats row 0; columns left repeat pixel 0 made opaque.
  EXPECT_EQ(buf, (std::vector<uint32_t>{0xFF000000u, 0xFF000000u, 0x000000u, 0x000100u}));
  ASSERT_TRUE(fetch_kernel_source_row(src, nullptr, 9, 6, 4, buf.data()));
  EXPECT_EQ(buf, (std::vector<uint32_t>{0x050600u, 0x050700u, 0xFF050700u, 0xFF050700u}));
  ASSERT_TRUE(fetch_kernel_source_row(src, nullptr, 2, 20, 2, buf.data()));
  EXPECT_EQ(buf[0], 0xFF020700u);
}

TEST_F(FalloffKernelTest, WrapAroundTakesTheOppositeSideForAnyRadius) {
  const FalloffSource src{picture(16, 16), 16, 16, true};
  std::vector<uint32_t> buf(3);
  ASSERT_TRUE(fetch_kernel_source_row(src, nullptr, -1, -1, 3, buf.data()));
  EXPECT_EQ(buf, (std::vector<uint32_t>{0x0F0F00u, 0x0F0000u, 0x0F0100u}));
  // A kernel much larger than the picture: every read stays inside it.
  FalloffKernel k = built(40.0);
  std::vector<uint32_t> rows(size_t(k.width()) * k.height());
  ASSERT_TRUE(fetch_kernel_source_rows(k, src, nullptr, 3, 5, rows.data()));
  EXPECT_EQ(rows[0], uint32_t(((3 - 40 + 48) % 16) << 16 | ((5 - 40 + 48) % 16) << 8));
  EXPECT_EQ(rows.back(), uint32_t(((3 + 40) % 16) << 16 | ((5 + 40) % 16) << 8));
}

TEST(FalloffKernelSample, FourModes) {
  const FalloffKernel single = built(0.2);
  const uint32_t px = 0x80402010u;
  EXPECT_EQ(falloff_kernel_sample(single, &px, {}), 0x402010u);
  EXPECT_EQ(falloff_kernel_sample(single, &px, {.lane0_only = true}), 0x10u);
  EXPECT_EQ(falloff_kernel_sample(single, &px, {.top_byte_only = true}), 0x80000000u);

  // Radius 2: a uniform buffer samples to itself in every mode.
  const FalloffKernel k = built(2.0);
  const std::vector<uint32_t> grey(k.weights.size(), 0xFF646464u);
  EXPECT_EQ(falloff_kernel_sample(k, grey.data(), {}), 0x646464u);
  EXPECT_EQ(falloff_kernel_sample(k, grey.data(), {.top_byte_only = true}), 0xFF000000u);
  // Transparency convention: top byte 0 is fully opaque.
  const std::vector<uint32_t> opaque(k.weights.size(), 0x00646464u);
  EXPECT_EQ(falloff_kernel_sample(k, opaque.data(), {.with_transparency = true}), 0x00646464u);
  // Every weighted pixel transparent: nothing to weigh, and the result is
  // transparent in the convention asked for.
  EXPECT_EQ(falloff_kernel_sample(k, grey.data(), {.with_transparency = true}), 0xFF000000u);
  EXPECT_EQ(falloff_kernel_sample(k, opaque.data(),
                                  {.with_transparency = true, .opacity_convention = true}),
            0x00000000u);
}

TEST(FalloffKernelSample, PartialCoverageKeepsTheColourOfTheCoveredPixels) {
  // Half the pixels half covered red, the rest fully transparent: the colour
  // stays red, the coverage drops.
  const FalloffKernel k = built(8.0);
  std::vector<uint32_t> buf(k.weights.size());
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = i % 2 ? 0x80FF0000u : 0x00000000u;
  const uint32_t out =
      falloff_kernel_sample(k, buf.data(), {.with_transparency = true, .opacity_convention = true});
  EXPECT_NEAR(double(out >> 16 & 0xFF), 255.0, 1.0);
  EXPECT_EQ(out & 0xFFFF, 0u);
  EXPECT_NEAR(double(out >> 24), 64.0, 3.0);
}

}  // namespace
