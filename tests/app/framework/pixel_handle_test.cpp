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

}  // namespace
