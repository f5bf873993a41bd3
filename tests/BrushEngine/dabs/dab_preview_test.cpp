// Brush outline images and the single-dab preview of the brush ghost.
#include <gtest/gtest.h>

#include <cstdlib>

#include <vector>

#include "BrushEngine/dabs/DabPreview.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"

namespace {

constexpr uint32_t kUntouched = 0xDEADBEEF;
constexpr int kSize = 40;  // centre pixel (20, 20)

struct PreviewImage {
  std::vector<uint32_t> px = std::vector<uint32_t>(kSize * kSize, kUntouched);
  uint32_t at(int dx, int dy) const { return px[(20 + dy) * kSize + 20 + dx]; }
};

brush_variant RoundPreviewVariant(float radius) {
  brush_variant v;
  v.radius = radius;
  v.thinness = 1.0f;
  v.min_radius_fraction = 1.0f;
  return v;
}

TEST(BrushOutline, SingleOutlineIsBlackInsideAndLeavesTheOutside) {
  PreviewImage img;
  render_variant_outline(RoundPreviewVariant(10.0f), img.px.data(), kSize, kSize, kSize * 4,
                         0x10000);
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
  PreviewImage img;
  brush_variant v = RoundPreviewVariant(12.0f);
  v.thinness = 0.5f;
  render_variant_outline(v, img.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(img.at(10, 0), 0u);
  EXPECT_EQ(img.at(0, 4), 0u);
  EXPECT_EQ(img.at(0, 8), kUntouched);
}

TEST(BrushOutline, SqueezeFormsRingAndNested) {
  brush_variant v = RoundPreviewVariant(12.0f);
  // Maxima above minima: nested, grey inside the minimum-squeeze outline.
  v.min_x_squeeze = 0.5f;
  v.min_y_squeeze = 0.5f;
  v.max_x_squeeze = 1.0f;
  v.max_y_squeeze = 1.0f;
  PreviewImage nested;
  render_variant_outline(v, nested.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(nested.at(2, 0), 0x808080u);
  EXPECT_EQ(nested.at(9, 0), 0u);
  EXPECT_EQ(nested.at(16, 0), kUntouched);

  // A maximum below its minimum: ring, 128 between the outlines.
  std::swap(v.min_x_squeeze, v.max_x_squeeze);
  std::swap(v.min_y_squeeze, v.max_y_squeeze);
  PreviewImage ring;
  render_variant_outline(v, ring.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(ring.at(2, 0), 0u);
  EXPECT_EQ(ring.at(9, 0), 0x808080u);
  EXPECT_EQ(ring.at(16, 0), kUntouched);
}

TEST(BrushOutline, RingsWithEqualRadiiDrawOneOutline) {
  brush_variant v = RoundPreviewVariant(10.0f);
  PreviewImage single;
  render_variant_outline_rings(v, single.px.data(), kSize, kSize, kSize * 4, 0x10000);
  for (int x = 0; x < 9; ++x) EXPECT_EQ(single.at(x, 0), 0u) << x;  // no grey band inside
  EXPECT_EQ(single.at(0, 0), 0u);
  EXPECT_EQ(single.at(5, 0), 0u);

  v.min_radius_fraction = 0.4f;
  PreviewImage ring;
  render_variant_outline_rings(v, ring.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(ring.at(1, 0), 0u);
  EXPECT_EQ(ring.at(7, 0), 0x808080u);
  EXPECT_EQ(ring.at(14, 0), kUntouched);
}

TEST(BrushOutline, SqueezesAreHeldAtOnePixel) {
  EXPECT_DOUBLE_EQ(squeeze_at_one_pixel(0.5, 10.0), 0.5);
  EXPECT_DOUBLE_EQ(squeeze_at_one_pixel(0.05, 10.0), 0.1 + 1.0 / 65536.0);
}

// --- Single-dab preview -----------------------------------------------------

// The extent of the dark part (coverage above half) along the centre row
// and column of a preview.
struct Extent {
  int width = 0, height = 0;
};
Extent DarkExtent(const PreviewImage& img) {
  Extent e;
  for (int d = -20; d < 20; ++d) {
    if (img.at(d, 0) != kUntouched && (img.at(d, 0) & 0xFF) < 128) ++e.width;
    if (img.at(0, d) != kUntouched && (img.at(0, d) & 0xFF) < 128) ++e.height;
  }
  return e;
}

brush_variant Dab(float radius) {
  brush_variant v = RoundPreviewVariant(radius);
  v.profile = kProfileRounded;
  return v;
}

void Preview(const brush_variant& v, int32_t radius, int32_t angle, PreviewImage* img) {
  render_variant_dab_preview(v, nullptr, radius, angle, img->px.data(), kSize, kSize, kSize * 4);
}

TEST(DabPreview, SinglePixelIsOneBlackPixelAtTheCentre) {
  brush_variant v = Dab(5.0f);
  v.dab_type = kDabSinglePixel;
  PreviewImage img;
  Preview(v, 5 << 16, 0, &img);
  EXPECT_EQ(img.at(0, 0), 0x00000000u);
  int touched = 0;
  for (uint32_t p : img.px) touched += p != kUntouched;
  EXPECT_EQ(touched, 1);
}

TEST(DabPreview, PixelsAreTheComplementOfGreyCoverage) {
  brush_variant v = Dab(6.0f);
  v.profile = kProfileLinear;  // every coverage from 0 to 255 occurs
  PreviewImage img;
  Preview(v, 6 << 16, 0, &img);
  bool saw_grey = false;
  for (uint32_t p : img.px) {
    if (p == kUntouched) continue;
    const uint32_t c = 255 - (p & 0xFF);  // coverage
    EXPECT_EQ(p, ~(c * 0x01010101u));     // 128 gives 0x7F7F7F7F
    saw_grey |= c > 0 && c < 255;
  }
  EXPECT_TRUE(saw_grey);
  EXPECT_EQ(img.at(0, 0) & 0xFF, 0u);  // full coverage at the centre
  EXPECT_EQ(img.at(19, 19), kUntouched);
}

TEST(DabPreview, ThinnessAtAngleZeroHalvesTheHeightWhateverTheGhostMatrix) {
  const int32_t garbage[4] = {0x30000, 0x12345, -0x8000, 0x4000};
  set_ghost_inverse_matrix(garbage);
  brush_variant v = Dab(8.0f);
  v.thinness = 0.5f;
  PreviewImage img;
  Preview(v, 8 << 16, 0, &img);
  const Extent e = DarkExtent(img);
  EXPECT_GT(e.width, 10);
  EXPECT_NEAR(e.height * 2, e.width, 2);
}

// What the last stroke or pen build left in the ghost matrix (a turned,
// squeezed dab) never reaches the resting ghost: a thin dab at a quarter
// turn is tall and narrow, and the outline rings follow the base angle.
TEST(DabPreview, TheGhostAtRestIgnoresTheLastBuiltTransform) {
  const int32_t tilted[4] = {0xB505, -0xB505, 0x16A0A, 0x16A0A};  // 45 degrees, thinness 0.5
  set_ghost_inverse_matrix(tilted);
  brush_variant v = Dab(8.0f);
  v.thinness = 0.5f;
  v.base_angle = 1.5707963f;
  PreviewImage img;
  Preview(v, 8 << 16, 102944, &img);  // a quarter turn in 16.16 radians
  const Extent e = DarkExtent(img);
  EXPECT_GT(e.height, 10);
  EXPECT_NEAR(e.width * 2, e.height, 2) << e.width;

  // A round pen built last leaves the identity: the rings of a thin dab
  // are still half as high as wide.
  const int32_t identity[4] = {0x10000, 0, 0, 0x10000};
  set_ghost_inverse_matrix(identity);
  v = RoundPreviewVariant(10.0f);
  v.thinness = 0.5f;
  PreviewImage rings;
  render_variant_outline_rings(v, rings.px.data(), kSize, kSize, kSize * 4, 0x10000);
  EXPECT_EQ(rings.at(8, 0), 0u);
  EXPECT_EQ(rings.at(0, 8), kUntouched);
}

TEST(DabPreview, BrushModelFamiliesPreviewWithTheirOwnThinnessAcrossTheBearing) {
  struct Case {
    int32_t dab_type;
    double thinness;
  } cases[] = {{6, 0.3}, {7, 0.05}, {24, 0.5}};  // flat, palette knife, blend
  for (const Case& c : cases) {
    brush_variant v = Dab(8.0f);
    v.dab_type = c.dab_type;
    PreviewImage img;
    Preview(v, 8 << 16, 0, &img);
    const Extent e = DarkExtent(img);
    // Flat and blend turn a quarter: tall and narrow; the knife a half turn:
    // wide and flat.
    const bool quarter = c.dab_type != 7;
    const int along = quarter ? e.height : e.width, across = quarter ? e.width : e.height;
    EXPECT_GT(along, 12) << c.dab_type;
    EXPECT_LE(across, int(along * c.thinness) + 2) << c.dab_type;
  }
}

TEST(DabPreview, SqueezedDabLeavesItsInverseInTheGhostMatrix) {
  brush_variant v = Dab(8.0f);
  v.max_x_squeeze = 0.5f;  // without a tilt mapper the maximum squeezes hold
  PreviewImage img;
  Preview(v, 8 << 16, 0, &img);
  const int32_t* g = ghost_inverse_matrix();
  EXPECT_EQ(g[0], 0x20000);
  EXPECT_EQ(g[1], 0);
  EXPECT_EQ(g[2], 0);
  EXPECT_EQ(g[3], 0x10000);
  const Extent e = DarkExtent(img);
  EXPECT_NEAR(e.width * 2, e.height, 2);
}

// Under a pixel the squeeze grows to tens of thousands (it is held at one
// pixel): its 16.16 form is held to 32 bits and the preview stays a dot at
// the centre.
TEST(DabPreview, SqueezedDabFarUnderAPixelStaysADotAtTheCentre) {
  brush_variant v = Dab(8.0f);
  v.max_x_squeeze = 0.5f;
  PreviewImage img;
  Preview(v, 1, 0, &img);
  for (int dy = -20; dy < 20; ++dy)
    for (int dx = -20; dx < 20; ++dx) {
      const uint32_t p = img.at(dx, dy);
      if (std::abs(dx) > 2 || std::abs(dy) > 2) {
        EXPECT_EQ(p, kUntouched) << dx << "," << dy;
      }
    }
}

TEST(DabPreview, RenderedDabIsALineOfItsDiameter) {
  brush_variant v = Dab(5.0f);
  v.dab_type = 13;
  v.profile = 0;
  PreviewImage img;
  Preview(v, 5 << 16, 0, &img);
  // d = 10 in a 12 x 12 image centred at (6, 6): row 7 holds columns 1..10.
  for (int dx = -6; dx < 6; ++dx) {
    const uint32_t expected = (dx >= -5 && dx <= 4) ? 0u : 0xFFFFFFFFu;
    EXPECT_EQ(img.at(dx, 1), expected) << dx;
    EXPECT_EQ(img.at(dx, 0), 0xFFFFFFFFu) << dx;
  }
  v.profile = kProfileCusp;  // shortened to 0.63 of the diameter: 6 pixels
  PreviewImage cusp;
  Preview(v, 5 << 16, 0, &cusp);
  int black = 0;
  for (int dx = -20; dx < 20; ++dx) black += cusp.at(dx, 1) == 0u;
  EXPECT_EQ(black, 6);
}

TEST(DabPreview, LargeDabIsClippedToTheBuffer) {
  PreviewImage img;
  Preview(Dab(30.0f), 30 << 16, 0, &img);
  EXPECT_EQ(img.at(0, 0), 0u);
  EXPECT_LT(img.at(-20, -20) & 0xFF, 255u);  // the corners lie inside the dab
  EXPECT_LT(img.at(19, 19) & 0xFF, 255u);
}

}  // namespace
