// Pixel blocks made for the pixel-block operations.
#include <gtest/gtest.h>

#include "app/document/compositing/PixelBlocks.h"
#include "app/framework/PixelHandle.h"

namespace {

TEST(PixelHandle, BlocksCarryTheirSize) {
  using namespace bw::platform;
  Handle h = new_pixel_handle(3, 5);
  ASSERT_NE(h, nullptr);
  QDRect r{};
  ASSERT_TRUE(get_pixel_handle_rect(h, &r));
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.bottom, 3);
  EXPECT_EQ(r.right, 5);
  EXPECT_EQ(GetHandleSize(h), Size(kPixelBlockHeaderBytes + 60));
  PixelBlockRef b = pixel_block_of(h, 4);
  fill_pixel_rect(b, QDRect{0, 0, 3, 5}, 7);
  DisposeHandle(h);

  Handle bytes = new_byte_handle(2, 2);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(GetHandleSize(bytes), Size(kPixelBlockHeaderBytes + 4));
  EXPECT_EQ(pixel_block_of(bytes, 4).data, nullptr);  // too short for 32-bit pixels
  DisposeHandle(bytes);
  EXPECT_EQ(new_pixel_handle(-1, 4), nullptr);
}

// The brush previews' darkening: the colour channels move toward the colour
// by the weight inside the rectangle only; the byte above them stays.
TEST(PixelHandle, AColourBlendsIntoARectangleByItsWeight) {
  using namespace bw::platform;
  Handle h = new_pixel_handle(2, 3);
  ASSERT_NE(h, nullptr);
  PixelBlockRef b = pixel_block_of(h, 4);
  fill_pixel_rect(b, QDRect{0, 0, 2, 3}, 0x11FF8040u);
  const int16_t rect[4] = {0, 1, 2, 3};
  blend_color_into_pixel_handle(h, rect, 0x000000, 0x8000);  // half way to black
  const auto* px = reinterpret_cast<const uint32_t*>(b.data);
  EXPECT_EQ(px[0], 0x11FF8040u);
  EXPECT_EQ(px[1], 0x11804020u);
  EXPECT_EQ(px[5], 0x11804020u);
  // No weight, a weight past 1.0 held to the whole colour, a rectangle
  // outside the block.
  blend_color_into_pixel_handle(h, rect, 0x000000, 0);
  EXPECT_EQ(px[1], 0x11804020u);
  blend_color_into_pixel_handle(h, rect, 0xFFFFFF, 0x30000);
  EXPECT_EQ(px[2], 0x11FFFFFFu);
  const int16_t outside[4] = {0, 2, 2, 9};
  blend_color_into_pixel_handle(h, outside, 0x000000, 0x8000);
  EXPECT_EQ(px[2], 0x11FFFFFFu);
  DisposeHandle(h);
}

}  // namespace
