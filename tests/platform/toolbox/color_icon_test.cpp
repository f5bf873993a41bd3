#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/toolbox/cg/picture_codecs.h"

namespace color_icon_test {
namespace {

using bw::platform::cg::ArgbImage;
using bw::platform::cg::DecodeColorIconBytes;

void Put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v >> 8));
  b.push_back(uint8_t(v));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}
void PutBounds(std::vector<uint8_t>& b) {
  for (uint32_t v : {0u, 0u, 2u, 2u}) Put16(b, v);
}

// A 2 x 2 icon of 8-bit pixels: red, blue / blue, (masked out).
std::vector<uint8_t> Icon(uint32_t pixel_size) {
  std::vector<uint8_t> b;
  Put32(b, 0);
  Put16(b, 0x8000 | 2);
  PutBounds(b);
  Put16(b, 0);  // version
  Put16(b, 0);  // pack type
  Put32(b, 0);
  Put32(b, 0x00480000);
  Put32(b, 0x00480000);
  Put16(b, 0);  // pixel type
  Put16(b, pixel_size);
  Put16(b, 1);
  Put16(b, pixel_size);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 0);
  for (int map = 0; map < 2; ++map) {  // mask, then the one-bit bitmap
    Put32(b, 0);
    Put16(b, 2);
    PutBounds(b);
  }
  Put32(b, 0);                                                // icon data
  for (uint8_t v : {0xC0, 0x00, 0x80, 0x00}) b.push_back(v);  // mask
  for (int i = 0; i < 4; ++i) b.push_back(0);                 // bitmap
  Put32(b, 0);
  Put16(b, 0);
  Put16(b, 1);  // two entries
  for (uint32_t v : {0u, 0xFFFFu, 0u, 0u, 1u, 0u, 0u, 0xFFFFu}) Put16(b, v);
  for (uint8_t v : {0, 1, 1, 0}) b.push_back(v);  // pixels
  return b;
}

TEST(ColorIcon, IndexedPixelsThroughTheTableAndTheMask) {
  const std::vector<uint8_t> bytes = Icon(8);
  const ArgbImage image = DecodeColorIconBytes(bytes.data(), bytes.size());
  ASSERT_EQ(image.width, 2);
  ASSERT_EQ(image.height, 2);
  EXPECT_EQ(image.At(0, 0), 0xFFFF0000u);
  EXPECT_EQ(image.At(1, 0), 0xFF0000FFu);
  EXPECT_EQ(image.At(0, 1), 0xFF0000FFu);
  EXPECT_EQ(image.At(1, 1) >> 24, 0u);  // masked out

  // Short bytes and pixel sizes that are not indexed decode to nothing.
  EXPECT_TRUE(DecodeColorIconBytes(bytes.data(), bytes.size() - 1).IsEmpty());
  EXPECT_TRUE(DecodeColorIconBytes(bytes.data(), 40).IsEmpty());
  const std::vector<uint8_t> direct = Icon(16);
  EXPECT_TRUE(DecodeColorIconBytes(direct.data(), direct.size()).IsEmpty());
  EXPECT_TRUE(DecodeColorIconBytes(nullptr, 10).IsEmpty());
}

}  // namespace
}  // namespace color_icon_test
