// Painting through masks: the over rule on 32-bit and 16-bit views, the view
// drivers of the blend-mode kernels, and the 16-bit row blenders.
#include "pixel_view_fixture.h"
#include "rip/BlendModes.h"
#include "rip/MaskPaint.h"
#include "rip/PixelView.h"

#include <gtest/gtest.h>

#include <vector>

using viewtest::Borrow;

namespace {

TEST(MaskPaint, OverRuleOnArgbPixels) {
  std::vector<uint32_t> d = {0x80102030u, 0xFF000000u, 0x00000000u, 0x00123456u, 0x80000000u};
  std::vector<uint8_t> m = {255, 128, 128, 0, 128};
  RasterBitmap dv = Borrow(d, 5, 1);
  argb_view_paint_colour_masked(&dv, Borrow(m, 5, 1), 0x10000, 0x00FFFFFFu);
  EXPECT_EQ(d[0], 0x00FFFFFFu);  // full: the colour, opaque
  EXPECT_EQ(d[1], 0x7FFFFFFFu);  // over empty: e = 128, top byte 127
  // Over opaque with e = 128: moves by 128 * 257 / 65536 of the difference.
  const uint32_t moved = static_cast<uint32_t>((128 * 257 * 255 + 0x8000) >> 16);
  EXPECT_EQ(d[2], moved * 0x010101u);
  EXPECT_EQ(d[3], 0x00123456u);  // no coverage
  // Half transparent (b = 128) under e = 128: a' = 128 + (127 * 127 * 257) / 65536 = 191.
  EXPECT_EQ(d[4] >> 24, 255u - 191u);
  const uint32_t w = (128u * 65536u) / 191u;
  EXPECT_EQ(d[4] & 0xFFu, (w * 255u + 0x8000u) >> 16);
}

TEST(MaskPaint, OverRuleWithSourceViewKeepsSizeOfSmallestView) {
  std::vector<uint32_t> d(4, 0xFF000000u), s = {0x00AABBCCu, 0x00AABBCCu};
  std::vector<uint8_t> m(4, 255);
  RasterBitmap dv = Borrow(d, 2, 2);
  argb_view_paint_masked(&dv, Borrow(s, 2, 1), Borrow(m, 2, 2), 0x10000);
  EXPECT_EQ(d, (std::vector<uint32_t>{0x00AABBCCu, 0x00AABBCCu, 0xFF000000u, 0xFF000000u}));
}

TEST(MaskPaint, OverRuleOn16BitPixels) {
  const Rgb555Pixel colour = make_rgb555(0, 31, 0, 16);
  struct Case {
    Rgb555Pixel d;
    int32_t opacity;
    uint8_t mask;
    Rgb555Pixel expected;
  };
  const Case cases[] = {
      {make_rgb555(0, 1, 2, 3), 0x10000, 0, make_rgb555(0, 1, 2, 3)},      // e = 0
      {make_rgb555(0, 1, 2, 3), 0x10000, 255, make_rgb555(1, 31, 0, 16)},  // e = 255
      {make_rgb555(0, 1, 2, 3), 0x10000, 127, make_rgb555(0, 31, 0, 16)},  // e = 127, clear
      {make_rgb555(0, 1, 2, 3), 0x10000, 128, make_rgb555(1, 31, 0, 16)},  // e = 128, set
      // Covered destination, e = 128: 0 + ((128 * 257 * 31 + 0x8000) >> 16) = 16.
      {make_rgb555(1, 0, 31, 0), 0x10000, 128, make_rgb555(1, 16, 15, 8)},
  };
  for (const Case& c : cases) {
    std::vector<Rgb555Pixel> d = {c.d};
    std::vector<uint8_t> m = {c.mask};
    RasterBitmap dv = Borrow(d, 1, 1);
    rgb555_view_paint_colour_masked(&dv, Borrow(m, 1, 1), c.opacity, colour);
    EXPECT_EQ(d[0], c.expected) << "mask " << int(c.mask) << std::hex << " got " << d[0];
  }
}

TEST(MaskPaint, ViewDriversWalkBottomUpViewsRowByRow) {
  // A bottom-up mask over a top-down destination: row y meets row y.
  std::vector<uint8_t> m = {0, 0, 255, 255};  // memory: row 1 then row 0
  std::vector<uint32_t> d(4, 0x00000000u);
  RasterBitmap dv = Borrow(d, 2, 2);
  mask_view_paint_mode(Borrow(m, 2, 2, false), &dv, 0x00FFFFFFu, 0, 0x10000);
  EXPECT_EQ(d, (std::vector<uint32_t>{0x00FFFFFFu, 0x00FFFFFFu, 0u, 0u}));

  std::vector<uint32_t> e(2, 0xFF000000u);
  std::vector<uint8_t> k = {255, 100};
  RasterBitmap ev = Borrow(e, 2, 1);
  mask_view_paint_behind(Borrow(k, 2, 1), &ev, 0x00112233u, 0x10000);
  EXPECT_EQ(e, (std::vector<uint32_t>{0x00112233u, 0x9B112233u}));

  std::vector<uint32_t> f(2, 0x00000000u), src = {0x00FFFFFFu, 0xFFFFFFFFu};
  RasterBitmap fv = Borrow(f, 2, 1);
  argb_view_blend(Borrow(src, 2, 1), &fv, 0, 0x10000);
  EXPECT_EQ(f, (std::vector<uint32_t>{0x00FFFFFFu, 0u}));

  std::vector<uint32_t> g(1, 0x80000000u);
  RasterBitmap gv = Borrow(g, 1, 1);
  argb_view_fill_behind(&gv, 0x00FFFFFFu, 0x10000);
  EXPECT_EQ(g[0] >> 24, 0u);
}

TEST(MaskPaint, Rgb555Blend) {
  const Rgb555Pixel d = make_rgb555(1, 0, 31, 10), s = make_rgb555(0, 31, 0, 10);
  EXPECT_EQ(rgb555_blend(d, s, 0x10000), s);
  EXPECT_EQ(rgb555_blend(d, s, 0), d);
  EXPECT_EQ(rgb555_blend(d, s, 0x8000), make_rgb555(1, 16, 16, 10));  // flag of d
}

TEST(MaskPaint, Rgb555RowBlenders) {
  const Rgb555Pixel white = make_rgb555(1, 31, 31, 31);
  const Rgb555Pixel colour = make_rgb555(0, 10, 20, 30);
  // Multiply of white with a colour: (31 c) >> 5 before mixing, at the fill's
  // full weight copied whole.
  Rgb555Pixel row[] = {white};
  rgb555_row_fill(kRgb555Multiply, 0x10000, row, colour, 1);
  EXPECT_EQ(row[0], make_rgb555(0, (31 * 10) >> 5, (31 * 20) >> 5, (31 * 30) >> 5));

  // Unknown modes change nothing.
  Rgb555Pixel same[] = {white};
  const uint8_t full[] = {255};
  rgb555_row_paint_masked(3, 0x10000, same, colour, full, 1);
  rgb555_row_fill(3, 0x10000, same, colour, 1);
  EXPECT_EQ(same[0], white);

  // Mask byte 255 at full opacity: the colour with the destination's flag.
  Rgb555Pixel masked[] = {white, white};
  const uint8_t mask[] = {255, 0};
  rgb555_row_paint_masked(kRgb555Normal, 0x10000, masked, colour, mask, 2);
  EXPECT_EQ(masked[0], make_rgb555(1, 10, 20, 30));
  EXPECT_EQ(masked[1], white);

  // Inverse mask 0 copies the colour with its own flag.
  Rgb555Pixel inv[] = {white};
  const uint8_t zero[] = {0};
  rgb555_row_paint_inverse_masked(kRgb555Normal, 0x10000, inv, colour, zero, 1);
  EXPECT_EQ(inv[0], colour);

  // Flags: a set flag copies at full opacity, a clear one leaves the pixel,
  // partial opacity mixes by the opacity itself.
  const Rgb555Pixel src[] = {make_rgb555(1, 0, 0, 0), make_rgb555(0, 0, 0, 0)};
  Rgb555Pixel flagged[] = {white, white};
  rgb555_row_blend_flagged(kRgb555Normal, 0x10000, flagged, src, 2);
  EXPECT_EQ(flagged[0], src[0]);
  EXPECT_EQ(flagged[1], white);
  Rgb555Pixel half[] = {white};
  rgb555_row_blend_flagged(kRgb555Normal, 0x8000, half, src, 1);
  EXPECT_EQ(half[0], rgb555_blend(white, src[0], 0x8000));

  // Partial opacity through a mask byte: ((m * 257) >> 1) * (o >> 3) >> 12.
  Rgb555Pixel part[] = {white};
  const uint8_t m128[] = {128};
  const Rgb555Pixel black[] = {make_rgb555(0, 0, 0, 0)};
  rgb555_row_blend_masked(kRgb555Normal, 0x8000, part, black, m128, 1);
  EXPECT_EQ(part[0], rgb555_blend(white, black[0], (((128 * 257) >> 1) * (0x8000 >> 3)) >> 12));

  // Coverage at full opacity without rounding; black uses c - (c f >> 15).
  Rgb555Pixel cov[] = {make_rgb555(1, 31, 1, 0)};
  const int32_t v[] = {0x8000};
  rgb555_row_paint_coverage(kRgb555Normal, 0x10000, cov, 0, v, 1);
  EXPECT_EQ(cov[0], make_rgb555(1, 16, 1, 0));
}

}  // namespace
