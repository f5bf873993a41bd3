// The dab types: the values of a variant's "dab-type" (its stored number,
// which the names below keep), and the families they fall into.
//
// Each dab type pairs a medium (dry, liquid ink, watercolour, the blends)
// with a form. The classic forms (0 to 4) paint through the classic dab path;
// every other form is painted by a brush model, and the brush-model registry
// (BrushEngine/models/BrushModelRegistry.h) names the types each model serves
// by these names: the bristle model paints the camel-hair and flat forms of
// every medium, the knife model the palette knives, the spray model the
// bristle sprays, the spatter model the airbrush forms, and the projection,
// rendered, blend and digital-oil forms have a model each. The family
// predicates below answer from this one table, so the families are spelled
// once instead of in numbers at every caller.
#pragma once

#include <cstdint>

enum DabType : int16_t {
  kDabCircular = 0,
  kDabSinglePixel = 1,
  kDabStaticBristle = 2,
  kDabCaptured = 3,
  kDabEraser = 4,
  kDabCamelHair = 5,
  kDabFlat = 6,
  kDabPaletteKnife = 7,
  kDabBristleSpray = 8,
  kDabAirbrush = 9,
  kDabPixelAirbrush = 10,
  kDabLineAirbrush = 11,
  kDabProjection = 12,
  kDabRendered = 13,
  kDabLiquidInkCamelHair = 14,
  kDabLiquidInkFlat = 15,
  kDabLiquidInkPaletteKnife = 16,
  kDabLiquidInkBristleSpray = 17,
  kDabLiquidInkAirbrush = 18,
  kDabWaterColorCamelHair = 19,
  kDabWaterColorFlat = 20,
  kDabWaterColorPaletteKnife = 21,
  kDabWaterColorBristleSpray = 22,
  kDabWaterColorAirbrush = 23,
  kDabBlendCamelHair = 24,
  kDabBlendFlat = 25,
  kDabDigitalOilTool = 26,
};
inline constexpr int32_t kDabTypeCount = 27;

enum class DabMedium : uint8_t { kDry, kLiquidInk, kWatercolour, kBlend };

enum class DabForm : uint8_t {
  kCircular,
  kSinglePixel,
  kStaticBristle,
  kCaptured,
  kEraser,
  kCamelHair,
  kFlat,
  kPaletteKnife,
  kBristleSpray,
  kAirbrush,
  kPixelAirbrush,
  kLineAirbrush,
  kProjection,
  kRendered,
  kDigitalOilTool,
};

struct DabTypeFamily {
  DabMedium medium;
  DabForm form;
};

namespace dab_types_detail {
using M = DabMedium;
using F = DabForm;
inline constexpr DabTypeFamily kFamilies[kDabTypeCount] = {
    {M::kDry, F::kCircular},
    {M::kDry, F::kSinglePixel},
    {M::kDry, F::kStaticBristle},
    {M::kDry, F::kCaptured},
    {M::kDry, F::kEraser},
    {M::kDry, F::kCamelHair},
    {M::kDry, F::kFlat},
    {M::kDry, F::kPaletteKnife},
    {M::kDry, F::kBristleSpray},
    {M::kDry, F::kAirbrush},
    {M::kDry, F::kPixelAirbrush},
    {M::kDry, F::kLineAirbrush},
    {M::kDry, F::kProjection},
    {M::kDry, F::kRendered},
    {M::kLiquidInk, F::kCamelHair},
    {M::kLiquidInk, F::kFlat},
    {M::kLiquidInk, F::kPaletteKnife},
    {M::kLiquidInk, F::kBristleSpray},
    {M::kLiquidInk, F::kAirbrush},
    {M::kWatercolour, F::kCamelHair},
    {M::kWatercolour, F::kFlat},
    {M::kWatercolour, F::kPaletteKnife},
    {M::kWatercolour, F::kBristleSpray},
    {M::kWatercolour, F::kAirbrush},
    {M::kBlend, F::kCamelHair},
    {M::kBlend, F::kFlat},
    {M::kBlend, F::kDigitalOilTool},
};
}  // namespace dab_types_detail

// Whether a stored number names a dab type at all.
constexpr bool is_known_dab_type(int32_t t) {
  return t >= 0 && t < kDabTypeCount;
}
constexpr bool dab_type_has_medium(int32_t t, DabMedium medium) {
  return is_known_dab_type(t) && dab_types_detail::kFamilies[t].medium == medium;
}
constexpr bool dab_type_has_form(int32_t t, DabForm form) {
  return is_known_dab_type(t) && dab_types_detail::kFamilies[t].form == form;
}

// The classic dab path's types (below the first brush model's); any number
// from there up, a type of a later version included, is a brush model's.
constexpr bool is_classic_dab_type(int32_t t) {
  return t <= kDabEraser;
}
constexpr bool is_brush_model_dab_type(int32_t t) {
  return t > kDabEraser;
}

constexpr bool is_liquid_ink_dab_type(int32_t t) {
  return dab_type_has_medium(t, DabMedium::kLiquidInk);
}
constexpr bool is_watercolor_dab_type(int32_t t) {
  return dab_type_has_medium(t, DabMedium::kWatercolour);
}
// "BlendCamelHair", "BlendFlat", "DigitalOilTool".
constexpr bool is_blend_or_digital_oil_dab_type(int32_t t) {
  return dab_type_has_medium(t, DabMedium::kBlend);
}
constexpr bool is_flat_dab_type(int32_t t) {
  return dab_type_has_form(t, DabForm::kFlat);
}
constexpr bool is_palette_knife_dab_type(int32_t t) {
  return dab_type_has_form(t, DabForm::kPaletteKnife);
}
constexpr bool is_bristle_spray_dab_type(int32_t t) {
  return dab_type_has_form(t, DabForm::kBristleSpray);
}

// The families of methods the "Brush Method" pop-up offers (0 to 9).
enum class MethodCategory : int16_t {
  kSubtractive = 0,
  kCover = 1,
  kEraser = 2,
  kDrop = 3,
  kCoverShared = 4,  // shows the cover family's methods under its own id
  kClone = 5,
  kWet = 6,
  kDigitalWet = 7,
  kMarker = 8,
  kPlugin = 9,
};
