#include "app/brushes/BrushControlMembers.h"

#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/DabTransform.h"
#include "app/brushes/BrushControlGroups.h"
#include "app/brushes/BrushDabPreview.h"
#include "app/brushes/BrushDabTypeControls.h"
#include "app/brushes/BrushExpressionControls.h"
#include "app/brushes/BrushMediaControls.h"
#include "app/brushes/BrushWetControls.h"

#include <algorithm>
#include <utility>

#include "BrushEngine/BrushEngineStartup.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/StrokePathCounts.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/brushes/BrushPreviewSeams.h"
#include "app/brushes/BrushPublishing.h"
#include "app/brushes/CurrentBrush.h"
#include "app/brushes/MethodPopups.h"
#include "app/document/model/ToolModes.h"
#include "app/document/model/UpwardCalls.h"
#include "app/services/DataSourceBridge.h"
#include "foundation/Saturate.h"

namespace control_members {

// Numbered data sources of this group.
constexpr int32_t kSourceBristleNumber = 7;
constexpr int32_t kSourceDabPreview = 23;
constexpr int32_t kSourceBrushTip = 87;
constexpr int32_t kSourceCurrentColor = 136;
constexpr int32_t kSourceBackgroundColor = 4;
constexpr int32_t kSourceColorVariabilityType = 111;
constexpr int32_t kSourceHue = 149;
constexpr int32_t kSourceSaturation = 150;
constexpr int32_t kSourceValue = 151;
constexpr int32_t kSourceCubicIntermediates = 230;
constexpr int32_t kSourceRakeFirst = 280;
constexpr int32_t kSourceRakeLast = 284;
constexpr int32_t kSourceStrokeType = 306;
constexpr int32_t kSourceUseCloneColor = 326;
constexpr int32_t kSourceToggleUseCloneColor = 391;
constexpr int32_t kSourceAlignToPath = 396;
constexpr int32_t kSourceOilTip = 397;
constexpr int32_t kSourceDeformable = 432;

constexpr int16_t kMultipleBristles = 17;
constexpr int16_t kUseCloneColor = 18;
constexpr int16_t kNewBrushModel = 37;
constexpr int16_t kColorVariabilityType = 108;
constexpr int16_t kCubicIntermediates = 111;
constexpr int16_t kDeformableBrush = 179;
constexpr int16_t kFirstDirection = 152;
constexpr int16_t kTwoDimensionalWellIndex = 84;
constexpr int16_t kMultiColorLoadingIndex = 166;
constexpr int16_t kImpastoDrawTo = 119;
constexpr int16_t kImpastoDepthMethod = 120;
constexpr int16_t kLiquidInkType = 133;  // direction-angle .. direction-volume
constexpr int32_t kSourceAngleSqueeze = 12;
constexpr int16_t kTransitionStart = 192;
constexpr int16_t kTransitionFinish = 193;
constexpr int32_t kSourceTransitionStart = 486;
constexpr int32_t kSourceTransitionFinish = 487;

constexpr uint32_t kRandomGrainLookup = 0x4;
constexpr uint32_t kRandomCloneLookup = 0x10;
constexpr uint32_t kFullEdge = 0x20;

constexpr int16_t kStrokeSingle = 0;
constexpr int16_t kStrokeMulti = 1;
constexpr int16_t kStrokeRake = 2;
constexpr int16_t kStrokeImageHose = 3;
constexpr int16_t kBrushModelMenuFirst = 6;  // dab type 5 + 1
constexpr int16_t kBrushModelMenuLast = 27;  // dab type 26 + 1

void cm_notify(int32_t id, int32_t value, int32_t flag) {
  notify_layer_data_source(id, value, flag);
}
void cm_set_source_value(int32_t id, int32_t value) {
  set_data_source_value(id, value, false);
}
void cm_publish_state(int32_t id, bool on) {
  notify_data_source_state(id, on, false);
}
void cm_enable(int32_t id, bool enabled) {
  enable_data_source(enabled, id, false);
}
void cm_hide_ghost() {
  brush_ghost_outdated();
}
void setup_color_source() {
  install_colour_variability();
}
void update_color_picker(int16_t what, int16_t how) {
  brush_colour_controls_changed(what, how);
}
bool current_tool_is_brush() {
  auto f = brush_tool_services().current_tool_is_brush;
  return f != nullptr && f();
}
brush_variant* cm_substituted_variant() {
  return substituted_variant();
}
void reset_brush_model() {
  engine_context* context = current_engine_context();
  if (context != nullptr && context->current_brush != nullptr) context->current_brush->Reset();
}
// The brush models are dab types 5 and above.
void reset_brush_model_for_dab_type() {
  if (is_brush_model_dab_type(current_brush_variant().dab_type)) reset_brush_model();
}
float field_of(int32_t cell) {
  return field_from_cell(cell);
}
// A 16.16 count rounded to the nearest whole number, halves upwards.
int16_t rounded_count(int32_t value) {
  return int16_t((int64_t(value) + 32768) >> 16);
}
// --- 32-bit value members ---

enum class Effect : int8_t {
  kSpacing,        // commit publishes again instead of building
  kBristle,        // setter runs the commit, with a dab build
  kBristleScale,   // the same, without the preview notice and ghost
  kOpacity,        // substituted-tool variant; commit sets the dab opacity
  kGrain,          // the same for the grain
  kFraction,       // commit records and publishes; no build
  kFeature,        // kFraction with the brush-model reset
  kColour,         // hue, saturation and value variability
  kDeformable,     // deformable amounts: reset while the switch counts
  kCount,          // a whole count kept in a 16-bit field
  kCubic,          // the cubic-intermediates count
  kWetFringe,      // a change redraws the document
  kPostDiffuse,    // a whole count of passes kept in a 16-bit field
  kDryout,         // the taper switch and distance from a logarithm
  kMouseTilt,      // radians in the cell, a fraction of a right angle in the field
  kMouseBearing,   // radians in the cell, a fraction of a full turn in the field
  kMouseStandIn,   // kFraction, handed on to the stroke input
  kCellOnly,       // no variant field
  kQuiet,          // the commit publishes nothing; playback publishes twice
  kBristleRandom,  // setter and commit reset the brush model
  kImpastoDepth,   // kFraction with the engine's depth copies
  kImpastoSmooth,  // kFraction with the engine's smoothing copies
  kHardSqueeze,    // hard-media squeeze: angle-squeeze controls follow; a dab build
  kHardStep,       // hard-media squeeze step: a dab build
  kTransition,     // hard-media transition start or finish, kept in order
};

struct ValueMember {
  const char* name;
  int16_t index;
  BrushValueForm form;
  int16_t label;
  int32_t minimum, maximum, step;
  int16_t display_code;
  int32_t source;
  const char* legacy;  // palette command, or nullptr
  Effect effect;
  float* (*field)();
  int32_t* (*cell)();
  int16_t* (*count)();  // kCount and kCubic
  bool scales_like_size = false;
  bool refreshes_colour_source = false;
};

using F = BrushValueForm;
using E = Effect;

#define BW_FIELD(member) [] { return &current_brush_variant().member; }
#define BW_CELL(member) [] { return &brush_control_state().member; }

const ValueMember kValueMembers[] = {
    // Opacity and grain.
    {"concentration_slider", 2, F::kFraction, 40, 0, 65536, 0, 0, 75, "Set Brush Opacity",
     E::kOpacity, BW_FIELD(opacity), BW_CELL(opacity), nullptr},
    {"penetration_slider", 1, F::kFraction, 39, 0, 65536, 0, 0, 49, "Set Brush Grain", E::kGrain,
     BW_FIELD(grain), BW_CELL(grain), nullptr},
    // Spacing and placement.
    {"advance_slider", 9, F::kReal, 18, 655, 131072, 0, 0, 154, "Set Dab Spacing Size", E::kSpacing,
     BW_FIELD(advance), BW_CELL(spacing), nullptr},
    {"min_advance_slider", 10, F::kReal, 19, 6553, 1310720, 0, 2, 153, "Set Dab Min Spacing",
     E::kSpacing, BW_FIELD(min_advance), BW_CELL(min_spacing), nullptr, true},
    {"jitter_slider", 8, F::kReal, 20, 0, 262144, 0, 3, 152, "Set Dab Placement Randomness",
     E::kSpacing, BW_FIELD(jitter), BW_CELL(jitter), nullptr, false, true},
    // Bristles.
    {"thickness_slider", 59, F::kFraction, 59, 0, 65536, 0, 0, 9, "Set Bristle Thickness",
     E::kBristle, BW_FIELD(factor), BW_CELL(bristle_thickness), nullptr},
    {"clumpiness_slider", 60, F::kFraction, 58, 0, 65536, 0, 0, 5, "Set Bristle Clumpiness",
     E::kBristle, BW_FIELD(rand_rad), BW_CELL(clumpiness), nullptr},
    {"hair_scale_slider", 61, F::kReal, 60, 65536, 655360, 0, 0, 6, "Set Bristle Hair Scale",
     E::kBristle, BW_FIELD(speckle_scale), BW_CELL(hair_scale), nullptr},
    {"scale_size_slider", 62, F::kFraction, 61, 0, 65536, 0, 0, 8, "Set Bristle Scale Size",
     E::kBristleScale, BW_FIELD(scale_size), BW_CELL(scale_size), nullptr},
    // Rake.
    {"contact_slider", 41, F::kAngle, 23, 0, 205888, 0, 5, 281, "Set Rake Contact Angle",
     E::kSpacing, BW_FIELD(contact_angle), BW_CELL(rake_contact_angle), nullptr},
    {"bristle_scale_slider", 42, F::kFraction, 24, 0, 1638400, 0, 0, 280, "Set Rake Brush Scale",
     E::kSpacing, BW_FIELD(bristle_scale), BW_CELL(rake_brush_scale), nullptr},
    {"turn_angle_slider", 43, F::kAngle, 25, 0, 131072, 0, 0, 284, "Set Rake Turn Amount",
     E::kSpacing, BW_FIELD(turn), BW_CELL(rake_turn), nullptr},
    // The bristle number registers before the cubic intermediates below.
    {"n_multi_slider", 11, F::kReal, 26, 131072, 1966080, 0, 1, kSourceBristleNumber,
     "Set Bristle Number", E::kCount, nullptr, BW_CELL(bristle_number), BW_FIELD(njitter)},
    // Cloning.
    {"clone_jitter_amount_slider", 14, F::kReal, 21, 0, 3276800, 0, 1, 98,
     "Set Clone Location Randomness", E::kCount, nullptr, BW_CELL(clone_jitter_amount),
     BW_FIELD(clone_jitter_amount)},
    {"clone_jitter_time_slider", 15, F::kReal, 22, 0, 983040, 0, 1, 101,
     "Set Clone Time Randomness", E::kCount, nullptr, BW_CELL(clone_jitter_time),
     BW_FIELD(clone_jitter_time_threshold)},
    // Colour variability.
    {"hue_variability_slider", 35, F::kFraction, 67, 0, 32768, 0, 0, kSourceHue,
     "Set Color Variability Hue", E::kColour, BW_FIELD(h_jitter), BW_CELL(hue_variability),
     nullptr},
    {"saturation_variability_slider", 36, F::kFraction, 68, 0, 32768, 0, 0, kSourceSaturation,
     "Set Color Variability Saturation", E::kColour, BW_FIELD(s_jitter),
     BW_CELL(saturation_variability), nullptr},
    {"value_variability_slider", 34, F::kFraction, 69, 0, 32768, 0, 0, kSourceValue,
     "Set Color Variability Value", E::kColour, BW_FIELD(v_jitter), BW_CELL(value_variability),
     nullptr},
    // Feature size, damping, cubic intermediates, boost.
    {"feature_size_slider", 103, F::kFraction, 27, 0, 65536, 655, 0, 47, "Set Feature Size",
     E::kFeature, BW_FIELD(feature_size), BW_CELL(feature_size), nullptr},
    {"damping_slider", 104, F::kFraction, 27, 0, 65536, 655, 0, 24, "Set Damping", E::kFraction,
     BW_FIELD(damping), BW_CELL(damping), nullptr},
    {"min_feature_size_slider", 134, F::kFraction, 488, 0, 65536, 655, 0, 56,
     "Set Brush Min Feature Size", E::kFraction, BW_FIELD(min_feature_size),
     BW_CELL(min_feature_size), nullptr},
    {"n_cubic_intermediates_slider", kCubicIntermediates, F::kReal, 26, 131072, 1966080, 65536, 1,
     kSourceCubicIntermediates, "Set N Cubic Intermediates", E::kCubic, nullptr,
     BW_CELL(cubic_intermediates), BW_FIELD(ncubicintermediates)},
    {"boost_slider", 175, F::kWhole, 494, 0, 65536000, 6554, 1, 15, "Set Boost", E::kFraction,
     BW_FIELD(boost), BW_CELL(boost), nullptr},
    // Deformable amounts.
    {"fanness_slider", 180, F::kFraction, 54, 655, 65536, 655, 0, 433, "Set Brush DM Fanness",
     E::kDeformable, BW_FIELD(dm_fanness), BW_CELL(deformable[0]), nullptr},
    {"roundness_slider", 181, F::kFraction, 54, 655, 65536, 655, 0, 434, "Set Brush DM Roundness",
     E::kDeformable, BW_FIELD(dm_roundness), BW_CELL(deformable[1]), nullptr},
    {"profile_slider", 182, F::kFraction, 54, 655, 65536, 655, 0, 435, "Set Brush DM Profile",
     E::kDeformable, BW_FIELD(dm_profile), BW_CELL(deformable[2]), nullptr},
    {"length_slider", 183, F::kFraction, 54, 655, 65536, 655, 0, 436, "Set Brush DM Length",
     E::kDeformable, BW_FIELD(dm_length), BW_CELL(deformable[3]), nullptr},
    {"rigidity_slider", 184, F::kFraction, 54, 655, 65536, 655, 0, 437, "Set Brush DM Rigidity",
     E::kDeformable, BW_FIELD(dm_rigidity), BW_CELL(deformable[4]), nullptr},
    {"friction_slider", 185, F::kFraction, 54, 655, 65536, 655, 0, 438, "Set Brush DM Friction",
     E::kDeformable, BW_FIELD(dm_friction), BW_CELL(deformable[5]), nullptr},
    {"height_min_slider", 186, F::kFraction, 54, 655, 65536, 655, 0, 439, "Set Brush DM Height Min",
     E::kDeformable, BW_FIELD(dm_height_min), BW_CELL(deformable[6]), nullptr},
    // Hard media. Their lines print the value as a real: a whole number of
    // units would replay the default finish (about a right angle) as 2.
    {"vmin_squeeze", 187, F::kReal, 494, 0, 65536000, 6554, 1, 481, "Set VMin Squeeze",
     E::kHardSqueeze, BW_FIELD(min_y_squeeze), BW_CELL(squeeze_values[0]), nullptr},
    {"vmax_squeeze", 188, F::kReal, 494, 0, 65536000, 6554, 1, 482, "Set VMax Squeeze",
     E::kHardSqueeze, BW_FIELD(max_y_squeeze), BW_CELL(squeeze_values[1]), nullptr},
    {"hmin_squeeze", 189, F::kReal, 494, 0, 65536000, 6554, 1, 483, "Set HMin Squeeze",
     E::kHardSqueeze, BW_FIELD(min_x_squeeze), BW_CELL(squeeze_values[2]), nullptr},
    {"hmax_squeeze", 190, F::kReal, 494, 0, 65536000, 6554, 1, 484, "Set HMax Squeeze",
     E::kHardSqueeze, BW_FIELD(max_x_squeeze), BW_CELL(squeeze_values[3]), nullptr},
    {"hmsqueeze_step", 191, F::kReal, 494, 0, 65536000, 6554, 1, 485, "Set HMSqueeze Step",
     E::kHardStep, BW_FIELD(squeeze_log), BW_CELL(squeeze_values[4]), nullptr},
    {"transition_start", kTransitionStart, F::kReal, 494, 0, 65536000, 6554, 1,
     kSourceTransitionStart, "Set Transition Start", E::kTransition, BW_FIELD(transition_start),
     BW_CELL(squeeze_values[5]), nullptr},
    {"transition_finish", kTransitionFinish, F::kReal, 494, 0, 65536000, 6554, 1,
     kSourceTransitionFinish, "Set Transition Finish", E::kTransition, BW_FIELD(transition_finish),
     BW_CELL(squeeze_values[6]), nullptr},
    // Wet paint.
    {"wetness_slider", 142, F::kWhole, 494, 0, 65536000, 0, 1, 90, "Set Brush Wetness",
     E::kFraction, BW_FIELD(wetness), BW_CELL(wetness), nullptr},
    {"pickup_slider", 143, F::kFraction, 495, 0, 65536, 0, 0, 76, "Set Brush Pickup", E::kFraction,
     BW_FIELD(pickup), BW_CELL(pickup), nullptr},
    {"dry_rate_slider", 144, F::kFraction, 496, 0, 65536, 0, 0, 45, "Set Brush Dry Rate",
     E::kFraction, BW_FIELD(dry_rate), BW_CELL(dry_rate), nullptr},
    {"evaporation_threshold_slider", 145, F::kFraction, 497, 0, 65536, 0, 0, 46,
     "Set Brush Evaporation Threshold", E::kFraction, BW_FIELD(evaporation_threshold),
     BW_CELL(evaporation_threshold), nullptr},
    {"diffusion_amount_slider", 146, F::kFraction, 498, 0, 65536, 0, 0, 28,
     "Set Brush Diffusion Amount", E::kFraction, BW_FIELD(diffusion_amount),
     BW_CELL(diffusion_amount), nullptr},
    {"capillary_factor_slider", 147, F::kReal, 499, 0, 6554, 0, 4, 20, "Set Brush Capillary Factor",
     E::kFraction, BW_FIELD(capillary_factor), BW_CELL(capillary_factor), nullptr},
    {"grain_soak_in_slider", 148, F::kFraction, 500, 0, 65536, 0, 0, 51, "Set Brush Grain Soak In",
     E::kFraction, BW_FIELD(grain_soak_in), BW_CELL(grain_soak_in), nullptr},
    {"diffuse_direc_amount_slider", 149, F::kFraction, 502, 0, 65536, 0, 0, 27,
     "Set Brush Diffuse Direction Amount", E::kFraction, BW_FIELD(diffuse_direction_amount),
     BW_CELL(diffuse_direction_amount), nullptr},
    {"wet_fringe_slider", 16, F::kReal, 30, 0, 65536, 0, 0, 345, "Set Wet Brush Fringe",
     E::kWetFringe, BW_FIELD(wet_fringe), BW_CELL(wet_fringe), nullptr},
    {"post_diffuse_slider", 49, F::kReal, 31, 0, 1310720, 0, 1, 344, "Set Wet Brush Diffusion",
     E::kPostDiffuse, nullptr, BW_CELL(post_diffuse), BW_FIELD(post_diffuse)},
    // The well.
    {"resaturation_slider", 12, F::kFraction, 27, 0, 65536, 0, 0, 79, "Set Brush Resaturation",
     E::kFraction, BW_FIELD(resat), BW_CELL(resaturation), nullptr},
    {"bleed_slider", 13, F::kFraction, 28, 0, 65536, 0, 0, 14, "Set Brush Bleed", E::kFraction,
     BW_FIELD(bleed), BW_CELL(bleed), nullptr},
    {"resat_taper_slider", 44, F::kReal, 29, 0, 655360, 0, 9, 44, "Set Brush Dryout", E::kDryout,
     nullptr, BW_CELL(dryout), nullptr},
    // Impasto.
    {"impasto_depth_slider", 112, F::kFraction, 23, 0, 196608, 0, 0, 214, "Set Impasto Depth",
     E::kImpastoDepth, BW_FIELD(depth), BW_CELL(impasto_depth), nullptr},
    {"impasto_smoothing_slider", 113, F::kFraction, 23, 0, 65536, 0, 0, 219,
     "Set Impasto Smoothing", E::kImpastoSmooth, BW_FIELD(smoothing), BW_CELL(impasto_smoothing),
     nullptr},
    {"impasto_plow_slider", 123, F::kFraction, 23, 0, 65536, 0, 0, 220, "Set Impasto Plow",
     E::kFraction, BW_FIELD(plow), BW_CELL(impasto_plow), nullptr},
    // Mouse stand-ins, airbrush.
    {"mouse_pressure_slider", 99, F::kFraction, 27, 0, 65536, 0, 0, 62, "Set Mouse Pressure",
     E::kMouseStandIn, BW_FIELD(mouse_pressure), BW_CELL(mouse_pressure), nullptr},
    {"mouse_tilt_slider", 100, F::kAngle, 27, 0, 65536, 0, 5, 63, "Set Mouse Tilt", E::kMouseTilt,
     BW_FIELD(mouse_tilt), BW_CELL(mouse_tilt), nullptr},
    {"mouse_bearing_slider", 101, F::kAngle, 27, 0, 65536, 0, 5, 61, "Set Mouse Bearing",
     E::kMouseBearing, BW_FIELD(mouse_bearing), BW_CELL(mouse_bearing), nullptr},
    {"mouse_wheel_slider", 102, F::kFraction, 27, 0, 65536, 0, 0, 64, "Set Mouse Wheel",
     E::kMouseStandIn, BW_FIELD(mouse_wheel), BW_CELL(mouse_wheel), nullptr},
    {"spread_slider", 95, F::kAngle, 27, 0, 65536, 0, 5, 85, "Set Spread", E::kFraction,
     BW_FIELD(spread), BW_CELL(spread), nullptr},
    {"min_spread_slider", 96, F::kFraction, 27, 0, 65536, 0, 0, 58, "Set Min Spread", E::kCellOnly,
     nullptr, BW_CELL(min_spread), nullptr},
    {"flow_slider", 97, F::kReal, 27, 65536, 78643200, 0, 1, 48, "Set Flow", E::kFraction,
     BW_FIELD(flow), BW_CELL(flow), nullptr},
    {"min_flow_slider", 98, F::kFraction, 27, 0, 65536, 0, 0, 57, "Set Min Flow", E::kFraction,
     BW_FIELD(min_flow), BW_CELL(min_flow), nullptr},
    // Liquid ink, volume and randomness.
    {"smoothness_slider", 130, F::kFraction, 484, 0, 65536, 0, 0, 83, "Set Brush Smoothness",
     E::kQuiet, BW_FIELD(smoothness), BW_CELL(smoothness), nullptr},
    {"volume_slider", 131, F::kFraction, 485, 0, 65536, 0, 0, 89, "Set Brush Volume", E::kQuiet,
     BW_FIELD(volume), BW_CELL(volume), nullptr},
    {"min_volume_slider", 132, F::kFraction, 486, 0, 65536, 0, 0, 59, "Set Brush Min Volume",
     E::kQuiet, BW_FIELD(min_volume), BW_CELL(min_volume), nullptr},
    {"random_volume_slider", 137, F::kFraction, 489, 0, 65536, 0, 0, 78, "Set Brush Random Volume",
     E::kFraction, BW_FIELD(random_volume), BW_CELL(random_volume), nullptr},
    {"random_size_slider", 138, F::kFraction, 490, 0, 65536, 0, 0, 77, "Set Brush Random Size",
     E::kFraction, BW_FIELD(random_size), BW_CELL(random_size), nullptr},
    {"bristle_fraction_slider", 139, F::kFraction, 491, 0, 65536, 0, 0, 16,
     "Set Brush Bristle Fraction", E::kFraction, BW_FIELD(bristle_fraction),
     BW_CELL(bristle_fraction), nullptr},
    {"bristle_random_volume_slider", 140, F::kFraction, 492, 0, 65536, 0, 0, 18,
     "Set Brush Bristle Random Volume", E::kBristleRandom, BW_FIELD(bristle_random_volume),
     BW_CELL(bristle_random_volume), nullptr},
    {"bristle_random_size_slider", 141, F::kFraction, 493, 0, 65536, 0, 0, 17,
     "Set Brush Bristle Random Size", E::kBristleRandom, BW_FIELD(bristle_random_size),
     BW_CELL(bristle_random_size), nullptr},
};

#undef BW_FIELD
#undef BW_CELL

void set_value_member(const ValueMember& m, int32_t v);

// The field of a member from a cell value, in the member's own conversion.
void store_member_field(const ValueMember& m, int32_t cell) {
  switch (m.effect) {
    case E::kMouseTilt:
      *m.field() = mouse_tilt_from_cell(cell);
      return;
    case E::kMouseBearing:
      *m.field() = mouse_bearing_from_cell(cell);
      return;
    case E::kPostDiffuse:
      *m.count() = rounded_count(cell);
      return;
    case E::kDryout:
      apply_dryout_taper(cell);
      return;
    case E::kCellOnly:
      return;
    default:
      *m.field() = field_of(cell);
      return;
  }
}

// After the field changed: the engine's impasto copies and the stroke
// input's mouse stand-ins.
void member_field_follow_up(const ValueMember& m) {
  if (m.effect == E::kImpastoDepth) set_engine_impasto_depth(*m.cell());
  if (m.effect == E::kImpastoSmooth) set_engine_impasto_smoothing(*m.cell());
  if (m.effect == E::kMouseStandIn) publish_mouse_stand_ins();
}

// The commit of the wet, well, impasto, mouse, airbrush and ink members.
bool commit_media_member(const ValueMember& m) {
  const int32_t cell = *m.cell();
  switch (m.effect) {
    case E::kWetFringe:
      store_member_field(m, cell);
      record_brush_parameter32(m.index, cell);
      cm_notify(m.source, cell, 0);
      redraw_current_document();
      return true;
    case E::kPostDiffuse:
      // The field is left as the setter made it.
      record_brush_parameter32(m.index, cell);
      cm_set_source_value(m.source, *m.count());
      return true;
    case E::kDryout:
    case E::kCellOnly:
      record_brush_parameter32(m.index, cell);
      cm_notify(m.source, cell, 0);
      return true;
    case E::kMouseTilt:
    case E::kMouseBearing:
      store_member_field(m, cell);
      record_brush_parameter32(m.index, cell);
      cm_notify(m.source, cell, 0);
      cm_hide_ghost();
      return true;
    case E::kMouseStandIn:
    case E::kImpastoDepth:
    case E::kImpastoSmooth:
      store_member_field(m, cell);
      member_field_follow_up(m);
      record_brush_parameter32(m.index, cell);
      cm_notify(m.source, cell, 0);
      return true;
    case E::kQuiet:
      store_member_field(m, cell);
      record_brush_parameter32(m.index, cell);
      return true;
    case E::kBristleRandom:
      store_member_field(m, cell);
      reset_brush_model_for_dab_type();
      record_brush_parameter32(m.index, cell);
      cm_notify(m.source, cell, 0);
      return true;
    default:
      return false;
  }
}

// The command setter of those members; false for the others.
bool set_media_member(const ValueMember& m, int32_t v) {
  switch (m.effect) {
    case E::kWetFringe:
      if (v != *m.cell()) redraw_current_document();
      *m.field() = field_of(v);
      *m.cell() = v;
      cm_notify(m.source, v, 0);
      return true;
    case E::kPostDiffuse:
    case E::kDryout:
    case E::kMouseTilt:
    case E::kMouseStandIn:
    case E::kImpastoDepth:
    case E::kImpastoSmooth:
    case E::kCellOnly:
      *m.cell() = v;
      store_member_field(m, v);
      cm_notify(m.source, v, 0);
      member_field_follow_up(m);
      return true;
    case E::kMouseBearing:
      *m.cell() = v;
      store_member_field(m, v);
      cm_notify(m.source, v, 0);
      cm_hide_ghost();
      return true;
    case E::kBristleRandom:
      *m.cell() = v;
      reset_brush_model_for_dab_type();
      store_member_field(m, v);
      cm_notify(m.source, v, 0);
      return true;
    default:
      return false;
  }
}

// The live setter of those members; false for the others.
bool live_set_media_member(const ValueMember& m) {
  const int32_t cell = *m.cell();
  switch (m.effect) {
    case E::kPostDiffuse:
      store_member_field(m, cell);
      set_data_source_value(m.source, *m.count(), true);
      return true;
    case E::kMouseTilt:
      store_member_field(m, cell);
      cm_notify(m.source, cell, 1);
      notify_data_source_flag(kSourceDabPreview, true);
      return true;
    case E::kMouseBearing:
      store_member_field(m, cell);
      notify_data_source_flag(kSourceDabPreview, true);
      cm_notify(m.source, cell, 1);
      cm_hide_ghost();
      return true;
    case E::kWetFringe:
    case E::kDryout:
    case E::kCellOnly:
    case E::kMouseStandIn:
    case E::kImpastoDepth:
    case E::kImpastoSmooth:
    case E::kQuiet:
    case E::kBristleRandom:
      store_member_field(m, cell);
      member_field_follow_up(m);
      cm_notify(m.source, cell, 1);
      return true;
    default:
      return false;
  }
}

// The angle-squeeze controls apply to a dab with an angle once its dab is
// built (the squeeze rule of the control sync, which shows them alike).
void follow_angle_squeeze_controls() {
  const brush_variant& v = current_brush_variant();
  cm_enable(kSourceAngleSqueeze, dab_type_uses_dab_angle(v) && !variant_dab_is_empty(v));
}

// The transition start never lies above its finish: the one not moved takes
// the moved one's value, float and mirror, and its control is refreshed.
void keep_transition_order(const ValueMember& m) {
  brush_variant& v = current_brush_variant();
  if (v.transition_start <= v.transition_finish) return;
  const bool start = m.index == kTransitionStart;
  (start ? v.transition_finish : v.transition_start) = *m.field();
  brush_control_state().squeeze_values[start ? 6 : 5] = *m.cell();
  cm_notify(start ? kSourceTransitionFinish : kSourceTransitionStart, *m.cell(), 1);
}

// The commit: the field from the cell, the record, and what follows.
void commit_value_member(const ValueMember& m) {
  if (commit_media_member(m)) return;
  const int32_t cell = *m.cell();
  switch (m.effect) {
    case E::kSpacing:
      *m.field() = field_of(cell);
      record_brush_parameter32(m.index, cell);
      cm_notify(m.source, cell, 0);
      break;
    case E::kBristle:
    case E::kBristleScale:
      *m.field() = field_of(cell);
      record_brush_parameter32(m.index, cell);
      build_brush_if_needed(true);
      if (m.effect == E::kBristle) {
        notify_data_source_flag(kSourceDabPreview, false);
        cm_hide_ghost();
      }
      break;
    case E::kOpacity:
      *m.field() = field_of(cell);
      record_brush_parameter32(m.index, cell);
      set_dab_opacity(cell);
      break;
    case E::kGrain:
      *m.field() = field_of(cell);
      record_brush_parameter32(m.index, cell);
      set_dab_opacity_fraction(cell, current_brush_variant().min_grain,
                               current_brush_variant().max_grain);
      break;
    case E::kFraction:
    case E::kFeature:
      *m.field() = field_of(cell);
      if (m.effect == E::kFeature) reset_brush_model_for_dab_type();
      record_brush_parameter32(m.index, cell);
      cm_notify(m.source, cell, 0);
      break;
    case E::kColour:
      *m.field() = field_of(cell);
      reset_brush_model_for_dab_type();
      cm_notify(m.source, cell, 1);
      update_color_picker(1, 1);
      record_brush_parameter32(m.index, cell);
      setup_color_source();
      break;
    case E::kDeformable:
      *m.field() = field_of(cell);
      record_brush_parameter32(m.index, cell);
      build_brush_if_needed(true);
      break;
    case E::kCount:
    case E::kCubic:
      // The field is left as the setter made it.
      record_brush_parameter32(m.index, cell);
      cm_set_source_value(m.source, *m.count());
      break;
    case E::kHardSqueeze:
    case E::kHardStep:
    case E::kTransition:
      *m.field() = field_of(cell);
      record_brush_parameter32(m.index, cell);
      cm_notify(m.source, cell, 0);
      if (m.effect == E::kHardSqueeze) follow_angle_squeeze_controls();
      if (m.effect == E::kTransition)
        keep_transition_order(m);
      else
        build_brush_if_needed(true);
      if (m.effect != E::kHardStep) cm_hide_ghost();
      break;
    default:
      break;
  }
}

void set_value_member(const ValueMember& m, int32_t v) {
  if (set_media_member(m, v)) return;
  switch (m.effect) {
    case E::kOpacity:
      set_brush_opacity(v, false);
      return;
    case E::kGrain:
      set_brush_grain(v, false);
      return;
    case E::kCount:
    case E::kCubic: {
      *m.cell() = v;
      *m.count() = rounded_count(v);
      if (m.effect == E::kCubic) engine_stroke_path().cubic_intermediates = *m.count();
      cm_set_source_value(m.source, *m.count());
      return;
    }
    default:
      break;
  }
  *m.cell() = v;
  *m.field() = field_of(v);
  switch (m.effect) {
    case E::kFeature:
      reset_brush_model_for_dab_type();
      break;
    case E::kColour:
      reset_brush_model_for_dab_type();
      break;
    case E::kDeformable:
      if (variant_deformable_brush_on(current_brush_variant())) reset_brush_model();
      break;
    case E::kTransition:
      // A played line keeps the order too: a script may set either first.
      keep_transition_order(m);
      break;
    default:
      break;
  }
  cm_notify(m.source, v, 0);
  if (m.effect == E::kDeformable) cm_hide_ghost();
  if (m.effect == E::kColour || m.refreshes_colour_source) setup_color_source();
  // The bristle controls commit as part of their setter.
  if (m.effect == E::kBristle || m.effect == E::kBristleScale) commit_value_member(m);
}

void play_value_member(const ValueMember& m, int32_t v, const BrushControlPlayback& state) {
  if (m.scales_like_size && state.scale_sizes)
    v = saturate_to_int32(int64_t(v) * state.scale / 65536);
  set_value_member(m, v);
  if (m.effect == E::kQuiet) {
    record_brush_parameter32(m.index, v);
    cm_notify(m.source, *m.cell(), 0);
    return;
  }
  // The bristle setter has appended its record already.
  if (m.effect == E::kBristle || m.effect == E::kBristleScale) return;
  if (m.effect == E::kColour) {
    update_color_picker(0, 0);
    update_color_picker(1, 0);
  }
  record_brush_parameter32(m.index, v);
}

template <size_t I>
void play_value(int32_t v, const BrushControlPlayback& state) {
  play_value_member(kValueMembers[I], v, state);
}

// --- 16-bit switch and code members ---

struct SwitchMember {
  const char* name;
  int16_t index;
  BrushControlKind kind;
  int16_t label;
  const char* legacy;  // a toggle that appends the record itself, or nullptr
  int32_t source;      // the state published, or 0
  void (*apply)(int32_t value);
  bool (*state)();
};

void cm_set_mask_bit(uint16_t bit, int32_t value) {
  if (value != 0)
    current_brush_variant().z_drawing_mask |= bit;
  else
    current_brush_variant().z_drawing_mask &= uint16_t(~bit);
}

void cm_set_flag(uint32_t flag, int32_t value) {
  if (value != 0)
    current_brush_variant().behavior_flags |= flag;
  else
    current_brush_variant().behavior_flags &= ~flag;
}

void stroke_type_follow_up() {
  const int16_t type = current_brush_variant().stroke_type;
  for (int32_t id = kSourceRakeFirst; id <= kSourceRakeLast; ++id)
    cm_enable(id, type == kStrokeRake);
  for (int16_t item = kBrushModelMenuFirst; item <= kBrushModelMenuLast; ++item)
    enable_menu_item(kBrushMenuDabType, item, type == kStrokeSingle);
  cm_enable(kSourceBristleNumber, type == kStrokeMulti || type == kStrokeRake);
  // The variant's brush plug-in (a stroke type of 10 or more names one).
  std::string name;
  sync_plugin_method_lock(&name);
}

const SwitchMember kSwitchMembers[] = {
    {"multiple_bristles", kMultipleBristles, BrushControlKind::kSwitch16, 17, nullptr, 0,
     [](int32_t v) { set_multiple_bristles(v != 0); }, nullptr},
    {"new_brush_model", kNewBrushModel, BrushControlKind::kSwitch16, 16, nullptr, 0,
     [](int32_t v) { set_new_brush_model(v != 0); }, nullptr},
    {"continuous_time_deposition", 109, BrushControlKind::kSwitch16, 13,
     "Toggle Continuous Time Deposition", 113,
     [](int32_t v) { current_brush_variant().continuous_time_deposition = v != 0 ? 1 : 0; },
     [] { return current_brush_variant().continuous_time_deposition != 0; }},
    {"random_grain", 45, BrushControlKind::kSwitch16, 12, "Toggle Random Brush Stroke Grain", 50,
     [](int32_t v) { cm_set_flag(kRandomGrainLookup, v); },
     [] { return (current_brush_variant().behavior_flags & kRandomGrainLookup) != 0; }},
    {"spread_bristles", 38, BrushControlKind::kSwitch16, 14, "Toggle Spread Bristles", 282,
     [](int32_t v) { current_brush_variant().pressure_radius = v != 0 ? 1 : 0; },
     [] { return current_brush_variant().pressure_radius != 0; }},
    {"edge_soften", 39, BrushControlKind::kSwitch16, 13, "Toggle Soften Rake Bristle Edge", 283,
     [](int32_t v) { cm_set_flag(kFullEdge, v); },
     [] { return (current_brush_variant().behavior_flags & kFullEdge) != 0; }},
    {"use_clone_color", kUseCloneColor, BrushControlKind::kSwitch16, 15, nullptr, 0,
     set_use_clone_color, nullptr},
    {"random_cloning", 46, BrushControlKind::kSwitch16, 66, "Toggle Random Clone Source", 100,
     [](int32_t v) {
       cm_set_flag(kRandomCloneLookup, v);
       cm_notify(100, v, 0);
     },
     [] { return (current_brush_variant().behavior_flags & kRandomCloneLookup) != 0; }},
    {"color_variability_type", kColorVariabilityType, BrushControlKind::kCode16, 45, nullptr, 0,
     [](int32_t v) { set_color_variability_type(int16_t(v)); }, nullptr},
    {"deformable_brush", kDeformableBrush, BrushControlKind::kSwitch16, 12, nullptr, 0, nullptr,
     nullptr},
    // Diffusion and the well.
    {"diffuse_accurate", 150, BrushControlKind::kSwitch16, 503, "Toggle Diffuse Accurate", 25,
     [](int32_t v) { current_brush_variant().diffuse_accurate = uint8_t(v); },
     [] { return current_brush_variant().diffuse_accurate != 0; }},
    {"delayed_diffuse", 167, BrushControlKind::kSwitch16, 506, "Toggle Delayed Diffuse", 26,
     [](int32_t v) { current_brush_variant().delayed_diffuse = uint8_t(v); },
     [] { return current_brush_variant().delayed_diffuse != 0; }},
    {"two_dimensional_well", kTwoDimensionalWellIndex, BrushControlKind::kSwitch16, 12, nullptr, 0,
     [](int32_t v) { set_two_dimensional_well(v != 0); }, nullptr},
    {"multi_color_brush_loading", kMultiColorLoadingIndex, BrushControlKind::kSwitch16, 12, nullptr,
     0, [](int32_t v) { set_multi_color_brush_loading(v != 0); }, nullptr},
    // Impasto.
    {"impasto_draw_to", kImpastoDrawTo, BrushControlKind::kCode16, 839, nullptr, 0,
     [](int32_t v) { current_brush_variant().z_drawing_mask = uint16_t(v); }, nullptr},
    {"impasto_depth_method", kImpastoDepthMethod, BrushControlKind::kCode16, 840, nullptr, 0,
     [](int32_t v) { current_brush_variant().z_drawing_type = int16_t(v); }, nullptr},
    {"impasto_invert", 121, BrushControlKind::kSwitch16, 12, "Toggle Impasto Invert", 217,
     [](int32_t v) { cm_set_mask_bit(kDrawInvert, v); },
     [] { return (current_brush_variant().z_drawing_mask & kDrawInvert) != 0; }},
    {"impasto_negative_depth", 122, BrushControlKind::kSwitch16, 12,
     "Toggle Impasto Negative Depth", 218, [](int32_t v) { cm_set_mask_bit(kDrawSubtract, v); },
     [] { return (current_brush_variant().z_drawing_mask & kDrawSubtract) != 0; }},
    // Liquid ink: the record carries the pop-up index.
    {"liquid_ink_type", kLiquidInkType, BrushControlKind::kCode16, 487, nullptr, 0,
     [](int32_t v) { set_liquid_ink_type_index(int16_t(v)); }, nullptr},
};

void apply_deformable(bool on, bool record);

void play_switch_member(const SwitchMember& m, int32_t v) {
  switch (m.index) {
    case kNewBrushModel:
      // Its playback appends nothing.
      m.apply(v);
      return;
    case kColorVariabilityType:
      // set_color_variability_type appends the record itself.
      m.apply(v);
      return;
    case kDeformableBrush:
      apply_deformable(v != 0, false);
      record_brush_parameter16(kDeformableBrush, int16_t(v));
      return;
    case kTwoDimensionalWellIndex:
    case kMultiColorLoadingIndex:
      // These routines append the record themselves.
      m.apply(v);
      return;
    case kImpastoDrawTo:
      m.apply(v);
      set_data_source_value(216, impasto_draw_to_index(), true);
      record_brush_parameter16(m.index, int16_t(v));
      return;
    case kImpastoDepthMethod:
      m.apply(v);
      set_data_source_value(215, v - 1, true);
      record_brush_parameter16(m.index, int16_t(v));
      return;
    case kLiquidInkType:
      m.apply(v);
      set_data_source_value(52, v, true);
      return;
    default:
      break;
  }
  m.apply(v);
  if (m.source != 0 && m.state != nullptr) cm_publish_state(m.source, m.state());
  record_brush_parameter16(m.index, int16_t(v));
}

template <size_t I>
void play_switch(int32_t v, const BrushControlPlayback&) {
  play_switch_member(kSwitchMembers[I], v);
}

template <size_t... I>
void append_values(std::vector<BrushControlCommand>* out, std::index_sequence<I...>) {
  (out->push_back({kValueMembers[I].name, kValueMembers[I].index, BrushControlKind::kValue32,
                   kValueMembers[I].form, kValueMembers[I].label, kValueMembers[I].minimum,
                   kValueMembers[I].maximum, kValueMembers[I].step, kValueMembers[I].display_code,
                   play_value<I>}),
   ...);
}
template <size_t... I>
void append_switches(std::vector<BrushControlCommand>* out, std::index_sequence<I...>) {
  (out->push_back({kSwitchMembers[I].name, kSwitchMembers[I].index, kSwitchMembers[I].kind,
                   BrushValueForm::kNone, kSwitchMembers[I].label, 0,
                   kSwitchMembers[I].kind == BrushControlKind::kCode16 ? 3 : 1, 0, 0,
                   play_switch<I>}),
   ...);
}

struct MemberState {
  bool align_to_path = false;
};
MemberState& cm_members() {
  static MemberState state;
  return state;
}

void publish_align_to_path() {
  cm_publish_state(kSourceAlignToPath, cm_members().align_to_path && current_tool_is_brush());
}

void apply_deformable(bool on, bool record) {
  cm_set_flag(kDeformableBrushFlag, on ? 1 : 0);
  const brush_variant& v = current_brush_variant();
  if (is_brush_model_dab_type(v.dab_type)) reset_brush_model();
  if (record) record_brush_parameter16(kDeformableBrush, on ? 1 : 0);
  cm_publish_state(kSourceDeformable, on);
  cm_set_source_value(kSourceBrushTip, brush_tip_index());
  cm_set_source_value(kSourceOilTip, oil_tip_index());
  const bool counts = variant_deformable_brush_on(v);
  cm_enable(kSourceBrushTip,
            counts || (v.dab_type != kDabSinglePixel && !dab_type_is_bristle_family(v)));
  cm_enable(kSourceOilTip, counts || is_blend_or_digital_oil_dab_type(v.dab_type));
}

const ValueMember* find_value_member(int16_t index) {
  for (const ValueMember& m : kValueMembers)
    if (m.index == index) return &m;
  return nullptr;
}

void live_set_value_member(const ValueMember& m) {
  if (live_set_media_member(m)) return;
  const int32_t cell = *m.cell();
  switch (m.effect) {
    case E::kOpacity:
      current_brush_variant().opacity = field_of(cell);
      if (brush_variant* sub = cm_substituted_variant())
        sub->opacity = field_of(brush_data_sources().substitution_opacity.GetValue());
      cm_notify(m.source, cell, 1);
      return;
    case E::kGrain:
      current_brush_variant().grain = field_of(cell);
      if (brush_variant* sub = cm_substituted_variant())
        sub->grain = field_of(brush_control_state().substituted_grain);
      cm_notify(m.source, cell, 1);
      return;
    case E::kCount:
    case E::kCubic:
      *m.count() = rounded_count(cell);
      if (m.effect == E::kCubic) engine_stroke_path().cubic_intermediates = *m.count();
      set_data_source_value(m.source, *m.count(), true);
      return;
    case E::kBristle:
      *m.field() = field_of(cell);
      refresh_brush_ghost(true);
      break;
    case E::kDeformable:
      *m.field() = field_of(cell);
      update_dab_transform();
      refresh_brush_ghost(true);
      break;
    case E::kHardSqueeze:
    case E::kHardStep:
    case E::kTransition:
      *m.field() = field_of(cell);
      notify_data_source_flag(kSourceDabPreview, true);
      break;
    default:
      *m.field() = field_of(cell);
      break;
  }
  cm_notify(m.source, cell, 1);
}

const ValueMember& value_member(int16_t index) {
  for (const ValueMember& m : kValueMembers)
    if (m.index == index) return m;
  return kValueMembers[0];  // not reached: every caller names a member
}

}  // namespace control_members

void append_brush_control_members(std::vector<BrushControlCommand>* commands) {
  using namespace control_members;
  append_values(commands, std::make_index_sequence<std::size(kValueMembers)>());
  append_switches(commands, std::make_index_sequence<std::size(kSwitchMembers)>());
}

// --- Setters ---

void set_brush_opacity(int32_t value, bool substituted) {
  using namespace control_members;
  if (!substituted) {
    brush_control_state().opacity = value;
    current_brush_variant().opacity = field_of(value);
  } else if (brush_variant* sub = cm_substituted_variant()) {
    BrushDataSources& sources = brush_data_sources();
    sources.substitution_opacity.SetValue(value);
    sub->opacity = field_of(sources.substitution_opacity.GetValue());
  }
  cm_notify(75, brush_control_state().opacity, 0);
}

void set_brush_grain(int32_t value, bool substituted) {
  using namespace control_members;
  if (!substituted) {
    brush_control_state().grain = value;
    current_brush_variant().grain = field_of(value);
  } else if (brush_variant* sub = cm_substituted_variant()) {
    sub->grain = field_of(value);
    brush_control_state().substituted_grain = value;
  }
  cm_notify(49, brush_control_state().grain, 0);
}

void set_bristle_number(int32_t value) {
  using namespace control_members;
  set_value_member(value_member(11), value);
}
void set_cubic_intermediates(int32_t value) {
  using namespace control_members;
  set_value_member(value_member(kCubicIntermediates), value);
}
void set_brush_feature_size(int32_t value) {
  using namespace control_members;
  set_value_member(value_member(103), value);
}
void set_clone_jitter_amount(int32_t value) {
  using namespace control_members;
  set_value_member(value_member(14), value);
}
void set_clone_jitter_time(int32_t value) {
  using namespace control_members;
  set_value_member(value_member(15), value);
}

void set_use_clone_color(int32_t value) {
  using namespace control_members;
  current_brush_variant().clone_sample = value != 0 ? 1 : 0;
  cm_notify(kSourceUseCloneColor, value, 0);
  const bool takes_clone_colour =
      current_brush_variant().clone_sample == 1 && current_tool_is_brush();
  cm_enable(kSourceCurrentColor, !takes_clone_colour);
  cm_enable(kSourceBackgroundColor, !takes_clone_colour);
  cm_publish_state(kSourceToggleUseCloneColor, takes_clone_colour);
}

void toggle_use_clone_color() {
  using namespace control_members;
  const int32_t on = current_brush_variant().clone_sample != 0 ? 0 : 1;
  current_brush_variant().clone_sample = uint8_t(on);
  record_brush_parameter16(kUseCloneColor, int16_t(on));
  set_use_clone_color(on);
  enable_clone_controls(current_brush_mode_code() == 5 || current_brush_variant().clone_sample == 1,
                        false);
}

void set_color_variability_type(int16_t type) {
  apply_color_variability_type(type, true);
}

void apply_color_variability_type(int16_t type, bool record) {
  using namespace control_members;
  current_brush_variant().color_variability_type = type;
  cm_set_source_value(kSourceColorVariabilityType, type);
  const bool enabled =
      (type == 0 || type == 1) && current_brush_variant().stroke_type != kStrokeImageHose;
  cm_enable(kSourceHue, enabled);
  cm_enable(kSourceSaturation, enabled);
  cm_enable(kSourceValue, enabled);
  if (enabled) colour_variability_type_changed(type);
  if (record) record_brush_parameter16(kColorVariabilityType, type);
  setup_color_source();
  update_color_picker(1, 1);
  reset_brush_model_for_dab_type();
}

void set_multiple_bristles(bool on) {
  using namespace control_members;
  current_brush_variant().stroke_type = on ? kStrokeMulti : kStrokeSingle;
  stroke_type_follow_up();
}

void set_new_brush_model(bool on) {
  using namespace control_members;
  current_brush_variant().stroke_type = on ? kStrokeRake : kStrokeSingle;
  cm_set_source_value(kSourceStrokeType, current_brush_variant().stroke_type);
  stroke_type_follow_up();
}

void set_deformable_brush(bool on) {
  using namespace control_members;
  apply_deformable(on, true);
}

void set_deformable_brush_flag(bool on) {
  using namespace control_members;
  apply_deformable(on, false);
}

// --- Bindings and live setters ---

int32_t* brush_control_cell(int16_t index) {
  using namespace control_members;
  if (index >= kFirstDirection && index < kFirstDirection + kDirectionCells)
    return &brush_control_state().direction[index - kFirstDirection];
  const ValueMember* m = find_value_member(index);
  return m != nullptr ? m->cell() : nullptr;
}

bool live_set_brush_control(int16_t index) {
  using namespace control_members;
  if (index >= kFirstDirection && index < kFirstDirection + kDirectionCells) {
    live_set_direction_amount(index - kFirstDirection);
    return true;
  }
  const ValueMember* m = find_value_member(index);
  if (m == nullptr) return false;
  live_set_value_member(*m);
  return true;
}

// --- Palette commands ---

bool run_brush_control_member_command(const std::string& name, int32_t value, int16_t modifiers) {
  using namespace control_members;
  for (const ValueMember& m : kValueMembers) {
    if (m.legacy == nullptr || name != m.legacy) continue;
    if (m.effect == E::kCubic) {
      // The slider has written the cell already.
      commit_value_member(m);
      return true;
    }
    if (m.effect == E::kOpacity || m.effect == E::kGrain) {
      const bool substituted = modifiers != 0 && cm_substituted_variant() != nullptr;
      if (m.effect == E::kOpacity)
        set_brush_opacity(value, substituted);
      else
        set_brush_grain(value, substituted);
      if (substituted) {
        record_brush_parameter32(m.index, value);
        return true;
      }
    } else {
      set_value_member(m, value);
    }
    // The bristle setters have committed already.
    if (m.effect != E::kBristle && m.effect != E::kBristleScale) commit_value_member(m);
    return true;
  }
  for (const SwitchMember& m : kSwitchMembers) {
    if (m.legacy == nullptr || name != m.legacy) continue;
    const int32_t on = m.state() ? 0 : 1;
    m.apply(on);
    record_brush_parameter16(m.index, int16_t(on));
    cm_publish_state(m.source, m.state());
    return true;
  }
  if (name == "Set Color Variability Type") {
    set_color_variability_type(int16_t(value));
    return true;
  }
  if (name == "Toggle deformable brush") {
    set_deformable_brush(value != 0);
    return true;
  }
  if (name == "Toggle Align to Path") {
    toggle_align_to_path();
    return true;
  }
  if (name == "Toggle Two-Dimensional Well") {
    set_two_dimensional_well((current_brush_variant().behavior_flags & 0x40) == 0);
    return true;
  }
  if (run_brush_media_command(name, value)) return true;
  if (run_brush_dab_type_command(name, value)) return true;
  return run_brush_expression_command(name, value);
}

// --- Menu and keyboard commands ---

int32_t brush_opacity_or_grain(bool grain) {
  using namespace control_members;
  if (const brush_variant* sub = cm_substituted_variant())
    return cell_from_field(grain ? sub->grain : sub->opacity);
  return grain ? brush_control_state().grain : brush_control_state().opacity;
}

void set_brush_opacity_or_grain_from_menu(bool grain, int32_t value) {
  using namespace control_members;
  const int16_t substituted = cm_substituted_variant() != nullptr ? 1 : 0;
  run_brush_control_member_command(grain ? "Set Brush Grain" : "Set Brush Opacity", value,
                                   substituted);
}

void set_brush_opacity_percent(int16_t percent) {
  // A 16.16 ratio percent / 100, truncated.
  set_brush_opacity_or_grain_from_menu(false, int32_t(int64_t(percent) * 65536 / 100));
}

void step_brush_opacity_or_grain(bool grain, int32_t delta) {
  const int64_t next = int64_t(brush_opacity_or_grain(grain)) + delta;
  set_brush_opacity_or_grain_from_menu(grain, int32_t(std::clamp<int64_t>(next, 0, 65536)));
}

// --- Align to path ---

bool is_align_to_path_on() {
  using namespace control_members;
  return cm_members().align_to_path;
}

void toggle_align_to_path() {
  using namespace control_members;
  cm_members().align_to_path = !cm_members().align_to_path;
  publish_align_to_path();
}

void align_to_path_after_layer_change(bool picture_has_kind2_layer) {
  using namespace control_members;
  const bool draw_style_on = tool_modes().brush_draw_style;
  if (picture_has_kind2_layer && !draw_style_on) return;
  cm_members().align_to_path = false;
  cm_publish_state(kSourceAlignToPath, false);
}

void reset_brush_control_members_for_tests() {
  using namespace control_members;
  cm_members() = MemberState{};
}
