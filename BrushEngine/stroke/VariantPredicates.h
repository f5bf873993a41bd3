// Variant predicates and derived values: the classes of dab type, stroke
// type and method that decide which brush controls apply and how a stroke
// treats its target, the two composite requirements of the brush-caution
// check, a dab-area estimate, the brush-control visibility words of the
// current variant, and the small helpers of the brush-control module.
//
// The dab-type sets are 32-bit masks (bit n for dab type n); a dab type
// outside 0-31 belongs to none of them, negated sets included. The
// blend, flat and palette-knife families are in BrushVariant.h.
//
// Main thread only: the composite requirements are process-wide.
#pragma once

#include <cstdint>

#include "BrushEngine/host/BrushVariant.h"

// The behaviour flag that turns a variant's deformable brush on.
inline constexpr uint32_t kDeformableBrushFlag = 0x400000;

// --- Dab-type sets.
// Any type above the classic ones, known or not.
inline bool dab_type_uses_brush_model(const brush_variant& v) {
  return is_brush_model_dab_type(v.dab_type);
}
bool dab_type_uses_hard_media(const brush_variant& v);
bool dab_type_uses_dab_angle(const brush_variant& v);
bool dab_type_allows_deformable_brush(const brush_variant& v);
bool dab_type_uses_jitter(const brush_variant& v);
bool dab_type_uses_flow(const brush_variant& v);
bool dab_type_is_bristle_family(const brush_variant& v);
bool dab_type_uses_angle_expression(const brush_variant& v);
bool is_watercolor_bristle_dab_type(const brush_variant& v);
bool is_liquid_ink_bristle_dab_type(const brush_variant& v);
// Dab type 4 (the eraser), or 5 and above except the airbrush, projection,
// rendered and digital-oil types.
bool variant_uses_feature_size(const brush_variant& v);
// Not an image hose, and not the line airbrush or digital oil.
bool variant_allows_resaturation(const brush_variant& v);
// The deformable-brush flag on a dab type that allows it.
bool variant_deformable_brush_on(const brush_variant& v);
// Some squeeze limit below 1 (a value that is not a number is not below).
bool variant_dab_is_empty(const brush_variant& v);

// --- Derived values.
// Whether a stroke of the variant removes colour (subtractive methods of a
// classic dab, or of a rendered dab from a pattern's opacity); never for
// an image hose.
bool variant_paints_subtractively(const brush_variant& v);

// The composite methods the target layer should use for the variant:
// `composite_1` for the subtractive methods, `composite_0` for the
// ordinary covering ones and every brush-model dab.
struct BrushCompositeRequirements {
  bool composite_1 = false;
  bool composite_0 = false;
};
BrushCompositeRequirements composite_requirements_of(const brush_variant& v);
// Sets both requirements from the current variant (both false without one).
void update_brush_composite_requirements();
bool brush_requires_composite_1();
bool brush_requires_composite_0();

// pi * r * r * thinness, r the radius scaled by the profile's share of a
// full dab, in square pixels.
float dab_area_of(const brush_variant& v);
// The same for the current variant; 0 without one.
float variant_dab_area();
// The current variant's "profile"; 0 without one.
int16_t variant_profile();

// The current variant's brush-control visibility words; reads give 0 and
// writes do nothing without a current variant.
uint32_t get_brush_control_flags();
void set_brush_control_flags(uint32_t flags);
uint32_t get_brush_control_flags2();
void set_brush_control_flags2(uint32_t flags);

// --- Helpers of the brush-control module.
// The label of a slider that shows whole numbers: the 16.16 value rounded
// to the nearest whole number, as a length-prefixed string in `text`.
void format_slider_whole_number(int32_t value, unsigned char text[256]);
// At quit: the engine's global buffers.
void release_brush_engine_buffers();
template <class T>
T* pass_through_ptr(T* p) {
  return p;
}

void reset_variant_predicates_for_tests();
