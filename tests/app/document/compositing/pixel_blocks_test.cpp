// Pixel-block rectangle operations and pixmap descriptors.
#include <gtest/gtest.h>

#include <vector>

#include "app/document/compositing/PixelBlocks.h"

namespace {

struct Block {
  explicit Block(int h, int w, uint32_t fill = 0) : pixels(size_t(h * w), fill) {
    ref = pixel_record(QDRect{0, 0, int16_t(h), int16_t(w)}, pixels.data());
  }
  uint32_t& at(int y, int x) { return pixels[size_t(y * ref.bounds.right + x)]; }
  std::vector<uint32_t> pixels;
  PixelBlockRef ref;
};

TEST(PixelBlocks, BadRectanglesChangeNothing) {
  Block s(4, 4, 0x11), d(4, 4, 0x22);
  const QDRect two{0, 0, 2, 2};
  for (QDRect bad : {QDRect{0, 0, 2, 3}, QDRect{-1, 0, 1, 2}, QDRect{3, 3, 5, 5}}) {
    copy_pixel_rect(s.ref, two, d.ref, bad);
    copy_pixel_rect(s.ref, bad, d.ref, two);
  }
  for (QDRect outside : {QDRect{-1, 0, 1, 2}, QDRect{3, 3, 5, 5}, QDRect{0, 0, 5, 1}})
    fill_pixel_rect(d.ref, outside, 0x33);
  copy_pixel_rect(PixelBlockRef{}, two, d.ref, two);
  EXPECT_EQ(d.pixels, std::vector<uint32_t>(16, 0x22));
  copy_pixel_rect(s.ref, two, d.ref, QDRect{2, 2, 4, 4});
  EXPECT_EQ(d.at(3, 3), 0x11u);
  EXPECT_EQ(d.at(1, 1), 0x22u);
}

TEST(PixelBlocks, CompositeBySourceTransparency) {
  Block s(1, 3), d(1, 3, 0x7F204060u);
  s.at(0, 0) = 0x00FFFFFFu;  // opaque: replaces
  s.at(0, 1) = 0xFFFFFFFFu;  // transparent: skipped
  s.at(0, 2) = 0x80FFFFFFu;  // half
  composite_pixel_rect(s.ref, QDRect{0, 0, 1, 3}, d.ref, QDRect{0, 0, 1, 3});
  EXPECT_EQ(d.at(0, 0), 0x00FFFFFFu);
  EXPECT_EQ(d.at(0, 1), 0x7F204060u);
  const int32_t u = 0x7FFF - (0x80 * 257) / 2;
  auto ch = [&](int dc) { return uint32_t(dc + (((255 - dc) * u + 0x4000) >> 15)); };
  EXPECT_EQ(d.at(0, 2), (ch(0x20) << 16) | (ch(0x40) << 8) | ch(0x60));

  Block d2(1, 1, 0x7F000000u);
  composite_pixel_rect_opacity(s.ref, QDRect{0, 0, 1, 1}, d2.ref, QDRect{0, 0, 1, 1}, 0);
  EXPECT_EQ(d2.at(0, 0), 0x00000000u);  // no opacity: colour kept, made opaque
}

TEST(PixelBlocks, ShadeAndBlend) {
  std::vector<uint8_t> mask{255, 0};
  PixelBlockRef m = pixel_record(QDRect{0, 0, 1, 2}, mask.data());
  Block d(1, 2, 0x40808080u);
  shade_pixel_rect(m, QDRect{0, 0, 1, 2}, d.ref, QDRect{0, 0, 1, 2}, 0xFFFF);
  EXPECT_EQ(d.at(0, 0), 0x40808080u);  // mask 255: untouched
  const int32_t f = 0x7FFF - int32_t((int64_t(0xFFFF) * 0x7FFF) >> 16);
  const uint32_t c = uint32_t((0x80 * f + 0x4000) >> 15);
  EXPECT_EQ(d.at(0, 1), (c << 16) | (c << 8) | c);

  Block s(1, 1, 0x00FF0000u), e(1, 1, 0x12000000u);
  blend_pixel_rect(s.ref, QDRect{0, 0, 1, 1}, e.ref, QDRect{0, 0, 1, 1}, 0xFFFF);
  EXPECT_EQ(e.at(0, 0), 0x12FF0000u);  // top byte kept
}

TEST(PixelBlocks, HandlesCarryTheirRectangle) {
  using namespace bw::platform;
  Handle h = NewHandle(Size(kPixelBlockHeaderBytes + 6 * 4));
  ASSERT_NE(h, nullptr);
  EXPECT_FALSE(set_pixel_block_header(h, 3, 3, 4));  // too small
  ASSERT_TRUE(set_pixel_block_header(h, 2, 3, 4));
  QDRect r{};
  ASSERT_TRUE(get_pixel_handle_rect(h, &r));
  EXPECT_EQ(r.bottom, 2);
  EXPECT_EQ(r.right, 3);
  PixelBlockRef b = pixel_block_of(h, 4);
  ASSERT_NE(b.data, nullptr);
  fill_pixel_rect(b, QDRect{0, 0, 2, 3}, 0xABCDEF01u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(*h + kPixelBlockHeaderBytes)[5], 0xABCDEF01u);
  DisposeHandle(h);
}

TEST(PixelBlocks, PixmapDescriptors) {
  uint32_t buf[6];
  PixmapDescriptor d;
  init_pixmap32(&d, -2, 3, buf);
  EXPECT_EQ(pixmap_flag(&d), 1);
  EXPECT_EQ(d.height, 2);
  EXPECT_EQ(d.row_bytes, 12);
  EXPECT_EQ(d.row_step, 12);
  EXPECT_EQ(d.end_to_next, 0);
  init_pixmap(&d, buf, 16, 3, 2, 32, false);
  EXPECT_EQ(d.row_slack, 4);
  EXPECT_EQ(d.row_step, -16);
  EXPECT_EQ(d.end_to_next, -28);
}

}  // namespace
