#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/stroke/VariantPredicates.h"

namespace {

brush_variant with_dab(int32_t dab_type) {
  brush_variant v;
  v.dab_type = dab_type;
  return v;
}

// Every dab-type predicate at once, as a string of 0/1 in this order:
// hard media, dab angle, deformable allowed, jitter, flow, bristle family,
// angle expression, watercolour bristle, liquid-ink bristle, feature size,
// resaturation, blend or oil, palette knife.
std::string classes(const brush_variant& v) {
  const bool answers[] = {dab_type_uses_hard_media(v),
                          dab_type_uses_dab_angle(v),
                          dab_type_allows_deformable_brush(v),
                          dab_type_uses_jitter(v),
                          dab_type_uses_flow(v),
                          dab_type_is_bristle_family(v),
                          dab_type_uses_angle_expression(v),
                          is_watercolor_bristle_dab_type(v),
                          is_liquid_ink_bristle_dab_type(v),
                          variant_uses_feature_size(v),
                          variant_allows_resaturation(v),
                          is_blend_or_digital_oil_dab_type(v),
                          is_palette_knife_dab_type(v)};
  std::string s;
  for (bool b : answers) s.push_back(b ? '1' : '0');
  return s;
}

TEST(VariantPredicatesTest, DabTypeClasses) {
  struct Case {
    int32_t dab_type;
    const char* expected;
  };
  const Case cases[] = {
      {0, "1101001000100"},   // Circular
      {1, "0001000000100"},   // SinglePixel: no angle, no feature size below 4
      {3, "1101001000100"},   // Captured: not deformable
      {4, "1101001001100"},   // Eraser: feature size although below 5
      {5, "0011011001100"},   // CamelHair
      {7, "0011011001101"},   // PaletteKnife
      {11, "0001100000000"},  // LineAirbrush: no feature size, no resaturation
      {12, "0000100000100"},  // Projection
      {16, "0011011011101"},  // LiquidInkPaletteKnife
      {21, "0011011101101"},  // WaterColorPaletteKnife
      {23, "0001100001100"},  // WaterColorAirbrush
      {25, "0011011001110"},  // BlendFlat
      {26, "0000001000010"},  // DigitalOilTool
      {31, "0001000001100"}, {40, "0000000000000"},  // beyond the masks: in no set
      {-1, "0000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(classes(with_dab(c.dab_type)), c.expected) << c.dab_type;
  EXPECT_TRUE(dab_type_uses_brush_model(with_dab(40)));
  EXPECT_FALSE(dab_type_uses_brush_model(with_dab(4)));

  brush_variant hose = with_dab(5);
  hose.stroke_type = 3;
  EXPECT_FALSE(variant_allows_resaturation(hose));

  brush_variant deformable = with_dab(6);
  deformable.behavior_flags = 0x400000;
  EXPECT_TRUE(variant_deformable_brush_on(deformable));
  deformable.dab_type = 26;
  EXPECT_FALSE(variant_deformable_brush_on(deformable));
}

TEST(VariantPredicatesTest, SqueezeLimitsBelowOneMakeTheDabEmpty) {
  brush_variant v;
  EXPECT_FALSE(variant_dab_is_empty(v));
  v.min_y_squeeze = 0.99f;
  EXPECT_TRUE(variant_dab_is_empty(v));
  v.min_y_squeeze = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(variant_dab_is_empty(v));
  v.max_x_squeeze = 0.5f;
  EXPECT_TRUE(variant_dab_is_empty(v));
}

TEST(VariantPredicatesTest, SubtractivePaintingAndCompositeRequirements) {
  struct Case {
    int32_t dab_type;
    int16_t brush_source;
    int16_t stroke_type;
    int16_t pen_type;
    bool subtractive;
    bool composite_1;
    bool composite_0;
  };
  const Case cases[] = {
      {13, 5, 0, 3, true, true, false},     // rendered from a pattern's opacity
      {13, 0, 0, 3, false, false, true},    // another rendered dab: the model decides
      {0, 0, 0, 1, false, false, false},    // FlatOverwrite
      {0, 0, 0, 2, false, false, true},     // Opacity
      {0, 0, 0, 22, true, true, false},     // GrainWetSubtractive
      {4, 0, 0, 39, true, true, false},     // GrainMarkerOpacity counts as subtractive
      {0, 0, 0, 13, false, false, false},   // CloneFlatOverwrite
      {0, 0, 0, 150, false, false, false},  // a plug-in method
      {0, 0, 3, 3, false, false, true},     // image hose
      {6, 0, 0, 3, false, false, true},     // a brush-model dab
  };
  for (const Case& c : cases) {
    brush_variant v = with_dab(c.dab_type);
    v.brush_source = c.brush_source;
    v.stroke_type = c.stroke_type;
    v.pen_type = c.pen_type;
    SCOPED_TRACE(testing::Message() << c.dab_type << "/" << c.pen_type);
    EXPECT_EQ(variant_paints_subtractively(v), c.subtractive);
    const BrushCompositeRequirements r = composite_requirements_of(v);
    EXPECT_EQ(r.composite_1, c.composite_1);
    EXPECT_EQ(r.composite_0, c.composite_0);
  }
}

// The current variant is the engine host's record.
TEST(VariantPredicatesTest, CurrentVariantValues) {
  register_engine_globals();
  ASSERT_NE(engine_current_variant(), nullptr);
  brush_variant& v = *engine_current_variant();
  v.pen_type = kPenOpacity;
  update_brush_composite_requirements();
  EXPECT_FALSE(brush_requires_composite_1());
  EXPECT_TRUE(brush_requires_composite_0());

  v.radius = 10.0f;
  v.thinness = 1.0f;
  v.profile = 2;
  EXPECT_NEAR(variant_dab_area(), 78.54f, 0.005f);
  EXPECT_EQ(variant_profile(), 2);
  v.profile = 1;
  EXPECT_NEAR(variant_dab_area(), 3.141592653589793 * 6.25, 1e-4);
  v.profile = 9;
  v.thinness = 0.5f;
  EXPECT_NEAR(variant_dab_area(), 3.141592653589793 * 50.0, 1e-3);

  set_brush_control_flags(0x80000001u);
  set_brush_control_flags2(0x100u);
  EXPECT_EQ(v.brush_control_flags, 0x80000001u);
  EXPECT_EQ(get_brush_control_flags(), 0x80000001u);
  EXPECT_EQ(get_brush_control_flags2(), 0x100u);
}

TEST(VariantPredicatesTest, SliderWholeNumbers) {
  struct Case {
    int32_t value;
    const char* text;
  };
  const Case cases[] = {{98304, "2"},   {32767, "0"},         {32768, "1"},
                        {0, "0"},       {-32768, "0"},        {-32769, "-1"},
                        {-98304, "-1"}, {INT32_MAX, "32768"}, {INT32_MIN, "-32768"}};
  for (const Case& c : cases) {
    unsigned char text[256] = {};
    format_slider_whole_number(c.value, text);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text + 1), text[0]), c.text) << c.value;
  }
}

}  // namespace

namespace {

TEST(VariantPredicatesTest, QuitReleasesTheEngineBuffers) {
  register_engine_globals();
  alloc_engine_scratch();
  ASSERT_TRUE(current_engine_scratch().allocated);
  release_brush_engine_buffers();
  EXPECT_FALSE(current_engine_scratch().allocated);
  EXPECT_EQ(current_engine_scratch().thread_row_buffers, nullptr);
}

}  // namespace
