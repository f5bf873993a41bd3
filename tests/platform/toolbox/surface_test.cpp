// Offscreen window surfaces: clipped blits and PNG dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "platform/toolbox/surface.h"
#include "platform/toolbox/theme.h"
#include "platform/toolbox/window.h"
#include "tests/support/test_env.h"

namespace {

TEST(Surface, BlitsAreClippedToTheSurfaceAndTheClip) {
  bw::platform::Surface s(4, 3);
  EXPECT_EQ(s.pixel(0, 0), 0x00FFFFFFu);
  std::vector<uint32_t> block = {1, 2, 3, 4, 5, 6};  // 3 x 2
  s.Blit(block.data(), 12, 2, 2, 3, 2);              // only (2..3, 2) lands
  EXPECT_EQ(s.pixel(2, 2), 1u);
  EXPECT_EQ(s.pixel(3, 2), 2u);
  EXPECT_EQ(s.pixel(1, 2), 0x00FFFFFFu);
  s.SetClip(0, 0, 1, 3);
  s.Blit(block.data(), 12, 0, 0, 3, 2);
  EXPECT_EQ(s.pixel(0, 1), 4u);
  EXPECT_EQ(s.pixel(1, 1), 0x00FFFFFFu);
  s.ClearClip();
  s.Blit(nullptr, 12, 0, 0, 3, 2);  // nothing
  EXPECT_EQ(s.blit_count(), 2);
}

// A surface of one colour stores nothing until it is drawn over or its
// pixels are asked for, and reads the same either way.
TEST(Surface, OneColourIsStoredOnlyWhenDrawnOrAskedFor) {
  bw::platform::Surface s(5, 4);
  EXPECT_FALSE(s.holds_pixels());
  EXPECT_EQ(s.pixel(4, 3), 0x00FFFFFFu);
  EXPECT_EQ(s.pixel(5, 0), 0u);
  s.Fill(0x00123456u);
  EXPECT_FALSE(s.holds_pixels());
  EXPECT_EQ(s.pixel(2, 2), 0x00123456u);
  s.SetClip(0, 0, 1, 1);
  const uint32_t one = 7;
  s.Blit(&one, 4, 3, 3, 1, 1);  // outside the clip: nothing drawn
  EXPECT_FALSE(s.holds_pixels());
  s.ClearClip();
  s.Blit(&one, 4, 3, 3, 1, 1);
  EXPECT_TRUE(s.holds_pixels());
  EXPECT_EQ(s.pixel(3, 3), 7u);
  EXPECT_EQ(s.pixel(0, 0), 0x00123456u);

  // Each way in stores the fill colour first.
  struct Way {
    const char* name;
    void (*draw)(bw::platform::Surface&);
    int32_t x, y;
    uint32_t expected;
  };
  const Way ways[] = {
      {"pixels", [](bw::platform::Surface& t) { t.pixels()[1] = 9; }, 1, 0, 9u},
      {"const pixels",
       [](bw::platform::Surface& t) {
         EXPECT_EQ(static_cast<const bw::platform::Surface&>(t).pixels()[6], 0x00ABCDEFu);
       },
       1, 1, 0x00ABCDEFu},
      {"invert", [](bw::platform::Surface& t) { t.InvertRect(0, 0, 1, 1); }, 0, 0, 0x00543210u},
      {"xor line",
       [](bw::platform::Surface& t) { t.XorLine(0, 0, 0, 0, bw::platform::kBlackPattern); }, 0, 0,
       0x00543210u},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    bw::platform::Surface t(5, 4);
    t.Fill(0x00ABCDEFu);
    way.draw(t);
    EXPECT_TRUE(t.holds_pixels());
    EXPECT_EQ(t.pixel(way.x, way.y), way.expected);
    EXPECT_EQ(t.pixel(4, 3), 0x00ABCDEFu);
  }
  // Filling again drops what was stored.
  s.Fill(0x00FFFFFFu);
  EXPECT_FALSE(s.holds_pixels());
  EXPECT_EQ(s.pixel(3, 3), 0x00FFFFFFu);
}

TEST(Surface, WritesAReadablePng) {
  bw::platform::Surface s(300, 2);
  const std::string path = (bwtest::FreshDir("surface") / "s.png").string();
  ASSERT_TRUE(s.WritePng(path));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char head[8];
  ASSERT_EQ(std::fread(head, 1, 8, f), 8u);
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fclose(f);
  EXPECT_EQ(head[1], 'P');
  EXPECT_GT(size, 2 * (300 * 3 + 1));
  EXPECT_FALSE(s.WritePng("/nonexistent-dir/x.png"));
}

}  // namespace

namespace {

int inverted_count(const bw::platform::Surface& s) {
  int n = 0;
  for (int32_t y = 0; y < s.height(); ++y)
    for (int32_t x = 0; x < s.width(); ++x) n += s.pixel(x, y) == 0 ? 1 : 0;
  return n;
}

TEST(Surface, InvertRectStaysInTheSurfaceAndClipAndUndoesItself) {
  bw::platform::Surface s(6, 6);
  s.SetClip(0, 0, 4, 6);
  s.InvertRect(-2, 2, 10, 4);  // columns 0..3 of rows 2..3
  EXPECT_EQ(inverted_count(s), 8);
  EXPECT_EQ(s.pixel(3, 2), 0u);
  EXPECT_EQ(s.pixel(4, 2), 0x00FFFFFFu);
  s.pixels()[2 * 6 + 1] |= 0xAB000000u;  // the top byte is never touched
  s.InvertRect(-2, 2, 10, 4);
  EXPECT_EQ(inverted_count(s), 0);
  EXPECT_EQ(s.pixel(1, 2), 0xABFFFFFFu);
}

TEST(Surface, XorLinesFollowThePatternAndEraseWhenDrawnAgain) {
  struct Case {
    int32_t x0, y0, x1, y1;
    const uint8_t (&pattern)[8];
    int pixels;
  };
  const Case cases[] = {
      {0, 0, 7, 0, bw::platform::kBlackPattern, 8},    // both ends included
      {7, 3, 0, 3, bw::platform::kBlackPattern, 8},    // drawn backwards
      {0, 0, 7, 7, bw::platform::kBlackPattern, 8},    // one pixel per step
      {1, 0, 6, 2, bw::platform::kBlackPattern, 6},    // major axis x
      {0, 0, 7, 0, bw::platform::kGreyPattern, 4},     // 0xAA: even columns of row 0
      {0, 1, 7, 1, bw::platform::kGreyPattern, 4},     // 0x55: odd columns of row 1
      {0, 0, 7, 7, bw::platform::kGreyPattern, 8},     // the diagonal is all set
      {-5, 2, 20, 2, bw::platform::kBlackPattern, 8},  // clipped to the surface
      {3, 3, 3, 3, bw::platform::kBlackPattern, 1},
  };
  for (const Case& c : cases) {
    bw::platform::Surface s(8, 8);
    s.XorLine(c.x0, c.y0, c.x1, c.y1, c.pattern);
    EXPECT_EQ(inverted_count(s), c.pixels) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
    s.XorLine(c.x0, c.y0, c.x1, c.y1, c.pattern);
    EXPECT_EQ(inverted_count(s), 0);
  }
  bw::platform::Surface grey(8, 1);
  grey.XorLine(0, 0, 7, 0, bw::platform::kGreyPattern);
  EXPECT_EQ(grey.pixel(0, 0), 0u);
  EXPECT_EQ(grey.pixel(1, 0), 0x00FFFFFFu);
  bw::platform::Surface clipped(8, 8);
  clipped.SetClip(2, 0, 5, 8);
  clipped.XorLine(0, 4, 7, 4, bw::platform::kBlackPattern);
  EXPECT_EQ(inverted_count(clipped), 3);
}

}  // namespace

namespace {

// Drawing run from inside another's (a redraw from a slider's callback)
// sets and clears the window's clip; the saved state puts it back as it
// was, clipped or not.
TEST(ThemeDrawingState, TheWindowGetsItsClipBack) {
  namespace pf = bw::platform;
  pf::WindowRef w = pf::NewWindow({100, 100, 300, 200}, "doc", true, 0, true, false, 0);
  pf::Surface pixels(200, 100);
  w->surface = &pixels;
  pixels.SetClip(10, 20, 30, 40);
  pf::ThemeDrawingState saved = nullptr;
  ASSERT_EQ(pf::GetThemeDrawingState(w, &saved), pf::kNoErr);
  pixels.SetClip(0, 0, 5, 5);
  pixels.ClearClip();
  ASSERT_EQ(pf::SetThemeDrawingState(saved, true), pf::kNoErr);
  int32_t clip[4] = {};
  ASSERT_TRUE(pixels.GetClip(clip));
  EXPECT_EQ((std::vector<int32_t>{clip[0], clip[1], clip[2], clip[3]}),
            (std::vector<int32_t>{10, 20, 30, 40}));

  pixels.ClearClip();
  ASSERT_EQ(pf::GetThemeDrawingState(w, &saved), pf::kNoErr);
  pixels.SetClip(0, 0, 5, 5);
  ASSERT_EQ(pf::SetThemeDrawingState(saved, false), pf::kNoErr);
  EXPECT_FALSE(pixels.GetClip(clip));
  EXPECT_EQ(pf::DisposeThemeDrawingState(saved), pf::kNoErr);

  EXPECT_EQ(pf::GetThemeDrawingState(nullptr, &saved), pf::kParamErr);
  EXPECT_EQ(pf::SetThemeDrawingState(nullptr, true), pf::kParamErr);
  w->surface = nullptr;
  pf::DisposeWindow(w);
}

}  // namespace
