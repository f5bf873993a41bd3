// Colour-statistics matching and the smart blur on pictures in a tile
// store: the conversions' exact values, the statistics mapping, and the
// blur's identity at strength 0, its thread-count independence and its
// progress shares.

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <set>
#include <vector>

#include "app/autopaint/ColorMatching.h"
#include "app/autopaint/SmartBlur.h"
#include "app/document/model/Picture.h"
#include "app/document/model/PictureCreation.h"
#include "app/effects/image/PictureRects.h"
#include "rip/PicDB.h"
#include "support/canvas_ptr.h"
#include "support/picture_pixels.h"

namespace {

using namespace bw::autopaint;

int channel_of(uint32_t p, int shift) {
  return int((p >> shift) & 0xFF);
}

bwtest::CanvasPtr Noise(int32_t w, int32_t h, uint32_t seed) {
  bwtest::CanvasPtr c(NewPicture(h, w, "", 0xFF000000u, false));
  std::vector<uint32_t> row(static_cast<size_t>(w));
  for (int32_t y = 0; y < h; ++y) {
    for (uint32_t& p : row) {
      seed = seed * 1664525u + 1013904223u;
      p = seed;
    }
    WritePictureRow(colour_plane_of(c.get()), y, 0, w, row.data());
  }
  return c;
}

TEST(ColorConversion, StudioRangeEndsAndRoundTrips) {
  EXPECT_EQ(rgb_to_ycbcr(0xFFFFFFu), 0x00EB8080u);
  EXPECT_EQ(rgb_to_ycbcr(0x000000u), 0x00108080u);
  EXPECT_EQ(ycbcr_to_rgb(0x00EB8080u), 0x00FFFFFFu);
  EXPECT_EQ(ycbcr_to_rgb(0x00108080u), 0x00000000u);
  // Every colour comes back within 4 levels a channel, its top byte kept.
  for (uint32_t rgb = 0; rgb < 0x1000000u; rgb += 0x010307u) {
    const uint32_t p = 0x5A000000u | rgb;
    const uint32_t q = ycbcr_to_rgb(rgb_to_ycbcr(p));
    EXPECT_EQ(q >> 24, 0x5Au);
    for (int shift : {0, 8, 16})
      ASSERT_LE(std::abs(channel_of(p, shift) - channel_of(q, shift)), 4) << std::hex << rgb;
    const uint32_t y = rgb_to_ycbcr(p);
    ASSERT_GE(channel_of(y, 16), 16);
    ASSERT_LE(channel_of(y, 16), 235);
  }
}

// Weights 0 and spreads 1 leave the picture as the round trip does; an
// empty rectangle or amount 0 changes nothing more; the top byte survives.
TEST(ColorMatching, ZeroWeightsAndEmptyRectangles) {
  bwtest::CanvasPtr source = Noise(40, 30, 1);
  bwtest::CanvasPtr d = Noise(33, 21, 2);
  const std::vector<uint32_t> before = bwtest::PicturePixels(d.get());
  match_picture_colors(source.get(), d.get(), QDRect{5, 5, 5, 20}, false, nullptr, 1, 1, 1, 1, 1);
  EXPECT_EQ(bwtest::PicturePixels(d.get()), before);

  match_picture_colors(source.get(), d.get(), QDRect{0, 0, 21, 33}, false, nullptr, 0.9, 0.5, 0.7,
                       0.2, 0.0);
  const std::vector<uint32_t> zero = bwtest::PicturePixels(d.get());
  for (size_t i = 0; i < zero.size(); ++i) {
    ASSERT_EQ(zero[i], ycbcr_to_rgb(rgb_to_ycbcr(before[i]))) << i;
    ASSERT_EQ(zero[i] >> 24, before[i] >> 24);
  }
  ColorStatistics neutral;
  neutral.values[7] = 1.0;
  neutral.values[9] = 1.0;
  bwtest::CanvasPtr e = Noise(33, 21, 2);
  match_to_color_statistics(neutral, e.get(), QDRect{0, 0, 21, 33}, false);
  EXPECT_EQ(bwtest::PicturePixels(e.get()), zero);
}

// Full weights move the statistics onto the record's; the all-zero record
// (weights 0, spreads 0) flattens the picture to its own mean colour; a
// flat picture (deviation 0) maps to the target mean.
TEST(ColorMatching, StatisticsMoveOntoTheTarget) {
  bwtest::CanvasPtr d = Noise(64, 48, 9);
  ColorStatistics target{{120.0, 20.0, 110.0, 8.0, 140.0, 6.0, 1.0, 1.0, 1.0, 1.0}};
  match_to_color_statistics(target, d.get(), QDRect{0, 0, 48, 64}, false);
  TilePictureRef work;
  work.Create(nullptr, 64, 48, int32_t(0xFF000000u), kPixelARGB, 1, 0.0, 0.0);
  convert_rgb_to_ycbcr(colour_plane_of(d.get()), work.GetPicture(), QDRect{0, 0, 48, 64});
  double mean[kChannels] = {};
  double dev[kChannels] = {};
  compute_channel_statistics(work.GetPicture(), QDRect{0, 0, 48, 64}, kMatchedChannels, mean, dev);
  EXPECT_NEAR(mean[1], 120.0, 2.0);
  EXPECT_NEAR(dev[1], 20.0, 2.0);
  EXPECT_NEAR(mean[2], 110.0, 2.0);
  EXPECT_NEAR(mean[3], 140.0, 2.0);
  work.Free();

  bwtest::CanvasPtr flat = Noise(30, 20, 4);
  match_to_color_statistics(ColorStatistics{}, flat.get(), QDRect{0, 0, 20, 30}, false);
  const std::vector<uint32_t> px = bwtest::PicturePixels(flat.get());
  for (uint32_t p : px) ASSERT_EQ(p & 0xFFFFFFu, px[0] & 0xFFFFFFu);

  // Now flat: a target mean it takes exactly, whatever the deviation.
  ColorStatistics grey{{126.0, 30.0, 128.0, 10.0, 128.0, 10.0, 1.0, 1.0, 1.0, 1.0}};
  match_to_color_statistics(grey, flat.get(), QDRect{0, 0, 20, 30}, false);
  for (uint32_t p : bwtest::PicturePixels(flat.get()))
    ASSERT_EQ(p & 0xFFFFFFu, ycbcr_to_rgb(0x007E8080u) & 0xFFFFFFu);
}

TEST(SmartBlur, StrengthZeroGivesTheInputBack) {
  EXPECT_EQ(smart_blur_rounds(0.0f), 4);
  EXPECT_EQ(smart_blur_rounds(0.25f), 8);
  EXPECT_EQ(smart_blur_rounds(0.5f), 16);
  EXPECT_EQ(smart_blur_rounds(1.0f), 32);
  bwtest::CanvasPtr c = Noise(513, 387, 77);
  const std::vector<uint32_t> before = bwtest::PicturePixels(c.get());
  SmartBlur(c.get(), QDRect{0, 0, 387, 513}, false, false, 0.0f);
  EXPECT_EQ(bwtest::PicturePixels(c.get()), before);
  // The same rounds with a little strength do move the luminance.
  SmartBlur(c.get(), QDRect{0, 0, 387, 513}, false, false, 0.05f);
  EXPECT_NE(bwtest::PicturePixels(c.get()), before);
}

TEST(SmartBlur, SamePixelsAtAnyThreadCount) {
  std::vector<std::vector<uint32_t>> results;
  for (int threads : {1, 2, 8}) {
    omp_set_num_threads(threads);
    // Rows past the first row of tiles: the write-back shares them out.
    bwtest::CanvasPtr c = Noise(150, 297, 5);
    SmartBlur(c.get(), QDRect{3, 7, 290, 140}, false, false, 0.5f);
    results.push_back(bwtest::PicturePixels(c.get()));
  }
  omp_set_num_threads(4);
  EXPECT_EQ(results[0], results[1]);
  EXPECT_EQ(results[0], results[2]);
  bwtest::CanvasPtr original = Noise(150, 297, 5);
  EXPECT_NE(results[0], bwtest::PicturePixels(original.get()));
  // Outside the rectangle nothing moved.
  const std::vector<uint32_t> o = bwtest::PicturePixels(original.get());
  for (int x = 0; x < 150; ++x) EXPECT_EQ(results[0][size_t(x)], o[size_t(x)]);
}

// The blur's exact pixels, pinned: over a rectangle that crosses tile
// borders both ways and off the picture's origin, and one narrow strip.
TEST(SmartBlur, PinnedPixels) {
  auto fnv = [](const std::vector<uint32_t>& px) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : px)
      for (int i = 0; i < 4; ++i) h = (h ^ ((p >> (8 * i)) & 0xFF)) * 1099511628211ull;
    return h;
  };
  struct Case {
    int32_t w, h;
    QDRect rect;
    float strength;
    uint64_t hash;
  };
  const Case cases[] = {
      {500, 260, QDRect{5, 3, 255, 497}, 0.25f, 0x78747de76bdddfcaull},
      {150, 97, QDRect{3, 7, 90, 140}, 0.5f, 0x312eb47309bb5823ull},
      {30, 300, QDRect{0, 2, 300, 5}, 1.0f, 0x45483fe608577a66ull},
  };
  for (const Case& k : cases) {
    bwtest::CanvasPtr c = Noise(k.w, k.h, 21);
    SmartBlur(c.get(), k.rect, false, false, k.strength);
    EXPECT_EQ(fnv(bwtest::PicturePixels(c.get())), k.hash) << k.w << " x " << k.h;
  }
}

// A one-pixel-wide rectangle has no x gradient: over vertical stripes
// (no change along y) it stays as it was.
TEST(SmartBlur, OnePixelWideRectangleHasNoXGradient) {
  bwtest::CanvasPtr c(NewPicture(20, 20, "", 0xFF000000u, false));
  std::vector<uint32_t> row(20);
  for (int x = 0; x < 20; ++x) row[size_t(x)] = x % 2 == 0 ? 0xFF102030u : 0xFFE0D0C0u;
  for (int y = 0; y < 20; ++y) WritePictureRow(colour_plane_of(c.get()), y, 0, 20, row.data());
  const std::vector<uint32_t> before = bwtest::PicturePixels(c.get());
  SmartBlur(c.get(), QDRect{0, 5, 20, 6}, false, false, 1.0f);
  EXPECT_EQ(bwtest::PicturePixels(c.get()), before);
}

std::vector<float>& reports() {
  static std::vector<float> r;
  return r;
}
std::set<float>& offsets() {
  static std::set<float> o;
  return o;
}
bool Record(float f) {
  const fximage::StageProgress& s = fximage::progress_stage();
  offsets().insert(s.offset);
  reports().push_back(s.offset + f * s.scale);
  return false;
}

// 6N + 3 shares (N = 16 here): the conversions one each, each half round
// three; the bar only grows and ends full.
TEST(SmartBlur, ProgressFillsInItsSharesAndEndsFull) {
  bwtest::CanvasPtr c = Noise(40, 25, 3);
  reports().clear();
  offsets().clear();
  SmartBlur(c.get(), QDRect{0, 0, 25, 40}, false, false, 0.5f, &Record);
  EXPECT_EQ(offsets().size(), 2u * 16u + 3u);
  EXPECT_NEAR(fximage::progress_stage().scale, 1.0f / 99.0f, 1e-9f);
  ASSERT_FALSE(reports().empty());
  EXPECT_NEAR(reports().back(), 1.0f, 1e-6f);
  for (size_t i = 1; i < reports().size(); ++i) EXPECT_GE(reports()[i], reports()[i - 1] - 1e-6f);
}

}  // namespace
