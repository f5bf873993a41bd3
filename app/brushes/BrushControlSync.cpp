#include "app/brushes/BrushControlSync.h"

#include <initializer_list>

#include "BrushEngine/dabs/MultiColorLoading.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "app/brushes/BrushControlGroups.h"
#include "app/brushes/BrushControlMembers.h"
#include "app/brushes/BrushControlPredicates.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushDabTypeControls.h"
#include "app/brushes/BrushMediaControls.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushWetControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/MethodPopups.h"
#include "app/document/layers/LayerControls.h"
#include "app/services/DataSourceBridge.h"

namespace control_sync {

struct SyncState {
  uint8_t in_progress = 0;
};
SyncState& sync_state() {
  static SyncState state;
  return state;
}

constexpr int8_t kDirection = 3;

void value(int32_t id, int32_t v) {
  set_data_source_value(id, v, false);
}
void cell(int32_t id, int32_t v) {
  notify_data_source(id, v, 0);
}
void state(int32_t id, bool on) {
  notify_data_source_flag(id, on);
}
void enable(bool enabled, std::initializer_list<int32_t> ids, bool flag = false) {
  for (int32_t id : ids) enable_data_source(enabled, id, flag);
}
void menu_item(int16_t menu, int16_t item, bool enabled) {
  enable_menu_item(menu, item, enabled);
}
int32_t bit(uint32_t flags, uint32_t mask) {
  return (flags & mask) != 0 ? 1 : 0;
}

// The dab-type classes, evaluated once per pass.
struct Classes {
  bool model, angle, angle_expression, jitter, grain, resaturation, feature, flow, bristle,
      liquid_ink_bristle, blend, palette_knife, hard_media, deformable_allowed, deformable_on,
      squeezed, liquid_ink, watercolour, wet_method;
  bool classic, hose, mode2, volume, resat, depth;
};

Classes classes_of(const brush_variant& v) {
  Classes c{};
  c.model = dab_type_uses_brush_model(v);
  c.angle = dab_type_uses_dab_angle(v);
  c.angle_expression = dab_type_uses_angle_expression(v);
  c.jitter = dab_type_uses_jitter(v);
  c.grain = variant_uses_grain(v);
  c.resaturation = variant_allows_resaturation(v);
  c.feature = variant_uses_feature_size(v);
  c.flow = dab_type_uses_flow(v);
  c.bristle = dab_type_is_bristle_family(v);
  c.liquid_ink_bristle = is_liquid_ink_bristle_dab_type(v);
  c.blend = is_blend_or_digital_oil_dab_type(v);
  c.palette_knife = is_palette_knife_dab_type(v);
  c.hard_media = dab_type_uses_hard_media(v);
  c.deformable_allowed = dab_type_allows_deformable_brush(v);
  c.deformable_on = variant_deformable_brush_on(v);
  c.squeezed = variant_dab_is_empty(v);
  c.liquid_ink = is_liquid_ink_dab_type(v.dab_type);
  c.watercolour = is_watercolor_dab_type(v.dab_type);
  c.wet_method = v.pen_type >= 35 && v.pen_type <= 39;
  c.classic = !c.model;
  c.hose = v.stroke_type == 3;
  c.mode2 = current_brush_mode_code() == 2;
  c.volume = c.liquid_ink || v.dab_type == kDabEraser;
  c.resat = c.resaturation && !c.mode2;
  c.depth = (v.z_drawing_mask & kDrawDepth) != 0;
  return c;
}

void enable_bristle_controls(bool enabled) {
  enable(enabled, {5, 6, 8, 9});
}

// Steps 4 to 7: selectors, inverts, nozzle ranks and the direction sliders'
// enabling.
void sync_expressions(const brush_variant& v, const Classes& c) {
  const bool bleed = !c.hose && !c.mode2 && !c.blend;
  const bool angle = c.angle || c.angle_expression;
  value(176, v.radius_animator - 1);
  value(170, v.jitter_animator - 1);
  enable(c.jitter, {170});
  value(172, v.opacity_animator - 1);
  value(168, v.grain_animator - 1);
  enable(c.grain, {168});
  value(160, v.graduation_animator - 1);
  enable(c.classic && !c.hose, {160, 161});
  value(156, v.angle_animator - 1);
  enable(angle, {156});
  value(174, v.resat_animator - 1);
  enable(c.resat, {174});
  value(158, v.bleed_animator - 1);
  enable(bleed, {158});
  value(164, v.feature_size_animator - 1);
  enable(c.feature, {164});
  value(166, v.flow_animator - 1);
  enable(c.flow, {166});
  value(162, v.depth_animator - 1);
  enable(c.depth, {162});
  value(178, v.volume_animator - 1);
  enable(c.volume, {178});

  const uint32_t f = v.behavior_flags;
  value(177, bit(f, 0x8));
  value(171, bit(f, 0x80));
  enable(c.jitter, {171});
  value(173, bit(f, 0x100));
  value(169, bit(f, 0x200));
  enable(c.grain, {169});
  value(161, bit(f, 0x400));
  enable(c.classic && !c.hose, {161});
  value(157, bit(f, 0x800));
  enable(angle, {157});
  value(175, bit(f, 0x1000));
  enable(c.resat, {175});
  value(159, bit(f, 0x2000));
  enable(bleed, {159});
  value(165, bit(f, 0x4000));
  enable(c.feature, {165});
  value(167, bit(f, 0x8000));
  enable(c.flow, {167});
  value(163, bit(f, 0x10000));
  enable(c.depth, {163});

  value(236, v.rank1_animator - 1);
  enable(c.hose, {236});
  value(238, v.rank2_animator - 1);
  enable(c.hose, {238});
  value(240, v.rank3_animator - 1);
  enable(c.hose, {240});
  state(237, bit(f, 0x20000));
  enable(c.hose, {237});
  state(239, bit(f, 0x40000));
  enable(c.hose, {239});
  state(241, bit(f, 0x80000));
  enable(c.hose, {241});
  state(179, bit(f, 0x100000));
  enable(c.volume, {179});

  auto direction = [](int8_t selector) { return selector == kDirection; };
  enable(direction(v.opacity_animator), {37}, true);
  enable(direction(v.radius_animator), {40}, true);
  enable(c.jitter && direction(v.jitter_animator), {36});
  enable(c.grain && direction(v.grain_animator), {35});
  enable(!c.hose && c.classic && direction(v.graduation_animator), {31});
  enable(angle && direction(v.angle_animator), {29});
  enable(c.resat && direction(v.resat_animator), {39});
  const bool bleed_direction = !c.hose && direction(v.bleed_animator) && !c.mode2;
  enable(bleed_direction, {30});
  enable(c.feature && direction(v.feature_size_animator), {33});
  enable(c.flow && direction(v.flow_animator), {34});
  enable(c.depth && direction(v.depth_animator), {32});
  enable(c.volume && direction(v.volume_animator), {41});
  enable(bleed_direction, {30});
  enable(c.hose && (direction(v.rank1_animator) || direction(v.rank2_animator) ||
                    direction(v.rank3_animator)),
         {38});
}

// Step 9: dab type, brush source and their menus.
void sync_dab_type(const brush_variant& v) {
  value(155, v.dab_type);
  for (int16_t item = 6; item <= 27; ++item) menu_item(kBrushMenuDabType, item, v.stroke_type == 0);
  value(84, v.brush_source);
  enable(v.dab_type >= kDabLineAirbrush && v.dab_type <= kDabRendered, {84});
  int16_t enabled_items = 0;
  if (v.dab_type == kDabLineAirbrush) enabled_items = 2;
  if (v.dab_type == kDabProjection) enabled_items = 5;
  if (v.dab_type == kDabRendered) enabled_items = 6;
  if (enabled_items != 0)
    for (int16_t item = 1; item <= 6; ++item)
      menu_item(kBrushMenuBrushSource, item, item <= enabled_items);
  enable_bristle_controls(v.dab_type == kDabStaticBristle);
  enable(false, {19});
}

// Step 10.
void sync_size_to_well(const brush_variant& v, const Classes& c) {
  const BrushControlState& s = brush_control_state();
  cell(80, s.size);
  cell(81, s.size_plus_minus);
  enable(!c.palette_knife, {81});
  cell(82, s.size_step);
  enable(v.dab_type != kDabSinglePixel && c.classic && !c.hose, {82});
  cell(10, s.angle);
  enable(c.angle, {10});
  cell(11, s.angle_range);
  enable(c.angle, {11});
  cell(13, s.angle_step);
  enable(c.angle, {13});
  cell(12, s.squeeze);
  enable(c.angle && !c.squeezed, {12});
  value(87, brush_tip_index());
  enable(c.deformable_on || (v.dab_type != kDabSinglePixel && !c.bristle), {87});
  value(397, oil_tip_index());
  enable(c.deformable_on || c.blend, {397});
  cell(154, s.spacing);
  enable(c.classic || c.liquid_ink_bristle, {154});
  cell(153, s.min_spacing);
  enable(c.classic || c.liquid_ink_bristle, {153});
  value(306, v.stroke_type);
  for (int16_t item = 2; item <= 4; ++item) menu_item(kBrushMenuStrokeType, item, c.classic);
  state(113, v.continuous_time_deposition != 0);
  enable(!c.blend, {113});
  cell(9, s.bristle_thickness);
  cell(5, s.clumpiness);
  cell(6, s.hair_scale);
  cell(8, s.scale_size);
  enable_bristle_controls(v.dab_type == kDabStaticBristle);
  cell(152, s.jitter);
  enable(c.jitter, {152});
  cell(98, s.clone_jitter_amount);
  cell(101, s.clone_jitter_time);
  state(50, bit(v.behavior_flags, 0x4) != 0);
  enable(c.grain, {50});
  state(100, bit(v.behavior_flags, 0x10) != 0);
  cell(79, s.resaturation);
  enable(c.resat, {79});
  cell(14, s.bleed);
  enable(!c.hose && !c.mode2 && !c.blend, {14});
  cell(44, s.dryout);
  enable(c.classic && !c.hose && !c.mode2, {44});
  value(kSourceMultiColorLoading, bit(v.behavior_flags, 0x200000));
  value(kSourceTwoDimensionalWell, bit(v.behavior_flags, kTwoDimensionalWellFlag));
  const bool well = c.classic && !c.hose && !c.mode2;
  enable(well, {kSourceTwoDimensionalWell});
  enable(well && multi_color_loading_available(v, current_brush_mode_code()),
         {kSourceMultiColorLoading});
}

// Step 11.
void sync_watercolour(const brush_variant& v, const Classes& c) {
  const BrushControlState& s = brush_control_state();
  const bool wet = v.wet != 0 || c.watercolour;
  if (wet) {
    cell(90, s.wetness);
    cell(76, s.pickup);
    cell(45, s.dry_rate);
    cell(46, s.evaporation_threshold);
    cell(28, s.diffusion_amount);
    cell(20, s.capillary_factor);
    cell(51, s.grain_soak_in);
    cell(27, s.diffuse_direction_amount);
    state(25, v.diffuse_accurate != 0);
    state(26, v.delayed_diffuse != 0);
    state(kSourceWindDirection, false);
    publish_wind_direction_text(false);
  }
  enable(wet, {90, 76, 45, 46, 28, 20, 51, 346, 347, 27, 25, 26});
}

// Step 12.
void sync_rake_to_cubic(const brush_variant& v, const Classes& c) {
  const BrushControlState& s = brush_control_state();
  cell(7, s.bristle_number);
  cell(281, s.rake_contact_angle);
  cell(280, s.rake_brush_scale);
  cell(284, s.rake_turn);
  state(282, v.pressure_radius != 0);
  state(283, bit(v.behavior_flags, 0x20) != 0);
  enable(c.classic && v.stroke_type == 2, {280, 281, 282, 283, 284});
  cell(75, s.opacity);
  cell(49, s.grain);
  enable(c.grain, {49});
  value(326, v.clone_sample);
  brush_colour_controls_changed(0, 0);
  cell(149, s.hue_variability);
  cell(150, s.saturation_variability);
  cell(151, s.value_variability);
  // Shown, not recorded: selecting a variant adds nothing to a session.
  apply_color_variability_type(v.color_variability_type, false);
  enable(!c.hose, {111});
  auto brush_tool = brush_tool_services().current_tool_is_brush;
  const bool clone_colour = v.clone_sample != 0 && brush_tool != nullptr && brush_tool();
  enable(!clone_colour, {136, 4});
  state(391, clone_colour);
  cell(85, s.spread);
  cell(58, s.min_spread);
  cell(48, s.flow);
  cell(57, s.min_flow);
  enable(c.flow, {85, 58, 48, 57});
  cell(62, s.mouse_pressure);
  cell(63, s.mouse_tilt);
  cell(61, s.mouse_bearing);
  cell(64, s.mouse_wheel);
  cell(47, s.feature_size);
  enable(c.feature, {47});
  cell(24, s.damping);
  enable(!c.blend, {24});
  cell(230, s.cubic_intermediates);
  enable(!c.blend, {230});
}

// Steps 13 to 17.
void sync_direction_to_oil(const brush_variant& v, const Classes& c) {
  const BrushControlState& s = brush_control_state();
  // Sources in the order of the cells (angle .. volume).
  constexpr int32_t kDirectionSources[kDirectionCells] = {29, 30, 31, 32, 33, 34, 35,
                                                          36, 37, 38, 39, 40, 41};
  // The published order: angle, bleed, colour, depth, feature, grain,
  // jitter, opacity, rank, resaturation, size, flow, volume.
  constexpr int kOrder[kDirectionCells] = {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 5, 12};
  for (int i : kOrder) cell(kDirectionSources[i], s.direction[i]);

  value(216, impasto_draw_to_index());
  value(215, impasto_depth_method_index());
  state(217, (v.z_drawing_mask & kDrawInvert) != 0);
  state(218, (v.z_drawing_mask & kDrawSubtract) != 0);
  cell(214, s.impasto_depth);
  cell(219, s.impasto_smoothing);
  cell(220, s.impasto_plow);
  enable_impasto_depth_controls();

  cell(83, s.smoothness);
  cell(89, s.volume);
  cell(59, s.min_volume);
  value(52, liquid_ink_type_index());
  cell(56, s.min_feature_size);
  cell(78, s.random_volume);
  cell(77, s.random_size);
  cell(16, s.bristle_fraction);
  cell(18, s.bristle_random_volume);
  cell(17, s.bristle_random_size);
  enable(c.volume, {83, 89, 59, 52, 56, 78, 77, 16, 18, 17});

  cell(344, s.post_diffuse);
  cell(345, s.wet_fringe);
  enable(c.wet_method, {344, 345});

  for (int i = 0; i < kOilCells; ++i) cell(66 + i, s.oil[i]);
  state(74, v.oil_dirty_mode != 0);
  state(73, v.oil_subtractive != 0);
  enable(c.blend, {66, 67, 68, 69, 70, 71, 72, 74, 73});
}

// Steps 19 and 20.
void sync_boost_and_hard_media(const Classes& c) {
  const BrushControlState& s = brush_control_state();
  cell(15, s.boost);
  enable(c.model, {15});
  value(432, c.deformable_on ? 1 : 0);
  enable(c.deformable_allowed, {432});
  for (int i = 0; i < kDeformableCells; ++i) {
    cell(433 + i, s.deformable[i]);
    enable(c.deformable_allowed, {433 + i});
  }
  for (int i = 0; i < kSqueezeCells; ++i) {
    cell(481 + i, s.squeeze_values[i]);
    enable(c.hard_media, {481 + i});
  }
}

}  // namespace control_sync

void sync_brush_controls_from_variant() {
  using namespace control_sync;
  SyncState& st = sync_state();
  const uint8_t saved = st.in_progress;
  st.in_progress = 1;
  load_engine_params_from_variant();
  brush_caution_changed();
  const brush_variant& v = current_brush_variant();
  const Classes c = classes_of(v);
  sync_expressions(v, c);
  notify_data_source_flag(23, false);
  brush_ghost_outdated();
  enable(v.stroke_type == 1 || v.stroke_type == 2, {7});
  sync_dab_type(v);
  sync_size_to_well(v, c);
  sync_watercolour(v, c);
  sync_rake_to_cubic(v, c);
  sync_direction_to_oil(v, c);
  st.in_progress = saved;
  sync_boost_and_hard_media(c);
}

bool brush_controls_sync_in_progress() {
  return control_sync::sync_state().in_progress != 0;
}

void reset_brush_control_sync_for_tests() {
  control_sync::sync_state() = control_sync::SyncState{};
}
