#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/text/DTCurveTransformation.h"

namespace dt_curve_painting_test {

// White pixels whose top bytes count up, so a changed top byte shows.
struct Canvas {
  Canvas(int w, int h) : w(w), h(h), pixels(size_t(w * h)) {
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = (uint32_t(i & 0xFF) << 24) | 0xFFFFFF;
    init_pixmap(&bitmap, pixels.data(), w * 4, w, h, 32, 4, true, 0);
  }
  uint32_t colour(int x, int y) const { return pixels[size_t(y * w + x)] & 0xFFFFFF; }
  // Blue over white lowers red: 255 untouched, 0 full guide colour.
  int red(int x, int y) const { return int(colour(x, y) >> 16); }
  int darkest_red(int x, int y0, int y1) const {
    int r = 255;
    for (int y = y0; y <= y1; ++y) r = std::min(r, red(x, y));
    return r;
  }
  bool untouched() const {
    for (uint32_t p : pixels)
      if ((p & 0xFFFFFF) != 0xFFFFFF) return false;
    return true;
  }
  bool top_bytes_kept() const {
    for (size_t i = 0; i < pixels.size(); ++i)
      if ((pixels[i] >> 24) != (i & 0xFF)) return false;
    return true;
  }
  int w, h;
  std::vector<uint32_t> pixels;
  RasterBitmap bitmap;
};

enum Side { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };

// Every pixel of the block is the guide colour, and the pixels next to it on
// the given sides (those no line leaves by) are untouched.
void ExpectSquare(const Canvas& c, int left, int top, int size, int clear_sides) {
  for (int y = top; y < top + size; ++y)
    for (int x = left; x < left + size; ++x)
      EXPECT_EQ(c.colour(x, y), kCurveGuideColour) << x << "," << y;
  for (int i = -1; i <= size; ++i) {
    if (clear_sides & kLeft) {
      EXPECT_EQ(c.red(left - 1, top + i), 255) << top + i;
    }
    if (clear_sides & kRight) {
      EXPECT_EQ(c.red(left + size, top + i), 255) << top + i;
    }
    if (clear_sides & kTop) {
      EXPECT_EQ(c.red(left + i, top - 1), 255) << left + i;
    }
    if (clear_sides & kBottom) {
      EXPECT_EQ(c.red(left + i, top + size), 255) << left + i;
    }
  }
}

const DTMatrix kIdentity{1, 0, 0, 1, 0, 0};
// Picture pixels (-20, -80) to (220, 20): the default curve's start (0, 0)
// is buffer pixel (20, 80), its end (200, 0) pixel (220, 80) just outside.
const IntRect kBuffer{-20, -80, 222, 20};

TEST(CurvePainting, HandlesLandOnTheirNodesAndTheCurveBetweenThem) {
  DTCurveTransformation curve;
  Canvas none(242, 100);
  ASSERT_TRUE(curve.Draw(none.bitmap, kBuffer, kIdentity));
  EXPECT_TRUE(none.untouched());  // mode 0 shows nothing

  curve.SetMode(kCurveModeBend);
  curve.SelectNode(0);
  Canvas c(242, 100);
  ASSERT_TRUE(curve.Draw(c.bitmap, kBuffer, kIdentity));
  ExpectSquare(c, 18, 78, 4, kLeft | kBottom);    // node 0: 2 pixels each way
  ExpectSquare(c, 218, 78, 4, kRight | kBottom);  // node 1
  ExpectSquare(c, 89, 9, 2, kTop);                // the outgoing control (70, -70): 1 pixel
  // The control line from (0, 0) to (70, -70), and the curve's middle (100, -52.5).
  EXPECT_LE(c.darkest_red(55, 43, 47), 128);
  EXPECT_LE(c.darkest_red(120, 25, 30), 128);
  EXPECT_EQ(c.red(120, 60), 255);
  EXPECT_TRUE(c.top_bytes_kept());
}

TEST(CurvePainting, NothingIsPaintedOutsideTheClip) {
  DTCurveTransformation curve;
  curve.SetMode(kCurveModeBend);
  DTCurveDrawing drawing;
  ASSERT_TRUE(curve.Draw(&drawing, kBuffer, kIdentity));
  Canvas c(242, 100);
  ASSERT_TRUE(paint_curve_drawing(drawing, c.bitmap, IntRect{0, 0, 120, 100}));
  ExpectSquare(c, 18, 78, 4, kLeft | kBottom);
  for (int y = 0; y < c.h; ++y)
    for (int x = 120; x < c.w; ++x) ASSERT_EQ(c.red(x, y), 255) << x << "," << y;
  EXPECT_TRUE(c.top_bytes_kept());
}

}  // namespace dt_curve_painting_test
