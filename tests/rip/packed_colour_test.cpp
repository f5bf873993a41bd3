#include "rip/PackedColour.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(Lerp, FifteenBitFractionRoundsHalfDown) {
  EXPECT_EQ(lerp_rgb(0x000000, 0xFFFFFF, 0x8000), 0x7F7F7Fu);
  EXPECT_EQ(lerp_rgb(0x000000, 0xFFFFFF, 0xFFFF), 0xFFFFFFu);
  EXPECT_EQ(lerp_rgb(0xFFFFFF, 0x000000, 0xFFFF), 0x000000u);
  EXPECT_EQ(lerp_rgb(0x10, 0x11, 0x8000), 0x10u);
  EXPECT_EQ(lerp_rgb(0x11, 0x10, 0x8000), 0x10u);
  EXPECT_EQ(lerp_rgb(0xFF123456, 0x80123456, 0x4000), 0x00123456u);  // top byte cleared
  EXPECT_EQ(blend_rgb(0x102030, 0x405060, 0x8000), lerp_rgb(0x102030, 0x405060, 0x8000));
  EXPECT_EQ(lerp_argb(0x00000000, 0xFFFFFFFF, 0x8000), 0x7F7F7F7Fu);
  EXPECT_EQ(lerp_argb(0x80102030, 0x80102030, 0x1234), 0x80102030u);
}

TEST(Lerp, FloatFraction) {
  EXPECT_EQ(lerp_rgb_float(0x102030, 0xA0B0C0, 1.0f), 0xA0B0C0u);
  EXPECT_EQ(lerp_rgb_float(0x102030, 0xA0B0C0, 7.0f), 0xA0B0C0u);
  EXPECT_EQ(lerp_rgb_float(0x102030, 0xA0B0C0, 0.0f), 0x102030u);
  EXPECT_EQ(lerp_rgb_float(0x000000, 0xFFFFFF, 0.5f), lerp_rgb(0x000000, 0xFFFFFF, 0x8000));
}

TEST(Extrapolate, MovesAwayAndClamps) {
  EXPECT_EQ(extrapolate_rgb(0x808080, 0x808080, 0xFFFF), 0x808080u);
  // a - ((b - a) * f >> 15): 0x80 - (0x40 * 0x4000 >> 15) = 0x60
  EXPECT_EQ(extrapolate_rgb(0x808080, 0xC0C0C0, 0x8000), 0x606060u);
  EXPECT_EQ(extrapolate_rgb(0x10F010, 0xF010F0, 0xFFFF), 0x00FF00u);
}

TEST(PackedHls, KnownColours) {
  struct Case {
    uint32_t rgb, hls, back;
  };
  const Case cases[] = {
      {0xFF0000, 0x55FF8000, 0xFF0101}, {0x0000FF, 0x00FF8000, 0x0101FF},
      {0xFFFFFF, 0x0000FF00, 0xFFFFFF}, {0x808080, 0x00008000, 0x808080},
      {0x123456, 0xEBA73400, 0x133355},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rgb_to_hls(c.rgb), c.hls) << std::hex << c.rgb;
    EXPECT_EQ(hls_to_rgb(c.hls), c.back) << std::hex << c.hls;
  }
}

TEST(PackedHls, PureHuesAndFourthByte) {
  EXPECT_EQ(rgb_to_hls(0xFF00FF) >> 24, 42u);
  EXPECT_EQ(rgb_to_hls(0xFFFF00) >> 24, 128u);
  EXPECT_EQ(rgb_to_hls(0x00FF00) >> 24, 170u);
  EXPECT_EQ(rgb_to_hls(0x00FFFF) >> 24, 213u);
  EXPECT_EQ(rgb_to_hls(0x7F000000) & 0xFF, 0x7Fu);
  EXPECT_EQ(hls_to_rgb(rgb_to_hls(0x7F000000)) >> 24, 0x7Fu);
}

TEST(HlsRecord, RoundTrips) {
  hls_record rec{};
  rgb_to_hls_record(0xFF0000, &rec);
  EXPECT_EQ(rec.hue, 1365);
  EXPECT_EQ(rec.saturation, 4095);
  EXPECT_EQ(rec.lightness, 2048);
  EXPECT_EQ(hls_record_to_rgb(&rec), 0xFF0000u);
  rgb_to_hls_record(0x123456, &rec);
  EXPECT_EQ(rec.hue, 3755);
  EXPECT_EQ(rec.saturation, 2678);
  EXPECT_EQ(rec.lightness, 835);
  EXPECT_EQ(hls_record_to_rgb(&rec), 0x123456u);
  rgb_to_hls_record(0x00FF00, &rec);
  EXPECT_EQ(rec.hue, 2731);
  rgb_to_hls_record(0xFF555555, &rec);  // grey: no hue, no saturation, top byte ignored
  EXPECT_EQ(rec.hue, 0);
  EXPECT_EQ(rec.saturation, 0);
  EXPECT_EQ(hls_record_to_rgb(&rec), 0x555555u);
}

TEST(WhiteAmount, PackCapsWhiteAndUnpacksExactly) {
  uint32_t out = 0;
  EXPECT_EQ(pack_color_white_amount(&out, 100, 200, 150, 120), 0x64A55221u);
  EXPECT_EQ(out, 0x64A55221u);
  EXPECT_EQ(color_white_amount_word(200, 200, 150, 120), 0x78973900u);
  EXPECT_EQ(color_white_amount_word(0, 200, 150, 120), 0x00C89678u);
  EXPECT_EQ(color_white_amount_word(255, 200, 150, 120), 0xFFC89678u);

  uint16_t w, r, g, b;
  EXPECT_TRUE(unpack_color_white_amount(0x64A55221, &w, &r, &g, &b));
  EXPECT_EQ(w, 100);
  EXPECT_EQ(r, 200);
  EXPECT_EQ(g, 150);
  EXPECT_EQ(b, 120);
  EXPECT_FALSE(unpack_color_white_amount(0x00C89678, &w, &r, &g, &b));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(r, 200);
  EXPECT_TRUE(unpack_color_white_amount(0xFF123456, &w, &r, &g, &b));
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 255);
}

TEST(WhiteAmount, PackUnpackIsExactForRequestedWhite) {
  for (int32_t w = 1; w <= 254; w += 7)
    for (int32_t c = w; c <= 255; c += 13) {
      const uint32_t word = color_white_amount_word(w, c, 255, w);
      uint16_t uw, r, g, b;
      unpack_color_white_amount(word, &uw, &r, &g, &b);
      EXPECT_EQ(uw, w);
      EXPECT_EQ(r, c) << w;
      EXPECT_EQ(g, 255);
      EXPECT_EQ(b, w);
    }
}

// Every white and channel, and channels outside 0..255 as unclamped callers
// pass them, against the stretch written out with its division.
TEST(WhiteAmount, PackStretchesEveryWhiteAsTheDivisionDoes) {
  auto expected = [](int32_t w, int32_t r, int32_t g, int32_t b) {
    w = std::min({w, r, g, b});
    const int32_t q = 0x7F8000 / (255 - w);
    auto stretch = [&](int32_t c) { return uint32_t(((c - w) * q + 0x4000) >> 15) & 0xFF; };
    return (uint32_t(w) << 24) | stretch(r) << 16 | stretch(g) << 8 | stretch(b);
  };
  for (int32_t w = 1; w <= 254; ++w)
    for (int32_t c = -3; c <= 300; ++c)
      ASSERT_EQ(color_white_amount_word(w, 255, c, 254), expected(w, 255, c, 254)) << w << " " << c;
}

TEST(WhiteAmount, AddCoverage) {
  uint16_t w = 7, r = 7, g = 7, b = 7;
  EXPECT_FALSE(add_color_white_amount(0x64A55221, 0, &w, &r, &g, &b));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(r, 7);
  EXPECT_TRUE(add_color_white_amount(0x64A55221, 128, &w, &r, &g, &b));
  EXPECT_EQ(w, 50);
  EXPECT_EQ(r, 200);
  EXPECT_TRUE(add_color_white_amount(0x64A55221, 255, &w, &r, &g, &b));
  EXPECT_EQ(w, 0);
  EXPECT_TRUE(add_color_white_amount(0xFF000000, 100, &w, &r, &g, &b));
  EXPECT_EQ(w, 155);
  EXPECT_TRUE(add_color_white_amount(0x00123456, 100, &w, &r, &g, &b));
  EXPECT_EQ(w, 0);
  EXPECT_EQ(r, 0x12);
}

// A full coverage (256, as a rake's clamped opacity gives) leaves a white of
// -1, stored unsigned; re-packing it over white must give white, not divide
// by zero.
TEST(WhiteAmount, FullCoverageOverWhiteRepacksAsWhite) {
  uint16_t w = 0, r = 0, g = 0, b = 0;
  ASSERT_TRUE(add_color_white_amount(0xFFFFFFFF, 256, &w, &r, &g, &b));
  EXPECT_EQ(color_white_amount_word(w, r, g, b), 0xFFFFFFFFu);
  EXPECT_EQ(color_white_amount_word(65535, 255, 255, 255), 0xFFFFFFFFu);
  EXPECT_EQ(color_white_amount_word(65535, 10, 255, 255) >> 24, 10u);
}

TEST(WhiteAmount, BlendPixelWithCoverage) {
  EXPECT_EQ(blend_pixel_with_coverage(0x000000, 0x64A55221, 0), 0x64A55221u);
  EXPECT_EQ(blend_pixel_with_coverage(0x000000, 0x64A55221, 0xFFFF), 0x00000000u);
  EXPECT_EQ(blend_pixel_with_coverage(0x112233, 0xFF000000, 0x8000), 0x80112233u);
  EXPECT_EQ(blend_pixel_with_coverage(0xEE112233, 0xFF999999, 0xFFFF), 0x00112233u);
  // Plain pixel (white 0): a straight mix, top byte stays 0.
  EXPECT_EQ(blend_pixel_with_coverage(0xFFFFFF, 0x000000, 0x8000), 0x808080u);
  // Same colour bits: the pixel's channels are kept, the new white is written.
  EXPECT_EQ(blend_pixel_with_coverage(0x00A55221, 0x64A55221, 0x8000) & 0x00FFFFFFu, 0xA55221u);
}

TEST(Packed10, FieldsRoundTripAndAreHeldToTenBits) {
  const uint32_t w = pack_10bit_triple(1023, 512, 1);
  EXPECT_EQ(w, (1023u << 20) | (512u << 10) | 1u);
  EXPECT_EQ(packed10_red(&w), 1023);
  EXPECT_EQ(packed10_green(&w), 512);
  EXPECT_EQ(packed10_blue(&w), 1);
  // Out of range values are held, never spilled into a neighbour or the top bits.
  EXPECT_EQ(pack_10bit_triple(5000, -7, 1024), (1023u << 20) | 1023u);
}
