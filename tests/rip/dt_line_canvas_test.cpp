#include "rip/DTLineCanvas.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

// A top-down 32-bit buffer of black pixels whose top bytes count up, so a
// changed top byte shows.
class LineBuffer {
 public:
  LineBuffer(int w, int h) : w_(w), h_(h), pixels_(size_t(w * h)) {
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = uint32_t(i & 0xFF) << 24;
    init_pixmap(&bitmap_, pixels_.data(), w * 4, w, h, 32, 4, true, 0);
    clip_ = {0, 0, w, h};
    canvas_ = {&clip_, &bitmap_};
  }
  const DTLineCanvas& canvas() const { return canvas_; }
  void set_clip(IntRect r) { clip_ = r; }
  uint32_t at(int x, int y) const { return pixels_[size_t(y * w_ + x)]; }
  // Drawing white over black: the blue byte is the coverage.
  int coverage(int x, int y) const { return int(at(x, y) & 0xFF); }
  bool top_bytes_kept() const {
    for (size_t i = 0; i < pixels_.size(); ++i)
      if ((pixels_[i] >> 24) != (i & 0xFF)) return false;
    return true;
  }
  int touched() const {
    int n = 0;
    for (uint32_t p : pixels_) n += (p & 0xFFFFFF) != 0;
    return n;
  }
  int w() const { return w_; }
  int h() const { return h_; }

 private:
  int w_, h_;
  std::vector<uint32_t> pixels_;
  RasterBitmap bitmap_;
  IntRect clip_{};
  DTLineCanvas canvas_;
};

constexpr uint32_t kWhite = 0x00FFFFFF;
constexpr float kOpaque = 65536.0f;

TEST(DTLineCanvas, HorizontalAndVerticalLinesCoverTheirPixelsFully) {
  LineBuffer b(32, 16);
  draw_aa_line(b.canvas(), 10.0f, 5.0f, 20.0f, 5.0f, kOpaque, 0x00123456);
  for (int x = 10; x < 20; ++x) EXPECT_EQ(b.at(x, 5) & 0xFFFFFF, 0x123456u) << x;
  EXPECT_EQ(b.touched(), 10);
  EXPECT_TRUE(b.top_bytes_kept());

  LineBuffer v(16, 32);
  draw_aa_line(v.canvas(), 5.0f, 20.0f, 5.0f, 10.0f, kOpaque, kWhite);  // upward
  for (int y = 10; y < 20; ++y) EXPECT_EQ(v.coverage(5, y), 255) << y;
  EXPECT_EQ(v.touched(), 10);
}

TEST(DTLineCanvas, FractionalEndsAndRowsArePartial) {
  LineBuffer b(32, 16);
  draw_aa_line(b.canvas(), 10.0f, 5.25f, 19.5f, 5.25f, kOpaque, kWhite);
  // Across: the centre at 5.75 spans rows 5 (three quarters) and 6.
  EXPECT_NEAR(b.coverage(15, 5), 191, 2);
  EXPECT_NEAR(b.coverage(15, 6), 64, 2);
  // Along: the far end covers half of column 19.
  EXPECT_NEAR(b.coverage(19, 5), 96, 2);
  EXPECT_NEAR(b.coverage(19, 6), 32, 2);
  EXPECT_EQ(b.coverage(9, 5), 0);
  EXPECT_EQ(b.coverage(20, 5), 0);
  // The end a line starts from is made to complete what a line ending there
  // would have left, so alone it is stronger than its share.
  LineBuffer s(32, 16);
  draw_aa_line(s.canvas(), 19.5f, 5.25f, 25.0f, 5.25f, kOpaque, kWhite);
  EXPECT_GT(s.coverage(19, 5), 96 + 20);
}

TEST(DTLineCanvas, OpacityScalesEveryCoverage) {
  LineBuffer full(40, 40), half(40, 40), none(40, 40);
  for (LineBuffer* b : {&full, &half, &none}) {
    const float op = b == &full ? kOpaque : b == &half ? 32768.0f : 0.0f;
    draw_aa_line(b->canvas(), 3.3f, 4.1f, 35.7f, 21.9f, op, kWhite);
  }
  EXPECT_EQ(none.touched(), 0);
  int compared = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 4; x < 40; ++x) {  // column 3 is the starting end: see the joints
      const int f = full.coverage(x, y);
      EXPECT_NEAR(half.coverage(x, y), f / 2, 2) << x << "," << y;
      compared += f > 0;
    }
  EXPECT_GT(compared, 40);
  EXPECT_TRUE(half.top_bytes_kept());
}

TEST(DTLineCanvas, ClippingKeepsToTheRectangleAndTheBuffer) {
  LineBuffer b(40, 40);
  b.set_clip({10, 10, 30, 30});
  draw_aa_line(b.canvas(), 0.0f, 5.0f, 40.0f, 7.0f, kOpaque, kWhite);  // more than 2 above
  EXPECT_EQ(b.touched(), 0);
  draw_aa_line(b.canvas(), -100.0f, 20.0f, 100.0f, 20.0f, kOpaque, kWhite);
  for (int x = 0; x < 40; ++x) EXPECT_EQ(b.coverage(x, 20), x >= 10 && x < 30 ? 255 : 0) << x;
  draw_aa_line(b.canvas(), 20.0f, -50.0f, 21.0f, 90.0f, kOpaque, kWhite);
  for (int y = 0; y < 40; ++y) {
    if (y < 10 || y >= 30) {
      EXPECT_EQ(b.at(20, y) & 0xFFFFFF, 0u) << y;
    }
  }

  // An end lying in the margin outside the rectangle does not dim the first
  // column drawn.
  LineBuffer m(40, 40);
  m.set_clip({10, 10, 30, 30});
  draw_aa_line(m.canvas(), 8.5f, 15.0f, 20.0f, 15.0f, kOpaque, kWhite);
  draw_aa_line(m.canvas(), 20.0f, 25.0f, 8.5f, 25.0f, kOpaque, kWhite);
  EXPECT_EQ(m.coverage(10, 15), 255);
  EXPECT_EQ(m.coverage(10, 25), 255);

  // A rectangle reaching past the buffer never lets a line write outside it.
  LineBuffer small(8, 8);
  small.set_clip({-100, -100, 100, 100});
  draw_aa_line(small.canvas(), -20.0f, -20.0f, 30.0f, 30.0f, kOpaque, kWhite);
  draw_aa_line(small.canvas(), 7.9f, -3.0f, 7.9f, 12.0f, kOpaque, kWhite);
  EXPECT_GT(small.touched(), 8);
  EXPECT_TRUE(small.top_bytes_kept());
  // No canvas, no drawing.
  draw_aa_line(DTLineCanvas{}, 0, 0, 5, 5, kOpaque, kWhite);
}

TEST(DTLineCanvas, PolylineJointsLookLikeTheWholeLine) {
  struct Case {
    float x0, y0, x1, y1, split;
  } cases[] = {
      {10.0f, 5.0f, 20.0f, 5.0f, 0.55f},  // the joint half way into a column
      {4.0f, 6.0f, 30.0f, 17.0f, 0.4f},   // sloped
      {6.0f, 3.0f, 12.0f, 28.0f, 0.63f},  // steep: rows are walked
      {30.0f, 17.0f, 4.0f, 6.0f, 0.37f},  // drawn backwards
  };
  for (const Case& c : cases)
    for (const float op : {kOpaque, 32768.0f}) {
      LineBuffer whole(40, 40), joined(40, 40);
      draw_aa_line(whole.canvas(), c.x0, c.y0, c.x1, c.y1, op, kWhite);
      const float mx = c.x0 + (c.x1 - c.x0) * c.split, my = c.y0 + (c.y1 - c.y0) * c.split;
      draw_aa_line(joined.canvas(), c.x0, c.y0, mx, my, op, kWhite);
      draw_aa_line(joined.canvas(), mx, my, c.x1, c.y1, op, kWhite);
      int worst = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
          worst = std::max(worst, std::abs(whole.coverage(x, y) - joined.coverage(x, y)));
      EXPECT_LE(worst, 8) << c.x0 << "," << c.y0 << " split " << c.split << " opacity " << op;
    }
}

TEST(DTLineCanvas, BlendPixelCoverage) {
  struct Case {
    uint32_t colour, pixel;
    int32_t c;
    uint32_t expected;
  } cases[] = {
      {0x00FFFFFF, 0x7F000000, 0, 0x7F000000},    // nothing
      {0x00FFFFFF, 0x7F000000, 256, 0x7FFFFFFF},  // full, top byte kept
      {0x00102030, 0xFFFFFFFF, 300, 0xFF102030},  // more than full
      {0x00FFFFFF, 0x01000000, 128, 0x01808080},  // half way up
      {0x00000000, 0x00FFFFFF, 128, 0x007F7F7F},  // half way down
  };
  for (const Case& c : cases) {
    uint32_t p = c.pixel;
    blend_pixel_coverage(c.colour, &p, c.c);
    EXPECT_EQ(p, c.expected) << std::hex << c.colour << " over " << c.pixel << " at " << c.c;
  }
}

}  // namespace
