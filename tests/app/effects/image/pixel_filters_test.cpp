// The pyramid smoothing kernels against a direct [1 2 1]/4 reference, the
// octave plan's edge cases (radius 0, 1, 1.5, large radii on small
// rectangles), the three forms' edges, and high pass and sharpen.
#include "app/effects/image/PixelFilters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

namespace pixel_filters_test {
namespace {

using Words = std::vector<uint32_t>;

struct Pictures {
  int16_t w, h;
  TilePictureRef source, scratch, keep;
  Pictures(int16_t width, int16_t height) : w(width), h(height) {
    source.Create(nullptr, w, h, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
    scratch.Create(nullptr, w, h, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
    keep.Create(nullptr, w, h, int32_t(0xFF000000u), kPixelARGB, 0, 0.0, 0.0);
  }
  fximage::FilterBounds bounds(bool wrap = false) const { return {h, w, wrap}; }
  QDRect whole() const { return QDRect{0, 0, h, w}; }
  void put(const Words& words) const {
    for (int16_t y = 0; y < h; ++y)
      WritePictureRow(source.GetPicture(), y, 0, w, words.data() + size_t(y) * size_t(w));
  }
  Words get() const {
    Words words(size_t(w) * size_t(h));
    for (int16_t y = 0; y < h; ++y)
      ReadPictureRow(source.GetPicture(), y, 0, w, words.data() + size_t(y) * size_t(w));
    return words;
  }
};

Words random_words(size_t n, uint32_t seed) {
  Words words(n);
  for (auto& v : words) v = seed = seed * 1664525u + 1013904223u;
  return words;
}

uint32_t byte_of(uint32_t v, int k) {
  return (v >> (8 * k)) & 0xFF;
}

// One [1 2 1]/4 pass with spacing 1 down the columns, then along the rows,
// on the bytes of `mask`, the line ends repeated.
Words reference_pass(const Words& in, int w, int h, uint32_t mask) {
  const auto tap = [mask](uint32_t l, uint32_t c, uint32_t r) {
    uint32_t out = c;
    for (int k = 0; k < 4; ++k) {
      if (((mask >> k) & 1) == 0) continue;
      const uint32_t v = (byte_of(l, k) + 2 * byte_of(c, k) + byte_of(r, k) + 2) >> 2;
      out = (out & ~(0xFFu << (8 * k))) | (v << (8 * k));
    }
    return out;
  };
  Words mid(in.size()), out(in.size());
  for (int x = 0; x < w; ++x)
    for (int y = 0; y < h; ++y) {
      const uint32_t c = in[size_t(y * w + x)];
      mid[size_t(y * w + x)] = tap(in[size_t(std::max(y - 1, 0) * w + x)], c,
                                   in[size_t(std::min(y + 1, h - 1) * w + x)]);
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      out[size_t(y * w + x)] = tap(mid[size_t(y * w + std::max(x - 1, 0))], mid[size_t(y * w + x)],
                                   mid[size_t(y * w + std::min(x + 1, w - 1))]);
  return out;
}

int reports = 0;
void count_report(float) {
  ++reports;
}

class PixelFilters : public ::testing::Test {
 protected:
  void TearDown() override { fximage::reset_pixel_filters_for_tests(); }
  fximage::PixelFilterState state;
};

TEST(BlurMargin, GrowsByAQuarterAndOne) {
  for (auto [radius, margin] : {std::pair{0.0f, 0}, {1.0f, 2}, {3.0f, 4}, {10.0f, 13}})
    EXPECT_EQ(fximage::blur_margin(radius), margin) << radius;
}

TEST_F(PixelFilters, RadiiUpToOneChangeNothingAndZeroReportsNothing) {
  Pictures p(9, 7);
  const Words in = random_words(63, 1);
  for (float radius : {0.0f, 0.5f, 1.0f}) {
    p.put(in);
    reports = 0;
    ASSERT_TRUE(fximage::soften_color_pixels(&state, p.bounds(), p.source.GetPicture(),
                                             p.scratch.GetPicture(), p.whole(), radius,
                                             &count_report, false));
    EXPECT_EQ(p.get(), in) << radius;
    if (radius == 0.0f) {
      EXPECT_EQ(reports, 0);
    }
    ASSERT_TRUE(fximage::highpass_color_pixels(&state, p.bounds(), p.source.GetPicture(),
                                               p.scratch.GetPicture(), p.keep.GetPicture(),
                                               p.whole(), 0.0f, &count_report, false));
    if (radius == 0.0f) {
      EXPECT_EQ(reports, 0);
    }
  }
}

// Radius 2: one plain octave with spacing 1, blended in whole.
TEST_F(PixelFilters, RadiusTwoIsOnePassDownAndAlong) {
  Pictures p(8, 6);
  const Words in = random_words(48, 7);
  struct Case {
    const char* name;
    uint32_t mask;
    bool (*run)(fximage::PixelFilterState*, Pictures&);
  };
  const Case cases[] = {
      {"colour", 0x7,
       [](fximage::PixelFilterState* s, Pictures& q) {
         return fximage::soften_color_pixels(s, q.bounds(), q.source.GetPicture(),
                                             q.scratch.GetPicture(), q.whole(), 2.0f, nullptr,
                                             false);
       }},
      {"colour all bytes", 0xF,
       [](fximage::PixelFilterState* s, Pictures& q) {
         return fximage::soften_color_pixels(s, q.bounds(), q.source.GetPicture(),
                                             q.scratch.GetPicture(), q.whole(), 2.0f, nullptr,
                                             true);
       }},
      {"transparency", 0x8,
       [](fximage::PixelFilterState* s, Pictures& q) {
         return fximage::soften_transparency_byte(s, q.bounds(), q.source.GetPicture(),
                                                  q.scratch.GetPicture(), q.whole(), 2.0f, nullptr);
       }},
  };
  for (const Case& c : cases) {
    p.put(in);
    ASSERT_TRUE(c.run(&state, p)) << c.name;
    EXPECT_EQ(p.get(), reference_pass(in, 8, 6, c.mask)) << c.name;
  }
}

// Radius 1.5: log2(1.5) of the way from the picture to one pass.
TEST_F(PixelFilters, AFractionalOctaveBlendsByItsShare) {
  Pictures p(6, 6);
  const Words in = random_words(36, 3);
  p.put(in);
  ASSERT_TRUE(fximage::soften_transparency_byte(&state, p.bounds(), p.source.GetPicture(),
                                                p.scratch.GetPicture(), p.whole(), 1.5f, nullptr));
  const Words pass = reference_pass(in, 6, 6, 0x8);
  const auto F = int64_t(double(float(std::log(1.5f)) / std::log(2.0)) * 65536.0 + 0.5);
  const Words out = p.get();
  for (size_t i = 0; i < in.size(); ++i) {
    const int64_t a = byte_of(in[i], 3), b = byte_of(pass[i], 3);
    const int64_t expected =
        (a + int64_t(std::floor(double((b - a) * F + 32768) / 65536.0))) & 0xFF;
    ASSERT_EQ(byte_of(out[i], 3), uint32_t(expected)) << i;
    ASSERT_EQ(out[i] & 0x00FFFFFFu, in[i] & 0x00FFFFFFu) << i;
  }
}

TEST_F(PixelFilters, AUniformPictureStaysAndItsHighPassIsMidGrey) {
  Pictures p(40, 30);
  const Words grey(1200, 0x00406080u);
  for (float radius : {3.0f, 12.0f, 100.0f}) {
    p.put(grey);
    ASSERT_TRUE(fximage::soften_color_pixels(&state, p.bounds(), p.source.GetPicture(),
                                             p.scratch.GetPicture(), p.whole(), radius, nullptr,
                                             false));
    EXPECT_EQ(p.get(), grey) << radius;
    ASSERT_TRUE(fximage::highpass_color_pixels(&state, p.bounds(), p.source.GetPicture(),
                                               p.scratch.GetPicture(), p.keep.GetPicture(),
                                               p.whole(), radius, nullptr, false));
    EXPECT_EQ(p.get(), Words(1200, 0x00808080u)) << radius;
  }
}

TEST_F(PixelFilters, SharpenWithoutStrengthIsTheIdentityAndWithItBoostsTheDifference) {
  Pictures p(16, 12);
  const Words in = random_words(192, 11);
  p.put(in);
  fximage::SharpenAmounts none{0.0f, 0.0f};
  ASSERT_TRUE(fximage::sharpen_color_pixels(&state, p.bounds(), p.source.GetPicture(),
                                            p.scratch.GetPicture(), p.keep.GetPicture(), p.whole(),
                                            5.0f, none, nullptr, false));
  EXPECT_EQ(p.get(), in);
  // Highlight 1, shadow 1: o + (o - softened), held to 0..255; only blue
  // switched on, so red and green keep their values.
  p.put(in);
  fximage::SharpenAmounts blue_only{1.0f, 1.0f, false, false, true};
  ASSERT_TRUE(fximage::sharpen_color_pixels(&state, p.bounds(), p.source.GetPicture(),
                                            p.scratch.GetPicture(), p.keep.GetPicture(), p.whole(),
                                            2.0f, blue_only, nullptr, false));
  const Words soft = reference_pass(in, 16, 12, 0x7);
  const Words out = p.get();
  for (size_t i = 0; i < in.size(); ++i) {
    const int o = int(byte_of(in[i], 0)), q = int(byte_of(soft[i], 0));
    ASSERT_EQ(int(byte_of(out[i], 0)), std::clamp(2 * o - q, 0, 255)) << i;
    ASSERT_EQ(out[i] & 0xFFFFFF00u, in[i] & 0xFFFFFF00u) << i;
  }
}

TEST_F(PixelFilters, TheOpacityWeightedFormTakesNoColourFromTransparency) {
  Pictures p(10, 10);
  p.put(Words(100, 0xFF123456u));  // fully transparent, any colour
  ASSERT_TRUE(fximage::soften_color_and_transparency(
      &state, p.bounds(), p.source.GetPicture(), p.scratch.GetPicture(), p.whole(), 4.0f, nullptr));
  EXPECT_EQ(p.get(), Words(100, 0xFF000000u));
  // Opaque red: inside it stays red; at the rectangle's edge the outside
  // (fully transparent) makes it partly transparent, still pure red.
  p.put(Words(100, 0x00FF0000u));
  ASSERT_TRUE(fximage::soften_color_and_transparency(
      &state, p.bounds(), p.source.GetPicture(), p.scratch.GetPicture(), p.whole(), 2.0f, nullptr));
  const Words out = p.get();
  EXPECT_EQ(out[55], 0x00FF0000u);
  EXPECT_GT(byte_of(out[0], 3), 0u);
  EXPECT_EQ(out[0] & 0x00FFFFFFu, 0x00FF0000u);
}

// The colour form reads beyond the rectangle: the pattern wrap takes the
// far border, without it the border repeats.
TEST_F(PixelFilters, TheWidenedFormReadsAroundTheWrap) {
  Pictures p(8, 4);
  Words in(32, 0x00000000u);
  for (int y = 0; y < 4; ++y) in[size_t(y * 8 + 7)] = 0x00FFFFFFu;  // right border white
  const QDRect left_half{0, 0, 4, 4};
  p.put(in);
  ASSERT_TRUE(fximage::soften_color_pixels(&state, p.bounds(false), p.source.GetPicture(),
                                           p.scratch.GetPicture(), left_half, 2.0f, nullptr,
                                           false));
  EXPECT_EQ(p.get()[0], 0u);
  p.put(in);
  ASSERT_TRUE(fximage::soften_color_pixels(&state, p.bounds(true), p.source.GetPicture(),
                                           p.scratch.GetPicture(), left_half, 2.0f, nullptr,
                                           false));
  EXPECT_EQ(p.get()[0], 0x00404040u);  // a quarter of the white beside it
  EXPECT_EQ(p.get()[7], 0x00FFFFFFu);  // outside the rectangle: untouched
}

// A channel travels in byte lane 0; a radius far beyond the rectangle is
// held to its largest spacing and blended in whole; a 1-pixel rectangle is
// left alone.
TEST_F(PixelFilters, ChannelsAndSmallRectangles) {
  TilePictureRef channel, scratch;
  channel.Create(nullptr, 2, 8, 0, kPixelARGB, 0, 0.0, 0.0);
  scratch.Create(nullptr, 2, 8, 0, kPixelARGB, 0, 0.0, 0.0);
  std::vector<uint8_t> row(8);
  for (int16_t y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) row[size_t(x)] = uint8_t((x + y) % 2 == 0 ? 200 : 40);
    PutPictureRowBytes(channel.GetPicture(), y, 0, 8, row.data());
  }
  const fximage::FilterBounds bounds{8, 8, false};
  ASSERT_TRUE(fximage::soften_channel_plane(&state, bounds, channel.GetPicture(),
                                            scratch.GetPicture(), QDRect{0, 0, 8, 8}, 1000.0f,
                                            nullptr));
  for (int16_t y = 0; y < 8; ++y) {
    GetPictureRowBytes(channel.GetPicture(), y, 0, 8, row.data(), false);
    for (int x = 1; x < 7; ++x) ASSERT_NEAR(int(row[size_t(x)]), 120, 30) << x << "," << y;
  }
  Pictures p(5, 5);
  const Words in = random_words(25, 5);
  p.put(in);
  ASSERT_TRUE(fximage::soften_color_pixels(&state, p.bounds(), p.source.GetPicture(),
                                           p.scratch.GetPicture(), QDRect{0, 0, 1, 5}, 50.0f,
                                           nullptr, false));
  EXPECT_EQ(p.get(), in);
}

TEST_F(PixelFilters, BuffersGrowAndNeverShrink) {
  ASSERT_TRUE(fximage::pixel_filter_state_reserve(&state, 100));
  EXPECT_EQ(state.capacity, 100);
  ASSERT_TRUE(fximage::pixel_filter_state_reserve(&state, 10));
  EXPECT_EQ(state.capacity, 100);
}

}  // namespace
}  // namespace pixel_filters_test
