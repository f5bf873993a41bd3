#include <gtest/gtest.h>

#include "rip/PicDB.h"
#include "rip/SoftenRect.h"
#include "rip/TilePictureRef.h"

namespace {

class SoftenRect : public ::testing::Test {
 protected:
  void SetUp() override {
    plane_.Create(nullptr, 40, 40, int32_t(0xFF123456u), kPixelARGB, 0, 0.0, 0.0);
    const uint32_t inside = 0x00123456;
    for (int y = 15; y < 25; ++y)
      for (int x = 15; x < 25; ++x) WritePictureRow(p(), y, x, 1, &inside);
  }
  TilePicture* p() { return plane_.GetPicture(); }
  uint32_t at(int x, int y) { return GetPicturePixel(p(), int16_t(y), int16_t(x)); }
  TilePictureRef plane_;
};

}  // namespace

TEST_F(SoftenRect, BlursTheTopBytesWithinTheGrownRectangle) {
  const QDRect r = binomial_soften_rect(p(), 40, 40, QDRect{15, 15, 25, 25}, 3 * 65536 + 1);
  // Grown by 4 whole pixels.
  EXPECT_EQ(r.top, 11);
  EXPECT_EQ(r.left, 11);
  EXPECT_EQ(r.bottom, 29);
  EXPECT_EQ(r.right, 29);
  EXPECT_LT(at(20, 20) >> 24, 40u);
  EXPECT_GT(at(14, 20) >> 24, 0u);
  EXPECT_LT(at(14, 20) >> 24, 255u);
  EXPECT_GT(at(15, 20) >> 24, 0u);
  EXPECT_EQ(at(10, 20), 0xFF123456u);  // outside what it answered
  for (int x = 11; x < 29; ++x) EXPECT_EQ(at(x, 20) & 0xFFFFFF, 0x123456u);
}

TEST_F(SoftenRect, ClipsToThePlaneAndIgnoresNoRadius) {
  QDRect r = binomial_soften_rect(p(), 40, 40, QDRect{15, 15, 25, 25}, 0);
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(at(15, 15), 0x00123456u);
  r = binomial_soften_rect(p(), 40, 40, QDRect{15, 15, 25, 25}, 30 * 65536);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.bottom, 40);
  EXPECT_EQ(r.right, 40);
}
