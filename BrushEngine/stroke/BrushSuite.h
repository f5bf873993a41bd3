// The brush suite: the table of 35 entry points through which brush plug-ins
// reach the painting engine, and the engine services that belong to it.
//
// The plug-in host allocates the table, fills entries 0, 30 and 32 with its
// own services and has the engine fill the other 32 (fill_brush_suite_services).
// Entries 1 to 10 read or replace one engine hook each (the merge procedure
// with a stamp and span pair, the stamp procedure, the colour-variability
// callback, the dab-position callback and the three stroke callbacks); the
// rest give plug-ins the engine's per-dab services, the brush parameter block
// and the colour under a stroke point.
//
// Every service returns 0 for success or kSuiteBadParameter ('PARM'). Main
// thread only, between strokes or between dabs: the hooks are read by the
// stamping threads.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "rip/GeometryTypes.h"

// 'PARM': a bad parameter.
inline constexpr int32_t kSuiteBadParameter = 0x5041524D;

// One entry of the table. Each entry has its own signature (below); a
// plug-in casts it back to that signature before calling.
using brush_suite_entry = void (*)();
inline constexpr int kBrushSuiteEntries = 35;
struct brush_suite_table {
  brush_suite_entry entries[kBrushSuiteEntries];
};
static_assert(sizeof(brush_suite_table) == kBrushSuiteEntries * sizeof(void (*)()),
              "35 entry points in entry order");

// Entries the host fills; the engine leaves them as they are.
inline constexpr int kSuiteHostEntry0 = 0;
inline constexpr int kSuiteHostEntry30 = 30;
inline constexpr int kSuiteHostEntry32 = 32;

// Writes entries 1 to 29, 31, 33 and 34. Nothing for a null table.
void fill_brush_suite_services(brush_suite_table* table);

// --- Entries 1 to 10: the engine hooks ------------------------------------

int32_t get_merge_procedure(merge_proc_t* out);
// By kind installs a stamp and span pair: 1 keeps the pair in force, 2
// channel stamp with grain channel span, 3 channel stamp with channel span,
// 4 wet stamp with wet span, 5 clone stamp with grain clone span, 6 clone
// stamp with clone span, 7 layer stamp with grain span, 8 layer stamp with
// plain span; any other kind is 'PARM' and installs nothing. Then a null
// merge is 'PARM' (the pair stays), otherwise it becomes the merge
// procedure.
int32_t set_plugin_dab_method(merge_proc_t merge, int8_t kind);
int32_t get_stamp_procedure(dab_proc_t* out);
int32_t set_stamp_procedure(dab_proc_t proc);
// The host's colour-variability slot (host global 50); 'PARM' when the host
// gave no such slot.
int32_t get_colour_callback(colour_proc_t* out);
int32_t set_colour_callback(colour_proc_t callback);
int32_t get_position_callback(dab_position_callback_t* out);
int32_t set_position_callback(dab_position_callback_t callback);
// The three stroke callbacks together; nulls restore the ordinary path.
int32_t get_stroke_callbacks(begin_stroke_callback_t* begin_out, segment_callback_t* segment_out,
                             end_stroke_callback_t* end_out);
int32_t set_stroke_callbacks(begin_stroke_callback_t begin, segment_callback_t segment,
                             end_stroke_callback_t end);

// --- Entries 11 to 17: small per-dab services -----------------------------

// The pen image's rectangle at a packed position (column in the high half).
int32_t pen_image_rect(const pen_image* image, uint32_t position, QDRect* rect_out);
// Does nothing (entry 12).
int32_t no_service();
// The clone source picture (host slot 57), the clone offset (slots 7, 8) and
// 1 when there is a source whose pattern wraps, else 0. Any output may be
// null.
int32_t clone_source_info(PaintTarget** picture_out, int16_t* dx_out, int16_t* dy_out,
                          uint8_t* wraps_out);
// The dab pixel buffer and row-record buffer of a worker (its team slot),
// the buffer height (slot 33) and width (slot 34, given twice). 'PARM' for a
// worker outside the team.
int32_t thread_dab_buffers(void** pixels_out, int16_t* height_out, int16_t* width_out,
                           void** records_out, int16_t* width_again_out, int16_t worker);
// Host slots 46 (the dab size) and 48 (the stroke angle), 16.16; 0 unset.
int32_t current_dab_size();
int32_t current_dab_angle();

// --- Entries 31, 33, 34 and 24: this suite's own services ------------------

inline constexpr int kBrushParameterBlockBytes = 138;
// Fills the packed 138-byte block (host byte order) from the dab state and the current variant
// (bytes 25 and 103 are not written); 'PARM' without a block, a dab state or
// a variant (nothing written).
int32_t get_brush_parameters(uint8_t* block);

// The view-update-rectangle hook plug-ins may read and replace. The stroke
// set-up copies the host's callback 62 into it; the engine never calls it.
using update_rect_hook_t = void (*)(const QDRect* rect);
int32_t get_update_rect_hook(update_rect_hook_t* out);
int32_t set_update_rect_hook(update_rect_hook_t hook);
// The stroke set-up's copy of host callback 62.
void copy_update_rect_hook_from_host();

// The colour at a 16.16 point {x, y} of the stroke picture: from the clone
// source (mapped through the clone transform when `transform` is set), or
// the colour under the brush mixed with `colour` by the variant's
// resaturation. Without a clone source picture the given colour comes back
// unchanged, as it does with a resaturation of exactly 1.0.
EnginePixel sample_clone_colour(const int32_t point[2], EnginePixel colour, bool from_clone_source,
                                bool transform);

void reset_brush_suite_for_tests();
