// A part of an image scaled into a rectangle, and the two-tone highlight.
#include <gtest/gtest.h>

#include "platform/toolbox/cg/image_rect.h"

namespace {

namespace cg = bw::platform::cg;

// 4 x 2: the left half red, the right half blue.
cg::ArgbImage RedBlue() {
  cg::ArgbImage image = cg::MakeArgbImage(4, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x)
      image.pixels[size_t(y * 4 + x)] = x < 2 ? 0xFFFF0000 : 0xFF0000FF;
  return image;
}

cg::CGRect Rect(double x, double y, double w, double h) {
  return {{x, y}, {w, h}};
}

TEST(ImageInRect, ALeftHalfSourceIsStretchedOverTheWholeDestination) {
  // 8 x 2 with the left four columns red: the left half scaled twice over.
  cg::ArgbImage image = cg::MakeArgbImage(8, 2);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = i % 8 < 4 ? 0xFFFF0000 : 0xFF0000FF;
  cg::Context c(12, 8);
  cg::DrawImageInRect(c, image, Rect(0, 0, 4, 2), Rect(2, 2, 8, 4));
  for (int32_t y = 2; y < 6; ++y) {
    for (int32_t x = 2; x < 9; ++x) EXPECT_EQ(c.PixelAt(x, y), 0xFFFF0000u) << x << "," << y;
    // The last column is filtered against the right half, which is not shown.
    const uint32_t edge = c.PixelAt(9, y);
    EXPECT_GT((edge >> 16) & 0xFF, edge & 0xFF);
  }
  // Nothing outside the destination: the scaled right half is clipped away.
  EXPECT_EQ(c.PixelAt(10, 3), 0u);
  EXPECT_EQ(c.PixelAt(1, 3), 0u);
  EXPECT_EQ(c.PixelAt(4, 6), 0u);
}

TEST(ImageInRect, TheWholeImageOrAnEmptySourceDrawsUnscaledAtTheOriginClippedToTheDestination) {
  for (const cg::CGRect& source : {Rect(0, 0, 4, 2), Rect(1, 1, 0, 5), Rect(0, 0, 3, -1)}) {
    cg::Context c(8, 8);
    cg::DrawImageInRect(c, RedBlue(), source, Rect(1, 0, 2, 8));
    EXPECT_EQ(c.PixelAt(0, 0), 0u);           // left of the destination
    EXPECT_EQ(c.PixelAt(1, 1), 0xFFFF0000u);  // the image's own column 1
    EXPECT_EQ(c.PixelAt(2, 1), 0xFF0000FFu);  // and column 2, not stretched
    EXPECT_EQ(c.PixelAt(3, 1), 0u);           // right of the destination
    EXPECT_EQ(c.PixelAt(1, 2), 0u);           // below the image's own height
  }
}

TEST(ImageInRect, TheContextsClipIsKept) {
  cg::Context c(8, 8);
  cg::DrawImageInRect(c, RedBlue(), Rect(0, 0, 2, 2), Rect(0, 0, 2, 2));
  c.SetRGBFillColor(0, 1, 0, 1);
  c.FillRect(0, 0, 8, 8);
  EXPECT_EQ(c.PixelAt(7, 7), 0xFF00FF00u);
}

TEST(ImageInRect, AnAlphaFactorOfZeroLeavesAFullyTransparentImageOfTheSameSize) {
  const cg::ArgbImage faded = cg::AlphaScaledImage(RedBlue(), 0);
  EXPECT_EQ(faded.width, 4);
  EXPECT_EQ(faded.height, 2);
  for (uint32_t p : faded.pixels) EXPECT_EQ(p >> 24, 0u);
}

TEST(TwoToneGradient, TheEndsFollowTheColoursHueSaturationAndBrightness) {
  struct Case {
    double r, g, b;
    cg::HsbColour light, dark;
  };
  const Case cases[] = {
      // White: pure white above, 0.955 brightness below, both grey.
      {1, 1, 1, {0, 0, 1}, {0, 0, 0.955}},
      // A grey stays grey at the dark end too (not 0.12).
      {0.5, 0.5, 0.5, {0, 0, 0.8}, {0, 0, 0.455}},
      // Pure red: saturation cut at 1 below, 0.88 above.
      {1, 0, 0, {0, 0.88, 1}, {0, 1, 0.955}},
      // A dark blue of saturation 0.5: both ends within 0..1.
      {0.01, 0.01, 0.02, {2.0 / 3, 0.38, 0.32}, {2.0 / 3, 0.62, 0.0}},
  };
  for (const Case& c : cases) {
    const cg::TwoTone t = cg::TwoToneFor(c.r, c.g, c.b);
    EXPECT_NEAR(t.light.saturation, c.light.saturation, 1e-9) << c.r << " " << c.b;
    EXPECT_NEAR(t.light.brightness, c.light.brightness, 1e-9) << c.r << " " << c.b;
    EXPECT_NEAR(t.dark.saturation, c.dark.saturation, 1e-9) << c.r << " " << c.b;
    EXPECT_NEAR(t.dark.brightness, c.dark.brightness, 1e-9) << c.r << " " << c.b;
    EXPECT_NEAR(t.dark.hue, c.dark.hue, 1e-9);
  }
}

TEST(TwoToneGradient, TheFillRunsFromDarkAtTheTopToLightAtTheBottomInsideTheRectOnly) {
  cg::Context c(10, 40);
  cg::FillTwoToneGradient(c, 1, 1, 1, 2, 0, 6, 40);
  const auto grey = [&](int32_t y) { return int(c.PixelAt(4, y) & 0xFF); };
  EXPECT_NEAR(grey(0), int(0.955 * 255), 2);
  EXPECT_GE(grey(39), 253);
  EXPECT_LT(grey(5), grey(30));
  EXPECT_EQ(c.PixelAt(1, 20), 0u);
  EXPECT_EQ(c.PixelAt(8, 20), 0u);
  EXPECT_EQ(c.PixelAt(4, 20) >> 24, 0xFFu);
}

TEST(HsbConversion, RgbRoundTripsThroughHsb) {
  const double colours[][3] = {{0.2, 0.4, 0.6}, {0.9, 0.1, 0.3}, {0.5, 0.5, 0.1}, {0, 0, 0}};
  for (const auto& rgb : colours) {
    const cg::ColorComponents back = cg::RgbFromHsb(cg::HsbFromRgb(rgb[0], rgb[1], rgb[2]));
    EXPECT_NEAR(back.red, rgb[0], 1e-9);
    EXPECT_NEAR(back.green, rgb[1], 1e-9);
    EXPECT_NEAR(back.blue, rgb[2], 1e-9);
  }
}

}  // namespace
