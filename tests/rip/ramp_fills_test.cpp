// Ramp fills: weights by direction and curve, the untouched transparency and
// flag, windowed ramps and their agreement with whole-view ramps.
#include "pixel_view_fixture.h"
#include "rip/PixelView.h"
#include "rip/RampFills.h"

#include <gtest/gtest.h>

#include <vector>

using viewtest::Borrow;

namespace {

std::vector<uint32_t> Blue(const std::vector<uint32_t>& px) {
  std::vector<uint32_t> out;
  for (uint32_t p : px) out.push_back(p & 0xFFu);
  return out;
}

TEST(RampFills, Curves) {
  EXPECT_DOUBLE_EQ(ramp_curve(0, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(ramp_curve(1, 0.5), 0.5);
  EXPECT_DOUBLE_EQ(ramp_curve(2, 0.5), 0.25);
  EXPECT_DOUBLE_EQ(ramp_curve(3, 0.5), 0.75);
  EXPECT_DOUBLE_EQ(ramp_curve(9, 0.3), 0.3);
  for (int16_t k = 0; k < 4; ++k) EXPECT_DOUBLE_EQ(ramp_curve(k, 1.0), 1.0);
}

TEST(RampFills, FourDirectionsOverBlack) {
  struct Case {
    int16_t direction;
    int w, h;
    std::vector<uint32_t> blue;  // row by row
  };
  const Case cases[] = {
      {0, 1, 4, {255, 191, 127, 63}}, {2, 1, 4, {63, 127, 191, 255}},
      {1, 4, 1, {255, 191, 127, 63}}, {3, 4, 1, {63, 127, 191, 255}},
      {5, 1, 4, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint32_t> px(c.w * c.h, 0x80000000u);
    RasterBitmap v = Borrow(px, c.w, c.h);
    argb_view_ramp(&v, 0x00FFFFFFu, c.direction, 1.0, 1.0, 0);
    EXPECT_EQ(Blue(px), c.blue) << "direction " << c.direction;
    for (uint32_t p : px) EXPECT_EQ(p >> 24, 0x80u);  // transparency kept
  }
}

TEST(RampFills, OpacitiesAndCurveShapeTheWeights) {
  std::vector<uint32_t> px(4, 0u);
  RasterBitmap v = Borrow(px, 1, 4);
  // Ease-in, start 0 and end 1: strength u * u^2 at u = 1, .75, .5, .25.
  argb_view_ramp(&v, 0x000000FFu, 0, 0.0, 1.0, 2);
  const int w[] = {4096, static_cast<int>(0.75 * 0.5625 * 4096),
                   static_cast<int>(0.5 * 0.25 * 4096), static_cast<int>(0.25 * 0.0625 * 4096)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(px[i], static_cast<uint32_t>((w[i] * 255) >> 12)) << i;
}

TEST(RampFills, Rgb555KeepsTheFlag) {
  std::vector<Rgb555Pixel> px = {make_rgb555(1, 0, 0, 0), make_rgb555(0, 0, 0, 0)};
  RasterBitmap v = Borrow(px, 1, 2);
  rgb555_view_ramp(&v, make_rgb555(0, 31, 31, 31), 0, 1.0, 1.0, 0);
  EXPECT_EQ(px[0], make_rgb555(1, 31, 31, 31));
  EXPECT_EQ(px[1], make_rgb555(0, 15, 15, 15));  // (2048 * 31) >> 12
}

TEST(RampFills, WindowsAgreeWithTheWholeRamp) {
  for (int16_t direction = 0; direction < 4; ++direction) {
    std::vector<uint32_t> whole(8 * 4, 0x00102030u), window(whole);
    RasterBitmap wv = Borrow(whole, 8, 4);
    argb_view_ramp(&wv, 0x00F0E0D0u, direction, 0.25, 1.0, 1);
    RasterBitmap pv = Borrow(window, 8, 4);
    argb_view_ramp_window(&pv, 0x00F0E0D0u, direction, 0.25, 1.0, 1, IntRect{0, 0, 8, 4},
                          IntRect{0, 0, 8, 4});
    EXPECT_EQ(whole, window) << "direction " << direction;

    // Piece by piece: the right half of a ramp spanning (100, 50)-(108, 54).
    std::vector<uint32_t> piece(4 * 4, 0x00102030u);
    RasterBitmap qv = Borrow(piece, 4, 4);
    argb_view_ramp_window(&qv, 0x00F0E0D0u, direction, 0.25, 1.0, 1, IntRect{104, 50, 108, 54},
                          IntRect{100, 50, 108, 54});
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 4; ++x)
        EXPECT_EQ(piece[y * 4 + x], whole[y * 8 + 4 + x]) << x << "," << y;
    }
  }
}

TEST(RampFills, EmptyExtentOrViewPaintsNothing) {
  std::vector<uint32_t> px(4, 0x00102030u);
  RasterBitmap v = Borrow(px, 2, 2);
  argb_view_ramp_window(&v, 0x00FFFFFFu, 0, 1.0, 1.0, 0, IntRect{0, 0, 2, 2}, IntRect{0, 5, 2, 5});
  argb_view_ramp_window(&v, 0x00FFFFFFu, 1, 1.0, 1.0, 0, IntRect{0, 0, 2, 2}, IntRect{3, 0, 1, 2});
  EXPECT_EQ(px, std::vector<uint32_t>(4, 0x00102030u));
  // An area larger than the view stops at the view's edges.
  argb_view_ramp_window(&v, 0x00FFFFFFu, 0, 1.0, 1.0, 0, IntRect{0, 0, 50, 50},
                        IntRect{0, 0, 50, 50});
  EXPECT_EQ(px[0], 0x00FFFFFFu);
  RasterBitmap none;
  pixel_view_clear(&none);
  argb_view_ramp(&none, 0x00FFFFFFu, 0, 1.0, 1.0, 0);
}

}  // namespace
