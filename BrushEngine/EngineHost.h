// The engine's host tables as start-up fills them.
//
// The host variables behind the 69 slots live here, with the start values
// the engine relies on (grain range 0..255, the reserved host byte of slot 27 at 128,
// both resource files at -1, the current dab size 20.0, the default velocity
// power 0x16384 and scale 4.0), until the application's own start-up holds
// them. The callbacks whose provider is built are filled from it (the
// document model's among them); every other entry stays null and its
// callers do without. The pigment tables of the rendering layer go into the
// dab state: `density_table` the 256 int16 absorbances by channel value
// (Renderer::getAbsorptionTable), `absorption_table` the channel value by
// absorbance sum (Renderer::getDensityTable).
//
// Main thread, at start-up, before any parallel region.
#pragma once

#include <cstdint>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"

// The variables behind the host slots (slots 0, 1 and 41 are never filled).
struct engine_host_variables {
  // 2: the loaded colour set's entries, 28 bytes each (a handle; null while
  // no colour set is loaded) and 3, their number.
  uint8_t** colour_set = nullptr;
  int16_t colour_set_index = 0;
  // 4, 5: the clone quadrilaterals, source and destination, in the corner
  // order of the clone points they follow.
  CloneQuadrilateral clone_source_quad{}, clone_dest_quad{};
  int16_t clone_active = 0;  // 6
  int16_t clone_offset_x = 0, clone_offset_y = 0;
  int16_t clone_source_points_h[4] = {}, clone_source_points_v[4] = {};
  int16_t clone_dest_points_h[4] = {}, clone_dest_points_v[4] = {};
  int16_t clone_base_offset_x = 0, clone_base_offset_y = 0;
  int16_t clone_alignment = 0, clone_mode = 0;
  uint8_t clone_follows_stroke = 0;  // 17
  int16_t grain_offset_x = 0, grain_offset_y = 0;
  int16_t grain_width = 0, grain_height = 0, grain_row_bytes = 0;
  int16_t grain_origin_y = 0, grain_origin_x = 0;
  uint8_t grain_range_low = 0;       // 25
  uint8_t grain_range_high = 255;    // 26
  uint8_t reserved_host_byte = 128;  // 27
  int16_t captured_dab_height = 0, captured_dab_width = 0;
  int16_t pen_size_count = 0, pen_angle_count = 0, pen_squeeze_count = 0;
  int16_t pen_height = 0, pen_width = 0;
  QDRect pen_bounds{};
  uint32_t current_colour_hls = 0;
  EnginePixel current_colour = 0;
  EnginePixel background_colour = 0xFFFFFF;
  int16_t pen_count = 0;
  uint32_t last_display_update_tick = 0;  // 40
  int16_t prefs_resource_file = -1;       // 42
  int16_t app_resource_file = -1;         // 43
  uint8_t keep_mask_byte = 0;
  uint8_t sample_below_pref = 0;
  int32_t dab_radius = 0x140000;  // 46: 20.0
  EnginePixel carried_colour = 0;
  int32_t stroke_angle = 0x640000;  // 48: 100.0, no direction
  uint32_t** gradient_ramp = nullptr;
  colour_proc_t colour_variability_proc = nullptr;
  colour_proc_t colour_proc = nullptr;
  dab_proc_t dab_proc = nullptr;
  void** pen_table = nullptr;
  uint8_t** grain_pixels = nullptr;
  // 57: the clone source, which the document model also keeps as its own
  // (a closed document clears it), so that the engine, the tools and the
  // menus never disagree about it.
  PaintTarget* clone_source = nullptr;
  // What painting threads read at every span (the stroke's layer and canvas
  // above all) sits on a cache line of its own, apart from the dab state
  // the main thread rewrites at every dab and from the variant: sharing a
  // line with either would send it from core to core at each dab.
  alignas(64) PaintTarget* stroke_layer = nullptr;
  PaintTarget* stroke_canvas = nullptr;
  PaintTarget* front_canvas = nullptr;
  void* stroke_channel = nullptr;
  uint8_t stroke_plane_flag = 0;
  alignas(64) dab_state dab{};
  alignas(64) brush_variant variant;
  brush_variant* current_variant = &variant;
  brush_variant built_variant;
  uint8_t painting_dab = 0;
  int32_t default_velocity_power = 0x16384;  // 67
  int32_t default_velocity_scale = 0x40000;  // 68: 4.0
};

// The store start-up filled (tests and the host's own code read and set the
// variables through it).
engine_host_variables& engine_host_store();

// The current colours (0x00RRGGBB) strokes paint with: the main colour and
// the background colour, black and white until they are set. They are the
// colour area's main and background colours, which it sets; a variant that
// carries its own colours takes them when it is written and gives them back
// when it becomes current. Setting them sets the hue-lightness-saturation
// form of the main colour and the dab state's two colours with them, and
// tells the engine (engine_color_changed).
void current_colours(uint32_t* main, uint32_t* background);
void set_current_colours(uint32_t main, uint32_t background);

// An area above the engine that provides callbacks fills its entries of the
// table through one of these, registered from its install function. The
// same owner registering again replaces its provider; when the tables are
// installed already, the provider fills the installed table at once too, so
// the order of the installs does not matter. Main thread, between strokes.
using engine_callback_provider_t = void (*)(engine_host_callbacks* callbacks);
void register_engine_callback_provider(const char* owner, engine_callback_provider_t provider);

// Builds both tables from the store and the registered providers (in
// registration order), installs them
// (install_engine_host_tables) and stores the pigment tables in the dab
// state. False when the rendering layer gives no pigment table (the tables
// are installed all the same, the dab state's table pointers stay null).
bool register_engine_globals();

// The store back to its start values (tests).
void reset_engine_host_for_tests();
