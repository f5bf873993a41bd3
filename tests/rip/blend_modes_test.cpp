// Floating-point HLS conversions and the blend-mode row kernels: weights and
// shortcuts, the mode colours, dissolve and difference, the stippled and the
// behind kernels.
#include "rip/BlendModes.h"
#include "rip/CompositeHelpers.h"
#include "rip/CompositeKernels.h"
#include "rip/HlsFloat.h"
#include "rip/RIPGlobals.h"
#include "rip/Random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// --- HLS -------------------------------------------------------------------------

TEST(HlsFloat, KnownColours) {
  EXPECT_EQ(rgb_to_hls_float(0x00FF0000u), (85u << 24) | (255u << 16) | (128u << 8));
  EXPECT_EQ(rgb_to_hls_float(0x000000FFu) >> 24, 0u);          // blue: hue 0
  EXPECT_EQ(rgb_to_hls_float(0x00808080u) & 0xFFFF0000u, 0u);  // grey
  EXPECT_EQ(rgb_to_hls_float(0x00FFFF00u) >> 24, 128u);        // yellow: 1/2
  EXPECT_EQ(rgb_to_hls_float(0x00FF00FFu) >> 24, 43u);         // magenta: 1/6
  EXPECT_EQ(rgb_to_hls_float(0x0000FFFFu) >> 24, 213u);        // cyan: 5/6
  EXPECT_EQ(rgb_to_hls_float(0x00FF00FEu) >> 24, 43u);
  // Red with a touch of blue: the hue is just below 1/3 in the red branch.
  EXPECT_EQ(rgb_to_hls_float(0x00FF0001u) >> 24, 85u);
  // Blue with a touch of green over red: the blue branch's hue (r - g) / 6d
  // is negative and keeps its low eight bits.
  EXPECT_EQ(rgb_to_hls_float(0x000040FFu) >> 24, static_cast<uint32_t>(static_cast<uint8_t>(-11)));
  EXPECT_EQ(hls_to_rgb_float(0u | (255u << 16) | (128u << 8)), 0x000101FFu);
}

TEST(HlsFloat, RoundTripsKeepTheCarriedByte) {
  const uint32_t pixels[] = {0x7F102030u, 0x00FF0000u, 0xFF00FF00u, 0x010000FFu,
                             0x33C08040u, 0x00FFFFFFu, 0x00000000u};
  for (uint32_t p : pixels) {
    const uint32_t back = hls_to_rgb_float(rgb_to_hls_float(p));
    EXPECT_EQ(back >> 24, p >> 24) << std::hex << p;
    for (int sh = 0; sh <= 16; sh += 8) {
      const int a = static_cast<int>((p >> sh) & 0xFF), b = static_cast<int>((back >> sh) & 0xFF);
      EXPECT_LE(std::abs(a - b), 3) << std::hex << p << " -> " << back;
    }
  }
}

TEST(HlsFloat, PixelEquals) {
  const uint32_t word = 0x11223344u;
  EXPECT_TRUE(pixel_equals(&word, 0x11223344u));
  EXPECT_FALSE(pixel_equals(&word, 0x11223345u));
}

// --- Mixing and weights ---------------------------------------------------------------

TEST(BlendModes, MixPixelWeighted) {
  EXPECT_EQ(mix_pixel_weighted(0x11000000u, 0x22FFFFFFu, 0x10000), 0x22FFFFFFu);
  EXPECT_EQ(mix_pixel_weighted(0x11000000u, 0x22FFFFFFu, 0), 0x11000000u);
  const uint32_t m = mix_pixel_weighted(0x11000000u, 0x22FFFFFFu, 0xFFFF);
  EXPECT_EQ(m >> 24, 0x11u);
  for (int sh = 0; sh <= 16; sh += 8) EXPECT_GE((m >> sh) & 0xFF, 254u);
  EXPECT_EQ(mix_pixel_weighted(0u, 0x00FF0000u, 0x8000), 0x00800000u);
}

TEST(BlendModes, NormalMaskedShortcutsAndWeights) {
  uint32_t d[] = {0x80102030u, 0x80102030u};
  const uint32_t s[] = {0x00FFFFFFu, 0x00FFFFFFu};
  const uint8_t b[] = {255, 0};
  argb_row_blend_masked(0, 0x10000, d, s, b, 2);
  EXPECT_EQ(d[0], 0x00FFFFFFu);  // replaced whole
  EXPECT_EQ(d[1], 0x80102030u);

  // At o = 0xFFFF the same byte mixes by 65,526 and keeps the top byte.
  uint32_t e[] = {0x80000000u};
  argb_row_blend_masked(0, 0xFFFF, e, s, b, 1);
  EXPECT_EQ(e[0], mix_pixel_weighted(0x80000000u, 0x00FFFFFFu, 65526));
  EXPECT_EQ(e[0] >> 24, 0x80u);
}

TEST(BlendModes, NormalTransparencyShortcuts) {
  // Normal mode at full opacity through a transparency t: 0 stores the paint
  // whole, 255 leaves the pixel, others mix by 0xFFFF - t * 257.
  const uint32_t base = 0x80102030u;
  const uint32_t colour = 0x00F0E0D0u;
  for (uint32_t t : {0u, 1u, 128u, 254u, 255u}) {
    SCOPED_TRACE(t);
    const uint32_t expected = t == 0 ? colour
                              : t == 255
                                  ? base
                                  : mix_pixel_weighted(base, colour, int32_t(0xFFFF - t * 257));
    const uint32_t source = (t << 24) | (colour & 0x00FFFFFFu);
    uint32_t d = base;
    argb_row_paint_by_alpha(0, 0x10000, &d, &source, 1, colour);
    EXPECT_EQ(d, expected);
    const auto byte = static_cast<uint8_t>(t);
    d = base;
    argb_row_paint_inverse_masked(0, 0x10000, &d, colour, &byte, 1);
    EXPECT_EQ(d, expected);
    d = base;
    argb_row_blend(0, 0x10000, &d, &source, 1);
    EXPECT_EQ(d, t == 0     ? source
                 : t == 255 ? base
                            : mix_pixel_weighted(base, source, int32_t(0xFFFF - t * 257)));
  }
}
TEST(BlendModes, InvertThroughFullCoverage) {
  const uint32_t src[] = {0x00000000u};
  uint32_t d1[] = {0x00102030u};
  const int32_t cov[] = {0x10000};
  argb_row_blend_coverage(2, 0x10000, d1, src, cov, 1);
  EXPECT_EQ(d1[0], 0xFFEFDFCFu);

  uint32_t d2[] = {0x00102030u};
  const uint8_t b[] = {255};
  argb_row_blend_masked(2, 0x10000, d2, src, b, 1);  // weight 65,534
  EXPECT_EQ(d2[0], 0x00EFDFCFu);
}

TEST(BlendModes, OutOfRangeModesAndZeroOpacityChangeNothing) {
  const uint32_t s[] = {0x00FFFFFFu};
  const uint8_t b[] = {255};
  for (int16_t mode : {int16_t{18}, int16_t{-1}}) {
    uint32_t d[] = {0x12345678u};
    argb_row_blend_masked(mode, 0x10000, d, s, b, 1);
    argb_row_fill(mode, 0x10000, d, 0u, 1);
    EXPECT_EQ(d[0], 0x12345678u);
  }
  uint32_t d[] = {0x12345678u};
  argb_row_fill(0, 0, d, 0u, 1);
  EXPECT_EQ(d[0], 0x12345678u);
}

TEST(BlendModes, ModeColoursAtFullWeight) {
  // Fill at o = 0x10000 mixes by a full weight, so the row takes m whole.
  struct Case {
    int16_t mode;
    uint32_t d, s, expected;
  };
  const Case cases[] = {
      {6, 0x11FFFFFFu, 0x22FFFFFFu, 0x22FEFEFEu},   // multiply: 254, s's top byte
      {7, 0x11000000u, 0x22000000u, 0x22000000u},   // screen of black on black
      {8, 0x11808080u, 0x22000000u, 0x22000000u},   // overlay d = 128, s = 0
      {9, 0x11FF0000u, 0x22000000u, 0x22BF0000u},   // soft light: 255 - 255 * 128 / 510
      {10, 0x11404040u, 0x22FFFFFFu, 0x22FFFFFFu},  // hard light with white
      {11, 0x11204060u, 0x22402020u, 0x22202020u},  // darken
      {12, 0x11204060u, 0x22402020u, 0x22404060u},  // lighten
      {3, 0x11000000u, 0x22010101u, 0x22010101u},   // lighter: source is lighter
      {3, 0x11FFFFFFu, 0x22010101u, 0x11FFFFFFu},   // ... or not: unchanged
      {1, 0x33808080u, 0x00FF0000u,
       hls_to_rgb_float((rgb_to_hls_float(0x00FF0000u) & 0xFFFF0000u) |
                        (rgb_to_hls_float(0x33808080u) & 0xFFFFu))},
      {14, 0x33FF0000u, 0x000000FFu,
       hsv_to_rgb((rgb_to_hsv(0x000000FFu) & 0xFF000000u) | (rgb_to_hsv(0x33FF0000u) & 0xFFFFFFu))},
      {15, 0x33FF8000u, 0x00808080u, 0x33FF8000u},  // grey source: saturation mode skips
  };
  for (const Case& c : cases) {
    uint32_t d[] = {c.d};
    argb_row_fill(c.mode, 0x10000, d, c.s, 1);
    EXPECT_EQ(d[0], c.expected) << "mode " << c.mode << std::hex << " got " << d[0];
  }
  // The HLS colour result carries the destination's top byte.
  uint32_t d[] = {0x33808080u};
  argb_row_fill(1, 0x10000, d, 0x00FF0000u, 1);
  EXPECT_EQ(d[0] >> 24, 0x33u);
}

TEST(BlendModes, SeparableAndHsvModesAgreeWithTheLayerMethods) {
  // At full weight both families produce the method colour itself (the layer
  // kernel at opacity 0xFFFF in its plain variant), so their colour bytes
  // must agree for every pair.
  const std::pair<int16_t, CompositeRow> modes[] = {
      {6, CompositeRow::multiply},        {7, CompositeRow::screen},
      {8, CompositeRow::overlay},         {9, CompositeRow::soft_light},
      {10, CompositeRow::hard_light},     {11, CompositeRow::darken},
      {12, CompositeRow::lighten},        {14, CompositeRow::hsv_hue},
      {15, CompositeRow::hsv_saturation}, {16, CompositeRow::hsv_color},
      {17, CompositeRow::hsv_value}};
  std::mt19937 gen(7);
  const uint16_t saved = GetRIPGlobals()->opacity;
  GetRIPGlobals()->opacity = 0xFFFF;
  for (const auto& [mode, row] : modes) {
    const CompositeKernel kernel = CompositeKernelFor(row, CompositeVariant::plain);
    for (int i = 0; i < 500; ++i) {
      const uint32_t d = gen(), s = gen();
      uint32_t ours[] = {d}, theirs[] = {d};
      argb_row_fill(mode, 0x10000, ours, s, 1);
      kernel(theirs, &s, 1);
      ASSERT_EQ(ours[0] & 0xFFFFFFu, theirs[0] & 0xFFFFFFu)
          << "mode " << mode << std::hex << " d " << d << " s " << s;
    }
  }
  GetRIPGlobals()->opacity = saved;
}

TEST(BlendModes, DifferenceScalesTheSource) {
  uint32_t d[] = {0x40FF8000u, 0x40FF8000u};
  argb_row_fill(13, 0x10000, d, 0xFFFFFFFFu, 1);
  EXPECT_EQ(d[0], 0x40007FFFu);
  argb_row_fill(13, 0x8000, d + 1, 0x00FFFFFFu, 1);
  EXPECT_EQ(d[1], 0x407F0080u);  // |d - 128|
}

TEST(BlendModes, DissolveDrawsEveryPixelFromGeneratorB) {
  ResetRandomGenerators();
  random_state_b.seeded = 1;
  random_state_b.state = 1;
  random_state_b.scale = 1.0f / 2147483648.0f;
  uint32_t d[64];
  uint8_t cov[64];
  for (int i = 0; i < 64; ++i) {
    d[i] = 0x00000000u;
    cov[i] = static_cast<uint8_t>(i % 2 == 0 ? 0 : 128);
  }
  argb_row_paint_masked(5, 0x10000, d, 0x11223344u, cov, 64);
  // Replay the draws: r <= w replaces the pixel whole.
  random_state_b.state = 1;
  for (int i = 0; i < 64; ++i) {
    const int32_t w = ((((cov[i] * 257) >> 1) * (0x10000 >> 3)) >> 12);
    const int32_t r = (random_next_b() >> 12) & 0xFFFF;
    EXPECT_EQ(d[i], r <= w ? 0x11223344u : 0u) << i;
  }
  ResetRandomGenerators();
}

TEST(BlendModes, PaintCoverageShortcuts) {
  uint32_t d[] = {0x55FF0101u, 0x55FF0101u, 0x55FF0101u, 0x55FF0101u};
  const int32_t v[] = {0x10000, 0, 0x8000, 0x8000};
  argb_row_paint_coverage(0, 0x10000, d, 0x00000000u, v, 3);
  EXPECT_EQ(d[0], 0u);           // full: the colour whole
  EXPECT_EQ(d[1], 0x55FF0101u);  // none
  // Colour 0: c - ((c * 0x4000) >> 15): 255 -> 128, 1 -> 1.
  EXPECT_EQ(d[2], 0x55800101u);
  argb_row_paint_coverage(0, 0x10000, d + 3, 0x00000002u, v + 3, 1);
  // c + (((k - c) * 0x4000) >> 15) without rounding: 1 + 0 for blue, 255 - 128 for red.
  EXPECT_EQ(d[3], 0x557F0001u);
}

TEST(BlendModes, StippledPaintFollowsThePattern) {
  uint32_t d[6] = {};
  const int32_t v[6] = {0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000};
  const uint8_t pattern[3] = {1, 0, 0};
  argb_row_paint_coverage_stippled(0x10000, d, 0x00ABCDEFu, v, 6, pattern, 3, 2);
  // phase 2: pattern indices 2, 0, 1, 2, 0, 1.
  EXPECT_EQ(std::vector<uint32_t>(d, d + 6),
            (std::vector<uint32_t>{0, 0x00ABCDEFu, 0, 0, 0x00ABCDEFu, 0}));
  argb_row_paint_coverage_stippled(0x10000, d, 0x00FFFFFFu, v, 6, pattern, 0, 0);  // no pattern
  EXPECT_EQ(d[0], 0u);
}

TEST(BlendModes, BehindKernels) {
  uint32_t d[] = {0x00123456u, 0xFF000000u, 0x80000000u, 0x80000000u};
  const uint8_t b[] = {255, 100, 255, 0};
  argb_row_paint_behind_masked(0x10000, d, 0x00FFFFFFu, b, 4);
  EXPECT_EQ(d[0], 0x00123456u);                 // opaque destination
  EXPECT_EQ(d[1], (155u << 24) | 0x00FFFFFFu);  // empty: colour, 255 - as
  // Half transparent under full paint: opaque, colour weight 128 * 257.
  EXPECT_EQ(d[2], mix_pixel_weighted(0x80000000u, 0x00FFFFFFu, 128 * 257) & 0x00FFFFFFu);
  EXPECT_EQ(d[3], 0x80000000u);  // no coverage

  uint32_t e[] = {0xFF000000u};
  const uint32_t s[] = {0x40ABCDEFu};
  argb_row_behind(0x10000, e, s, 1);
  EXPECT_EQ(e[0], 0x40ABCDEFu);  // empty destination: the source pixel whole

  uint32_t f[] = {0x80000000u};
  argb_row_fill_behind(0x8000, f, 0x00FFFFFFu, 1);
  // as = 127, ad = 127: alpha = 254 - ((127 * 127 * 257) >> 16) = 191.
  EXPECT_EQ(f[0] >> 24, 255u - 191u);
}

}  // namespace
