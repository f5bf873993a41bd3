// The painting state the engine shares with the host application.
//
// The engine owns no document, colour, variant, undo or alert state: at
// start-up the host hands it two tables, `engine_host_globals` (the
// addresses of 69 host globals) and `engine_host_callbacks` (84 host
// routines), and every engine procedure reaches host state only through them.
// Both are typed records here: every slot and entry has its own name and
// type, in slot order (69 / 84). The host fills them once before the engine
// starts and never changes them afterwards; what stands behind a slot is read
// at the moment of use. A null entry means the host has no such service and
// each caller says what it does then.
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

#include <algorithm>
#include <cstdint>

#include "BrushEngine/host/ChannelKinds.h"
#include "BrushEngine/host/PaintTarget.h"
#include "rip/GeometryTypes.h"

struct TilePicture;

// Records defined by the engine's other procedures.
struct stroke_point;       // one stroke sample (StrokeRecords.h)
struct stroke_segment;     // the dab position handed to every per-dab routine
struct pen_image;          // dab source: {rows, columns, origin row, origin column} + coverage
struct merge_run;          // one run of covered pixels handed to a merge procedure
struct PlaneTileView;      // one locked tile of the paint target's planes
struct clone_row_request;  // argument of the clone-source samplers
struct brush_variant;      // the brush variant record
struct engine_context;     // the engine's own context record
struct brush_table;        // the table of brush models
struct dab_state;

struct ClonePoint {
  double x = 0, y = 0;
};
// The host's clone quadrilaterals (slots 4 and 5); the corners c0..c3 stand
// for the unit square's (0,0), (1,0), (1,1), (0,1).
struct CloneQuadrilateral {
  ClonePoint c[4];
};

// Grows `r` by `box` (an empty box changes nothing).
inline void union_int_rect(IntRect* r, const IntRect& box) {
  if (r == nullptr || box.right <= box.left || box.bottom <= box.top) return;
  r->left = std::min(r->left, box.left);
  r->top = std::min(r->top, box.top);
  r->right = std::max(r->right, box.right);
  r->bottom = std::max(r->bottom, box.bottom);
}

// A 32-bit value held to the 16-bit range.
inline int16_t clamp_to_int16(int32_t v) {
  return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX));
}
// A 32-bit rectangle as a QuickDraw one, each side held to 16 bits.
inline QDRect clamped_qd_rect(const IntRect& r) {
  return {clamp_to_int16(r.top), clamp_to_int16(r.left), clamp_to_int16(r.bottom),
          clamp_to_int16(r.right)};
}

// A Pixel: B bits 0-7, G 8-15, R 16-23, top byte transparency or mask.
using EnginePixel = uint32_t;

// --- Plotting procedures -------------------------------------------------

// Dab-stamp procedure: (pen image, dab position with the column in the high
// 16 bits and the row in the low 16 bits, the dab rectangle clipped to the
// target, target picture, dab state).
using dab_proc_t = void (*)(const pen_image* pen, uint32_t position, const QDRect* clip,
                            PaintTarget* target, dab_state* state);
// Row procedure: (pen image, dab offset: left column minus the view's x
// origin high, top row minus its y origin low, tile view, target, dab state).
using row_proc_t = void (*)(const pen_image* pen, uint32_t dab_offset, PlaneTileView* view,
                            PaintTarget* target, dab_state* state);
// Merge procedure: writes the pixels of one run.
using merge_proc_t = void (*)(merge_run* run, dab_state* state);
// Clone-source sampler of the clone methods.
using clone_sample_proc_t = void (*)(clone_row_request* request);
// Colour procedure of slots 50 and 51: (operation, point record or null,
// colour or null) -> result. Operation 1: works on hue-lightness-saturation
// colours? 2: active? 3: change the colour in place.
using colour_proc_t = uint8_t (*)(int16_t operation, void* point, uint32_t* colour);

// Stroke callbacks a brush plug-in installs through the brush suite (all
// null normally), and the dab position callback of the variant's jitter.
using begin_stroke_callback_t = void (*)(PaintTarget* target, const stroke_segment* first);
using segment_callback_t = void (*)(const stroke_segment* segment);
using end_stroke_callback_t = void (*)();
// Moves a dab's point (the segment gives the animators their input).
using dab_position_callback_t = void (*)(stroke_point* point, const stroke_segment* segment);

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
  int16_t* clone_mode;                    // 16: the clone mode (CloneSource.h)
  uint8_t* clone_follows_stroke;          // 17
  int16_t* grain_offset_x;                // 18
  int16_t* grain_offset_y;                // 19
  int16_t* grain_width;                   // 20
  int16_t* grain_height;                  // 21
  int16_t* grain_row_bytes;               // 22
  int16_t* grain_origin_y;                // 23
  int16_t* grain_origin_x;                // 24
  uint8_t* grain_range_low;               // 25: the grain range the oil brush reads
  uint8_t* grain_range_high;              // 26: starts at 255
  uint8_t* reserved_host_byte;            // 27: the host's own, starts at 128
  int16_t* captured_dab_height;           // 28: vertical limit
  int16_t* captured_dab_width;            // 29: row length and horizontal limit
  int16_t* pen_size_count;                // 30
  int16_t* pen_angle_count;               // 31
  int16_t* pen_squeeze_count;             // 32
  int16_t* pen_height;                    // 33: the largest pen image
  int16_t* pen_width;                     // 34
  // 35: bounds of all pens, which the engine's scratch sizing reads (the
  // image-hose stamping gets its nozzle description as an argument).
  QDRect* pen_bounds;
  uint32_t* current_colour_hls;            // 36: hue in the top byte
  EnginePixel* current_colour;             // 37
  EnginePixel* background_colour;          // 38
  int16_t* pen_count;                      // 39
  uint32_t* last_display_update_tick;      // 40: kept by callback 72
  void* unused_41;                         // 41: never filled
  int16_t* prefs_resource_file;            // 42
  int16_t* app_resource_file;              // 43
  uint8_t* keep_mask_byte;                 // 44: pixel writes keep the top byte
  uint8_t* sample_below_pref;              // 45: layer painting samples below
  int32_t* dab_radius;                     // 46: 16.16
  EnginePixel* carried_colour;             // 47: the paint well's colour
  int32_t* stroke_angle;                   // 48: 16.16; 100.0 = no direction yet
  uint32_t*** gradient_ramp;               // 49: the gradient colour lookup handle
  colour_proc_t* colour_variability_proc;  // 50
  colour_proc_t* colour_proc;              // 51: the procedure used per dab
  dab_proc_t* dab_proc;                    // 52: the installed dab-stamp procedure
  engine_context* engine_context_holder;   // 53: address of the engine context
  void*** pen_table;                       // 54: the pen table handle
  uint8_t*** grain_pixels;                 // 55: the paper grain image handle
  brush_table* brush_table_holder;         // 56: address of the brush table
  PaintTarget** clone_source;              // 57: null when none
  PaintTarget** stroke_layer;              // 58: current layer or the canvas itself
  PaintTarget** stroke_canvas;             // 59
  PaintTarget** front_canvas;              // 60
  void** stroke_channel;                   // 61: the current channel entry (kind byte 1-4)
  uint8_t* stroke_plane_flag;              // 62
  dab_state* dab_state_holder;             // 63: address of the dab state
  brush_variant** current_variant;         // 64
  brush_variant* built_variant;            // 65: the copy the pen table was built for
  uint8_t* painting_dab;                   // 66: 1 while plot_dab stamps a dab
  int32_t* default_velocity_power;         // 67: 16.16, starts at 0x16384
  int32_t* default_velocity_scale;         // 68: 16.16, starts at 4.0
};

constexpr int kEngineHostGlobalCount = 69;
static_assert(sizeof(engine_host_globals) == kEngineHostGlobalCount * sizeof(void*),
              "one address per host global slot");

// --- Host callbacks ------------------------------------------------------

// A row conversion kernel of entries 8-13: (destination row, source row,
// count).
using row_convert_proc_t = void (*)(EnginePixel* destination, const EnginePixel* source,
                                    int32_t count);
// The planes of an undo entry that receive the tiles saved before painting,
// by the plane of the target they keep; null where the entry keeps none.
enum undo_saved_plane : int8_t {
  kUndoSavedColour = 0,
  kUndoSavedWet = 1,
  kUndoSavedDepth = 2,
  kUndoSavedWetPaint = 3,
  kUndoSavedMarkerPaint = 4,
  kUndoSavedPlaneCount = 5,
};
struct undo_saved_planes {
  TilePicture* planes[kUndoSavedPlaneCount] = {};
  bool any() const {
    for (TilePicture* p : planes)
      if (p != nullptr) return true;
    return false;
  }
};

// The 100 colours of a mixer brush profile, and the 100 x 100 brush grid.
inline constexpr int kMixerProfileColours = 100;
inline constexpr int kMixerGridSide = 100;

// 84 routines in entry order. Where an entry names the same service as the
// engine's older code under another name, the older name is kept (43
// script_notification records the dry command, 54 load_captured_dab, 56
// stroke_start_notify prepares the stroke's undo, 59 emboss_grain_switch is
// the directional-grain switch, 76-81 are the liquid-ink buffer getters, 82
// top_undo_entry the depth record of a canvas's undo).
struct engine_host_callbacks {
  void (*notify_canvas_changed)();                                                         // 0
  void (*prepare_plane_rect_for_undo)(const QDRect* rect, PaintTarget* p, int16_t plane);  // 1
  // 0, or 'DOC?' (0x444F433F) for a null picture.
  int32_t (*get_picture_size)(PaintTarget* p, int16_t* height, int16_t* width);  // 2
  // Plane codes: rip/PlaneCodes.h (a wet-paint plane that is not valid
  // reads as zeros).
  bool (*get_plane_pixel)(PaintTarget* p, int16_t plane, EnginePixel* out, int16_t column,
                          int16_t row);  // 3
  bool (*sample_plane_pixel)(PaintTarget* p, int16_t plane, EnginePixel* out, int32_t column,
                             int32_t row);  // 4: 16.16
  bool (*get_plane_row)(PaintTarget* p, int16_t plane, int16_t y, int16_t x, int16_t count,
                        EnginePixel* buffer);  // 5
  bool (*put_plane_row)(PaintTarget* p, int16_t plane, int16_t y, int16_t x, int16_t count,
                        const EnginePixel* buffer);       // 6
  void (*update_clone_source_marker)(uint32_t position);  // 7
  // 8-13: the six row conversion kernels; the source-row fetch uses 8, 11,
  // 12 and 13.
  row_convert_proc_t convert_row_8, convert_row_9, convert_row_10, convert_row_11;
  row_convert_proc_t row_kernel;  // 12
  row_convert_proc_t convert_row_13;
  EnginePixel (*get_layer_pixel)(PaintTarget* p, int16_t mode, int16_t x, int16_t y);  // 14
  EnginePixel (*get_layer_color_pixel)(PaintTarget* p, int16_t x, int16_t y);          // 15
  EnginePixel (*get_layer_color_pixel_avg)(PaintTarget* p, int16_t x, int16_t y,
                                           int32_t radius);                                // 16
  uint16_t (*sample_depth_average)(PaintTarget* p, int16_t x, int16_t y, int32_t radius);  // 17
  // 18: the composite of a canvas and its layers at a point, averaged over
  // the radius (16.16) from 1.5 pixels up.
  EnginePixel (*get_composite_pixel_avg)(PaintTarget* c, int16_t x, int16_t y, int32_t radius);
  uint32_t (*get_channel_value_wrapped)(PaintTarget* p, int16_t channel, int16_t x,
                                        int16_t y);                          // 19
  EnginePixel (*get_composite_pixel)(PaintTarget* c, int16_t x, int16_t y);  // 20
  EnginePixel (*colour_below_layer_at)(PaintTarget* c, PaintTarget* layer, int16_t x,
                                       int16_t y);  // 21
  // 22: the colour under a dab (picture, mode 0 colour, 1 wet, 3 wet paint,
  // x, y, dab size 16.16).
  EnginePixel (*sample_stroke_colour)(PaintTarget* p, int16_t mode, int16_t x, int16_t y,
                                      int32_t size);
  void (*composite_pixel_over)(PaintTarget* layer, EnginePixel* below, EnginePixel* pixel);  // 23
  bool (*set_layer_pixel)(PaintTarget* p, int16_t plane, int16_t x, int16_t y,
                          EnginePixel value);  // 24: not called by the engine
  EnginePixel (*sample_layer_bilinear)(PaintTarget* p, int32_t x, int32_t y);  // 25: 16.16
  EnginePixel (*sample_tile_store)(PaintTarget* p, int32_t x, int32_t y);      // 26
  EnginePixel (*sample_picture_alt)(PaintTarget* p, int32_t x, int32_t y);     // 27
  EnginePixel (*sample_below_layer)(PaintTarget* c, PaintTarget* layer, int32_t x,
                                    int32_t y);                                       // 28
  EnginePixel (*composite_below_layer_at)(PaintTarget* layer, int16_t x, int16_t y);  // 29
  EnginePixel (*sample_layer_pixel)(PaintTarget* p, int32_t x, int32_t y);            // 30
  // (canvas, layer, row, column, count, the composite under the layer with
  // the layer's row over it, the layer's own row), in layer coordinates.
  void (*composite_row_under_layer)(PaintTarget* c, PaintTarget* layer, int16_t row, int16_t column,
                                    int16_t count, EnginePixel* buffer,
                                    EnginePixel* layer_row);  // 31
  // (layer record, 0, x 16.16, y 16.16, out pixels, out pixels, out x
  // fraction, out y fraction, 0, 0).
  void (*fetch_sample_quad)(PaintTarget* p, int32_t zero, int32_t x, int32_t y, EnginePixel* top,
                            EnginePixel* bottom, uint16_t* fx, uint16_t* fy, int32_t zero2,
                            int32_t zero3);  // 32
  // 33: one row of a canvas composited with its layers (canvas, row,
  // column, count, out pixels).
  void (*composite_layer_row)(PaintTarget* c, int16_t row, int16_t column, int16_t count,
                              EnginePixel* buffer);
  int16_t (*picture_left_in_canvas)(PaintTarget* p);  // 34: pixels
  int16_t (*picture_top_in_canvas)(PaintTarget* p);   // 35
  void (*after_progress_end)();                       // 36: called by the pen maker
  void (*set_wait_cursor)();                          // 37
  // 38: six values for the current view's debug drawing.
  void (*debug_draw)(float a, float b, float c, float d, float e, float f);
  void (*inval_picture_rect)(PaintTarget* p, const QDRect* rect);                             // 39
  bool (*save_rect_for_undo)(PaintTarget* p, const QDRect* rect, int16_t operation);          // 40
  bool (*save_floater_rect_for_undo)(PaintTarget* p, const QDRect* rect, int16_t operation);  // 41
  void (*finish_undo_entry)();                                                                // 42
  void (*script_notification)();                        // 43: record 65
  void (*clone_start_notification)(uint32_t position);  // 44: packed canvas position
  void (*reset_composite_cache)();                      // 45
  void (*resolve_stroke_target)();                      // 46
  void (*build_gradient_ramp_table)();                  // 47
  int16_t (*current_brush_mode_code)();                 // 48
  // (the fetched pixels, x fraction, y fraction) -> the blended Pixel.
  EnginePixel (*blend_sample_quad)(const EnginePixel* top, const EnginePixel* bottom, uint16_t fx,
                                   uint16_t fy);              // 49
  bool (*update_progress)(double fraction);                   // 50: true = cancelled
  uint8_t (*pen_maker_query)();                               // 51: a host query of the pen maker
  void (*begin_progress)(const char* message);                // 52
  void (*end_progress)();                                     // 53
  void (*load_captured_dab)();                                // 54
  void (*select_layer_composite_kernel)(PaintTarget* layer);  // 55
  void (*stroke_start_notify)();                              // 56
  void (*show_alert)(int16_t alert);                          // 57
  void (*get_grain_row)(int16_t row, int16_t column, int16_t count, uint8_t* buffer);  // 58
  uint8_t (*emboss_grain_switch)();                                                    // 59
  // Before a tile of a plane changes: 0 when saved (or nothing to save),
  // non-zero when it was not saved; the caller then leaves the tile alone.
  int16_t (*save_tile_for_undo)(TilePicture* plane, int16_t column, int16_t row, bool save,
                                TilePicture* saved);     // 60
  void (*show_message_text)(const char* text);           // 61: not called by the engine
  void (*add_view_update_rect)(const QDRect* rect);      // 62: the stroke set-up copies it
  void (*clip_to_printable_color)(EnginePixel* colour);  // 63
  uint8_t (*brush_draw_style_flag)();                    // 64
  void (*clear_mixer_brush_colours)();                   // 65
  // 66: the mixer's brush profile (100 colours into both arrays, mirror flag
  // out); false when it holds none.
  bool (*mixer_take_brush_profile)(EnginePixel* colours, EnginePixel* second, uint8_t* mirror);
  void (*mixer_store_brush_profile)(const EnginePixel* colours, uint8_t mirror);  // 67
  void (*mixer_store_brush_grid)(const EnginePixel* grid);   // 68: 100 rows of 100
  bool (*mixer_has_brush_grid)();                            // 69
  EnginePixel (*mixer_sample_brush_grid)(float u, float v);  // 70: -1..1 each
  void (*ensure_tile_memory)(int64_t bytes);                 // 71
  void (*stroke_display_update)();                           // 72: keeps slot 40
  void (*accumulate_stroke_rect)(const QDRect* rect, bool flag, bool final_rect);  // 73
  double (*map_tilt)(double tilt, double value);                                   // 74
  float (*max_brush_radius)();                                                     // 75
  void* (*thread_row_cursor_storage)(int32_t thread);                              // 76
  int32_t (*thread_row_cursor_capacity)();                                         // 77
  void* (*thread_mask_row_buffer)(int32_t thread);                                 // 78
  int32_t (*mask_row_buffer_capacity)();                                           // 79
  void* (*thread_scratch_area)(int32_t thread);                                    // 80
  int32_t (*scratch_area_capacity)();                                              // 81
  // The saved planes of the canvas's top undo entry, which receive the
  // tiles saved before painting; all null without an entry.
  undo_saved_planes (*top_undo_entry)(PaintTarget* c);           // 82
  undo_saved_planes (*second_plane_undo_entry)(PaintTarget* c);  // 83: not called by the engine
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
  // The 16.16 point of the dab being stamped (of its wrap copy), written
  // before each call of the dab-stamp procedures.
  int32_t position_x;
  int32_t position_y;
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
  // Installed stroke callbacks: a plug-in's begin, segment and end callbacks
  // take the stroke over; the position callback moves every classic dab.
  begin_stroke_callback_t begin_stroke_callback = nullptr;
  segment_callback_t segment_callback = nullptr;
  end_stroke_callback_t end_stroke_callback = nullptr;
  dab_position_callback_t dab_position_callback = nullptr;

  // Engine globals shared by several procedures.
  int16_t dab_centre_depth = 0;  // depth level under the current dab
  bool depth_pass = false;       // set at the start of each classic stroke
  bool colour_pass = true;
  int32_t dab_thread_count = 1;  // per-thread records in use
  float emboss_angle = 100.0f;   // stroke direction; 100.0 = none yet
  int32_t emboss_amount = 0;     // 16.16
  // Ten times the latest sample's pressure (16.16), kept by the stroke while
  // the clone offset follows it and read by each dab's clone offset.
  int32_t stroke_pressure_x10 = 0;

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
inline PaintTarget* engine_stroke_canvas() {
  PaintTarget** slot = engine_state().globals.stroke_canvas;
  return slot != nullptr ? *slot : nullptr;
}
// The clone source (slot 57) and the picture the stroke paints on, its layer
// or the canvas itself (slot 58): the one reading of each slot the models and
// the dab path share. Null while the host has not set them.
inline PaintTarget* engine_clone_source() {
  PaintTarget** slot = engine_state().globals.clone_source;
  return slot != nullptr ? *slot : nullptr;
}
inline PaintTarget* engine_stroke_layer() {
  PaintTarget** slot = engine_state().globals.stroke_layer;
  return slot != nullptr ? *slot : nullptr;
}
inline PaintTarget* engine_front_canvas() {
  PaintTarget** slot = engine_state().globals.front_canvas;
  return slot != nullptr ? *slot : nullptr;
}
// The channel entry the stroke edits (slot 61), as the stroke's pictures
// describe it: the composite (and no plane) while none is edited; a mask
// kind (ChannelKinds.h), whose own one-byte plane the stroke paints.
struct stroke_channel_info {
  int8_t kind = kChannelCanvas;
  TilePicture* plane = nullptr;
};
stroke_channel_info engine_stroke_channel();
// The kind byte of the stroke's channel entry (host slot 61): the composite
// without one.
inline int8_t stroke_channel_kind() {
  return engine_stroke_channel().kind;
}
// The one-byte plane of the mask the stroke paints into: its channel entry
// (host slot 61) when that is a mask. Null for any other stroke.
inline TilePicture* stroke_mask_plane() {
  const stroke_channel_info channel = engine_stroke_channel();
  return is_mask_channel_kind(channel.kind) ? channel.plane : nullptr;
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
