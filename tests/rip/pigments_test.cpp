// Pigment tables, dye mixing, packed HSV and premultiplied pixels.
#include "rip/Pigments.h"
#include "rip/CompositeHelpers.h"
#include "rip/CompositeMethods.h"
#include "rip/RIPGlobals.h"
#include "rip/Renderer.h"
#include "rip/StartupRip.h"

#include <gtest/gtest.h>

#include <random>

namespace {

const int16_t* NoAbsorption() {
  return nullptr;
}
const uint8_t* NoDensity() {
  return nullptr;
}

class PigmentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPigmentTableSource(nullptr, nullptr);
    ASSERT_TRUE(init_pigment_tables());
  }
  void TearDown() override {
    SetPigmentTableSource(nullptr, nullptr);
    *pigment_colour_settings = PigmentColourSettings{};
    SetDyeTables(GetRIPGlobals(), nullptr, nullptr);
    ResetCompositeState();
  }
};

TEST_F(PigmentTest, InitFetchesBothTablesAndReportsAMissingOne) {
  EXPECT_EQ(pigment_colour_settings->absorption_table, Renderer::getAbsorptionTable());
  EXPECT_EQ(pigment_colour_settings->density_table, Renderer::getDensityTable());

  SetPigmentTableSource(nullptr, &NoDensity);
  EXPECT_FALSE(init_pigment_tables());
  EXPECT_EQ(pigment_colour_settings->absorption_table, Renderer::getAbsorptionTable());
  EXPECT_EQ(pigment_colour_settings->density_table, nullptr);

  SetPigmentTableSource(&NoAbsorption, nullptr);
  EXPECT_FALSE(init_pigment_tables());
  EXPECT_EQ(pigment_colour_settings->absorption_table, nullptr);
  EXPECT_EQ(pigment_colour_settings->density_table, Renderer::getDensityTable());
}

// Brush previews rendered before the pigment-table phase fetch the tables
// themselves; tables already handed to the dye kernels are kept.
TEST_F(PigmentTest, EnsuringTheTablesFetchesThemOnlyWhenTheDyeKernelsLackThem) {
  SetDyeTables(GetRIPGlobals(), nullptr, nullptr);
  *pigment_colour_settings = PigmentColourSettings{};
  ASSERT_TRUE(ensure_pigment_tables());
  EXPECT_EQ(GetDyeTables().absorption, Renderer::getAbsorptionTable());
  EXPECT_EQ(GetDyeTables().density, Renderer::getDensityTable());

  SetPigmentTableSource(&NoAbsorption, nullptr);
  EXPECT_TRUE(ensure_pigment_tables());
  EXPECT_EQ(GetDyeTables().absorption, Renderer::getAbsorptionTable());
  SetDyeTables(GetRIPGlobals(), nullptr, nullptr);
  EXPECT_FALSE(ensure_pigment_tables());
}

TEST_F(PigmentTest, DyeMixing) {
  std::mt19937 gen(7);
  for (int i = 0; i < 1000; ++i) {
    const uint32_t base = gen(), dye = gen();
    // No strength: the base colour comes back; the top byte is always 0.
    EXPECT_EQ(dye_mix_rgb(base, dye, 0), base & 0xFFFFFFu);
    EXPECT_EQ(dye_mix_rgb_x8(base, dye, 0), base & 0xFFFFFFu);
    // More dye never lightens a channel.
    const uint32_t m = dye_mix_rgb(base, dye, 0xFFFF);
    for (int sh = 0; sh <= 16; sh += 8) EXPECT_LE((m >> sh) & 0xFF, (base >> sh) & 0xFF);
  }
  // A dye channel of absorbance 0 (255) adds nothing to that channel.
  EXPECT_EQ(dye_mix_rgb(0x80406020, 0x00FF00FF, 0xFFFF) & 0xFF00FF, 0x400020u);
  EXPECT_LT((dye_mix_rgb(0x80406020, 0x00FF00FF, 0xFFFF) >> 8) & 0xFF, 0x60u);
  // Dye concentration: white base, factor 8192 gives the colour itself.
  for (uint32_t c : {0x000000u, 0x123456u, 0xFEDCBAu, 0x808080u})
    EXPECT_EQ(dye_mix_rgb_x8(0xFFFFFF, c, 8192), c);
  // The strongest mixes stay inside the density table (ASan would notice).
  EXPECT_EQ(dye_mix_rgb_x8(0x000000, 0x000000, 0xFFFF), 0u);
  // Without tables the base colour comes back.
  *pigment_colour_settings = PigmentColourSettings{};
  EXPECT_EQ(dye_mix_rgb(0xAA123456, 0, 0x8000), 0x123456u);
}

TEST_F(PigmentTest, PackedHsv) {
  EXPECT_EQ(rgb_to_hsv(0x00FF0000), 0x55FFFF00u);  // red: hue 85
  EXPECT_EQ(rgb_to_hsv(0x0000FF00) >> 24, 171u);   // green
  EXPECT_EQ(rgb_to_hsv(0x000000FF) >> 24, 0u);     // blue
  EXPECT_EQ(rgb_to_hsv(0x00FF00FF) >> 24, 43u);    // magenta
  EXPECT_EQ(rgb_to_hsv(0x00FFFF00) >> 24, 127u);   // yellow
  EXPECT_EQ(rgb_to_hsv(0x0000FFFF) >> 24, 213u);   // cyan
  EXPECT_EQ(rgb_to_hsv(0x7F808080), 0x0000807Fu);  // grey: no hue or saturation; top byte carried
  // Negative hues wrap: a blue toward cyan falls just below 256.
  EXPECT_EQ(rgb_to_hsv(0x000010FF) >> 24, 254u);
  // The top byte travels through and comes back.
  EXPECT_EQ(hsv_to_rgb(rgb_to_hsv(0xA1123456)) >> 24, 0xA1u);
  // No saturation: V in every channel whatever the hue.
  for (uint32_t h = 0; h < 256; h += 17) EXPECT_EQ(hsv_to_rgb((h << 24) | 0x00009900u), 0x999999u);
  // The primaries come back exactly; the packed form is not exact in
  // general (yellow's hue 127 gives green 251).
  for (uint32_t c : {0xFF0000u, 0x00FF00u, 0x0000FFu})
    EXPECT_EQ(hsv_to_rgb(rgb_to_hsv(c)) & 0xFFFFFFu, c) << std::hex << c;
  EXPECT_EQ(hsv_to_rgb(rgb_to_hsv(0xFFFF00)) & 0xFFFFFFu, 0xFFFB00u);
}

TEST_F(PigmentTest, DyeBlend) {
  SetDyeTables(GetRIPGlobals(), nullptr, nullptr);
  // The ends need no tables.
  EXPECT_EQ(dye_blend(0xFF123456, 0xEE654321, 0), 0x123456u);
  EXPECT_EQ(dye_blend(0xFF123456, 0xEE654321, 0xFFFF), 0x654321u);
  SetDyeTables(GetRIPGlobals(), Renderer::getAbsorptionTable(), Renderer::getDensityTable());
  // In the middle two overlapping dyes darken: at w = 0x8000 the colour
  // moves a quarter of the way (0xE0 -> 0xB8) and the source's absorbance is
  // added on top, so the result is darker than that.
  const uint32_t mid = dye_blend(0x00E0E0E0, 0x00404040, 0x8000);
  EXPECT_EQ(mid >> 24, 0u);
  EXPECT_LT(mid & 0xFF, 0xB8u);
  EXPECT_EQ(mid & 0xFF, (mid >> 8) & 0xFF);
  // Same colour both sides at any weight: not lighter than the colour.
  for (uint32_t w = 1; w < 0xFFFF; w += 4099) {
    const uint32_t x = dye_blend(0x00806040, 0x00806040, w);
    for (int sh = 0; sh <= 16; sh += 8) EXPECT_LE((x >> sh) & 0xFF, (0x806040u >> sh) & 0xFF);
  }
}

TEST_F(PigmentTest, DyeBlendFloat) {
  SetDyeTables(GetRIPGlobals(), Renderer::getAbsorptionTable(), Renderer::getDensityTable());
  SetCompositeOpacity(GetRIPGlobals(), 0x8000);
  // Nothing on either side: fully transparent, D[0] in every channel.
  const uint32_t d0 = Renderer::getDensityTable()[0];
  EXPECT_EQ(dye_blend_float(0xFF000000, 0xFF123456), 0xFF000000u | d0 * 0x010101u);
  // Only the destination: it stays as it was.
  EXPECT_EQ(dye_blend_float(0x00406080, 0xFF123456), 0x00406080u);
  // A half-strength source over a transparent destination partly covers it.
  const uint32_t half = dye_blend_float(0xFF000000, 0x00406080);
  EXPECT_GT(half >> 24, 0u);
  EXPECT_LT(half >> 24, 255u);
  // At full opacity over a transparent destination: the source's colour.
  SetCompositeOpacity(GetRIPGlobals(), 0xFFFF);
  const uint32_t r = dye_blend_float(0xFF000000, 0x00406080);
  EXPECT_EQ(r >> 24, 0u);
  for (int sh = 0; sh <= 16; sh += 8)
    EXPECT_LE(std::abs(int((r >> sh) & 0xFF) - int((0x406080u >> sh) & 0xFF)), 2);
}

TEST_F(PigmentTest, PremultipliedPixels) {
  float a, r, g, b;
  pixel_to_premultiplied(0x80FF8000, &a, &r, &g, &b);
  EXPECT_FLOAT_EQ(a, 1.0f - 128 * kInv255);
  EXPECT_FLOAT_EQ(r, 255 * kInv255 * a);
  EXPECT_FLOAT_EQ(g, 128 * kInv255 * a);
  EXPECT_EQ(b, 0.0f);
  // Round trip of an opaque pixel.
  pixel_to_premultiplied(0x00123456, &a, &r, &g, &b);
  EXPECT_EQ(premultiplied_to_pixel(a, r, g, b), 0x00123456u);
  EXPECT_EQ(premultiplied_to_pixel(0, 0, 0, 0), 0xFF000000u);
  // Channels above alpha are limited to 255.
  EXPECT_EQ(premultiplied_to_pixel(0.5f, 0.75f, 0.5f, 2.0f) & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(premultiplied_to_pixel(0.5f, -1.0f, 0.25f, 0.0f) & 0xFFFFFFu, 0x007F00u);
  scale_premultiplied(0.5f, &a, &r, &g, &b);
  EXPECT_FLOAT_EQ(a, 0.5f);
  EXPECT_EQ(clamp_unit(-0.1f), 0.0f);
  EXPECT_EQ(clamp_unit(1.5f), 1.0f);
  EXPECT_EQ(clamp_unit(0.25f), 0.25f);
}

TEST_F(PigmentTest, SmallPixelUtilities) {
  uint16_t t, r, g, b;
  split_pixel_bytes(0x80FF4001, &t, &r, &g, &b);
  EXPECT_EQ(t, 0x80);
  EXPECT_EQ(r, 0xFF);
  EXPECT_EQ(g, 0x40);
  EXPECT_EQ(b, 0x01);
  EXPECT_EQ(grey_of_luma(0xFFFFFFFF), 0xFFFFFFu);
  EXPECT_EQ(grey_of_luma(0x00FF0000), 0x4C4C4Cu);  // trunc(0.299 x 255) = 76
  EXPECT_EQ(grey_of_luma(0x00000000), 0u);

  EXPECT_EQ(lerp_rgb_float_clamped(0x11000000, 0x22FFFFFF, 1.0f), 0x22FFFFFFu);
  EXPECT_EQ(lerp_rgb_float_clamped(0x11000000, 0x22FFFFFF, 0.0f), 0x11000000u);
  EXPECT_EQ(lerp_rgb_float_clamped(0x11000000, 0x22FFFFFF, 0.5f), 0x11808080u);
  // Just below 1 the mix is (nearly) the second colour, not turned around.
  EXPECT_EQ(lerp_rgb_float_clamped(0x11000000, 0x22FFFFFF, 0.99999994f), 0x11FFFFFFu);
  EXPECT_EQ(lerp_rgb_float_clamped(0x11FFFFFF, 0x22000000, 0.99999994f), 0x11000000u);
}

}  // namespace
