// The painting state the engine shares with the host application.
//
// The engine owns no document, colour, variant, undo or alert state: at
// start-up the host hands it two tables, `engine_host_globals` (the
// addresses of 69 host globals) and `engine_host_callbacks` (84 host
// routines), and every engine procedure reaches host state only through them.
// Both are typed records here: each slot the engine uses has its own name and
// type; the slots only the stroke core and the host use are kept as opaque
// pointers so that the table keeps its 69 / 84 slots in order.
//
// Also here: the `dab_state` record (owned by the host, reached through
// slot 63) with its integer opacity and grain scales, its setters, and the
// plotting procedures and engine globals shared by the dab-stamp, row and
// merge procedures.
//
// Threads: the tables and `dab_state` are written on the main thread only,
// before a stroke or between dabs. Parallel regions read them; the wet
// dab-stamp procedures alone write `wet_diffuse_mode` (always the same value
// for one variant).
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class picture;
class canvas;
class undo_stack_entry;
struct TilePicture;

// Records defined by the engine's other procedures.
struct pen_image;           // dab source: {rows, columns, origin row, origin column} + coverage
struct merge_run;           // one run of covered pixels handed to a merge procedure
struct PlaneTileView;       // one locked tile of the paint target's planes
struct clone_row_request;   // argument of the clone-source samplers
struct CloneQuadrilateral;  // a four-point clone quadrilateral
struct brush_variant;       // the brush variant record
struct engine_context;      // the engine's own context record
struct brush_table;         // the table of brush models
struct dab_state;

// A Pixel: B bits 0-7, G 8-15, R 16-23, top byte transparency or mask.
using EnginePixel = uint32_t;

// --- Plotting procedures -------------------------------------------------

// Dab-stamp procedure: (pen image, dab position with the column in the high
// 16 bits and the row in the low 16 bits, the dab rectangle clipped to the
// target, target picture, dab state).
using dab_proc_t = void (*)(const pen_image* pen, uint32_t position, const QDRect* clip,
                            picture* target, dab_state* state);
// Row procedure: (pen image, dab offset: left column minus the view's x
// origin high, top row minus its y origin low, tile view, target, dab state).
using row_proc_t = void (*)(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                            picture* target, dab_state* state);
// Merge procedure: writes the pixels of one run.
using merge_proc_t = void (*)(merge_run* run, dab_state* state);
// Clone-source sampler of the clone methods.
using clone_sample_proc_t = void (*)(clone_row_request* request);
// Colour procedure of slots 50 and 51: (operation, point record or null,
// colour or null) -> result. Operation 1: works on hue-lightness-saturation
// colours? 2: active? 3: change the colour in place.
using colour_proc_t = uint8_t (*)(int16_t operation, void* point, uint32_t* colour);

// --- Host globals --------------------------------------------------------

// 69 slots in slot order; every slot is the address of one host global.
struct engine_host_globals {
  void* unused_0;                         // 0: never filled
  void* unused_1;                         // 1: never filled
  void* current_colour_set;               // 2: host and stroke core only
  int16_t* current_colour_set_index;      // 3: host and stroke core only
  CloneQuadrilateral* clone_source_quad;  // 4
  CloneQuadrilateral* clone_dest_quad;    // 5
  int16_t* clone_active;                  // 6: source points still to place
  int16_t* clone_offset_x;                // 7: whole pixels
  int16_t* clone_offset_y;                // 8
  int16_t* clone_source_points_h;         // 9: four values
  int16_t* clone_source_points_v;         // 10: four values
  int16_t* clone_dest_points_h;           // 11: four values
  int16_t* clone_dest_points_v;           // 12: four values
  int16_t* clone_base_offset_x;           // 13: before jitter
  int16_t* clone_base_offset_y;           // 14
  int16_t* clone_alignment;               // 15: destination points placed
  int16_t* clone_mode;                    // 16: 0 none, 1 offset, 2-3 affine, 4 four-point
  uint8_t* clone_follows_stroke;          // 17
  int16_t* grain_offset_x;                // 18
  int16_t* grain_offset_y;                // 19
  int16_t* grain_width;                   // 20
  int16_t* grain_height;                  // 21
  int16_t* grain_row_bytes;               // 22
  int16_t* grain_origin_y;                // 23
  int16_t* grain_origin_x;                // 24
  void* stroke_core_25;                   // 25-27: stroke core and host only
  void* stroke_core_26;
  void* stroke_core_27;
  int16_t* captured_dab_height;            // 28: vertical limit
  int16_t* captured_dab_width;             // 29: row length and horizontal limit
  int16_t* pen_size_count;                 // 30
  int16_t* pen_angle_count;                // 31
  int16_t* pen_squeeze_count;              // 32
  int16_t* pen_height;                     // 33: the largest pen image
  int16_t* pen_width;                      // 34
  QDRect* pen_bounds;                      // 35: bounds of all pens
  uint32_t* current_colour_hls;            // 36: hue in the top byte
  EnginePixel* current_colour;             // 37
  EnginePixel* background_colour;          // 38
  int16_t* pen_count;                      // 39
  void* stroke_core_40;                    // 40: stroke core and host only
  void* unused_41;                         // 41: never filled
  int16_t* prefs_resource_file;            // 42
  int16_t* app_resource_file;              // 43
  uint8_t* keep_mask_byte;                 // 44: pixel writes keep the top byte
  uint8_t* sample_below_pref;              // 45: layer painting samples below
  int32_t* dab_radius;                     // 46: 16.16
  void* stroke_core_47;                    // 47: stroke core and host only
  int32_t* stroke_angle;                   // 48: 16.16; 100.0 = no direction yet
  uint32_t*** gradient_ramp;               // 49: the gradient colour lookup handle
  colour_proc_t* colour_variability_proc;  // 50
  colour_proc_t* colour_proc;              // 51: the procedure used per dab
  dab_proc_t* dab_proc;                    // 52: the installed dab-stamp procedure
  engine_context* engine_context_holder;   // 53: address of the engine context
  void*** pen_table;                       // 54: the pen table handle
  uint8_t*** grain_pixels;                 // 55: the paper grain image handle
  brush_table* brush_table_holder;         // 56: address of the brush table
  picture** clone_source;                  // 57: null when none
  picture** stroke_layer;                  // 58: current layer or the canvas itself
  canvas** stroke_canvas;                  // 59
  canvas** front_canvas;                   // 60
  void** stroke_channel;                   // 61: the current channel entry (kind byte 1-4)
  uint8_t* stroke_plane_flag;              // 62
  dab_state* dab_state_holder;             // 63: address of the dab state
  brush_variant** current_variant;         // 64
  brush_variant* built_variant;            // 65: the copy the pen table was built for
  uint8_t* stroke_painted;                 // 66
  void* stroke_core_67;                    // 67-68: stroke core and host only
  void* stroke_core_68;
};

constexpr int kEngineHostGlobalCount = 69;
static_assert(sizeof(engine_host_globals) == kEngineHostGlobalCount * sizeof(void*),
              "one address per host global slot");

// --- Host callbacks ------------------------------------------------------

using engine_callback_t = void (*)();

// 84 routines in entry order. Entries no engine procedure calls are kept as
// `engine_callback_t` (the stroke core casts them to its own forms).
struct engine_host_callbacks {
  void (*notify_canvas_changed)();                                                     // 0
  void (*prepare_plane_rect_for_undo)(const QDRect* rect, picture* p, int16_t plane);  // 1
  // 0, or 'DOC?' (0x444F433F) for a null picture.
  int32_t (*get_picture_size)(picture* p, int16_t* height, int16_t* width);  // 2
  // Plane codes: rip/PlaneCodes.h (a wet-paint plane that is not valid
  // reads as zeros).
  bool (*get_plane_pixel)(picture* p, int16_t plane, EnginePixel* out, int16_t column,
                          int16_t row);  // 3
  bool (*sample_plane_pixel)(picture* p, int16_t plane, EnginePixel* out, int32_t column,
                             int32_t row);  // 4: 16.16
  bool (*get_plane_row)(picture* p, int16_t plane, int16_t y, int16_t x, int16_t count,
                        EnginePixel* buffer);  // 5
  bool (*put_plane_row)(picture* p, int16_t plane, int16_t y, int16_t x, int16_t count,
                        const EnginePixel* buffer);                                // 6
  void (*update_clone_source_marker)(uint32_t position);                           // 7
  engine_callback_t entry_8, entry_9, entry_10, entry_11;                          // 8-11
  engine_callback_t row_kernel;                                                    // 12
  engine_callback_t entry_13;                                                      // 13
  EnginePixel (*get_layer_pixel)(picture* p, int16_t mode, int16_t x, int16_t y);  // 14
  EnginePixel (*get_layer_color_pixel)(picture* p, int16_t x, int16_t y);          // 15
  EnginePixel (*get_layer_color_pixel_avg)(picture* p, int16_t x, int16_t y,
                                           int32_t radius);                            // 16
  uint16_t (*sample_depth_average)(picture* p, int16_t x, int16_t y, int32_t radius);  // 17
  engine_callback_t entry_18;                                                          // 18
  uint32_t (*get_channel_value_wrapped)(picture* p, int16_t channel, int16_t x,
                                        int16_t y);                                       // 19
  EnginePixel (*get_composite_pixel)(canvas* c, int16_t x, int16_t y);                    // 20
  EnginePixel (*colour_below_layer_at)(canvas* c, picture* layer, int16_t x, int16_t y);  // 21
  engine_callback_t sample_stroke_colour;                                                 // 22
  void (*composite_pixel_over)(picture* layer, EnginePixel* below, EnginePixel* pixel);   // 23
  engine_callback_t entry_24;                                                             // 24
  EnginePixel (*sample_layer_bilinear)(picture* p, int32_t x, int32_t y);              // 25: 16.16
  EnginePixel (*sample_tile_store)(picture* p, int32_t x, int32_t y);                  // 26
  EnginePixel (*sample_picture_alt)(picture* p, int32_t x, int32_t y);                 // 27
  EnginePixel (*sample_below_layer)(canvas* c, picture* layer, int32_t x, int32_t y);  // 28
  engine_callback_t entry_29;                                                          // 29
  EnginePixel (*sample_layer_pixel)(picture* p, int32_t x, int32_t y);                 // 30
  void (*composite_row_under_layer)(canvas* c, picture* layer, int16_t row, int16_t column,
                                    int16_t count, EnginePixel* buffer);  // 31
  // (layer record, 0, x 16.16, y 16.16, out pixels, out pixels, out x
  // fraction, out y fraction, 0, 0).
  void (*fetch_sample_quad)(picture* p, int32_t zero, int32_t x, int32_t y, EnginePixel* top,
                            EnginePixel* bottom, uint16_t* fx, uint16_t* fy, int32_t zero2,
                            int32_t zero3);                                               // 32
  engine_callback_t entry_33, entry_34, entry_35, entry_36;                               // 33-36
  void (*set_wait_cursor)();                                                              // 37
  engine_callback_t entry_38;                                                             // 38
  void (*inval_picture_rect)(picture* p, const QDRect* rect);                             // 39
  bool (*save_rect_for_undo)(picture* p, const QDRect* rect, int16_t operation);          // 40
  bool (*save_floater_rect_for_undo)(picture* p, const QDRect* rect, int16_t operation);  // 41
  void (*finish_undo_entry)();                                                            // 42
  void (*script_notification)();         // 43: record 65
  engine_callback_t entry_44;            // 44
  void (*reset_composite_cache)();       // 45
  void (*resolve_stroke_target)();       // 46
  void (*build_gradient_ramp_table)();   // 47
  int16_t (*current_brush_mode_code)();  // 48
  // (the fetched pixels, x fraction, y fraction) -> the blended Pixel.
  EnginePixel (*blend_sample_quad)(const EnginePixel* top, const EnginePixel* bottom, uint16_t fx,
                                   uint16_t fy);   // 49
  bool (*update_progress)(double fraction);        // 50: true = cancelled
  engine_callback_t entry_51, entry_52, entry_53;  // 51-53
  void (*load_captured_dab)();                     // 54
  engine_callback_t entry_55;                      // 55
  void (*stroke_start_notify)();                   // 56
  void (*show_alert)(int16_t alert);               // 57
  void (*get_grain_row)(int16_t row, int16_t column, int16_t count, uint8_t* buffer);  // 58
  uint8_t (*emboss_grain_switch)();                                                    // 59
  // Before a tile of a plane changes: 0 when saved (or nothing to save),
  // non-zero when it was not saved; the caller then leaves the tile alone.
  int16_t (*save_tile_for_undo)(TilePicture* plane, int16_t column, int16_t row, bool save,
                                TilePicture* saved);     // 60
  engine_callback_t entry_61, entry_62;                  // 61-62
  void (*clip_to_printable_color)(EnginePixel* colour);  // 63
  uint8_t (*brush_draw_style_flag)();                    // 64
  void (*clear_mixer_brush_colours)();                   // 65
  engine_callback_t entry_66, entry_67, entry_68, entry_69, entry_70, entry_71,
      entry_72;                                                                    // 66-72
  void (*accumulate_stroke_rect)(const QDRect* rect, bool flag, bool final_rect);  // 73
  double (*map_tilt)(double tilt, double value);                                   // 74
  engine_callback_t entry_75;                                                      // 75
  void* (*thread_row_cursor_storage)(int32_t thread);                              // 76
  engine_callback_t entry_77;                                                      // 77
  void* (*thread_mask_row_buffer)(int32_t thread);                                 // 78
  engine_callback_t entry_79;                                                      // 79
  void* (*thread_scratch_area)(int32_t thread);                                    // 80
  int32_t (*scratch_area_capacity)();                                              // 81
  // The canvas's top undo entry, or null; its saved planes receive the tiles
  // saved before painting.
  undo_stack_entry* (*top_undo_entry)(canvas* c);  // 82
  engine_callback_t entry_83;                      // 83
};

constexpr int kEngineHostCallbackCount = 84;
static_assert(sizeof(engine_host_callbacks) == kEngineHostCallbackCount * sizeof(void (*)()),
              "one function pointer per callback entry");

// --- The dab state -------------------------------------------------------

struct dab_state {
  EnginePixel dab_colour;
  EnginePixel dab_second_colour;
  EnginePixel paper_colour;
  int32_t grain;         // 16.16
  int16_t grain_x16447;  // 16447 at 1.0
  int16_t grain_x516;    // 516 at 1.0
  int16_t grain_x258;    // 258 at 1.0
  uint16_t grain_16;     // 0xFFFF from 1.0 up
  int16_t grain_x257;    // 257 at 1.0
  int16_t opacity_x16447;
  int16_t opacity_x516;
  int16_t opacity_x258;
  uint16_t opacity_16;
  int16_t opacity_x257;
  int32_t opacity;        // 16.16
  int32_t depth;          // 16.16 impasto depth amount
  int32_t smoothing;      // 16.16
  int16_t depth_8_8;      // depth >> 8
  int16_t smoothing_8_8;  // smoothing >> 8
  uint8_t z_drawing_type;
  uint8_t z_drawing_mask;
  const int16_t* density_table;     // 256 ramp positions by byte value
  const uint8_t* absorption_table;  // byte value by ramp position
  const EnginePixel* colour_ramp;   // 256 Pixels
  uint8_t mask_mode;                // MaskModes.h
  uint8_t wet_diffuse_mode;
  uint8_t sample_layers_below;
  uint8_t clone_sample;
  uint8_t behavior_bit4;
  uint8_t write_layer_transparency;
  uint8_t uses_mask_buffer;
  QDRect dab_clip_rect;   // {top, left, bottom, right}
  int16_t plane_stride;   // 4 or 1
  int16_t plane_channel;  // 0, or 3 for the colour plane's mask byte
};

// The five scaled forms of a 16.16 opacity or grain value.
struct DabScaledForms {
  int16_t x16447;
  int16_t x516;
  int16_t x258;
  uint16_t clamped16;
  int16_t x257;
};
// k x a / 65536 rounded half up (the product in double precision, truncated,
// then the low 16 bits of (s + 0x8000) >> 16); the clamped form is a below
// 1.0, else 0xFFFF.
DabScaledForms dab_scaled_forms(int32_t value);
// A 16-bit form of k x value (k one of 16447, 516, 258, 257).
int16_t dab_scaled_form(int32_t value, int32_t k);

// Setters of the record that slot 63 points at (install_engine_host_tables
// caches it). Each does nothing while no dab state is installed.
void set_dab_opacity(int32_t opacity);
// The grain between min_grain and max_grain for a fraction 0..1.0 (16.16):
// trunc((m + f/65536 x (M - m)) x 65536 + 0.5) in double precision from the
// variant's single-precision "min-grain" and "max-grain"; stores `grain` and
// its forms and returns it.
int32_t set_dab_opacity_fraction(int32_t fraction, float min_grain, float max_grain);
void set_dab_color(EnginePixel colour);
void set_dab_second_color(EnginePixel colour);
// The same on a given record (the stroke core fills a record per dab).
void store_dab_opacity(dab_state* state, int32_t opacity);
void store_dab_grain(dab_state* state, int32_t grain);

// --- The engine's own painting state --------------------------------------

struct engine_painting_state {
  engine_host_globals globals{};      // copied by install_engine_host_tables
  engine_host_callbacks callbacks{};  // copied by install_engine_host_tables
  bool tables_installed = false;
  dab_state* dab = nullptr;  // cached from slot 63

  // Installed plotting procedures (dab_proc itself lives in the host global
  // of slot 52).
  row_proc_t row_proc = nullptr;
  merge_proc_t merge_proc = nullptr;
  dab_proc_t dab_proc_2 = nullptr;
  row_proc_t row_proc_2 = nullptr;
  merge_proc_t merge_proc_2 = nullptr;
  clone_sample_proc_t clone_sample_proc = nullptr;

  // Engine globals shared by several procedures.
  int16_t dab_centre_depth = 0;  // depth level under the current dab
  bool depth_pass = false;       // set at the start of each classic stroke
  bool colour_pass = true;
  int32_t dab_thread_count = 1;  // per-thread records in use
  float emboss_angle = 100.0f;   // stroke direction; 100.0 = none yet
  int32_t emboss_amount = 0;     // 16.16

  // Back to the state before start-up (tests).
  void reset_for_tests();
};

// The one engine state.
engine_painting_state& engine_state();

// The current brush variant and the canvas of the stroke in progress, read
// through the host's global slots; null while the host has not set them.
inline brush_variant* engine_current_variant() {
  brush_variant** slot = engine_state().globals.current_variant;
  return slot != nullptr ? *slot : nullptr;
}
inline canvas* engine_stroke_canvas() {
  canvas** slot = engine_state().globals.stroke_canvas;
  return slot != nullptr ? *slot : nullptr;
}
inline canvas* engine_front_canvas() {
  canvas** slot = engine_state().globals.front_canvas;
  return slot != nullptr ? *slot : nullptr;
}
// The host's stroke plane flag: the stroke saves the tiles it changes.
inline bool engine_stroke_plane_flag() {
  uint8_t* flag = engine_state().globals.stroke_plane_flag;
  return flag != nullptr && *flag != 0;
}
// The save flag handed to the undo service with each tile: the stroke plane
// flag, unless the stroke canvas has undo turned off.
bool engine_stroke_save_flag();

// Copies the host's tables (the 69 global addresses and the 84 routines)
// into the engine and caches the dab state address of slot 63. Called once
// by start-up before InitBrushEngine. Null tables are refused (false).
bool install_engine_host_tables(const engine_host_globals* globals,
                                const engine_host_callbacks* callbacks);

// The installed dab-stamp procedure (host slot 52) and its setter; null
// when the host has not given slot 52.
dab_proc_t installed_dab_proc();
void install_dab_proc(dab_proc_t proc);
