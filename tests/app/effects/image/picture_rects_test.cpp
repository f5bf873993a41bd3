// The rectangle walks: copy, swap and multiply, the float-plane stages
// (luminance, colour distance, stretch, grey, the anti-aliased threshold),
// the median-cut palette and the staged progress.
#include "app/effects/image/PictureRects.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "rip/PicDB.h"
#include "rip/TilePictureRef.h"

namespace picture_rects_test {
namespace {

using namespace fximage;

TilePictureRef Picture(int16_t width, int16_t height, uint32_t fill) {
  TilePictureRef p;
  p.Create(nullptr, width, height, int32_t(fill), kPixelARGB, 0, 0.0, 0.0);
  return p;
}
uint32_t At(const TilePictureRef& p, int16_t y, int16_t x) {
  return GetPicturePixel(p.GetPicture(), y, x);
}
float FloatAt(const TilePictureRef& p, int16_t y, int16_t x) {
  return std::bit_cast<float>(At(p, y, x));
}
void Put(const TilePictureRef& p, int16_t y, const std::vector<uint32_t>& row) {
  WritePictureRow(p.GetPicture(), y, 0, int32_t(row.size()), row.data());
}
uint32_t Bits(float f) {
  return std::bit_cast<uint32_t>(f);
}

std::vector<float>& fractions() {
  static std::vector<float> f;
  return f;
}
bool Note(float fraction) {
  fractions().push_back(fraction);
  return false;
}

TEST(PictureRects, CopySwapAndMultiplyMoveOnlyTheRectangle) {
  const TilePictureRef a = Picture(6, 4, 0x11223344u), b = Picture(6, 4, 0xFF000000u);
  fractions().clear();
  CopyPictureRect(a, b, QDRect{1, 2, 3, 5}, &Note, false);
  EXPECT_EQ(At(b, 1, 2), 0x11223344u);
  EXPECT_EQ(At(b, 2, 4), 0x11223344u);
  EXPECT_EQ(At(b, 0, 2), 0xFF000000u);
  EXPECT_EQ(At(b, 1, 5), 0xFF000000u);
  EXPECT_EQ(fractions(), (std::vector<float>{0.0f, 0.5f}));

  SwapPictureRect(a, b, QDRect{0, 0, 1, 1}, nullptr);
  EXPECT_EQ(At(a, 0, 0), 0xFF000000u);
  EXPECT_EQ(At(b, 0, 0), 0x11223344u);

  // With white each channel c becomes (c x 255) >> 8; with black 0; the top
  // byte stays.
  const TilePictureRef white = Picture(2, 1, 0x00FFFFFFu), black = Picture(2, 1, 0);
  const TilePictureRef c = Picture(2, 1, 0x7AFF80FFu);
  MultiplyPictureRect(c, white, QDRect{0, 0, 1, 1}, nullptr);
  EXPECT_EQ(At(c, 0, 0), 0x7AFE7FFEu);
  MultiplyPictureRect(c, black, QDRect{0, 1, 1, 2}, nullptr);
  EXPECT_EQ(At(c, 0, 1), 0x7A000000u);

  // An empty rectangle touches nothing and reports nothing.
  fractions().clear();
  CopyPictureRect(b, a, QDRect{2, 0, 2, 6}, &Note, false);
  ThresholdFloatRectToGrey(a, QDRect{3, 0, 1, 6}, 0.5f, &Note);
  MedianCutPaletteFromRect(a, QDRect{0, 0, 0, 0}, 4, nullptr, &Note);
  EXPECT_TRUE(fractions().empty());
  EXPECT_EQ(At(a, 2, 0), 0x11223344u);
}

TEST(PictureRects, FloatPlaneStagesConvertInPlace) {
  const TilePictureRef p = Picture(3, 1, 0);
  Put(p, 0, {0xFFFFFFFFu, 0x00000000u, 0x80FF0000u});
  PictureRectToLuminance(p, QDRect{0, 0, 1, 3}, nullptr);
  EXPECT_NEAR(FloatAt(p, 0, 0), 1.0f, 1e-6f);
  EXPECT_EQ(FloatAt(p, 0, 1), 0.0f);
  EXPECT_NEAR(FloatAt(p, 0, 2), 0.30f, 1e-6f);  // pure red, the top byte ignored

  Put(p, 0, {0x00FF0000u, 0x000000FFu, 0x00000000u});
  ColorDistanceFloatRect(p, QDRect{0, 0, 1, 3}, 0x00FF0000u, nullptr);
  EXPECT_EQ(FloatAt(p, 0, 0), 0.0f);
  EXPECT_NEAR(FloatAt(p, 0, 1), 2.0f, 1e-5f);
  EXPECT_NEAR(FloatAt(p, 0, 2), 1.0f, 1e-5f);

  const TilePictureRef s = Picture(5, 1, 0);
  Put(s, 0, {Bits(0.25f), Bits(0.5f), Bits(0.75f), Bits(0.8f), Bits(0.1f)});
  StretchFloatRect(s, QDRect{0, 0, 1, 5}, 0.25f, 0.75f, nullptr);
  EXPECT_EQ(FloatAt(s, 0, 0), 0.0f);
  EXPECT_EQ(FloatAt(s, 0, 1), 0.5f);
  EXPECT_EQ(FloatAt(s, 0, 2), 1.0f);
  EXPECT_EQ(FloatAt(s, 0, 3), 1.0f);
  EXPECT_EQ(FloatAt(s, 0, 4), 0.0f);

  Put(s, 0, {Bits(0.5f), Bits(1.0f), Bits(0.0f), Bits(0.2f), Bits(2.0f)});
  FloatRectToGrey(s, QDRect{0, 0, 1, 5}, nullptr);
  EXPECT_EQ(At(s, 0, 0), 0x00808080u);  // 127.5 rounds away from zero
  EXPECT_EQ(At(s, 0, 1), 0x00FFFFFFu);
  EXPECT_EQ(At(s, 0, 2), 0x00000000u);
  EXPECT_EQ(At(s, 0, 3), 0x00333333u);
  EXPECT_EQ(At(s, 0, 4), 0x00FFFFFFu);
}

TEST(PictureRects, TheThresholdCoversCellsByTheirCorners) {
  // All above: 255; all at the threshold: outside, 0.
  const TilePictureRef above = Picture(3, 2, Bits(0.9f));
  ThresholdFloatRectToGrey(above, QDRect{0, 0, 2, 3}, 0.5f, nullptr);
  for (int16_t x = 0; x < 3; ++x) EXPECT_EQ(At(above, 1, x), 0x00FFFFFFu);
  const TilePictureRef equal = Picture(3, 2, Bits(0.5f));
  ThresholdFloatRectToMask(equal, QDRect{0, 0, 2, 3}, 0.5f, 0xAA123456u, nullptr);
  EXPECT_EQ(At(equal, 0, 0), 0x00123456u);

  // A vertical edge at half a pixel: values 1, 0 less 0.5 is +0.5, -0.5;
  // the cell between covers half, the last column (its own neighbour) none.
  const TilePictureRef edge = Picture(2, 1, 0);
  Put(edge, 0, {Bits(1.0f), Bits(0.0f)});
  ThresholdFloatRectToGrey(edge, QDRect{0, 0, 1, 2}, 0.5f, nullptr);
  EXPECT_EQ(At(edge, 0, 0), 0x00808080u);
  EXPECT_EQ(At(edge, 0, 1), 0u);
  // One corner inside: a quarter triangle, (1/2)(1/2)(1/2) = 1/8.
  const TilePictureRef dot = Picture(2, 2, Bits(0.0f));
  Put(dot, 0, {Bits(1.0f), Bits(0.0f)});
  ThresholdFloatRectToMask(dot, QDRect{0, 0, 2, 2}, 0.5f, 0, nullptr);
  EXPECT_EQ(At(dot, 0, 0) >> 24, 32u);  // 255 / 8 = 31.9
  EXPECT_EQ(At(dot, 1, 1) >> 24, 0u);
}

TEST(PictureRects, TheMedianCutFindsTheRectanglesColours) {
  const TilePictureRef p = Picture(4, 2, 0);
  Put(p, 0, {0x00FF0000u, 0x00FF0000u, 0x000000FFu, 0x000000FFu});
  Put(p, 1, {0x00FF0000u, 0x00FF0000u, 0x000000FFu, 0x000000FFu});
  uint32_t colours[2] = {1, 1};
  fractions().clear();
  MedianCutPaletteFromRect(p, QDRect{0, 0, 2, 4}, 2, colours, &Note);
  EXPECT_EQ(fractions().size(), 2u);
  // Each colour's 5-bit cell; red and blue in either order.
  const auto red = [](uint32_t c) { return (c >> 16) & 0xFF; };
  const auto blue = [](uint32_t c) { return c & 0xFF; };
  EXPECT_GE(std::max(red(colours[0]), red(colours[1])), 0xF0u);
  EXPECT_GE(std::max(blue(colours[0]), blue(colours[1])), 0xF0u);
  EXPECT_EQ(colours[0] >> 24, 0u);
  uint32_t one = 7;
  MedianCutPaletteFromRect(p, QDRect{0, 0, 1, 2}, 1, &one, nullptr);
  EXPECT_GE(red(one), 0xF0u);
}

TEST(PictureRects, StagesShareOneProgressBar) {
  progress_stage() = StageProgress{0.25f, 0.5f};
  EXPECT_FLOAT_EQ(progress_stage().scale * 1.0f + progress_stage().offset, 0.75f);
  EXPECT_FALSE(StageProgressProc(0.5f));
  reset_picture_rects_for_tests();
  EXPECT_EQ(progress_stage().scale, 1.0f);
  EXPECT_EQ(progress_stage().offset, 0.0f);
}

}  // namespace
}  // namespace picture_rects_test
