#include "app/brushes/BrushMediaControls.h"

#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushes/BrushControlGroups.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/MethodPopups.h"
#include "app/document/layers/LayerControls.h"
#include "app/services/DataSourceBridge.h"

namespace {

constexpr int16_t mc_kDrawToIndex = 119;
constexpr int16_t mc_kDepthMethodIndex = 120;
constexpr int16_t mc_kLiquidInkTypeIndex = 133;
constexpr int32_t mc_kSourceDrawTo = 216;
constexpr int32_t mc_kSourceLiquidInkType = 52;
constexpr uint32_t mc_kSaveRestoreMouseParams = 0x40;
constexpr double mc_kRightAngle = 1.57079;
constexpr double mc_kFullTurn = 6.28318;

void mc_enable_source(int32_t id, bool enabled) {
  enable_data_source(enabled, id, false);
}
void mc_set_source_value(int32_t id, int32_t value, bool flag) {
  set_data_source_value(id, value, flag);
}

}  // namespace

// --- Impasto ---

int16_t impasto_draw_to_index() {
  const uint16_t mask = current_brush_variant().z_drawing_mask;
  if ((mask & kDrawColor) != 0 && (mask & kDrawDepth) != 0) return 2;
  return (mask & kDrawDepth) != 0 ? 1 : 0;
}

int16_t impasto_depth_method_index() {
  return int16_t(current_brush_variant().z_drawing_type - 1);
}

void set_impasto_draw_to_index(int16_t index) {
  brush_variant& v = current_brush_variant();
  if (index == 0)
    v.z_drawing_mask = uint16_t((v.z_drawing_mask & ~kDrawDepth) | kDrawColor);
  else if (index == 1)
    v.z_drawing_mask = uint16_t((v.z_drawing_mask & ~kDrawColor) | kDrawDepth);
  else if (index == 2)
    v.z_drawing_mask = uint16_t(v.z_drawing_mask | kDrawColor | kDrawDepth);
  SelectDabMethod();
  // This rule keeps negative depth off for the blend and digital-oil types,
  // unlike the sync and the dab-type change.
  const bool depth = (v.z_drawing_mask & kDrawDepth) != 0;
  const bool blend = is_blend_or_digital_oil_dab_type(v);
  mc_enable_source(162, depth);
  mc_enable_source(163, depth);
  mc_enable_source(215, depth && !blend);
  mc_enable_source(217, depth && !blend);
  mc_enable_source(218, depth && !blend);
  mc_enable_source(214, depth);
  mc_enable_source(219, depth && !blend);
  mc_enable_source(220, depth && !blend);
  record_brush_parameter16(mc_kDrawToIndex, int16_t(v.z_drawing_mask));
}

void set_impasto_depth_method_index(int16_t index) {
  current_brush_variant().z_drawing_type = int16_t(index + 1);
  SelectDabMethod();
  record_brush_parameter16(mc_kDepthMethodIndex, current_brush_variant().z_drawing_type);
}

void update_impasto_draw_to_availability() {
  if (!menu_exists(kBrushMenuImpastoDrawTo)) return;
  const brush_variant& v = current_brush_variant();
  const bool liquid_ink = is_liquid_ink_dab_type(v.dab_type);
  const bool watercolour = is_watercolor_dab_type(v.dab_type);
  const bool unavailable =
      liquid_ink || watercolour || (v.wet != 0 && is_classic_dab_type(v.dab_type));
  enable_menu_item(kBrushMenuImpastoDrawTo, 2, !unavailable);
  enable_menu_item(kBrushMenuImpastoDrawTo, 3, !unavailable);
  if (!unavailable) return;
  mc_set_source_value(mc_kSourceDrawTo, 0, false);
  set_impasto_draw_to_index(0);
}

void set_engine_impasto_depth(int32_t depth) {
  if (dab_state* d = engine_state().dab) {
    d->depth = depth;
    d->depth_8_8 = int16_t(depth >> 8);
  }
}

void set_engine_impasto_smoothing(int32_t smoothing) {
  if (dab_state* d = engine_state().dab) {
    d->smoothing = smoothing;
    d->smoothing_8_8 = int16_t(smoothing >> 8);
  }
}

void refresh_impasto_control_values() {
  brush_control_state().impasto_depth = cell_from_field(current_brush_variant().depth);
  brush_control_state().impasto_smoothing = cell_from_field(current_brush_variant().smoothing);
  brush_control_state().impasto_plow = cell_from_field(current_brush_variant().plow);
}

// --- Mouse and the rest ---

float mouse_tilt_from_cell(int32_t cell) {
  return float(cell * (1.0 / 65536.0) / mc_kRightAngle);
}
float mouse_bearing_from_cell(int32_t cell) {
  return float(cell * (1.0 / 65536.0) / mc_kFullTurn);
}
int32_t cell_from_mouse_tilt(float tilt) {
  return cell_from_field(tilt * float(mc_kRightAngle));
}
int32_t cell_from_mouse_bearing(float bearing) {
  return cell_from_field(bearing * float(mc_kFullTurn));
}

void publish_mouse_stand_ins() {
  mouse_stand_ins_changed(brush_control_state().mouse_pressure, brush_control_state().mouse_wheel);
}

int16_t liquid_ink_type_index() {
  return int16_t(current_brush_variant().liquid_ink_type - 1);
}

void set_liquid_ink_type_index(int16_t index) {
  current_brush_variant().liquid_ink_type = int16_t(index + 1);
  mc_set_source_value(mc_kSourceLiquidInkType, index, false);
  refresh_method_popups();
  record_brush_parameter16(mc_kLiquidInkTypeIndex, index);
  brush_caution_changed();
}

void refresh_mouse_control_values() {
  const brush_variant& v = current_brush_variant();
  if ((v.dab_flags & mc_kSaveRestoreMouseParams) == 0) return;
  BrushControlState& s = brush_control_state();
  s.mouse_pressure = cell_from_field(v.mouse_pressure);
  s.mouse_tilt = cell_from_mouse_tilt(v.mouse_tilt);
  s.mouse_bearing = cell_from_mouse_bearing(v.mouse_bearing);
  s.mouse_wheel = cell_from_field(v.mouse_wheel);
  publish_mouse_stand_ins();
}

void refresh_airbrush_control_values() {
  brush_control_state().spread = cell_from_field(current_brush_variant().spread);
  brush_control_state().flow = cell_from_field(current_brush_variant().flow);
  brush_control_state().min_flow = cell_from_field(current_brush_variant().min_flow);
}

void refresh_ink_and_randomness_control_values() {
  BrushControlState& s = brush_control_state();
  const brush_variant& v = current_brush_variant();
  s.smoothness = cell_from_field(v.smoothness);
  s.volume = cell_from_field(v.volume);
  s.min_volume = cell_from_field(v.min_volume);
  s.random_volume = cell_from_field(v.random_volume);
  s.random_size = cell_from_field(v.random_size);
  s.bristle_fraction = cell_from_field(v.bristle_fraction);
  s.bristle_random_volume = cell_from_field(v.bristle_random_volume);
  s.bristle_random_size = cell_from_field(v.bristle_random_size);
}

bool run_brush_media_command(const std::string& name, int32_t value) {
  if (name == "Set Impasto Draw To")
    set_impasto_draw_to_index(int16_t(value));
  else if (name == "Set Impasto Depth Method")
    set_impasto_depth_method_index(int16_t(value));
  else if (name == "Set Brush Liquid Ink Type")
    set_liquid_ink_type_index(int16_t(value));
  else
    return false;
  return true;
}
