// Brush outline images of the brush ghost.
#include <gtest/gtest.h>

#include <vector>

#include "BrushEngine/Source/BrushVariant.h"
#include "BrushEngine/Source/DabPreview.h"

namespace {

constexpr uint32_t kUntouched = 0xDEADBEEF;
constexpr int kSize = 40;  // centre pixel (20, 20)

struct Image {
  std::vector<uint32_t> px = std::vector<uint32_t>(kSize * kSize, kUntouched);
  uint32_t at(int dx, int dy) const { return px[(20 + dy) * kSize + 20 + dx]; }
};

brush_variant Round(float radius) {
  brush_variant v;
  v.radius = radius;
  v.thinness = 1.0f;
  v.min_radius_fraction = 1.0f;
  return v;
}

TEST(BrushOutline, SingleOutlineIsBlackInsideAndLeavesTheOutside) {
  Image img;
  render_variant_outline(Round(10.0f), img.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(img.at(0, 0), 0u);  // centre
  EXPECT_EQ(img.at(5, 3), 0u);
  EXPECT_EQ(img.at(15, 0), kUntouched);
  EXPECT_EQ(img.at(0, -15), kUntouched);
  const uint32_t edge = img.at(10, 0);  // on the outline: mid grey
  EXPECT_EQ(edge & 0xFF, (edge >> 8) & 0xFF);
  EXPECT_NEAR(int(edge & 0xFF), 128, 2);
  EXPECT_EQ(edge >> 24, 0u);
}

TEST(BrushOutline, ThinnessHalvesTheHeight) {
  Image img;
  brush_variant v = Round(12.0f);
  v.thinness = 0.5f;
  render_variant_outline(v, img.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(img.at(10, 0), 0u);
  EXPECT_EQ(img.at(0, 4), 0u);
  EXPECT_EQ(img.at(0, 8), kUntouched);
}

TEST(BrushOutline, SqueezeFormsRingAndNested) {
  brush_variant v = Round(12.0f);
  // Maxima above minima: nested, grey inside the minimum-squeeze outline.
  v.min_x_squeeze = 0.5f;
  v.min_y_squeeze = 0.5f;
  v.max_x_squeeze = 1.0f;
  v.max_y_squeeze = 1.0f;
  Image nested;
  render_variant_outline(v, nested.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(nested.at(2, 0), 0x808080u);
  EXPECT_EQ(nested.at(9, 0), 0u);
  EXPECT_EQ(nested.at(16, 0), kUntouched);

  // A maximum below its minimum: ring, 128 between the outlines.
  std::swap(v.min_x_squeeze, v.max_x_squeeze);
  std::swap(v.min_y_squeeze, v.max_y_squeeze);
  Image ring;
  render_variant_outline(v, ring.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(ring.at(2, 0), 0u);
  EXPECT_EQ(ring.at(9, 0), 0x808080u);
  EXPECT_EQ(ring.at(16, 0), kUntouched);
}

TEST(BrushOutline, RingsWithEqualRadiiDrawOneOutline) {
  brush_variant v = Round(10.0f);
  Image single;
  render_variant_outline_rings(v, single.px.data(), kSize, kSize, kSize * 4, 0x10000);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(single.at(x, 0), 0u) << x;  // no grey band inside
  EXPECT_EQ(single.at(0, 0), 0u);
  EXPECT_EQ(single.at(5, 0), 0u);

  v.min_radius_fraction = 0.4f;
  Image ring;
  render_variant_outline_rings(v, ring.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(ring.at(1, 0), 0u);
  EXPECT_EQ(ring.at(7, 0), 0x808080u);
  EXPECT_EQ(ring.at(14, 0), kUntouched);
}

TEST(BrushOutline, SqueezesAreHeldAtOnePixel) {
  EXPECT_DOUBLE_EQ(squeeze_at_one_pixel(0.5, 10.0), 0.5);
  EXPECT_DOUBLE_EQ(squeeze_at_one_pixel(0.05, 10.0), 0.1 + 1.0 / 65536.0);
}

}  // namespace
