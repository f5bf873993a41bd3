#include "app/brushes/VariantFields.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Each row's storage must match the width of its member.
static_assert(sizeof(brush_variant::version_number) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::variant_name) == storage_size(VariantStorage::kText64));
static_assert(sizeof(brush_variant::dab_type) == storage_size(VariantStorage::kInt32));
static_assert(sizeof(brush_variant::dab_flags) == storage_size(VariantStorage::kUInt32));
static_assert(sizeof(brush_variant::brush_source) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::stroke_type) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::pen_type) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::liquid_ink_type) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::behavior_flags) == storage_size(VariantStorage::kUInt32));
static_assert(sizeof(brush_variant::pen_control_flags) == storage_size(VariantStorage::kUInt32));
static_assert(sizeof(brush_variant::radius) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_radius_fraction) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::radius_log) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::base_angle) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::delta_angle) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_angle) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::thinness) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_x_squeeze) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_y_squeeze) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::max_x_squeeze) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::max_y_squeeze) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::squeeze_log) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::transition_start) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::transition_finish) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::spread) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::feature_size) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_feature_size) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::use_feature_map) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::min_feature_map) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::max_feature_map) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_feature_rad) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::max_feature_rad) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::profile) == storage_size(VariantStorage::kInt32));
static_assert(sizeof(brush_variant::oil_profile) == storage_size(VariantStorage::kInt32));
static_assert(sizeof(brush_variant::wet_fringe) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::factor) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::rand_rad) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::speckle_scale) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::scale_size) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::bristle_fraction) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::random_size) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::bristle_random_size) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::opacity) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::fixed_opacity) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::grain) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_grain) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::max_grain) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::z_drawing_type) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::z_drawing_mask) == storage_size(VariantStorage::kUInt16));
static_assert(sizeof(brush_variant::depth) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::smoothing) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::plow) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::wet) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::diffuse_accurate) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::post_diffuse) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::smoothness) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::volume) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_volume) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::random_volume) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::bristle_random_volume) ==
              storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::wetness) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::pickup) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::dry_rate) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::evaporation_threshold) ==
              storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::diffusion_amount) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::capillary_factor) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::grain_soak_in) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::diffuse_direction) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::diffuse_direction_amount) ==
              storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::delayed_diffuse) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::oil_load) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::oil_viscosity) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::oil_blend) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::oil_bristling) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::oil_clumpiness) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::oil_wetness) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::oil_trailoff) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::oil_subtractive) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::oil_dirty_mode) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::boost) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::advance) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_advance) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::continuous_time_deposition) ==
              storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::flow) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::min_flow) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::jitter) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::damping) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::ncubicintermediates) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::njitter) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::jitter_strokes) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::pressure_radius) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::contact_angle) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::bristle_scale) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::turn) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::color_variability_type) ==
              storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::h_jitter) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::s_jitter) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::v_jitter) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::foreground_color) == storage_size(VariantStorage::kRgbColour));
static_assert(sizeof(brush_variant::background_color) == storage_size(VariantStorage::kRgbColour));
static_assert(sizeof(brush_variant::clone_sample) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::clone_jitter_amount) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::clone_jitter_time_threshold) ==
              storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::clone_type) == storage_size(VariantStorage::kUInt8));
static_assert(sizeof(brush_variant::clone_flags) == storage_size(VariantStorage::kUInt8));
static_assert(sizeof(brush_variant::resat) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::bleed) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::resat_taper_dist) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::tapering_resat) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::radius_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::angle_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::feature_size_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::flow_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::jitter_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::opacity_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::grain_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::graduation_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::bleed_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::resat_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::depth_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::rank1_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::rank2_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::rank3_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::volume_animator) == storage_size(VariantStorage::kInt8));
static_assert(sizeof(brush_variant::mouse_pressure) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::mouse_tilt) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::mouse_bearing) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::mouse_wheel) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::velocity_bias) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::pf_identifier) == storage_size(VariantStorage::kText32));
static_assert(sizeof(brush_variant::pf_res_type) == storage_size(VariantStorage::kFourCharCode));
static_assert(sizeof(brush_variant::pf_private_data) == storage_size(VariantStorage::kBytes44));
static_assert(sizeof(brush_variant::identifier) == storage_size(VariantStorage::kText32));
static_assert(sizeof(brush_variant::res_type) == storage_size(VariantStorage::kFourCharCode));
static_assert(sizeof(brush_variant::private_data) == storage_size(VariantStorage::kBytes44));
static_assert(sizeof(brush_variant::brush_control_flags) == storage_size(VariantStorage::kUInt32));
static_assert(sizeof(brush_variant::brush_control_flags2) == storage_size(VariantStorage::kUInt32));
static_assert(sizeof(brush_variant::dm_fanness) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::dm_roundness) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::dm_profile) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::dm_length) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::dm_rigidity) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::dm_friction) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::dm_height_min) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_angle) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_bleed) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_color) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_depth) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_feature) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_flow) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_grain) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_jitter) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_opacity) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_rank) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_resaturation) ==
              storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_size) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::direction_volume) == storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::substitution_table) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::substitution_index) == storage_size(VariantStorage::kInt16));
static_assert(sizeof(brush_variant::use_brush_tracking) == storage_size(VariantStorage::kBool8));
static_assert(sizeof(brush_variant::brush_tracking_vscale) ==
              storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::brush_tracking_vpower) ==
              storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::brush_tracking_pscale) ==
              storage_size(VariantStorage::kFloat32));
static_assert(sizeof(brush_variant::brush_tracking_ppower) ==
              storage_size(VariantStorage::kFloat32));

// Record order. Columns: parameter id, attribute, section, offset, storage,
// written form, name table, float format, required, default, writer order.
constexpr std::array<VariantField, kVariantParameterIdCount - 1> make_fields() {
  using enum VariantSection;
  using enum VariantStorage;
  using enum VariantValueForm;
  using enum VariantNameTable;
  return {{
      {0, "version-number", kFormatControl, offsetof(brush_variant, version_number), kInt16,
       kVersion, kNone, nullptr, true, 0.0, 2},
      {1, "variant-name", kFormatControl, offsetof(brush_variant, variant_name), kText64, kText,
       kNone, nullptr, true, 0.0, 3},
      {2, "dab-type", kBrushType, offsetof(brush_variant, dab_type), kInt32, kCoded, kDabType,
       nullptr, true, 0.0, 4},
      {3, "dab-flags", kBrushType, offsetof(brush_variant, dab_flags), kUInt32, kFlags, kDabFlags,
       nullptr, true, 0.0, 5},
      {4, "brush-source", kBrushType, offsetof(brush_variant, brush_source), kInt16, kCoded,
       kBrushSource, nullptr, true, 0.0, 6},
      {5, "stroke-type", kBrushType, offsetof(brush_variant, stroke_type), kInt16, kCoded,
       kStrokeType, nullptr, true, 0.0, 7},
      {6, "pen-type", kBrushType, offsetof(brush_variant, pen_type), kInt16, kCoded, kPenType,
       nullptr, true, 0.0, 8},
      {7, "liquid-ink-type", kBrushType, offsetof(brush_variant, liquid_ink_type), kInt16, kCoded,
       kLiquidInkType, nullptr, true, 0.0, 9},
      {8, "behavior-flags", kBrushType, offsetof(brush_variant, behavior_flags), kUInt32, kFlags,
       kBehaviorFlags, nullptr, true, 0.0, 10},
      {9, "pen-control-flags", kBrushType, offsetof(brush_variant, pen_control_flags), kUInt32,
       kFlags, kPenControlFlags, nullptr, true, 0.0, 11},
      {10, "radius", kPhysicalBrush, offsetof(brush_variant, radius), kFloat32, kFloat, kNone,
       "%5.2f", true, 0.0, 12},
      {11, "min-radius-fraction", kPhysicalBrush, offsetof(brush_variant, min_radius_fraction),
       kFloat32, kFloat, kNone, "%5.3f", true, 0.0, 13},
      {12, "radius-log", kPhysicalBrush, offsetof(brush_variant, radius_log), kFloat32, kFloat,
       kNone, "%5.3f", true, 0.0, 14},
      {13, "base-angle", kPhysicalBrush, offsetof(brush_variant, base_angle), kFloat32, kDegrees,
       kNone, "%6.1f", true, 0.0, 15},
      {14, "delta-angle", kPhysicalBrush, offsetof(brush_variant, delta_angle), kFloat32, kDegrees,
       kNone, "%6.1f", true, 0.0, 16},
      {15, "min-angle", kPhysicalBrush, offsetof(brush_variant, min_angle), kFloat32, kDegrees,
       kNone, "%6.1f", true, 0.0, 17},
      {16, "thinness", kPhysicalBrush, offsetof(brush_variant, thinness), kFloat32, kFloat, kNone,
       "%5.3f", true, 0.0, 18},
      {145, "min-x-squeeze", kPhysicalBrush, offsetof(brush_variant, min_x_squeeze), kFloat32,
       kFloat, kNone, "%5.3f", false, 1.0, 19},
      {146, "min-y-squeeze", kPhysicalBrush, offsetof(brush_variant, min_y_squeeze), kFloat32,
       kFloat, kNone, "%5.3f", false, 1.0, 20},
      {147, "max-x-squeeze", kPhysicalBrush, offsetof(brush_variant, max_x_squeeze), kFloat32,
       kFloat, kNone, "%5.3f", false, 1.0, 21},
      {148, "max-y-squeeze", kPhysicalBrush, offsetof(brush_variant, max_y_squeeze), kFloat32,
       kFloat, kNone, "%5.3f", false, 1.0, 22},
      {149, "squeeze-log", kPhysicalBrush, offsetof(brush_variant, squeeze_log), kFloat32, kFloat,
       kNone, "%5.3f", false, 2.0, 23},
      {150, "transition-start", kDabApplication, offsetof(brush_variant, transition_start),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 78},
      {151, "transition-finish", kDabApplication, offsetof(brush_variant, transition_finish),
       kFloat32, kFloat, kNone, "%5.3f", false, 1.571, 79},
      {17, "spread", kPhysicalBrush, offsetof(brush_variant, spread), kFloat32, kFloat, kNone,
       "%6.1f", true, 0.0, 24},
      {18, "feature-size", kPhysicalBrush, offsetof(brush_variant, feature_size), kFloat32, kFloat,
       kNone, "%5.1f", true, 0.0, 25},
      {19, "min-feature-size", kPhysicalBrush, offsetof(brush_variant, min_feature_size), kFloat32,
       kFloat, kNone, "%5.3f", true, 0.0, 26},
      {154, "use-feature-map", kPhysicalBrush, offsetof(brush_variant, use_feature_map), kBool8,
       kBool, kNone, nullptr, false, 0.0, 27},
      {155, "min-feature-map", kPhysicalBrush, offsetof(brush_variant, min_feature_map), kFloat32,
       kFloat, kNone, "%5.3f", false, 0.0, 28},
      {156, "max-feature-map", kPhysicalBrush, offsetof(brush_variant, max_feature_map), kFloat32,
       kFloat, kNone, "%5.3f", false, 20.0, 29},
      {157, "min-feature-rad", kPhysicalBrush, offsetof(brush_variant, min_feature_rad), kFloat32,
       kFloat, kNone, "%5.3f", false, 1.0, 30},
      {158, "max-feature-rad", kPhysicalBrush, offsetof(brush_variant, max_feature_rad), kFloat32,
       kFloat, kNone, "%5.3f", false, 100.0, 31},
      {20, "profile", kPhysicalBrush, offsetof(brush_variant, profile), kInt32, kCoded, kProfile,
       nullptr, true, 0.0, 32},
      {135, "oil-profile", kPhysicalBrush, offsetof(brush_variant, oil_profile), kInt32, kCoded,
       kProfile, nullptr, false, 8.0, 33},
      {21, "wet-fringe", kPhysicalBrush, offsetof(brush_variant, wet_fringe), kFloat32, kFloat,
       kNone, "%5.3f", true, 0.0, 34},
      {22, "factor", kPhysicalBrush, offsetof(brush_variant, factor), kFloat32, kFloat, kNone,
       "%5.3f", true, 0.0, 35},
      {23, "rand-rad", kPhysicalBrush, offsetof(brush_variant, rand_rad), kFloat32, kFloat, kNone,
       "%5.3f", true, 0.0, 36},
      {24, "speckle-scale", kPhysicalBrush, offsetof(brush_variant, speckle_scale), kFloat32,
       kFloat, kNone, "%5.1f", true, 0.0, 37},
      {25, "scale-size", kPhysicalBrush, offsetof(brush_variant, scale_size), kFloat32, kFloat,
       kNone, "%5.3f", true, 0.0, 38},
      {110, "bristle-fraction", kPhysicalBrush, offsetof(brush_variant, bristle_fraction), kFloat32,
       kFloat, kNone, "%5.3f", true, 0.0, 40},
      {108, "random-size", kPhysicalBrush, offsetof(brush_variant, random_size), kFloat32, kFloat,
       kNone, "%5.3f", true, 0.0, 39},
      {111, "bristle-random-size", kPhysicalBrush, offsetof(brush_variant, bristle_random_size),
       kFloat32, kFloat, kNone, "%5.3f", true, 0.0, 41},
      {26, "opacity", kDabApplication, offsetof(brush_variant, opacity), kFloat32, kFloat, kNone,
       "%5.3f", true, 0.0, 49},
      {165, "fixed-opacity", kDabApplication, offsetof(brush_variant, fixed_opacity), kBool8, kBool,
       kNone, nullptr, false, 0.0, 50},
      {27, "grain", kDabApplication, offsetof(brush_variant, grain), kFloat32, kFloat, kNone,
       "%5.3f", true, 0.0, 51},
      {152, "min-grain", kDabApplication, offsetof(brush_variant, min_grain), kFloat32, kFloat,
       kNone, "%5.3f", false, 0.0, 52},
      {153, "max-grain", kDabApplication, offsetof(brush_variant, max_grain), kFloat32, kFloat,
       kNone, "%5.3f", false, 1.0, 53},
      {28, "z-drawing-type", kDabApplication, offsetof(brush_variant, z_drawing_type), kInt16,
       kCoded, kZDrawingType, nullptr, true, 0.0, 54},
      {29, "z-drawing-mask", kDabApplication, offsetof(brush_variant, z_drawing_mask), kUInt16,
       kFlags, kZDrawingMask, nullptr, true, 0.0, 55},
      {30, "depth", kDabApplication, offsetof(brush_variant, depth), kFloat32, kFloat, kNone,
       "%5.3f", true, 0.0, 56},
      {31, "smoothing", kDabApplication, offsetof(brush_variant, smoothing), kFloat32, kFloat,
       kNone, "%5.3f", true, 0.0, 57},
      {32, "plow", kDabApplication, offsetof(brush_variant, plow), kFloat32, kFloat, kNone, "%5.3f",
       true, 0.0, 58},
      {33, "wet", kDabApplication, offsetof(brush_variant, wet), kBool8, kBool, kNone, nullptr,
       true, 0.0, 59},
      {122, "diffuse-accurate", kDabApplication, offsetof(brush_variant, diffuse_accurate), kBool8,
       kBool, kNone, nullptr, false, 1.0, 75},
      {34, "post-diffuse", kDabApplication, offsetof(brush_variant, post_diffuse), kInt16, kInteger,
       kNone, nullptr, true, 0.0, 60},
      {35, "smoothness", kDabApplication, offsetof(brush_variant, smoothness), kFloat32, kFloat,
       kNone, "%5.3f", true, 0.0, 61},
      {36, "volume", kDabApplication, offsetof(brush_variant, volume), kFloat32, kFloat, kNone,
       "%5.3f", true, 0.0, 62},
      {37, "min-volume", kDabApplication, offsetof(brush_variant, min_volume), kFloat32, kFloat,
       kNone, "%5.3f", true, 0.0, 63},
      {109, "random-volume", kDabApplication, offsetof(brush_variant, random_volume), kFloat32,
       kFloat, kNone, "%5.3f", true, 0.0, 64},
      {112, "bristle-random-volume", kDabApplication,
       offsetof(brush_variant, bristle_random_volume), kFloat32, kFloat, kNone, "%5.3f", true, 0.0,
       65},
      {113, "wetness", kDabApplication, offsetof(brush_variant, wetness), kFloat32, kFloat, kNone,
       "%6.1f", false, 38.0, 66},
      {114, "pickup", kDabApplication, offsetof(brush_variant, pickup), kFloat32, kFloat, kNone,
       "%5.3f", false, 0.0, 67},
      {115, "dry-rate", kDabApplication, offsetof(brush_variant, dry_rate), kFloat32, kFloat, kNone,
       "%5.3f", false, 0.03, 68},
      {116, "evaporation-threshold", kDabApplication,
       offsetof(brush_variant, evaporation_threshold), kFloat32, kFloat, kNone, "%5.3f", false,
       0.53, 69},
      {117, "diffusion-amount", kDabApplication, offsetof(brush_variant, diffusion_amount),
       kFloat32, kFloat, kNone, "%7.2f", false, 0.87, 70},
      {118, "capillary-factor", kDabApplication, offsetof(brush_variant, capillary_factor),
       kFloat32, kFloat, kNone, "%6.3f", false, 0.005, 71},
      {119, "grain-soak-in", kDabApplication, offsetof(brush_variant, grain_soak_in), kFloat32,
       kFloat, kNone, "%5.3f", false, 0.0, 72},
      {120, "diffuse-direction", kDabApplication, offsetof(brush_variant, diffuse_direction),
       kFloat32, kDegrees, kNone, "%6.1f", false, 4.712389, 73},
      {121, "diffuse-direction-amount", kDabApplication,
       offsetof(brush_variant, diffuse_direction_amount), kFloat32, kFloat, kNone, "%5.3f", false,
       0.0, 74},
      {123, "delayed-diffuse", kDabApplication, offsetof(brush_variant, delayed_diffuse), kBool8,
       kBool, kNone, nullptr, false, 1.0, 76},
      {124, "oil-load", kDabApplication, offsetof(brush_variant, oil_load), kFloat32, kFloat, kNone,
       "%5.3f", false, 0.35, 80},
      {125, "oil-viscosity", kDabApplication, offsetof(brush_variant, oil_viscosity), kFloat32,
       kFloat, kNone, "%5.3f", false, 0.2, 81},
      {126, "oil-blend", kDabApplication, offsetof(brush_variant, oil_blend), kFloat32, kFloat,
       kNone, "%5.3f", false, 0.25, 82},
      {127, "oil-bristling", kDabApplication, offsetof(brush_variant, oil_bristling), kFloat32,
       kFloat, kNone, "%5.3f", false, 1.0, 83},
      {128, "oil-clumpiness", kDabApplication, offsetof(brush_variant, oil_clumpiness), kFloat32,
       kFloat, kNone, "%5.3f", false, 0.25, 84},
      {130, "oil-wetness", kDabApplication, offsetof(brush_variant, oil_wetness), kFloat32, kFloat,
       kNone, "%5.3f", false, 0.5, 86},
      {129, "oil-trailoff", kDabApplication, offsetof(brush_variant, oil_trailoff), kFloat32,
       kFloat, kNone, "%5.3f", false, 0.5, 85},
      {131, "oil-subtractive", kDabApplication, offsetof(brush_variant, oil_subtractive), kBool8,
       kBool, kNone, nullptr, false, 0.0, -1},
      {132, "oil-dirty-mode", kDabApplication, offsetof(brush_variant, oil_dirty_mode), kBool8,
       kBool, kNone, nullptr, false, 0.0, 87},
      {134, "boost", kDabApplication, offsetof(brush_variant, boost), kFloat32, kFloat, kNone,
       "%5.3f", false, 0.0, 77},
      {38, "advance", kStrokePath, offsetof(brush_variant, advance), kFloat32, kFloat, kNone,
       "%5.3f", true, 0.0, 88},
      {39, "min-advance", kStrokePath, offsetof(brush_variant, min_advance), kFloat32, kFloat,
       kNone, "%5.1f", true, 0.0, 89},
      {40, "direction", kStrokePath, offsetof(brush_variant, direction), kFloat32, kFloat, kNone,
       nullptr, false, 0.0, -1},
      {41, "continuous-time-deposition", kStrokePath,
       offsetof(brush_variant, continuous_time_deposition), kBool8, kBool, kNone, nullptr, true,
       0.0, 90},
      {42, "flow", kStrokePath, offsetof(brush_variant, flow), kFloat32, kFloat, kNone, "%5.1f",
       true, 0.0, 91},
      {43, "min-flow", kStrokePath, offsetof(brush_variant, min_flow), kFloat32, kFloat, kNone,
       "%5.1f", true, 0.0, 92},
      {44, "jitter", kStrokePath, offsetof(brush_variant, jitter), kFloat32, kFloat, kNone, "%5.3f",
       true, 0.0, 93},
      {45, "damping", kStrokePath, offsetof(brush_variant, damping), kFloat32, kFloat, kNone,
       "%5.3f", true, 0.0, 94},
      {46, "ncubicintermediates", kStrokePath, offsetof(brush_variant, ncubicintermediates), kInt16,
       kInteger, kNone, nullptr, true, 0.0, 95},
      {48, "njitter", kStrokePath, offsetof(brush_variant, njitter), kInt16, kInteger, kNone,
       nullptr, true, 0.0, 97},
      {47, "jitter-strokes", kStrokePath, offsetof(brush_variant, jitter_strokes), kBool8, kBool,
       kNone, nullptr, true, 0.0, 96},
      {49, "pressure-radius", kStrokePath, offsetof(brush_variant, pressure_radius), kBool8, kBool,
       kNone, nullptr, true, 0.0, 98},
      {50, "contact-angle", kStrokePath, offsetof(brush_variant, contact_angle), kFloat32, kFloat,
       kNone, "%5.1f", true, 0.0, 99},
      {51, "bristle-scale", kStrokePath, offsetof(brush_variant, bristle_scale), kFloat32, kFloat,
       kNone, "%5.3f", true, 0.0, 100},
      {52, "turn", kStrokePath, offsetof(brush_variant, turn), kFloat32, kFloat, kNone, "%5.3f",
       true, 0.0, 101},
      {53, "color-variability-type", kColor, offsetof(brush_variant, color_variability_type),
       kInt16, kColour, kNone, nullptr, true, 0.0, 102},
      {54, "h-jitter", kColor, offsetof(brush_variant, h_jitter), kFloat32, kFloat, kNone, "%5.3f",
       true, 0.0, 103},
      {55, "s-jitter", kColor, offsetof(brush_variant, s_jitter), kFloat32, kFloat, kNone, "%5.3f",
       true, 0.0, 104},
      {56, "v-jitter", kColor, offsetof(brush_variant, v_jitter), kFloat32, kFloat, kNone, "%5.3f",
       true, 0.0, 105},
      {57, "foreground-color", kColor, offsetof(brush_variant, foreground_color), kRgbColour,
       kColour, kNone, nullptr, true, 0.0, 106},
      {58, "background-color", kColor, offsetof(brush_variant, background_color), kRgbColour,
       kColour, kNone, nullptr, true, 0.0, 107},
      {59, "clone-sample", kCloning, offsetof(brush_variant, clone_sample), kBool8, kBool, kNone,
       nullptr, true, 0.0, 108},
      {60, "clone-jitter-amount", kCloning, offsetof(brush_variant, clone_jitter_amount), kInt16,
       kInteger, kNone, nullptr, true, 0.0, 109},
      {61, "clone-jitter-time-threshold", kCloning,
       offsetof(brush_variant, clone_jitter_time_threshold), kInt16, kInteger, kNone, nullptr, true,
       0.0, 110},
      {62, "clone-type", kCloning, offsetof(brush_variant, clone_type), kUInt8, kCoded, kCloneType,
       nullptr, true, 0.0, 111},
      {63, "clone-flags", kCloning, offsetof(brush_variant, clone_flags), kUInt8, kFlags,
       kCloneFlags, nullptr, true, 0.0, 112},
      {64, "resat", kWell, offsetof(brush_variant, resat), kFloat32, kFloat, kNone, "%5.3f", true,
       0.0, 113},
      {65, "bleed", kWell, offsetof(brush_variant, bleed), kFloat32, kFloat, kNone, "%5.3f", true,
       0.0, 114},
      {66, "resat-taper-dist", kWell, offsetof(brush_variant, resat_taper_dist), kFloat32, kFloat,
       kNone, "%7.1f", true, 0.0, 115},
      {67, "tapering-resat", kWell, offsetof(brush_variant, tapering_resat), kBool8, kBool, kNone,
       nullptr, true, 0.0, 116},
      {68, "radius-animator", kRealtimeExpression, offsetof(brush_variant, radius_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 117},
      {69, "angle-animator", kRealtimeExpression, offsetof(brush_variant, angle_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 118},
      {70, "feature-size-animator", kRealtimeExpression,
       offsetof(brush_variant, feature_size_animator), kInt8, kCoded, kAnimator, nullptr, true, 0.0,
       119},
      {71, "flow-animator", kRealtimeExpression, offsetof(brush_variant, flow_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 120},
      {72, "jitter-animator", kRealtimeExpression, offsetof(brush_variant, jitter_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 121},
      {73, "opacity-animator", kRealtimeExpression, offsetof(brush_variant, opacity_animator),
       kInt8, kCoded, kAnimator, nullptr, true, 0.0, 122},
      {74, "grain-animator", kRealtimeExpression, offsetof(brush_variant, grain_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 123},
      {75, "graduation-animator", kRealtimeExpression, offsetof(brush_variant, graduation_animator),
       kInt8, kCoded, kAnimator, nullptr, true, 0.0, 124},
      {76, "bleed-animator", kRealtimeExpression, offsetof(brush_variant, bleed_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 125},
      {77, "resat-animator", kRealtimeExpression, offsetof(brush_variant, resat_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 126},
      {78, "depth-animator", kRealtimeExpression, offsetof(brush_variant, depth_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 127},
      {79, "rank1-animator", kRealtimeExpression, offsetof(brush_variant, rank1_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 128},
      {80, "rank2-animator", kRealtimeExpression, offsetof(brush_variant, rank2_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 129},
      {81, "rank3-animator", kRealtimeExpression, offsetof(brush_variant, rank3_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 130},
      {82, "volume-animator", kRealtimeExpression, offsetof(brush_variant, volume_animator), kInt8,
       kCoded, kAnimator, nullptr, true, 0.0, 131},
      {96, "mouse-pressure", kRealtimeExpression, offsetof(brush_variant, mouse_pressure), kFloat32,
       kFloat, kNone, "%5.3f", true, 0.0, 150},
      {97, "mouse-tilt", kRealtimeExpression, offsetof(brush_variant, mouse_tilt), kFloat32, kFloat,
       kNone, "%5.3f", true, 0.0, 151},
      {98, "mouse-bearing", kRealtimeExpression, offsetof(brush_variant, mouse_bearing), kFloat32,
       kFloat, kNone, "%5.3f", true, 0.0, 152},
      {99, "mouse-wheel", kRealtimeExpression, offsetof(brush_variant, mouse_wheel), kFloat32,
       kFloat, kNone, "%5.3f", true, 0.0, 153},
      {159, "velocity-bias", kRealtimeExpression, offsetof(brush_variant, velocity_bias), kFloat32,
       kFloat, kNone, "%5.3f", false, 1.0, 154},
      {100, "pf-identifier", kPlugin, offsetof(brush_variant, pf_identifier), kText32, kText, kNone,
       nullptr, true, 0.0, 155},
      {101, "pf-res-type", kPlugin, offsetof(brush_variant, pf_res_type), kFourCharCode, kFourCC,
       kNone, nullptr, true, 0.0, 156},
      {102, "pf-private-data", kPlugin, offsetof(brush_variant, pf_private_data), kBytes44,
       kPrivateData, kNone, nullptr, true, 0.0, 157},
      {103, "identifier", kPlugin, offsetof(brush_variant, identifier), kText32, kText, kNone,
       nullptr, true, 0.0, 158},
      {104, "res-type", kPlugin, offsetof(brush_variant, res_type), kFourCharCode, kFourCC, kNone,
       nullptr, true, 0.0, 159},
      {105, "private-data", kPlugin, offsetof(brush_variant, private_data), kBytes44, kPrivateData,
       kNone, nullptr, true, 0.0, 160},
      {106, "brush-control-flags", kInterfaceCustomization,
       offsetof(brush_variant, brush_control_flags), kUInt32, kFlags, kBrushControlFlags, nullptr,
       true, 0.0, 161},
      {107, "brush-control-flags2", kInterfaceCustomization,
       offsetof(brush_variant, brush_control_flags2), kUInt32, kFlags, kBrushControlFlags2, nullptr,
       true, 0.0, 162},
      {136, "dm-fanness", kPhysicalBrush, offsetof(brush_variant, dm_fanness), kFloat32, kFloat,
       kNone, "%5.3f", false, 0.1, 42},
      {137, "dm-roundness", kPhysicalBrush, offsetof(brush_variant, dm_roundness), kFloat32, kFloat,
       kNone, "%5.3f", false, 1.0, 43},
      {138, "dm-profile", kPhysicalBrush, offsetof(brush_variant, dm_profile), kFloat32, kFloat,
       kNone, "%5.3f", false, 1.0, 44},
      {139, "dm-length", kPhysicalBrush, offsetof(brush_variant, dm_length), kFloat32, kFloat,
       kNone, "%5.3f", false, 3.0, 45},
      {140, "dm-rigidity", kPhysicalBrush, offsetof(brush_variant, dm_rigidity), kFloat32, kFloat,
       kNone, "%5.3f", false, 0.5, 46},
      {141, "dm-friction", kPhysicalBrush, offsetof(brush_variant, dm_friction), kFloat32, kFloat,
       kNone, "%5.3f", false, 0.5, 47},
      {142, "dm-height_min", kPhysicalBrush, offsetof(brush_variant, dm_height_min), kFloat32,
       kFloat, kNone, "%5.3f", false, 0.5, 48},
      {83, "direction-angle", kRealtimeExpression, offsetof(brush_variant, direction_angle),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 137},
      {84, "direction-bleed", kRealtimeExpression, offsetof(brush_variant, direction_bleed),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 138},
      {85, "direction-color", kRealtimeExpression, offsetof(brush_variant, direction_color),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 139},
      {86, "direction-depth", kRealtimeExpression, offsetof(brush_variant, direction_depth),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 140},
      {87, "direction-feature", kRealtimeExpression, offsetof(brush_variant, direction_feature),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 141},
      {88, "direction-flow", kRealtimeExpression, offsetof(brush_variant, direction_flow), kFloat32,
       kFloat, kNone, "%5.3f", false, 0.0, 142},
      {89, "direction-grain", kRealtimeExpression, offsetof(brush_variant, direction_grain),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 143},
      {90, "direction-jitter", kRealtimeExpression, offsetof(brush_variant, direction_jitter),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 144},
      {91, "direction-opacity", kRealtimeExpression, offsetof(brush_variant, direction_opacity),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 145},
      {92, "direction-rank", kRealtimeExpression, offsetof(brush_variant, direction_rank), kFloat32,
       kFloat, kNone, "%5.3f", false, 0.0, 146},
      {93, "direction-resaturation", kRealtimeExpression,
       offsetof(brush_variant, direction_resaturation), kFloat32, kFloat, kNone, "%5.3f", false,
       0.0, 147},
      {94, "direction-size", kRealtimeExpression, offsetof(brush_variant, direction_size), kFloat32,
       kFloat, kNone, "%5.3f", false, 0.0, 148},
      {95, "direction-volume", kRealtimeExpression, offsetof(brush_variant, direction_volume),
       kFloat32, kFloat, kNone, "%5.3f", false, 0.0, 149},
      {143, "substitution-table", kFormatControl, offsetof(brush_variant, substitution_table),
       kInt16, kInteger, kNone, nullptr, false, -1.0, 0},
      {144, "substitution-index", kFormatControl, offsetof(brush_variant, substitution_index),
       kInt16, kInteger, kNone, nullptr, false, -1.0, 1},
      {160, "use-brush-tracking", kRealtimeExpression, offsetof(brush_variant, use_brush_tracking),
       kBool8, kBool, kNone, nullptr, false, 0.0, 132},
      {161, "brush-tracking-vscale", kRealtimeExpression,
       offsetof(brush_variant, brush_tracking_vscale), kFloat32, kFloat, kNone, "%5.3f", false, 4.0,
       133},
      {162, "brush-tracking-vpower", kRealtimeExpression,
       offsetof(brush_variant, brush_tracking_vpower), kFloat32, kFloat, kNone, "%5.3f", false,
       1.38873291015625, 134},
      {163, "brush-tracking-pscale", kRealtimeExpression,
       offsetof(brush_variant, brush_tracking_pscale), kFloat32, kFloat, kNone, "%5.3f", false,
       0.28, 135},
      {164, "brush-tracking-ppower", kRealtimeExpression,
       offsetof(brush_variant, brush_tracking_ppower), kFloat32, kFloat, kNone, "%5.3f", false,
       2.23, 136},
  }};
}
constexpr std::array<VariantField, kVariantParameterIdCount - 1> kFields = make_fields();

// The written fields by writer position, and the fields by parameter id.
struct FieldIndexes {
  std::array<const VariantField*, kVariantWrittenFieldCount> writer{};
  std::array<const VariantField*, kVariantParameterIdCount> by_id{};
};

FieldIndexes build_indexes() {
  FieldIndexes indexes;
  for (const VariantField& field : kFields) {
    indexes.by_id[field.id] = &field;
    if (field.writer_order >= 0) indexes.writer[field.writer_order] = &field;
  }
  return indexes;
}

const FieldIndexes& indexes() {
  static const FieldIndexes built = build_indexes();
  return built;
}

template <class T>
T load(const brush_variant& v, uint16_t offset) {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&v) + offset, sizeof value);
  return value;
}

template <class T>
void store(brush_variant* v, uint16_t offset, T value) {
  std::memcpy(reinterpret_cast<unsigned char*>(v) + offset, &value, sizeof value);
}

// A double as a whole number of the field's width: truncated towards zero,
// out-of-range values and NaN limited first so the conversion is defined,
// then wrapped to the width as a store of that width would.
int64_t whole_number(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 9.0e18) return INT64_MAX;
  if (value <= -9.0e18) return INT64_MIN;
  return static_cast<int64_t>(value);
}

}  // namespace

const char* variant_section_name(VariantSection section) {
  static constexpr const char* kNames[kVariantSectionCount] = {"format-control",
                                                               "brush-type",
                                                               "physical-brush",
                                                               "dab-application",
                                                               "stroke-path",
                                                               "color",
                                                               "cloning",
                                                               "well",
                                                               "realtime-expression",
                                                               "plugin",
                                                               "interface-customization"};
  const auto index = static_cast<size_t>(section);
  return index < std::size(kNames) ? kNames[index] : "";
}

std::span<const VariantField> variant_fields() {
  return kFields;
}

const VariantField* variant_field_by_id(int32_t id) {
  if (id < 0 || id >= kVariantParameterIdCount) return nullptr;
  return indexes().by_id[id];
}

const VariantField* variant_field_by_attribute(VariantSection section, std::string_view attribute) {
  for (const VariantField& field : kFields)
    if (field.section == section && attribute == field.attribute) return &field;
  return nullptr;
}

std::span<const VariantField* const> variant_fields_in_writer_order() {
  return indexes().writer;
}

double get_variant_field_number(const brush_variant& v, const VariantField& field) {
  switch (field.storage) {
    case VariantStorage::kInt8:
      return load<int8_t>(v, field.offset);
    case VariantStorage::kUInt8:
    case VariantStorage::kBool8:
      return load<uint8_t>(v, field.offset);
    case VariantStorage::kInt16:
      return load<int16_t>(v, field.offset);
    case VariantStorage::kUInt16:
      return load<uint16_t>(v, field.offset);
    case VariantStorage::kInt32:
      return load<int32_t>(v, field.offset);
    case VariantStorage::kUInt32:
    case VariantStorage::kFourCharCode:
    case VariantStorage::kRgbColour:
      return load<uint32_t>(v, field.offset);
    case VariantStorage::kFloat32:
      return load<float>(v, field.offset);
    case VariantStorage::kText64:
    case VariantStorage::kText32:
    case VariantStorage::kBytes44:
      return 0.0;
  }
  return 0.0;
}

void set_variant_field_number(brush_variant* v, const VariantField& field, double value) {
  const int64_t whole = whole_number(value);
  switch (field.storage) {
    case VariantStorage::kInt8:
      store(v, field.offset, static_cast<int8_t>(whole));
      return;
    case VariantStorage::kUInt8:
      store(v, field.offset, static_cast<uint8_t>(whole));
      return;
    case VariantStorage::kBool8:
      store(v, field.offset, static_cast<uint8_t>(whole != 0 ? 1 : 0));
      return;
    case VariantStorage::kInt16:
      store(v, field.offset, static_cast<int16_t>(whole));
      return;
    case VariantStorage::kUInt16:
      store(v, field.offset, static_cast<uint16_t>(whole));
      return;
    case VariantStorage::kInt32:
      store(v, field.offset, static_cast<int32_t>(whole));
      return;
    case VariantStorage::kUInt32:
    case VariantStorage::kFourCharCode:
    case VariantStorage::kRgbColour:
      store(v, field.offset, static_cast<uint32_t>(whole));
      return;
    case VariantStorage::kFloat32:
      store(v, field.offset, static_cast<float>(value));
      return;
    case VariantStorage::kText64:
    case VariantStorage::kText32:
    case VariantStorage::kBytes44:
      return;
  }
}

void apply_variant_field_default(brush_variant* v, const VariantField& field) {
  if (!field.required) set_variant_field_number(v, field, field.default_value);
}
