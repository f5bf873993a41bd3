#include "BrushEngine/EngineHost.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BrushEngine/BrushEngineStartup.h"
#include "rip/PackedColour.h"
#include "rip/Renderer.h"

namespace {

std::unique_ptr<engine_host_variables>& Store() {
  static std::unique_ptr<engine_host_variables> store;
  return store;
}

void FillGlobals(engine_host_variables& h, engine_host_globals* g) {
  g->current_colour_set = &h.colour_set;
  g->current_colour_set_index = &h.colour_set_index;
  g->clone_source_quad = &h.clone_source_quad;
  g->clone_dest_quad = &h.clone_dest_quad;
  g->clone_active = &h.clone_active;
  g->clone_offset_x = &h.clone_offset_x;
  g->clone_offset_y = &h.clone_offset_y;
  g->clone_source_points_h = h.clone_source_points_h;
  g->clone_source_points_v = h.clone_source_points_v;
  g->clone_dest_points_h = h.clone_dest_points_h;
  g->clone_dest_points_v = h.clone_dest_points_v;
  g->clone_base_offset_x = &h.clone_base_offset_x;
  g->clone_base_offset_y = &h.clone_base_offset_y;
  g->clone_alignment = &h.clone_alignment;
  g->clone_mode = &h.clone_mode;
  g->clone_follows_stroke = &h.clone_follows_stroke;
  g->grain_offset_x = &h.grain_offset_x;
  g->grain_offset_y = &h.grain_offset_y;
  g->grain_width = &h.grain_width;
  g->grain_height = &h.grain_height;
  g->grain_row_bytes = &h.grain_row_bytes;
  g->grain_origin_y = &h.grain_origin_y;
  g->grain_origin_x = &h.grain_origin_x;
  g->grain_range_low = &h.grain_range_low;
  g->grain_range_high = &h.grain_range_high;
  g->reserved_host_byte = &h.reserved_host_byte;
  g->captured_dab_height = &h.captured_dab_height;
  g->captured_dab_width = &h.captured_dab_width;
  g->pen_size_count = &h.pen_size_count;
  g->pen_angle_count = &h.pen_angle_count;
  g->pen_squeeze_count = &h.pen_squeeze_count;
  g->pen_height = &h.pen_height;
  g->pen_width = &h.pen_width;
  g->pen_bounds = &h.pen_bounds;
  g->current_colour_hls = &h.current_colour_hls;
  g->current_colour = &h.current_colour;
  g->background_colour = &h.background_colour;
  g->pen_count = &h.pen_count;
  g->last_display_update_tick = &h.last_display_update_tick;
  g->prefs_resource_file = &h.prefs_resource_file;
  g->app_resource_file = &h.app_resource_file;
  g->keep_mask_byte = &h.keep_mask_byte;
  g->sample_below_pref = &h.sample_below_pref;
  g->dab_radius = &h.dab_radius;
  g->carried_colour = &h.carried_colour;
  g->stroke_angle = &h.stroke_angle;
  g->gradient_ramp = &h.gradient_ramp;
  g->colour_variability_proc = &h.colour_variability_proc;
  g->colour_proc = &h.colour_proc;
  g->dab_proc = &h.dab_proc;
  g->pen_table = &h.pen_table;
  g->grain_pixels = &h.grain_pixels;
  g->clone_source = &h.clone_source;
  g->stroke_layer = &h.stroke_layer;
  g->stroke_canvas = &h.stroke_canvas;
  g->front_canvas = &h.front_canvas;
  g->stroke_channel = &h.stroke_channel;
  g->stroke_plane_flag = &h.stroke_plane_flag;
  g->dab_state_holder = &h.dab;
  g->current_variant = &h.current_variant;
  g->built_variant = &h.built_variant;
  g->painting_dab = &h.painting_dab;
  g->default_velocity_power = &h.default_velocity_power;
  g->default_velocity_scale = &h.default_velocity_scale;
  // Slots 53 and 56 stay empty: the engine's start-up keeps its context and
  // brush table itself.
}

std::vector<std::pair<std::string, engine_callback_provider_t>>& Providers() {
  static std::vector<std::pair<std::string, engine_callback_provider_t>> providers;
  return providers;
}

}  // namespace

void register_engine_callback_provider(const char* owner, engine_callback_provider_t provider) {
  if (owner == nullptr || provider == nullptr) return;
  auto& providers = Providers();
  bool replaced = false;
  for (auto& entry : providers) {
    if (entry.first == owner) {
      entry.second = provider;
      replaced = true;
    }
  }
  if (!replaced) providers.emplace_back(owner, provider);
  if (engine_state().tables_installed) provider(&engine_state().callbacks);
}

engine_host_variables& engine_host_store() {
  std::unique_ptr<engine_host_variables>& s = Store();
  if (!s) s = std::make_unique<engine_host_variables>();
  return *s;
}

void current_colours(uint32_t* main, uint32_t* background) {
  *main = engine_host_store().current_colour;
  *background = engine_host_store().background_colour;
}

void set_current_colours(uint32_t main, uint32_t background) {
  engine_host_variables& h = engine_host_store();
  h.current_colour = main;
  h.current_colour_hls = rgb_to_hls(main);
  h.background_colour = background;
  // The dab state is what every dab and bristle paints with; colour
  // variability starts from it at each dab and gives it back afterwards, so
  // a stroke paints in the colours current when it starts.
  h.dab.dab_colour = main;
  h.dab.dab_second_colour = background;
  engine_color_changed();
}

bool register_engine_globals() {
  engine_host_variables& h = engine_host_store();
  engine_host_globals globals{};
  engine_host_callbacks callbacks{};
  FillGlobals(h, &globals);
  for (const auto& entry : Providers()) entry.second(&callbacks);
  install_engine_host_tables(&globals, &callbacks);
  // The rendering layer names its tables the other way round: its
  // "absorption" table holds the 256 absorbances by channel value.
  h.dab.density_table = Renderer::getAbsorptionTable();
  h.dab.absorption_table = Renderer::getDensityTable();
  return h.dab.density_table != nullptr && h.dab.absorption_table != nullptr;
}

void reset_engine_host_for_tests() {
  Store().reset();
  Providers().clear();
}
