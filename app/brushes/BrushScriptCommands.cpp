#include "app/brushes/BrushScriptCommands.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushWetControls.h"
#include "app/brushes/CloneState.h"
#include "app/scriptcore/ScriptCommands.h"

using namespace bw::scriptcore;

namespace {

bool fail_line(ScriptLineContext* c, ScriptTextError e) {
  if (e == ScriptTextError::kNone) return true;
  c->error = static_cast<int16_t>(e);
  return false;
}

VariantScriptPlayback& variant_playback() {
  static VariantScriptPlayback state;
  return state;
}

// --- the brush size and shape controls ---

constexpr ScriptCommandDecl kBrushControlCommands[] = {
    {.name = "size_slider", .parameter = 25, .wide = true},
    {.name = "max_size_slider", .parameter = 105, .wide = true},
    {.name = "plus_or_minus_size_slider", .parameter = 26, .wide = true},
    {.name = "min_radius_fraction_slider", .parameter = 106, .wide = true},
    {.name = "percent_of_size_slider", .parameter = 27, .wide = true},
    {.name = "thinness_slider", .parameter = 31, .wide = true},
    {.name = "base_angle_slider", .parameter = 28, .wide = true},
    {.name = "delta_angle_slider", .parameter = 29, .wide = true},
    {.name = "angle_delta_slider", .parameter = 30, .wide = true},
    {.name = "clumpiness_slider", .parameter = 60, .wide = true},
    {.name = "thickness_slider", .parameter = 59, .wide = true},
    {.name = "hair_scale_slider", .parameter = 61, .wide = true},
    {.name = "scale_size_slider", .parameter = 62, .wide = true},
    {.name = "hue_variability_slider", .parameter = 35, .wide = true},
    {.name = "saturation_variability_slider", .parameter = 36, .wide = true},
    {.name = "value_variability_slider", .parameter = 34, .wide = true},
    {.name = "post_diffuse_slider", .parameter = 49, .wide = true},
    {.name = "wet_fringe_slider", .parameter = 16, .wide = true},
    {.name = "resat_taper_slider", .parameter = 44, .wide = true},
    {.name = "bleed_slider", .parameter = 13, .wide = true},
    {.name = "resaturation_slider", .parameter = 12, .wide = true},
    {.name = "n_multi_slider", .parameter = 11, .wide = true},
    {.name = "turn_angle_slider", .parameter = 43, .wide = true},
    {.name = "bristle_scale_slider", .parameter = 42, .wide = true},
    {.name = "contact_slider", .parameter = 41, .wide = true},
    {.name = "clone_jitter_time_slider", .parameter = 15, .wide = true},
    {.name = "clone_jitter_amount_slider", .parameter = 14, .wide = true},
    {.name = "jitter_slider", .parameter = 8, .wide = true},
    {.name = "min_advance_slider", .parameter = 10, .wide = true},
    {.name = "advance_slider", .parameter = 9, .wide = true},
    {.name = "concentration_slider", .parameter = 2, .wide = true},
    {.name = "penetration_slider", .parameter = 1, .wide = true},
    {.name = "brush_tip", .parameter = 32},
    {.name = "build", .parameter = 33},
    {.name = "multiple_bristles", .parameter = 17},
    {.name = "new_brush_model", .parameter = 37},
    {.name = "use_clone_color", .parameter = 18},
    {.name = "spread_bristles", .parameter = 38},
    {.name = "edge_soften", .parameter = 39},
    {.name = "random_grain", .parameter = 45},
    {.name = "random_cloning", .parameter = 46},
    {.name = "expression_palette_radius", .parameter = 19},
    {.name = "expression_palette_jitter", .parameter = 20},
    {.name = "expression_palette_penetration", .parameter = 21},
    {.name = "expression_palette_concentration", .parameter = 22},
    {.name = "expression_palette_color", .parameter = 23},
    {.name = "expression_palette_angle", .parameter = 24},
    {.name = "expression_palette_resaturation", .parameter = 47},
    {.name = "expression_palette_bleed", .parameter = 48},
    {.name = "rank_1", .parameter = 52},
    {.name = "rank_2", .parameter = 53},
    {.name = "rank_3", .parameter = 54},
    {.name = "dab_type", .parameter = 57},
    {.name = "stroke_type", .parameter = 58},
    {.name = "color_variability_type", .parameter = 108},
    {.name = "brush_source", .parameter = 107},
    {.name = "multi_color_brush_loading", .parameter = 166},
    {.name = "two_dimensional_well", .parameter = 84},
    {.name = "expression_size_invert", .parameter = 85},
    {.name = "expression_jitter_invert", .parameter = 86},
    {.name = "expression_grain_invert", .parameter = 88},
    {.name = "expression_opacity_invert", .parameter = 87},
    {.name = "expression_color_invert", .parameter = 89},
    {.name = "expression_angle_invert", .parameter = 90},
    {.name = "expression_resaturation_invert", .parameter = 91},
    {.name = "expression_bleed_invert", .parameter = 92},
    {.name = "expression_feature_size_invert", .parameter = 93},
    {.name = "expression_flow_invert", .parameter = 94},
    {.name = "expression_palette_feature_size", .parameter = 82},
    {.name = "expression_palette_flow", .parameter = 83},
    {.name = "spread_slider", .parameter = 95, .wide = true},
    {.name = "min_spread_slider", .parameter = 96, .wide = true},
    {.name = "flow_slider", .parameter = 97, .wide = true},
    {.name = "min_flow_slider", .parameter = 98, .wide = true},
    {.name = "mouse_pressure_slider", .parameter = 99, .wide = true},
    {.name = "mouse_tilt_slider", .parameter = 100, .wide = true},
    {.name = "mouse_bearing_slider", .parameter = 101, .wide = true},
    {.name = "mouse_wheel_slider", .parameter = 102, .wide = true},
    {.name = "feature_size_slider", .parameter = 103, .wide = true},
    {.name = "damping_slider", .parameter = 104, .wide = true},
    {.name = "continuous_time_deposition", .parameter = 109},
    {.name = "direction_slider", .parameter = 110, .wide = true},
    {.name = "direction_angle_slider", .parameter = 152, .wide = true},
    {.name = "direction_bleed_slider", .parameter = 153, .wide = true},
    {.name = "direction_color_slider", .parameter = 154, .wide = true},
    {.name = "direction_depth_slider", .parameter = 155, .wide = true},
    {.name = "direction_feature_slider", .parameter = 156, .wide = true},
    {.name = "direction_flow_slider", .parameter = 157, .wide = true},
    {.name = "direction_grain_slider", .parameter = 158, .wide = true},
    {.name = "direction_jitter_slider", .parameter = 159, .wide = true},
    {.name = "direction_opacity_slider", .parameter = 160, .wide = true},
    {.name = "direction_rank_slider", .parameter = 161, .wide = true},
    {.name = "direction_resaturation_slider", .parameter = 162, .wide = true},
    {.name = "direction_size_slider", .parameter = 163, .wide = true},
    {.name = "direction_volume_slider", .parameter = 164, .wide = true},
    {.name = "n_cubic_intermediates_slider", .parameter = 111, .wide = true},
    {.name = "impasto_depth_slider", .parameter = 112, .wide = true},
    {.name = "impasto_smoothing_slider", .parameter = 113, .wide = true},
    {.name = "expression_palette_depth", .parameter = 114},
    {.name = "expression_depth_invert", .parameter = 115},
    {.name = "expression_rank_1_invert", .parameter = 116},
    {.name = "expression_rank_2_invert", .parameter = 117},
    {.name = "expression_rank_3_invert", .parameter = 118},
    {.name = "impasto_draw_to", .parameter = 119},
    {.name = "impasto_depth_method", .parameter = 120},
    {.name = "impasto_invert", .parameter = 121},
    {.name = "impasto_negative_depth", .parameter = 122},
    {.name = "impasto_plow_slider", .parameter = 123, .wide = true},
    {.name = "smoothness_slider", .parameter = 130, .wide = true},
    {.name = "volume_slider", .parameter = 131, .wide = true},
    {.name = "min_volume_slider", .parameter = 132, .wide = true},
    {.name = "liquid_ink_type", .parameter = 133},
    {.name = "min_feature_size_slider", .parameter = 134, .wide = true},
    {.name = "expression_palette_volume", .parameter = 135},
    {.name = "expression_volume_invert", .parameter = 136},
    {.name = "random_volume_slider", .parameter = 137, .wide = true},
    {.name = "random_size_slider", .parameter = 138, .wide = true},
    {.name = "bristle_fraction_slider", .parameter = 139, .wide = true},
    {.name = "bristle_random_volume_slider", .parameter = 140, .wide = true},
    {.name = "bristle_random_size_slider", .parameter = 141, .wide = true},
    {.name = "wetness_slider", .parameter = 142, .wide = true},
    {.name = "pickup_slider", .parameter = 143, .wide = true},
    {.name = "dry_rate_slider", .parameter = 144, .wide = true},
    {.name = "evaporation_threshold_slider", .parameter = 145, .wide = true},
    {.name = "diffusion_amount_slider", .parameter = 146, .wide = true},
    {.name = "capillary_factor_slider", .parameter = 147, .wide = true},
    {.name = "grain_soak_in_slider", .parameter = 148, .wide = true},
    {.name = "diffuse_direc_amount_slider", .parameter = 149, .wide = true},
    {.name = "diffuse_accurate", .parameter = 150},
    {.name = "delayed_diffuse", .parameter = 167},
    {.name = "boost_slider", .parameter = 175, .wide = true},
    {.name = "oil_brush_tip", .parameter = 178},
    {.name = "deformable_brush", .parameter = 179},
    {.name = "fanness_slider", .parameter = 180, .wide = true},
    {.name = "roundness_slider", .parameter = 181, .wide = true},
    {.name = "profile_slider", .parameter = 182, .wide = true},
    {.name = "length_slider", .parameter = 183, .wide = true},
    {.name = "rigidity_slider", .parameter = 184, .wide = true},
    {.name = "friction_slider", .parameter = 185, .wide = true},
    {.name = "height_min_slider", .parameter = 186, .wide = true},
};

// Every control but "build" is its value field; "build" keeps its own
// text, as its record carries a value its line does not write.
struct BrushControlDecls {
  std::vector<ScriptField> fields;
  std::vector<ScriptCommandDecl> by_field;
  std::vector<ScriptCommandDecl> own_text;
};

const BrushControlDecls& brush_control_decls() {
  static const BrushControlDecls decls = [] {
    BrushControlDecls s;
    // Reserved first: each declaration points at its field.
    s.fields.reserve(std::size(kBrushControlCommands));
    s.by_field.reserve(std::size(kBrushControlCommands));
    s.own_text.reserve(std::size(kBrushControlCommands));
    // The first command of each index, as find_brush_control_command gives
    // it, found once instead of by a walk of the commands per declaration.
    const std::vector<BrushControlCommand>& commands = brush_control_commands();
    int16_t highest = 0;
    for (const BrushControlCommand& c : commands) highest = std::max(highest, c.index);
    std::vector<const BrushControlCommand*> by_index(size_t(highest) + 1, nullptr);
    for (const BrushControlCommand& c : commands)
      if (c.index >= 0 && by_index[size_t(c.index)] == nullptr) by_index[size_t(c.index)] = &c;
    for (ScriptCommandDecl decl : kBrushControlCommands) {
      const BrushControlCommand* c = decl.parameter >= 0 && size_t(decl.parameter) < by_index.size()
                                         ? by_index[size_t(decl.parameter)]
                                         : find_brush_control_command(decl.parameter);
      if (c == nullptr || c->kind == BrushControlKind::kBuild) {
        s.own_text.push_back(decl);
        continue;
      }
      s.fields.push_back(brush_control_field(*c));
      decl.fields = {&s.fields.back(), 1};
      s.by_field.push_back(decl);
    }
    return s;
  }();
  return decls;
}

bool parse_brush_control(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  return fail_line(line, parse_brush_control_line(line->line, record));
}
bool print_brush_control(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  std::string text;
  if (!print_brush_control_record(bytes, size, &text)) return false;
  lines->push_back(text);
  return true;
}
// While the playback's coordinate mapping is on, its horizontal scale
// scales brush sizes, as it does for a played variant.
bool play_brush_control(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  BrushControlPlayback state;
  state.scale_sizes = playback.map_coordinates;
  state.scale = playback.scale_h;
  play_brush_control_record(bytes, size, state);
  return true;
}

// --- the wind direction: its field (wind_direction_field_commands()) ---

bool play_wind_direction(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  return play_wind_direction_record(bytes, size);
}

// --- the variant and method commands ---

constexpr ScriptCommandDecl kVariantCommands[] = {
    {.name = "variant", .type = kRecordVariant, .flags = kRecordFlag1 | kRecordFlag200},
    {.name = "method", .parameter = 3},
    {.name = "variant_body", .type = kRecordVariantBody, .flags = kRecordFlag1},
    {.name = "plugin_method", .type = kRecordPluginMethod, .flags = kRecordFlag1},
    {.name = "restore_current_variant",
     .type = kRecordRestoreCurrentVariant,
     .flags = kRecordFlag1},
};

bool parse_variant(ScriptLineContext* line, int16_t, std::vector<uint8_t>* record) {
  NextVariantScriptLine next = line->next_line;
  if (!next) next = [](std::string*) { return false; };
  return fail_line(line, parse_variant_script_line(line->line, next, record));
}
// While the playback's coordinate mapping is on, its horizontal scale
// scales brush sizes.
bool play_variant(const uint8_t* bytes, size_t size, const ScriptPlayback& playback) {
  VariantScriptPlayback& state = variant_playback();
  state.version = playback.version;
  state.scale_sizes = playback.map_coordinates;
  state.scale_factor = playback.scale_h;
  state.aborted = false;
  return play_variant_script_record(bytes, size, &state) && !state.aborted;
}
void forget_variant_playback() {
  variant_playback() = VariantScriptPlayback{};
}

}  // namespace

const VariantScriptPlayback& variant_script_playback() {
  return variant_playback();
}

void register_brush_script_commands() {
  register_script_commands(brush_control_decls().by_field, {.play = &play_brush_control});
  register_script_commands(brush_control_decls().own_text, {.parse = &parse_brush_control,
                                                            .print = &print_brush_control,
                                                            .describe = &list_brush_control_record,
                                                            .play = &play_brush_control});
  register_script_commands(wind_direction_field_commands(), {.play = &play_wind_direction});
  register_script_commands(kVariantCommands, {.parse = &parse_variant,
                                              .print = &print_variant_script_record,
                                              .describe = &describe_variant_script_record,
                                              .play = &play_variant,
                                              .reset = &forget_variant_playback});
  register_clone_script_commands();
}

void reset_brush_script_commands_for_tests() {
  forget_variant_playback();
}
