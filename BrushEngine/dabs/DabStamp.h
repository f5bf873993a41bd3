// Dab-stamp procedures of the classic dab path beyond the three base ones
// (layer, depth, channel): wet, digital-wet and eraser stamps with their tile
// procedures, the two-pass drop (displacement) stamps, the embossed-grain
// stamp and the clone stamps; and the per-thread records that the dab-stamp
// and row procedures share.
//
// Threads: a dab is stamped on the thread that calls plot_dab. Every record
// and scratch row is the calling thread's own (found by its OpenMP thread
// number, bounds-checked); the clone stamps use the first thread's buffers.
// The per-thread arrays are sized once at engine start for the largest team
// (bw::platform::kMaxTeamThreads) and never grow.
#pragma once

#include <cstdint>

#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/merge/MaskModes.h"
#include "rip/GeometryTypes.h"

struct Tile;

// Record families of the per-thread arrays.
enum DabRecordFamily : int {
  kRecordPlain = 0,
  kRecordChannel,
  kRecordSource,
  kRecordSourceDepth,
  kRecordGrain,
  kRecordChannelGrain,
  kRecordSourceGrain,
  kRecordWet,
  kRecordFamilyCount,
};

// The row procedures' record: the template a row procedure fills, copied into
// the calling thread's slot by the getter; row-begin adds the row pointers.
// A cache line of its own: the threads of a team write their slots for
// every row, and slots sharing a line would pass it between processors.
struct alignas(64) dab_row_record {
  Tile* tiles[4] = {};
  uint8_t mask_mode = kMaskNone;
  int16_t layout = 0;  // 0 one plane through merge_proc; 4 colour + depth through merge_proc_2
  int16_t column_offset = 0, row_offset = 0;  // dab minus the tile origin
  int16_t x_origin = 0, y_origin = 0;
  PaintTarget* target = nullptr;
  dab_state* state = nullptr;
  QDRect source_rect{};  // the recorded clone rectangle in tile coordinates
  const EnginePixel* source_base = nullptr;
  int32_t source_stride = 0;
  // Set by row-begin.
  uint8_t* first_row = nullptr;
  uint8_t* second_row = nullptr;
  const EnginePixel* under_row = nullptr;
  const EnginePixel* source_row = nullptr;
  int16_t pen_row = 0;
};

// The drop stamps' record.
struct drop_record {
  int16_t width = 0;
  int16_t row = 0;
  int16_t mask_mode = kMaskNone;
  QDRect clipped{};  // pen coordinates
  int16_t dab_top = 0, dab_left = 0;
  int32_t row_fixed = 0;  // 16.16
  EnginePixel* output = nullptr;
  const EnginePixel* under = nullptr;
  PaintTarget* target = nullptr;
  int32_t displace_x = 0, displace_y = 0;  // 16.16 per unit of weight
  uint32_t write_mask = 0;
  EnginePixel* buffer = nullptr;
  EnginePixel* row_buffer = nullptr;
  int16_t pen_type = kPenNone;
};

// Allocates the per-thread records (one per thread of the largest team,
// bw::platform::kMaxTeamThreads, and a scratch row of 960 words each); false
// when memory is short.
bool alloc_dab_thread_state();
void free_dab_thread_state();
// The calling thread's slot: 0 with one thread; -1 for a thread number beyond
// the arrays (the caller then does nothing).
int32_t dab_thread_index();
// The calling thread's record of a family (the template copied in when
// given), or null.
dab_row_record* dab_row_record_for(DabRecordFamily family, const dab_row_record* template_record);
// The calling thread's scratch row of 960 words, or null.
EnginePixel* dab_scratch_row();

// Engine values the clone stamps publish for the source row procedures.
struct dab_source_rows {
  const EnginePixel* colour_base = nullptr;
  int32_t colour_stride = 0;
  const EnginePixel* depth_base = nullptr;
  int32_t depth_stride = 0;
  QDRect clone_rect{};  // the recorded dab rectangle, picture coordinates
};
const dab_source_rows& published_source_rows();
// The colour well publishes itself as the colour source rows: `base` holds
// the pixel of `rect`'s top-left, rows `stride` words apart; `rect` (the dab
// rectangle in picture coordinates) is recorded for the source row
// procedures unless null.
void publish_colour_source_rows(const EnginePixel* base, int32_t stride, const QDRect* rect);

// Dab-stamp procedures.
void stamp_wet_dab(const pen_image* pen, uint32_t position, const QDRect* clip, PaintTarget* target,
                   dab_state* state);
void stamp_digital_wet_dab(const pen_image* pen, uint32_t position, const QDRect* clip,
                           PaintTarget* target, dab_state* state);
void stamp_eraser_dab(const pen_image* pen, uint32_t position, const QDRect* clip,
                      PaintTarget* target, dab_state* state);
void stamp_drop_dab(const pen_image* pen, uint32_t position, const QDRect* clip,
                    PaintTarget* target, dab_state* state);
void stamp_drop_depth_dab(const pen_image* pen, uint32_t position, const QDRect* clip,
                          PaintTarget* target, dab_state* state);
void stamp_embossed_grain_dab(const pen_image* pen, uint32_t position, const QDRect* clip,
                              PaintTarget* target, dab_state* state);
void stamp_clone_dab(const pen_image* pen, uint32_t position, const QDRect* clip,
                     PaintTarget* target, dab_state* state);
void clone_depth_stamp(const pen_image* pen, uint32_t position, const QDRect* clip,
                       PaintTarget* target, dab_state* state);

// Tile procedures.
int32_t wet_dab_tile(PlaneRequest* request, PlaneTileView* view);
int32_t digital_wet_dab_tile(PlaneRequest* request, PlaneTileView* view);
int32_t eraser_dab_tile(PlaneRequest* request, PlaneTileView* view);

// The 3 x 3 emboss kernel (2.14 weights, row after row) for an angle in
// radians and an amount (1.0 = full); rebuilt only when the pair changes.
const int16_t* build_emboss_kernel(float angle, float amount);
// (height + 2) rows of (width + 2) grain bytes (row stride width + 2) to
// height rows of width bytes.
void emboss_grain(const uint8_t* grain, int32_t width, int32_t height, const int16_t* kernel,
                  uint8_t* out);

// Forgets the published values and the kernel cache; frees the records (tests).
void reset_dab_stamp_for_tests();
