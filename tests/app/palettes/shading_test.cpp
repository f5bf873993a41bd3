// The soft shading of the palettes' buffers: the falloff table, the shadow
// bounds, the strength at the inside, the cut of an area, the pressed
// bands and the sizes that have no band.
#include "app/palettes/Shading.h"

#include <gtest/gtest.h>

#include "platform/toolbox/surface.h"

namespace shading_test {
namespace {

namespace bp = bw::platform;
using palettes::shade_buffer_of;

bool same(const QDRect& a, const QDRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

void fill(bp::Surface& s, uint32_t rgb) {
  std::fill_n(s.pixels(), size_t(s.width()) * size_t(s.height()), rgb);
}

TEST(Shading, TheFalloffTableRunsFromOneToNothing) {
  const uint16_t* t = palettes::falloff_table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0], 4096);
  EXPECT_EQ(t[128], 3456);
  EXPECT_EQ(t[256], 2048);
  EXPECT_EQ(t[384], 640);
  EXPECT_EQ(t[511], 0);
  for (int i = 1; i < palettes::kFalloffEntries; ++i) EXPECT_LE(t[i], t[i - 1]) << i;
  EXPECT_EQ(palettes::falloff_table(), t) << "built once";
}

TEST(Shading, BoundsGrowByHalfTheBandAroundTheMovedRectangle) {
  EXPECT_TRUE(same(palettes::shadow_bounds({10, 10, 30, 50}, 3, 3, 6), {10, 10, 36, 56}));
  EXPECT_TRUE(same(palettes::emboss_bounds({10, 10, 30, 50}, 3, 3, 6), {4, 4, 36, 56}));
}

TEST(Shading, TheInsideTakesTheStrengthWholly) {
  const QDRect rect{10, 10, 40, 50};
  const QDRect area{0, 0, 60, 70};
  struct Case {
    int32_t strength;
    bool lighten;
    uint32_t before, after;
  } cases[] = {
      {palettes::kFullStrength, false, 0xFFFFFF, 0x000000},
      {0x8000, false, 0xFFFFFF, 0x7F7F7F},
      {0x8000, true, 0x000000, 0x808080},
      {0, false, 0x123456, 0x123456},
  };
  for (const Case& c : cases) {
    bp::Surface s(70, 60);
    fill(s, c.before | 0xFF000000u);
    palettes::shade_soft_rect(rect, 3, 3, 6, c.strength, shade_buffer_of(s), area, c.lighten);
    EXPECT_EQ(s.pixel(30, 25), c.after) << c.strength << " " << c.lighten;
    // Half the band outside the moved rectangle nothing is shaded; every
    // pixel written loses its top byte.
    EXPECT_EQ(s.pixel(60, 25), c.before | 0xFF000000u);
  }
}

TEST(Shading, TheBandFallsOffAcrossTheEdgeAndMultipliesAtCorners) {
  bp::Surface s(80, 60);
  fill(s, 0xFFFFFF);
  palettes::shade_soft_rect({10, 10, 40, 50}, 0, 0, 6, palettes::kFullStrength, shade_buffer_of(s),
                            {0, 0, 60, 80}, false);
  // Across the top edge (rows 7..12): darkest at the inner row.
  for (int32_t y = 12; y > 7; --y) EXPECT_LT(s.pixel(30, y) & 0xFF, s.pixel(30, y - 1) & 0xFF) << y;
  EXPECT_LT(s.pixel(30, 12) & 0xFF, 20u);
  EXPECT_GT(s.pixel(30, 7) & 0xFF, 235u);
  // A corner pixel is lighter than the edge pixels on its row and column.
  EXPECT_GT(s.pixel(8, 8) & 0xFF, s.pixel(30, 8) & 0xFF);
  EXPECT_EQ(s.pixel(6, 6), 0xFFFFFFu) << "outside the bounds";
}

// An area that cuts the shadow shades exactly the pixels of the uncut
// shadow in its part, however the cut falls across the bands.
TEST(Shading, ACutAreaShadesWhatTheWholeShadesThere) {
  const QDRect rect{10, 10, 30, 50};
  bp::Surface whole(64, 48);
  fill(whole, 0xC0C0C0);
  palettes::shade_soft_rect(rect, 3, 3, 6, 0xC000, shade_buffer_of(whole), {0, 0, 48, 64}, false);
  for (const QDRect part :
       {QDRect{0, 0, 48, 30}, QDRect{0, 30, 48, 64}, QDRect{0, 9, 22, 33}, QDRect{31, 5, 48, 58}}) {
    bp::Surface cut(part.right - part.left, part.bottom - part.top);
    fill(cut, 0xC0C0C0);
    palettes::shade_soft_rect(rect, 3, 3, 6, 0xC000, shade_buffer_of(cut), part, false);
    for (int32_t y = part.top; y < part.bottom; ++y)
      for (int32_t x = part.left; x < part.right; ++x)
        ASSERT_EQ(cut.pixel(x - part.left, y - part.top), whole.pixel(x, y))
            << x << "," << y << " in part " << part.left << "," << part.top;
  }
}

TEST(Shading, EdgeBandsShadeTheirCornerTwiceAndGradientsRunOut) {
  bp::Surface s(40, 40);
  fill(s, 0xFFFFFF);
  palettes::shade_edge_bands({10, 10, 30, 30}, 6, 0x8000, shade_buffer_of(s), {0, 0, 40, 40},
                             false);
  const uint32_t top = s.pixel(20, 10) & 0xFF, left = s.pixel(10, 20) & 0xFF;
  EXPECT_EQ(top, left);
  EXPECT_LT(top, 160u);
  EXPECT_LT(s.pixel(10, 10) & 0xFF, top) << "the corner square is shaded by both bands";
  EXPECT_EQ(s.pixel(20, 20), 0xFFFFFFu);
  EXPECT_EQ(s.pixel(20, 16), 0xFFFFFFu) << "the band is 6 rows";

  bp::Surface g(10, 20);
  fill(g, 0xFFFFFF);
  palettes::shade_vertical_gradient({0, 0, 20, 10}, palettes::kFullStrength, shade_buffer_of(g),
                                    {0, 0, 20, 10});
  EXPECT_LT(g.pixel(5, 0) & 0xFF, 10u);
  EXPECT_GT(g.pixel(5, 19) & 0xFF, 245u);
  palettes::shade_horizontal_gradient({0, 0, 20, 10}, 0, shade_buffer_of(g), {0, 0, 20, 10});
  EXPECT_GT(g.pixel(5, 19) & 0xFF, 245u) << "no strength, no change";
}

// A band of no pixels would divide by zero: it draws nothing, as does an
// empty gradient.
TEST(Shading, NoBandOrNoRectangleDrawsNothing) {
  bp::Surface s(20, 20);
  fill(s, 0xFFFFFF);
  for (int16_t size : {int16_t{0}, int16_t{-4}}) {
    palettes::shade_soft_rect({2, 2, 18, 18}, 0, 0, size, palettes::kFullStrength,
                              shade_buffer_of(s), {0, 0, 20, 20}, false);
    palettes::shade_edge_bands({2, 2, 18, 18}, size, palettes::kFullStrength, shade_buffer_of(s),
                               {0, 0, 20, 20}, false);
  }
  palettes::shade_vertical_gradient({5, 5, 5, 15}, palettes::kFullStrength, shade_buffer_of(s),
                                    {0, 0, 20, 20});
  palettes::shade_horizontal_gradient({5, 5, 15, 5}, palettes::kFullStrength, shade_buffer_of(s),
                                      {0, 0, 20, 20});
  for (int32_t y = 0; y < 20; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(s.pixel(x, y), 0xFFFFFFu);
}

// The shaded pixels of every routine over a noisy buffer, across band
// sizes, strengths (beyond the usual range too), both directions, clips and
// areas that start off the buffer's origin, folded into one digest that was
// taken from the plain per-pixel form: a faster form must write the same
// bytes.
TEST(Shading, EveryRoutineWritesTheSameBytesAsThePlainForm) {
  uint64_t digest = 1469598103934665603ull;
  uint32_t seed = 12345;
  const QDRect area{-7, 5, 73, 125};
  bp::Surface s(120, 80);
  const QDRect clips[] = {{-7, 5, 73, 125}, {0, 20, 33, 71}, {15, 60, 16, 61}};
  for (const int16_t size : {int16_t{1}, int16_t{2}, int16_t{5}, int16_t{6}, int16_t{13}})
    for (const int32_t strength : {0x10000, 0xC000, 0x8000, 0x1234, 0, -0x3000, 0x14000})
      for (const bool lighten : {false, true})
        for (const QDRect& clip : clips) {
          for (int32_t i = 0; i < 120 * 80; ++i) {
            seed = seed * 1103515245u + 12345u;
            s.pixels()[i] = seed;
          }
          const PixelBlockRef b = shade_buffer_of(s);
          palettes::shade_soft_rect({2, 12, 44, 110}, 3, -2, size, strength, b, area, lighten,
                                    &clip);
          palettes::shade_soft_rect({30, 40, 37, 52}, -4, 5, size, strength, b, area, !lighten);
          palettes::emboss_soft_rect({50, 20, 66, 90}, 2, 2, size, strength, b, area);
          palettes::shade_edge_bands({-3, 8, 20, 60}, size, strength, b, area, lighten, &clip);
          palettes::shade_vertical_gradient({40, 90, 70, 118}, strength, b, area);
          palettes::shade_horizontal_gradient({20, 100, 60, 124}, strength, b, area);
          for (int32_t i = 0; i < 120 * 80; ++i)
            digest = (digest ^ s.pixels()[i]) * 1099511628211ull;
        }
  EXPECT_EQ(digest, 12638204997290602488ull);
}

TEST(Shading, TheShadowSettingsStartAtThreeThreeAndSix) {
  palettes::shadow_settings().size = 9;
  palettes::reset_shading_for_tests();
  EXPECT_EQ(palettes::shadow_settings().dh, 3);
  EXPECT_EQ(palettes::shadow_settings().dv, 3);
  EXPECT_EQ(palettes::shadow_settings().size, 6);
}

}  // namespace
}  // namespace shading_test
