#include "BrushEngine/stroke/VariantPredicates.h"

#include <charconv>
#include <cstring>
#include <initializer_list>

#include "BrushEngine/dabs/EngineScratch.h"
#include "BrushEngine/host/EngineState.h"

namespace {

constexpr uint32_t mask_of(std::initializer_list<int> dab_types) {
  uint32_t mask = 0;
  for (int t : dab_types) mask |= 1u << t;
  return mask;
}
constexpr uint32_t mask_range(int first, int last) {
  uint32_t mask = 0;
  for (int t = first; t <= last; ++t) mask |= 1u << t;
  return mask;
}

// The bristle forms: camel hair, flat, palette knife and bristle spray, in
// every medium that has them.
constexpr uint32_t mask_of_bristle_forms(DabMedium medium) {
  uint32_t mask = 0;
  for (int t = 0; t < kDabTypeCount; ++t)
    if (dab_type_has_medium(t, medium) &&
        (dab_type_has_form(t, DabForm::kCamelHair) || dab_type_has_form(t, DabForm::kFlat) ||
         dab_type_has_form(t, DabForm::kPaletteKnife) ||
         dab_type_has_form(t, DabForm::kBristleSpray)))
      mask |= 1u << t;
  return mask;
}

constexpr uint32_t kHardMedia = mask_of({kDabCircular, kDabCaptured, kDabEraser});
constexpr uint32_t kWatercolorBristle = mask_of_bristle_forms(DabMedium::kWatercolour);
constexpr uint32_t kLiquidInkBristle = mask_of_bristle_forms(DabMedium::kLiquidInk);
constexpr uint32_t kBristleFamily = mask_of_bristle_forms(DabMedium::kDry) | kLiquidInkBristle |
                                    kWatercolorBristle | mask_of_bristle_forms(DabMedium::kBlend);
constexpr uint32_t kNoJitter = mask_of({kDabProjection, kDabRendered, kDabDigitalOilTool});
constexpr uint32_t kFlow =
    mask_of({kDabBristleSpray, kDabAirbrush, kDabPixelAirbrush, kDabLineAirbrush, kDabProjection,
             kDabLiquidInkAirbrush, kDabWaterColorAirbrush});
constexpr uint32_t kAngleExpression =
    mask_of({kDabCircular, kDabCaptured, kDabEraser, kDabCamelHair, kDabFlat, kDabPaletteKnife,
             kDabLiquidInkCamelHair, kDabLiquidInkFlat, kDabLiquidInkPaletteKnife,
             kDabWaterColorCamelHair, kDabWaterColorFlat, kDabWaterColorPaletteKnife,
             kDabBlendCamelHair, kDabBlendFlat, kDabDigitalOilTool});
// The eraser and every brush-model type up to the last bit, known or not,
// except the pixel and line airbrushes, the projection, the rendered dab and
// the digital-oil tool.
constexpr uint32_t kFeatureSize =
    mask_of({kDabEraser}) |
    (mask_range(kDabCamelHair, 31) & ~mask_of({kDabPixelAirbrush, kDabLineAirbrush, kDabProjection,
                                               kDabRendered, kDabDigitalOilTool}));
constexpr uint32_t kNoResaturation = mask_of({kDabLineAirbrush, kDabDigitalOilTool});

// Membership of a dab type in a set; types outside 0-31 are in none (a
// negative one included: it would not name a bit).
bool in_set(const brush_variant& v, uint32_t mask) {
  return v.dab_type >= 0 && v.dab_type < 32 && (mask & (1u << v.dab_type)) != 0;
}

constexpr int16_t kImageHoseStroke = 3;
constexpr int16_t kPatternOpacitySource = 5;

// The subtractive methods: Subtractive, GrainPenSubtractive, the bandpass
// subtractives, RemoveDensity to WetDiffuseSubtractive, and
// GrainDigitalWetSubtractive to GrainMarkerOpacity.
bool subtractive_method(int32_t pen) {
  return pen == kPenSubtractive || pen == kPenGrainPenSubtractive ||
         pen == kPenGrainBandpassSubtractive || pen == kPenBandpassSubtractive ||
         (pen >= kPenRemoveDensity && pen <= kPenWetDiffuseSubtractive) ||
         (pen >= kPenGrainDigitalWetSubtractive && pen <= kPenGrainMarkerOpacity);
}
// The covering methods that want the ordinary composite.
bool covering_method(int32_t pen) {
  return pen == kPenOpacity || pen == kPenGrainFlatOpacity || pen == kPenGrainOpacity ||
         pen == kPenGrainThresholdOverwrite || pen == kPenGrainBandpassOpacity ||
         pen == kPenCloneOpacity || pen == kPenGrainCloneOpacity ||
         pen == kPenGrainCloneBandpassOpacity;
}

// A classic dab, or a rendered dab painting from a pattern's opacity: the
// method decides. Image hoses and the other brush-model dabs do not.
bool method_decides(const brush_variant& v) {
  if (v.stroke_type == kImageHoseStroke) return false;
  return is_classic_dab_type(v.dab_type) ||
         (v.dab_type == kDabRendered && v.brush_source == kPatternOpacitySource);
}

BrushCompositeRequirements& composite_state() {
  static BrushCompositeRequirements state;
  return state;
}

}  // namespace

bool dab_type_uses_hard_media(const brush_variant& v) {
  return in_set(v, kHardMedia);
}
// Not the single pixel or static bristle, and below 5: the hard-media set.
bool dab_type_uses_dab_angle(const brush_variant& v) {
  return in_set(v, kHardMedia);
}
bool dab_type_allows_deformable_brush(const brush_variant& v) {
  return in_set(v, kBristleFamily);
}
bool dab_type_uses_jitter(const brush_variant& v) {
  return in_set(v, ~kNoJitter);
}
bool dab_type_uses_flow(const brush_variant& v) {
  return in_set(v, kFlow);
}
bool dab_type_is_bristle_family(const brush_variant& v) {
  return in_set(v, kBristleFamily);
}
bool dab_type_uses_angle_expression(const brush_variant& v) {
  return in_set(v, kAngleExpression);
}
bool is_watercolor_bristle_dab_type(const brush_variant& v) {
  return in_set(v, kWatercolorBristle);
}
bool is_liquid_ink_bristle_dab_type(const brush_variant& v) {
  return in_set(v, kLiquidInkBristle);
}
bool variant_uses_feature_size(const brush_variant& v) {
  return in_set(v, kFeatureSize);
}
bool variant_allows_resaturation(const brush_variant& v) {
  return v.stroke_type != kImageHoseStroke && in_set(v, ~kNoResaturation);
}
bool variant_deformable_brush_on(const brush_variant& v) {
  return (v.behavior_flags & kDeformableBrushFlag) != 0 && dab_type_allows_deformable_brush(v);
}
bool variant_dab_is_empty(const brush_variant& v) {
  return v.max_x_squeeze < 1.0f || v.max_y_squeeze < 1.0f || v.min_x_squeeze < 1.0f ||
         v.min_y_squeeze < 1.0f;
}

bool variant_paints_subtractively(const brush_variant& v) {
  return method_decides(v) && subtractive_method(v.pen_type);
}

BrushCompositeRequirements composite_requirements_of(const brush_variant& v) {
  if (!method_decides(v)) return {false, true};
  if (subtractive_method(v.pen_type)) return {true, false};
  if (covering_method(v.pen_type)) return {false, true};
  return {false, false};
}

void update_brush_composite_requirements() {
  const brush_variant* v = engine_current_variant();
  composite_state() = v != nullptr ? composite_requirements_of(*v) : BrushCompositeRequirements{};
}
bool brush_requires_composite_1() {
  return composite_state().composite_1;
}
bool brush_requires_composite_0() {
  return composite_state().composite_0;
}

float dab_area_of(const brush_variant& v) {
  double k = 1.0;
  if (v.profile == 1) k = 0.25;
  if (v.profile == 2 || v.profile == 3) k = 0.5;
  if (v.profile == 4) k = 0.75;
  const double r = static_cast<double>(v.radius) * k;
  return static_cast<float>(3.141592653589793 * r * r * static_cast<double>(v.thinness));
}

float variant_dab_area() {
  const brush_variant* v = engine_current_variant();
  return v != nullptr ? dab_area_of(*v) : 0.0f;
}

int16_t variant_profile() {
  const brush_variant* v = engine_current_variant();
  return v != nullptr ? static_cast<int16_t>(v->profile) : 0;
}

uint32_t get_brush_control_flags() {
  const brush_variant* v = engine_current_variant();
  return v != nullptr ? v->brush_control_flags : 0;
}
void set_brush_control_flags(uint32_t flags) {
  if (brush_variant* v = engine_current_variant()) v->brush_control_flags = flags;
}
uint32_t get_brush_control_flags2() {
  const brush_variant* v = engine_current_variant();
  return v != nullptr ? v->brush_control_flags2 : 0;
}
void set_brush_control_flags2(uint32_t flags) {
  if (brush_variant* v = engine_current_variant()) v->brush_control_flags2 = flags;
}

void format_slider_whole_number(int32_t value, unsigned char text[256]) {
  // In 64 bits so that values near the top do not overflow on the rounding
  // add; the shift floors, so halves round up.
  const int64_t whole = (static_cast<int64_t>(value) + 32768) >> 16;
  char digits[16];
  const auto result = std::to_chars(digits, digits + sizeof digits, whole);
  const size_t n = static_cast<size_t>(result.ptr - digits);
  text[0] = static_cast<unsigned char>(n);
  std::memcpy(text + 1, digits, n);
}

void release_brush_engine_buffers() {
  free_brush_engine_buffers();
}

void reset_variant_predicates_for_tests() {
  composite_state() = BrushCompositeRequirements{};
}
