// The brush variant record: every parameter of one brush variant, as a plain
// value type copied whole. One variant is current at any time (held by the
// brush-variant layer); the engine reads it through host slot 64 and keeps
// the copy its pen table was built for in slot 65.
//
// The record lives beside the engine because the engine, which sits below
// the brush-variant layer, reads its fields; the variant file reader and
// writer, the library and the brush controls build on this definition.
//
// Each field is named after its attribute in the variant XML file, in the
// record's order. Angles are radians (degrees in the file).
//
// Every field starts defined: the optional ones at the value a definition
// without them reads as, the others at 0, so that a record a failed read
// left half filled never holds garbage. A new record is empty (radius 0).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "BrushEngine/host/DabTypes.h"
#include "BrushEngine/host/PenTypes.h"

struct brush_variant {
  // format-control
  int16_t version_number = 0;
  uint8_t variant_name[64] = {};  // length byte, then up to 63 bytes
  // brush-type
  int32_t dab_type = 0;
  uint32_t dab_flags = 0;
  int16_t brush_source = 0;
  int16_t stroke_type = 0;
  int16_t pen_type = kPenNone;
  int16_t liquid_ink_type = 0;
  uint32_t behavior_flags = 0;
  uint32_t pen_control_flags = 0;
  // physical-brush
  float radius = 0.0f;  // 0: the record is empty
  float min_radius_fraction = 0.0f;
  float radius_log = 0.0f;
  float base_angle = 0.0f;
  float delta_angle = 0.0f;
  float min_angle = 0.0f;
  float thinness = 0.0f;
  float min_x_squeeze = 1.0f;
  float min_y_squeeze = 1.0f;
  float max_x_squeeze = 1.0f;
  float max_y_squeeze = 1.0f;
  float squeeze_log = 2.0f;
  float transition_start = 0.0f;
  float transition_finish = 1.571f;
  float spread = 0.0f;
  float feature_size = 0.0f;
  float min_feature_size = 0.0f;
  uint8_t use_feature_map = 0;
  float min_feature_map = 0.0f;
  float max_feature_map = 20.0f;
  float min_feature_rad = 1.0f;
  float max_feature_rad = 100.0f;
  int32_t profile = 0;
  int32_t oil_profile = 8;
  float wet_fringe = 0.0f;
  float factor = 0.0f;
  float rand_rad = 0.0f;
  float speckle_scale = 0.0f;
  float scale_size = 0.0f;
  float bristle_fraction = 0.0f;
  float random_size = 0.0f;
  float bristle_random_size = 0.0f;
  // dab-application
  float opacity = 0.0f;
  uint8_t fixed_opacity = 0;
  float grain = 0.0f;
  float min_grain = 0.0f;
  float max_grain = 1.0f;
  int16_t z_drawing_type = 0;
  uint16_t z_drawing_mask = 0;
  float depth = 0.0f;
  float smoothing = 0.0f;
  float plow = 0.0f;
  uint8_t wet = 0;
  uint8_t diffuse_accurate = 1;
  int16_t post_diffuse = 0;
  float smoothness = 0.0f;
  float volume = 0.0f;
  float min_volume = 0.0f;
  float random_volume = 0.0f;
  float bristle_random_volume = 0.0f;
  float wetness = 38.0f;
  float pickup = 0.0f;
  float dry_rate = 0.03f;
  float evaporation_threshold = 0.53f;
  float diffusion_amount = 0.87f;
  float capillary_factor = 0.005f;
  float grain_soak_in = 0.0f;
  float diffuse_direction = 4.712389f;
  float diffuse_direction_amount = 0.0f;
  uint8_t delayed_diffuse = 1;
  float oil_load = 0.35f;
  float oil_viscosity = 0.2f;
  float oil_blend = 0.25f;
  float oil_bristling = 1.0f;
  float oil_clumpiness = 0.25f;
  float oil_wetness = 0.5f;
  float oil_trailoff = 0.5f;
  uint8_t oil_subtractive = 0;
  uint8_t oil_dirty_mode = 0;
  float boost = 0.0f;
  // stroke-path
  float advance = 0.0f;
  float min_advance = 0.0f;
  float direction = 0.0f;
  uint8_t continuous_time_deposition = 0;
  float flow = 0.0f;
  float min_flow = 0.0f;
  float jitter = 0.0f;
  float damping = 0.0f;
  int16_t ncubicintermediates = 0;
  int16_t njitter = 0;
  uint8_t jitter_strokes = 0;
  uint8_t pressure_radius = 0;
  float contact_angle = 0.0f;
  float bristle_scale = 0.0f;
  float turn = 0.0f;
  // color
  int16_t color_variability_type = 0;
  float h_jitter = 0.0f;
  float s_jitter = 0.0f;
  float v_jitter = 0.0f;
  uint32_t foreground_color = 0;
  uint32_t background_color = 0;
  // cloning
  uint8_t clone_sample = 0;
  int16_t clone_jitter_amount = 0;
  int16_t clone_jitter_time_threshold = 0;
  uint8_t clone_type = 0;
  uint8_t clone_flags = 0;
  // well
  float resat = 0.0f;
  float bleed = 0.0f;
  float resat_taper_dist = 0.0f;
  uint8_t tapering_resat = 0;
  // realtime-expression
  int8_t radius_animator = 0;
  int8_t angle_animator = 0;
  int8_t feature_size_animator = 0;
  int8_t flow_animator = 0;
  int8_t jitter_animator = 0;
  int8_t opacity_animator = 0;
  int8_t grain_animator = 0;
  int8_t graduation_animator = 0;
  int8_t bleed_animator = 0;
  int8_t resat_animator = 0;
  int8_t depth_animator = 0;
  int8_t rank1_animator = 0;
  int8_t rank2_animator = 0;
  int8_t rank3_animator = 0;
  int8_t volume_animator = 0;
  float mouse_pressure = 0.0f;
  float mouse_tilt = 0.0f;
  float mouse_bearing = 0.0f;
  float mouse_wheel = 0.0f;
  float velocity_bias = 1.0f;
  // plugin
  uint8_t pf_identifier[32] = {};
  uint32_t pf_res_type = 0;
  uint8_t pf_private_data[44] = {};
  uint8_t identifier[32] = {};
  uint32_t res_type = 0;
  uint8_t private_data[44] = {};
  // interface-customization
  uint32_t brush_control_flags = 0;
  uint32_t brush_control_flags2 = 0;
  // physical-brush (deformable media)
  float dm_fanness = 0.1f;
  float dm_roundness = 1.0f;
  float dm_profile = 1.0f;
  float dm_length = 3.0f;
  float dm_rigidity = 0.5f;
  float dm_friction = 0.5f;
  float dm_height_min = 0.5f;
  // realtime-expression direction values
  float direction_angle = 0.0f;
  float direction_bleed = 0.0f;
  float direction_color = 0.0f;
  float direction_depth = 0.0f;
  float direction_feature = 0.0f;
  float direction_flow = 0.0f;
  float direction_grain = 0.0f;
  float direction_jitter = 0.0f;
  float direction_opacity = 0.0f;
  float direction_rank = 0.0f;
  float direction_resaturation = 0.0f;
  float direction_size = 0.0f;
  float direction_volume = 0.0f;
  // format-control
  int16_t substitution_table = -1;
  int16_t substitution_index = -1;
  // realtime-expression brush tracking
  uint8_t use_brush_tracking = 0;
  float brush_tracking_vscale = 4.0f;
  float brush_tracking_vpower = 1.38873291015625f;
  float brush_tracking_pscale = 0.28f;
  float brush_tracking_ppower = 2.23f;
  // The parser of a read in progress; null at all other times.
  void* active_reader = nullptr;
};

// Whether the record is empty (its radius exactly 0).
inline bool variant_is_empty(const brush_variant& v) {
  return v.radius == 0.0f;
}

// Copies a whole variant; nothing happens when both are the same record.
inline void copy_brush_variant(brush_variant* destination, const brush_variant* source) {
  if (destination != nullptr && source != nullptr && destination != source) *destination = *source;
}

// The plug-in identity belongs to plug-in variants only: the brush plug-in
// fields ("identifier", "res-type", "private-data") survive while the dab
// type is a classic one and "PluginBrush" is set, the plug-in layer fields
// ("pf-...") while it is a classic one and "PluginFloater" is set; otherwise each
// set is cleared to zero bytes. Applied before a record is written.
constexpr uint32_t kPenControlPluginBrush = 0x100;
constexpr uint32_t kPenControlPluginFloater = 0x200;
inline void clear_stale_plugin_identity(brush_variant* v) {
  const bool plugin_dab = is_classic_dab_type(v->dab_type);
  if (!plugin_dab || (v->pen_control_flags & kPenControlPluginFloater) == 0) {
    std::memset(v->pf_identifier, 0, sizeof v->pf_identifier);
    v->pf_res_type = 0;
    std::memset(v->pf_private_data, 0, sizeof v->pf_private_data);
  }
  if (!plugin_dab || (v->pen_control_flags & kPenControlPluginBrush) == 0) {
    std::memset(v->identifier, 0, sizeof v->identifier);
    v->res_type = 0;
    std::memset(v->private_data, 0, sizeof v->private_data);
  }
}

// Small numeric helpers the engine and the effects share.
inline float sqrt_float(float x) {
  return std::sqrt(x);
}
inline float mean_float(float a, float b) {
  return (a + b) * 0.5f;
}

// The dab-type families of a variant (DabTypes.h).
inline bool is_blend_or_digital_oil_dab_type(const brush_variant& v) {
  return is_blend_or_digital_oil_dab_type(v.dab_type);
}
inline bool is_flat_dab_type(const brush_variant& v) {
  return is_flat_dab_type(v.dab_type);
}
inline bool is_palette_knife_dab_type(const brush_variant& v) {
  return is_palette_knife_dab_type(v.dab_type);
}
inline bool is_eraser_dab_type(const brush_variant& v) {
  return v.dab_type == kDabEraser;
}
inline bool is_liquid_ink_dab_type(const brush_variant& v) {
  return is_liquid_ink_dab_type(v.dab_type);
}
inline bool is_watercolor_dab_type(const brush_variant& v) {
  return is_watercolor_dab_type(v.dab_type);
}
// A variant that paints on a watercolour layer: a watercolour dab type, or a
// plain dab type (below the eraser) with one of the wet methods
// "GrainWetSubtractive", "WetRemoveDensity", "WetDiffuseSubtractive" (22-24).
inline bool needs_watercolor_layer(const brush_variant& v) {
  if (is_watercolor_dab_type(v)) return true;
  return v.dab_type < kDabEraser && v.pen_type >= 22 && v.pen_type <= 24;
}
// "GrainDigitalWetSubtractive" .. "GrainMarkerOpacity" (35-39).
inline bool is_digital_wet_or_marker_pen_type(const brush_variant& v) {
  return v.pen_type >= 35 && v.pen_type <= 39;
}
