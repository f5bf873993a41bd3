// Pixel views: record initialisation, row addressing of top-down and
// bottom-up views, owning and borrowing views; fills, overlap-safe copies,
// tiled and mirrored reads, single pixels, samples and conversions.
#include "pixel_view_fixture.h"
#include "rip/PixelView.h"
#include "rip/PixelViewOps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

using viewtest::Borrow;

namespace {

TEST(PixelView, InitPixmapDerivesFields) {
  RasterBitmap v;
  v.aux_word = 77;
  int32_t dummy[12];
  init_pixmap(&v, dummy, 24, 5, -3, 32, 4, false, 9);
  EXPECT_EQ(v.valid, 1);
  EXPECT_EQ(v.height, 3);
  EXPECT_EQ(v.pixel_size, 32);
  EXPECT_EQ(v.row_data_bytes, 20);
  EXPECT_EQ(v.row_padding, 4);
  EXPECT_EQ(v.stride, -24);
  EXPECT_EQ(v.row_skip, -44);
  EXPECT_EQ(v.user_value, 9);
  EXPECT_EQ(v.aux_word, 77);

  init_pixmap_fields(&v, dummy, 24, 5, 3, 32, 0, 4, true, 0);
  EXPECT_EQ(v.stride, 0);
  EXPECT_EQ(v.row_skip, 0);
}

TEST(PixelView, RowAddressingTopDownAndBottomUp) {
  std::vector<uint32_t> mem(3 * 4);
  const RasterBitmap up = Borrow(mem, 4, 3, false);
  auto* base = static_cast<uint8_t*>(up.pixels);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pixel_view_row<uint32_t>(up, 0)), base + 2 * up.row_bytes);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pixel_view_row<uint32_t>(up, 2)), base);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(pixel_buffer_row(up, 0)), base + 2 * up.row_bytes);
  EXPECT_EQ(pixel_buffer_row(up, 2), static_cast<uint32_t*>(up.pixels));
  EXPECT_EQ(pixel_buffer_stride_words(up), -4);

  const RasterBitmap down = Borrow(mem, 4, 3, true);
  EXPECT_EQ(pixel_buffer_row(down, 0), static_cast<uint32_t*>(down.pixels));
  EXPECT_EQ(pixel_buffer_row(down, 2), mem.data() + 8);
}

TEST(PixelView, AllocAliasSubviewFree) {
  RasterBitmap v;
  pixel_view_alloc<Rgb555Pixel>(&v, IntRect{2, 3, 7, 5});
  ASSERT_NE(v.pixels, nullptr);
  EXPECT_EQ(v.width, 5);
  EXPECT_EQ(v.height, 2);
  EXPECT_EQ(v.row_bytes, 10);
  EXPECT_EQ(v.depth, 16);
  EXPECT_EQ(v.top_down, 1);
  EXPECT_EQ(v.owns_pixels, 1);

  RasterBitmap a;
  v.aux_word = 5;
  pixel_view_alias(&a, &v);
  EXPECT_EQ(a.valid, 1);
  EXPECT_EQ(a.pixels, v.pixels);
  EXPECT_EQ(a.aux_word, 5);
  EXPECT_EQ(a.owns_pixels, 0);
  pixel_view_free(&a);  // borrowing: releases nothing (ASan would see a double free)

  pixel_view_free(&v);

  RasterBitmap cleared;
  pixel_view_clear(&cleared);
  RasterBitmap b;
  pixel_view_alias(&b, &cleared);
  EXPECT_EQ(b.valid, 0);
  EXPECT_EQ(b.owns_pixels, 0);
  pixel_view_alias(&b, nullptr);
  EXPECT_EQ(b.valid, 0);

  RasterBitmap empty;
  pixel_view_alloc<MaskPixel>(&empty, IntRect{4, 4, 4, 4});
  EXPECT_EQ(empty.valid, 1);
  EXPECT_EQ(empty.width, 0);
  EXPECT_EQ(empty.height, 0);
  pixel_view_free(&empty);

  // An inverted rectangle is an allocation failure, not a wrapped size.
  RasterBitmap inverted;
  pixel_view_alloc<ArgbPixel>(&inverted, IntRect{0, 0, -4, -4});
  EXPECT_EQ(inverted.valid, 1);
  EXPECT_EQ(inverted.pixels, nullptr);
  pixel_view_fill<ArgbPixel>(&inverted, 1u);  // a view without memory is left alone
  pixel_view_free(&inverted);
}

TEST(PixelView, SubviewOfBottomUpSourceStartsAtLastMemoryRow) {
  std::vector<uint32_t> mem(4 * 3);
  const RasterBitmap up = Borrow(mem, 4, 3, false);
  RasterBitmap sub;
  pixel_view_subview(up, LongPoint{0, 0}, IntRect{0, 0, 4, 1}, &sub);
  EXPECT_EQ(sub.pixels, static_cast<void*>(mem.data() + 8));  // the last row in memory
  EXPECT_EQ(sub.stride, up.stride);
  EXPECT_EQ(pixel_view_row<uint32_t>(sub, 0), pixel_view_row<uint32_t>(up, 0));

  // With an origin: the rectangle (11, 21)-(13, 23) around origin (10, 20)
  // is column 1, rows 1..2 of the source.
  pixel_view_subview(up, LongPoint{10, 20}, IntRect{11, 21, 13, 23}, &sub);
  EXPECT_EQ(sub.width, 2);
  EXPECT_EQ(sub.height, 2);
  EXPECT_EQ(sub.owns_pixels, 0);
  EXPECT_EQ(pixel_view_row<uint32_t>(sub, 0), pixel_view_row<uint32_t>(up, 1) + 1);
  EXPECT_EQ(pixel_view_row<uint32_t>(sub, 1), pixel_view_row<uint32_t>(up, 2) + 1);
}

TEST(PixelView, Rgb555Accessors) {
  Rgb555Pixel p = make_rgb555(1, 31, 7, 3);
  EXPECT_EQ(p, 0x8000u | (31u << 10) | (7u << 5) | 3u);
  rgb555_set_flag(&p, 2);  // bit 0 only
  EXPECT_EQ(rgb555_flag(p), 0u);
  rgb555_set_green(&p, 20);
  EXPECT_EQ(rgb555_green(p), 20u);
  EXPECT_EQ(rgb555_red(p), 31u);
  EXPECT_EQ(rgb555_blue(p), 3u);
}

// --- Operations -----------------------------------------------------------------

TEST(PixelViewOps, FillReachesEveryPixelOfEachKind) {
  std::vector<uint8_t> m(5 * 3, 0);
  RasterBitmap mv = Borrow(m, 4, 3, false, 5);  // one padding byte per row
  pixel_view_fill<MaskPixel>(&mv, 0x5A);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 5; ++x) EXPECT_EQ(m[y * 5 + x], x < 4 ? 0x5A : 0) << x << "," << y;
  }
  std::vector<uint16_t> s(6);
  RasterBitmap sv = Borrow(s, 3, 2, true);
  pixel_view_fill<Rgb555Pixel>(&sv, 0x8421);
  for (auto v : s) EXPECT_EQ(v, 0x8421);
  std::vector<uint32_t> w(6);
  RasterBitmap wv = Borrow(w, 2, 3, false);
  pixel_view_fill<ArgbPixel>(&wv, 0x01020304u);
  for (auto v : w) EXPECT_EQ(v, 0x01020304u);
}

TEST(PixelViewOps, OverlappingCopiesMatchCopiesThroughSeparateMemory) {
  const int shifts[][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}};
  for (bool top_down : {true, false}) {
    for (const auto& shift : shifts) {
      std::vector<uint32_t> mem(8 * 6);
      std::iota(mem.begin(), mem.end(), 1u);
      RasterBitmap whole = Borrow(mem, 8, 6, top_down);
      const int sx = 2, sy = 2, dx = sx + shift[0], dy = sy + shift[1];
      RasterBitmap src, dst;
      pixel_view_subview(whole, LongPoint{0, 0}, IntRect{sx, sy, sx + 4, sy + 3}, &src);
      pixel_view_subview(whole, LongPoint{0, 0}, IntRect{dx, dy, dx + 4, dy + 3}, &dst);

      // Expected: the source part copied out to separate memory and back.
      std::vector<uint32_t> copy(4 * 3);
      RasterBitmap separate = Borrow(copy, 4, 3, true);
      pixel_view_copy<ArgbPixel>(src, &separate);
      std::vector<uint32_t> expected = mem;
      const RasterBitmap expected_view = Borrow(expected, 8, 6, top_down);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
          pixel_view_row<uint32_t>(expected_view, dy + y)[dx + x] = copy[y * 4 + x];
        }
      }
      pixel_view_copy<ArgbPixel>(src, &dst);
      EXPECT_EQ(mem, expected) << "top_down " << top_down << " shift " << shift[0] << ","
                               << shift[1];
    }
  }
  // Two views of one buffer in different layouts still copy correctly.
  std::vector<uint8_t> mem(4 * 4);
  std::iota(mem.begin(), mem.end(), uint8_t{0});
  RasterBitmap down = Borrow(mem, 4, 4, true);
  RasterBitmap up = Borrow(mem, 4, 4, false);
  pixel_view_copy<MaskPixel>(down, &up);  // a vertical flip in place
  EXPECT_EQ(mem, (std::vector<uint8_t>{12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3}));
}

TEST(PixelViewOps, OverlapTest) {
  std::vector<uint8_t> mem(10 * 10);
  RasterBitmap whole = Borrow(mem, 10, 10, false);
  RasterBitmap a, b, c;
  pixel_view_subview(whole, LongPoint{0, 0}, IntRect{0, 0, 4, 4}, &a);
  pixel_view_subview(whole, LongPoint{0, 0}, IntRect{3, 3, 7, 7}, &b);
  pixel_view_subview(whole, LongPoint{0, 0}, IntRect{0, 5, 4, 9}, &c);
  EXPECT_TRUE(pixel_view_overlaps<MaskPixel>(a, b));
  EXPECT_TRUE(pixel_view_overlaps<MaskPixel>(b, a));
  EXPECT_FALSE(pixel_view_overlaps<MaskPixel>(a, c));
  RasterBitmap other = Borrow(mem, 5, 5, true);
  EXPECT_FALSE(pixel_view_overlaps<MaskPixel>(a, other));  // different strides
}

TEST(PixelViewOps, CopyIntoSmallerViewStopsAtItsEdges) {
  std::vector<uint8_t> src(6 * 6, 7), dst(3 * 2, 0);
  RasterBitmap s = Borrow(src, 6, 6, true);
  RasterBitmap d = Borrow(dst, 3, 2, true);
  pixel_view_copy<MaskPixel>(s, &d);  // ASan checks nothing is written past dst
  for (auto v : dst) EXPECT_EQ(v, 7);
}

TEST(PixelViewOps, TiledAndMirroredReads) {
  std::vector<uint32_t> mem = {0, 1, 2, 3, 10, 11, 12, 13};
  const RasterBitmap v = Borrow(mem, 4, 2, true);
  uint32_t out[10];
  pixel_view_read_tiled<ArgbPixel>(v, 0, -3, 10, out);
  EXPECT_EQ(std::vector<uint32_t>(out, out + 10),
            (std::vector<uint32_t>{1, 2, 3, 0, 1, 2, 3, 0, 1, 2}));
  pixel_view_read_tiled<ArgbPixel>(v, -1, 1, 2, out);
  EXPECT_EQ(out[0], 11u);
  EXPECT_EQ(out[1], 12u);

  pixel_view_read_mirrored<ArgbPixel>(v, 0, 2, 6, out);
  EXPECT_EQ(std::vector<uint32_t>(out, out + 6), (std::vector<uint32_t>{2, 3, 3, 2, 1, 0}));
  pixel_view_read_mirrored<ArgbPixel>(v, -1, -1, 3, out);  // row 0, column 0 onward
  EXPECT_EQ(std::vector<uint32_t>(out, out + 3), (std::vector<uint32_t>{0, 0, 1}));
  pixel_view_read_mirrored<ArgbPixel>(v, 2, 0, 1, out);  // tile 1 mirrored: row 1
  EXPECT_EQ(out[0], 10u);

  RasterBitmap none;
  pixel_view_clear(&none);
  out[0] = 99;
  pixel_view_read_tiled<ArgbPixel>(none, 0, 0, 1, out);
  EXPECT_EQ(out[0], 0u);
}

TEST(PixelViewOps, PixelsAndSamples) {
  std::vector<uint8_t> m = {0, 100, 200, 50};
  const RasterBitmap mv = Borrow(m, 2, 2, true);
  EXPECT_EQ(pixel_view_pixel<MaskPixel>(mv, 1, 0), 100);
  EXPECT_EQ(pixel_view_pixel<MaskPixel>(mv, -1, 0), 0);
  EXPECT_EQ(pixel_view_pixel<MaskPixel>(mv, 2, 0), 0);
  EXPECT_EQ(pixel_view_pixel_at<MaskPixel>(mv, 1.9f, 1.2f), 50);
  EXPECT_EQ(pixel_view_pixel_at<MaskPixel>(mv, -0.1f, 0.0f), 0);
  EXPECT_EQ(pixel_view_sample<MaskPixel>(mv, 0.5f, 0.0f), 50);
  // Past the last column the 8-bit sample repeats it.
  EXPECT_EQ(pixel_view_sample<MaskPixel>(mv, 1.5f, 0.0f), 100);
  EXPECT_EQ(pixel_view_sample<MaskPixel>(mv, 2.0f, 0.0f), 0);

  // The 32-bit sample wraps: halfway past the last column mixes with column 0.
  std::vector<uint32_t> w = {0x00000000u, 0x00000000u, 0xFF804020u, 0xFF804020u};
  const RasterBitmap wv = Borrow(w, 2, 2, true);
  const uint32_t s = pixel_view_sample<ArgbPixel>(wv, 1.5f, 0.0f);
  // f = int(0.5 * 32767) = 16383; 0 + ((255 * 16383 + 0x4000) >> 15) = 128.
  EXPECT_EQ(s, 0u);  // both columns of row 0 are 0
  EXPECT_EQ(pixel_view_sample<ArgbPixel>(wv, 0.0f, 1.5f),
            (128u << 24) | (64u << 16) | (32u << 8) | 16u);
  EXPECT_EQ(pixel_view_sample<ArgbPixel>(wv, 2.0f, 0.0f), 0u);  // outside

  std::vector<uint16_t> h = {make_rgb555(1, 31, 0, 0), make_rgb555(0, 0, 0, 0)};
  const RasterBitmap hv = Borrow(h, 2, 1, true);
  // Three quarters of the way to the flag-clear pixel: the flag rounds to 0.
  EXPECT_EQ(rgb555_flag(pixel_view_sample<Rgb555Pixel>(hv, 0.75f, 0.0f)), 0u);
  EXPECT_EQ(rgb555_flag(pixel_view_sample<Rgb555Pixel>(hv, 0.25f, 0.0f)), 1u);
}

TEST(PixelViewOps, FixedPointSamples) {
  std::vector<uint32_t> w = {0x00000000u, 0x00FF8000u, 0x00000000u, 0x00FF8000u};
  const RasterBitmap v = Borrow(w, 2, 2, true);
  EXPECT_EQ(argb_view_sample_fixed(v, LongPoint{0x8000, 0}), 0x007F4000u);
  EXPECT_EQ(argb_view_sample_fixed(v, LongPoint{0x18000, 0x18000}), 0x00FF8000u);  // edge repeat
  EXPECT_EQ(argb_view_sample_fixed(v, LongPoint{-0x50000, 0}), 0u);  // clamped into the view
  // Coarse: wx = 2, quarters 63 and 32: (2 * 63 + 2 * 0) >> 2 = 31, times 4.
  EXPECT_EQ(argb_view_sample_fixed_coarse(v, LongPoint{0x8000, 0}), (124u << 16) | (64u << 8));
  std::vector<uint32_t> flat(4, 0xFFFFFFFFu);
  EXPECT_EQ(argb_view_sample_fixed_coarse(Borrow(flat, 2, 2, true), LongPoint{0x8000, 0x8000}),
            0xFFFFFFFFu);
}

TEST(PixelViewOps, CoverageConversionsAndUnion) {
  std::vector<uint8_t> d = {0, 255, 100, 100, 7};
  std::vector<uint8_t> s = {9, 9, 0, 255, 128};
  RasterBitmap dv = Borrow(d, 5, 1, true);
  mask_view_union(&dv, Borrow(s, 5, 1, true));
  EXPECT_EQ(d, (std::vector<uint8_t>{9, 255, 100, 255,
                                     static_cast<uint8_t>(128 + ((127 * 7 * 257) >> 16))}));

  std::vector<uint32_t> px = {0x12345678u, 0x00FFFFFFu};
  std::vector<uint8_t> m = {55, 0};
  RasterBitmap pv = Borrow(px, 2, 1, true);
  mask_view_to_transparency(Borrow(m, 2, 1, true), &pv);
  EXPECT_EQ(px[0], 0xC8345678u);
  EXPECT_EQ(px[1], 0xFFFFFFFFu);
  RasterBitmap mv = Borrow(m, 2, 1, true);
  argb_view_to_mask(pv, &mv);
  EXPECT_EQ(m, (std::vector<uint8_t>{55, 0}));

  std::vector<uint16_t> h = {0x8000, 0x7FFF};
  rgb555_view_to_mask(Borrow(h, 2, 1, true), &mv);
  EXPECT_EQ(m, (std::vector<uint8_t>{255, 0}));
}

TEST(PixelViewOps, ColourAdjustments) {
  std::vector<uint32_t> px = {0x80102030u, 0x00000000u};
  RasterBitmap v = Borrow(px, 2, 1, true);
  argb_view_invert(&v);
  EXPECT_EQ(px[0], 0x80EFDFCFu);
  argb_view_set_transparency(&v, 0x11);
  EXPECT_EQ(px[1], 0x11FFFFFFu);
  argb_view_tint(&v, 0x00000000u, 0);  // weight 0: colours kept, made opaque
  EXPECT_EQ(px[0], 0x00EFDFCFu);
  argb_view_tint(&v, 0x00000000u, 0x7FFFFFFF);  // clamped to 0xFFFF
  EXPECT_EQ(px[0], 0u);
  EXPECT_EQ(tint_rgb(0x8000, 0x000000FFu, 0x00000000u), 0x00000080u);

  std::vector<uint16_t> h = {make_rgb555(1, 31, 31, 31)};
  RasterBitmap hv = Borrow(h, 1, 1, true);
  rgb555_view_tint(&hv, make_rgb555(0, 0, 0, 0), 0xFFFF);
  EXPECT_EQ(h[0], make_rgb555(0, 0, 0, 0));
  rgb555_view_set_flag(&hv, 3);
  EXPECT_EQ(h[0], 0x8000);
}

}  // namespace
