#include "app/brushes/BrushDabTypeControls.h"

#include <initializer_list>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/dabs/MultiColorLoading.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "app/brushes/BrushControlGroups.h"
#include "app/brushes/BrushControlPredicates.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushMediaControls.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushWetControls.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/MethodPopups.h"
#include "app/document/layers/LayerControls.h"
#include "app/services/DataSourceBridge.h"

namespace dab_type_controls {

constexpr int16_t kDabTypeIndex = 57;
constexpr int16_t kStrokeTypeIndex = 58;
constexpr int16_t kBrushTipIndex = 32;
constexpr int16_t kBrushSourceIndex = 107;
constexpr int16_t kOilBrushTipIndex = 178;

constexpr int32_t kSourceDabPreview = 23;
constexpr int32_t kSourceBrushSource = 84;
constexpr int32_t kSourceBrushTip = 87;
constexpr int32_t kSourceDabType = 155;
constexpr int32_t kSourceStrokeType = 306;
constexpr int32_t kSourceOilTip = 397;

constexpr int8_t kDirection = 3;
constexpr int16_t kStrokeRake = 2;
constexpr int16_t kStrokeImageHose = 3;
constexpr int16_t kNoTip = 7;
constexpr int16_t kFirstOilProfile = 8;
constexpr uint16_t kDrawDepth = 0x2;

struct State {
  int16_t nesting = 0;
};
State& dt_state() {
  static State state;
  return state;
}

void dt_enable(bool enabled, std::initializer_list<int32_t> ids, bool flag = false) {
  for (int32_t id : ids) enable_data_source(enabled, id, flag);
}
void dt_set_value(int32_t id, int32_t value, bool flag) {
  set_data_source_value(id, value, flag);
}
void dt_menu_item(int16_t menu, int16_t item, bool enabled) {
  enable_menu_item(menu, item, enabled);
}
// Makes the current variant's brush plug-in current (none when it has
// none).
void dt_select_brush_plugin() {
  std::string name;
  sync_plugin_method_lock(&name);
}
void dt_caution_icon() {
  brush_caution_changed();
}
void dt_preview_and_ghost() {
  notify_data_source_flag(kSourceDabPreview, false);
  brush_ghost_outdated();
}

bool is_wet_or_marker_pen(const brush_variant& v) {
  return v.pen_type >= 35 && v.pen_type <= 39;
}

void enable_brush_model_menu_items(int16_t stroke_type) {
  for (int16_t item = 6; item <= 27; ++item)
    dt_menu_item(kBrushMenuDabType, item, stroke_type == 0);
}

void enable_grain_controls(const brush_variant& v) {
  const bool grain = variant_uses_grain(v);
  dt_enable(grain, {168, 169, 50, 49});
  dt_enable(grain && v.grain_animator == kDirection, {35});
}

void enable_for_dab_type(const brush_variant& v) {
  const bool model = dab_type_uses_brush_model(v);
  const bool bristle = dab_type_is_bristle_family(v);
  const bool angle = dab_type_uses_dab_angle(v);
  const bool angle_expression = dab_type_uses_angle_expression(v);
  const bool jitter = dab_type_uses_jitter(v);
  const bool flow = dab_type_uses_flow(v);
  const bool feature = variant_uses_feature_size(v);
  const bool blend = is_blend_or_digital_oil_dab_type(v);
  const bool deformable_on = variant_deformable_brush_on(v);
  const bool not_hose = v.stroke_type != kStrokeImageHose;
  const int16_t mode = current_brush_mode_code();

  dt_enable(v.dab_type == kDabStaticBristle, {5, 6, 8, 9});
  dt_enable(!is_palette_knife_dab_type(v), {81});
  dt_enable(v.dab_type != kDabSinglePixel && !model, {82});
  dt_enable(feature, {47});
  dt_enable(v.dab_type >= kDabLineAirbrush && v.dab_type <= kDabRendered, {84});
  dt_enable(angle, {10, 11, 13});
  dt_enable(angle && !variant_dab_is_empty(v), {12});
  dt_enable(angle || angle_expression, {156, 157});
  dt_enable((angle || angle_expression) && v.angle_animator == kDirection, {29});
  dt_enable(flow, {85, 58, 48, 57});
  dt_enable(!model || is_liquid_ink_bristle_dab_type(v), {154, 153});
  dt_enable(!model, {44});
  dt_enable(not_hose && !model, {160, 161});
  dt_enable(not_hose && !model && v.graduation_animator == kDirection, {31});
  dt_enable(feature, {164, 165});
  dt_enable(feature && v.feature_size_animator == kDirection, {33});
  dt_enable(flow, {166, 167});
  dt_enable(flow && v.flow_animator == kDirection, {34});
  dt_enable(jitter, {170, 171, 152});
  dt_enable(jitter && v.jitter_animator == kDirection, {36});
  dt_enable(v.stroke_type == kStrokeRake && !model, {280, 281, 282, 283, 284});
  dt_enable(deformable_on || (v.dab_type != kDabSinglePixel && !bristle), {87});
  dt_enable(deformable_on || blend, {397});
  enable_grain_controls(v);
  const bool resaturation = variant_allows_resaturation(v) && mode != 2;
  dt_enable(resaturation, {174, 175, 79});
  dt_enable(resaturation && v.resat_animator == kDirection, {39});
  const bool volume = is_liquid_ink_dab_type(v) || v.dab_type == kDabEraser;
  dt_enable(volume, {178, 179, 83, 89, 59, 52, 56, 78, 77, 16, 18, 17});
  dt_enable(volume && v.volume_animator == kDirection, {41});
  dt_enable(v.wet != 0 || is_watercolor_dab_type(v),
            {90, 76, 45, 46, 28, 20, 51, 346, 347, 27, 25, 26});
  dt_enable(!blend, {24, 113, 230});
  dt_enable(not_hose && mode != 2 && !blend, {14, 158, 159});
  dt_enable(!model && not_hose, {325});
  dt_enable(is_wet_or_marker_pen(v), {344, 345});
  enable_impasto_depth_controls();
  dt_enable(blend, {66, 67, 68, 69, 70, 71, 72, 73, 74});
  dt_enable(model, {15});
  dt_enable(dab_type_allows_deformable_brush(v), {432, 433, 434, 435, 436, 437, 438, 439});
  dt_enable(dab_type_uses_hard_media(v), {481, 482, 483, 484, 485, 486, 487});
}

// The brush-source menu allows what the dab types 11 to 13 can paint with.
void adjust_brush_source(const brush_variant& v) {
  int16_t enabled_items = 0;
  if (v.dab_type == kDabLineAirbrush)
    enabled_items = 2;
  else if (v.dab_type == kDabProjection)
    enabled_items = 5;
  else if (v.dab_type == kDabRendered)
    enabled_items = 6;
  else
    return;
  for (int16_t item = 1; item <= 6; ++item)
    dt_menu_item(kBrushMenuBrushSource, item, item <= enabled_items);
  if (v.dab_type == kDabLineAirbrush && v.brush_source != 0 && v.brush_source != 1)
    set_brush_source(0);
  else if (v.dab_type == kDabProjection && v.brush_source == 5)
    set_brush_source(3);
}

void set_dab_type_body(int16_t dab_type) {
  State& s = dt_state();
  brush_variant& v = current_brush_variant();
  const int16_t previous = int16_t(v.dab_type);
  v.dab_type = dab_type;
  ++s.nesting;
  dt_preview_and_ghost();
  dt_set_value(kSourceDabType, dab_type, false);
  const bool model = dab_type_uses_brush_model(v);
  for (int16_t item = 2; item <= 4; ++item) dt_menu_item(kBrushMenuStrokeType, item, !model);
  enable_for_dab_type(v);
  adjust_brush_source(v);
  update_impasto_draw_to_availability();
  select_brush_model_for_dab_type();
  refresh_method_popups();
  if (build_brush_if_needed(true) <= 0) {
    record_brush_parameter16(kDabTypeIndex, dab_type);
    dt_caution_icon();
  } else if (s.nesting >= 2) {
    // A failed restore is not retried.
    --s.nesting;
    return;
  } else {
    set_dab_type_body(previous);
  }
  --s.nesting;
}

void reset_model_if_deformable() {
  if (!variant_deformable_brush_on(current_brush_variant())) return;
  engine_context* context = current_engine_context();
  if (context != nullptr && context->current_brush != nullptr) context->current_brush->Reset();
}

void publish_tips() {
  dt_set_value(kSourceBrushTip, brush_tip_index(), false);
  dt_set_value(kSourceOilTip, oil_tip_index(), false);
}

void play_dab_type(int32_t v, const BrushControlPlayback&) {
  set_dab_type(int16_t(v));
  dt_set_value(kSourceDabType, int16_t(v), true);
}
void play_brush_source(int32_t v, const BrushControlPlayback&) {
  set_brush_source(int16_t(v));
  dt_set_value(kSourceBrushSource, int16_t(v), true);
}
void play_stroke_type(int32_t v, const BrushControlPlayback&) {
  set_stroke_type(int16_t(v));
}
void play_brush_tip(int32_t v, const BrushControlPlayback&) {
  dt_preview_and_ghost();
  set_brush_tip(int16_t(v));
  build_brush_if_needed(true);
  record_brush_parameter16(kBrushTipIndex, int16_t(v));
}
void play_oil_brush_tip(int32_t v, const BrushControlPlayback&) {
  dt_preview_and_ghost();
  set_oil_brush_tip(int16_t(v));
  build_brush_if_needed(true);
  record_brush_parameter16(kOilBrushTipIndex, int16_t(v));
}

}  // namespace dab_type_controls

void append_brush_dab_type_commands(std::vector<BrushControlCommand>* commands) {
  using K = BrushControlKind;
  using F = BrushValueForm;
  namespace d = dab_type_controls;
  commands->push_back(
      {"dab_type", d::kDabTypeIndex, K::kCode16, F::kNone, 45, 0, 26, 0, 0, d::play_dab_type});
  commands->push_back({"brush_source", d::kBrushSourceIndex, K::kCode16, F::kNone, 45, 0, 5, 0, 0,
                       d::play_brush_source});
  commands->push_back({"stroke_type", d::kStrokeTypeIndex, K::kCode16, F::kNone, 41, 0, 3, 0, 0,
                       d::play_stroke_type});
  commands->push_back(
      {"brush_tip", d::kBrushTipIndex, K::kCode16, F::kNone, 50, 0, 5, 0, 0, d::play_brush_tip});
  commands->push_back({"oil_brush_tip", d::kOilBrushTipIndex, K::kCode16, F::kNone, 50, 0, 5, 0, 0,
                       d::play_oil_brush_tip});
}

void set_dab_type(int16_t dab_type) {
  dab_type_controls::set_dab_type_body(dab_type);
}

int16_t dab_type_change_depth() {
  return dab_type_controls::dt_state().nesting;
}

void set_brush_source(int16_t code) {
  namespace d = dab_type_controls;
  current_brush_variant().brush_source = code;
  d::dt_set_value(d::kSourceBrushSource, code, false);
  refresh_method_popups();
  record_brush_parameter16(d::kBrushSourceIndex, code);
  d::dt_caution_icon();
}

void set_stroke_type(int16_t code) {
  namespace d = dab_type_controls;
  brush_variant& v = current_brush_variant();
  v.stroke_type = code;
  build_brush_if_needed(true);
  record_brush_parameter16(d::kStrokeTypeIndex, code);
  d::dt_set_value(d::kSourceStrokeType, code, true);
  d::enable_brush_model_menu_items(code);
  d::dt_enable(code == d::kStrokeRake, {280, 281, 282, 283, 284}, true);
  d::dt_enable(code == 1 || code == 2, {7}, true);
  d::enable_grain_controls(v);
  refresh_method_popups();

  const bool model = dab_type_uses_brush_model(v);
  const bool angle = dab_type_uses_dab_angle(v);
  const bool blend = is_blend_or_digital_oil_dab_type(v);
  const bool not_hose = code != d::kStrokeImageHose;
  const int16_t mode = current_brush_mode_code();
  d::dt_enable(angle || blend, {156, 157});
  d::dt_enable((angle || blend) && v.angle_animator == d::kDirection, {29});
  d::dt_enable(angle, {10, 11, 13});
  d::dt_enable(angle && !variant_dab_is_empty(v), {12});
  d::dt_enable(not_hose, {149, 150, 151, 111});
  d::dt_enable(not_hose && !model, {160, 161});
  d::dt_enable(not_hose && !model && v.graduation_animator == d::kDirection, {31});
  d::dt_enable(not_hose && mode != 2 && !blend, {158, 159, 14});
  d::dt_enable(not_hose && v.bleed_animator == d::kDirection, {30});
  d::dt_enable(!is_palette_knife_dab_type(v), {81});
  d::dt_enable(v.dab_type != kDabSinglePixel && !model && not_hose, {82});
  d::dt_enable(!model && not_hose, {44, 325});
  d::dt_enable(!model && not_hose && multi_color_loading_available(v, mode),
               {kSourceMultiColorLoading});
  d::dt_enable(not_hose && v.dab_type != kDabLineAirbrush, {174, 175, 79});
  d::dt_enable(not_hose && v.dab_type != kDabLineAirbrush && v.resat_animator == d::kDirection,
               {39});
  d::dt_enable(!not_hose, {236, 238, 240});
  d::dt_enable(
      !not_hose && (v.rank1_animator == d::kDirection || v.rank2_animator == d::kDirection ||
                    v.rank3_animator == d::kDirection),
      {38});
  d::dt_enable(dab_type_allows_deformable_brush(v), {432, 433, 434, 435, 436, 437, 438, 439});
  d::dt_select_brush_plugin();
  d::dt_caution_icon();
}

void set_brush_tip(int16_t code) {
  namespace d = dab_type_controls;
  current_brush_variant().profile = code;
  current_brush_variant().oil_profile = code;
  d::dt_set_value(d::kSourceBrushTip, brush_tip_index(), false);
}

void set_oil_brush_tip(int16_t code) {
  namespace d = dab_type_controls;
  current_brush_variant().oil_profile = code;
  d::dt_set_value(d::kSourceOilTip, oil_tip_index(), false);
}

void set_brush_tip_index(int16_t index) {
  namespace d = dab_type_controls;
  current_brush_variant().profile = index + 1;
  current_brush_variant().oil_profile = index + 1;
  d::dt_preview_and_ghost();
  d::dt_set_value(d::kSourceBrushTip, brush_tip_index(), false);
  d::dt_set_value(d::kSourceOilTip, oil_tip_index(), false);
  build_brush_if_needed(true);
  d::reset_model_if_deformable();
}

void set_oil_tip_index(int16_t index) {
  namespace d = dab_type_controls;
  current_brush_variant().oil_profile = index + d::kFirstOilProfile;
  d::dt_preview_and_ghost();
  d::dt_set_value(d::kSourceOilTip, oil_tip_index(), false);
  d::dt_set_value(d::kSourceBrushTip, brush_tip_index(), false);
  build_brush_if_needed(true);
  d::reset_model_if_deformable();
}

int16_t brush_tip_index() {
  namespace d = dab_type_controls;
  const brush_variant& v = current_brush_variant();
  const bool deformable = variant_deformable_brush_on(v);
  if (!deformable && (v.dab_type == kDabSinglePixel || dab_type_is_bristle_family(v)))
    return d::kNoTip;
  if (deformable || is_blend_or_digital_oil_dab_type(v))
    return v.oil_profile < d::kFirstOilProfile ? int16_t(v.oil_profile - 1) : d::kNoTip;
  return int16_t(v.profile - 1);
}

int16_t oil_tip_index() {
  namespace d = dab_type_controls;
  const brush_variant& v = current_brush_variant();
  if ((variant_deformable_brush_on(v) || is_blend_or_digital_oil_dab_type(v)) &&
      v.oil_profile >= d::kFirstOilProfile)
    return int16_t(v.oil_profile - d::kFirstOilProfile);
  return d::kNoTip;
}

void enable_impasto_depth_controls() {
  namespace d = dab_type_controls;
  const brush_variant& v = current_brush_variant();
  const bool depth = (v.z_drawing_mask & d::kDrawDepth) != 0;
  d::dt_enable(depth, {162, 163, 218, 214});
  d::dt_enable(depth && !is_blend_or_digital_oil_dab_type(v), {215, 217, 219, 220});
}

bool run_brush_dab_type_command(const std::string& name, int32_t value) {
  namespace d = dab_type_controls;
  if (name == "Set Dab Type") {
    set_dab_type(int16_t(value));
    dab_type_chosen();
  } else if (name == "Set Brush Source") {
    set_brush_source(int16_t(value));
  } else if (name == "Set Stroke Type") {
    set_stroke_type(int16_t(value));
  } else if (name == "Set Brush Tip") {
    set_brush_tip_index(int16_t(value));
  } else if (name == "Set Artists' Oils Brush Tip") {
    set_oil_tip_index(int16_t(value));
  } else {
    return false;
  }
  return true;
}

void reset_brush_dab_type_controls_for_tests() {
  dab_type_controls::dt_state() = dab_type_controls::State{};
}
