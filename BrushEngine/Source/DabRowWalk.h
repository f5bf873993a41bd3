// The walk over the rows of a pen image inside a clip rectangle that the
// dab-stamp and row procedures drive their per-row callbacks with, and the
// stroke core's per-dab services those procedures reach through hooks.
#pragma once

#include <cstdint>

#include "BrushEngine/Source/EngineState.h"
#include "platform/seams.h"
#include "rip/GeometryTypes.h"

class picture;
class undo_stack_entry;
struct TilePicture;

// Set-up: the clipped rectangle in pen coordinates and the dab's top-left in
// the clip rectangle's coordinates.
using dab_walk_setup_t = void (*)(const QDRect* clipped, int16_t dab_top, int16_t dab_left,
                                  void* record);
using dab_walk_row_begin_t = void (*)(int16_t pen_row, void* record);
// (first covered coverage byte, count, first covered pen column, pen row).
using dab_walk_row_t = void (*)(const uint8_t* coverage, int16_t count, int16_t first_column,
                                int16_t pen_row, void* record);
// The calling thread's record given the caller's array or template; null
// stops the walk.
using dab_walk_record_t = void* (*)(void* records);

// Clips the pen rectangle at `position` (column << 16 | row) to `clip`
// {top, left, bottom, right}; calls set-up, then row-begin and row for every
// pen row left, in order. Every callback may be null; without a getter the
// record is `records` itself.
void walk_dab_rows(const pen_image* pen, uint32_t position, const QDRect* clip, void* records,
                   dab_walk_setup_t setup, dab_walk_row_begin_t row_begin, dab_walk_row_t row,
                   dab_walk_record_t getter);

// Services of the stroke core that the classic dab path calls. Each may be
// null; the procedures then do without.
struct dab_path_services {
  // Per-dab updates of the clone offset (flag 1 for the clone stamps) and of
  // the grain offset.
  void (*update_clone_offset_for_dab)(uint32_t position, uint8_t flag) = nullptr;
  void (*update_grain_offset_for_dab)() = nullptr;
  // count grain bytes under picture columns column.. of a row, valid until
  // the calling thread's next call.
  const uint8_t* (*get_grain_row_ptr)(int16_t column, int16_t row, int16_t count) = nullptr;
  // A row of the clone source under destination row y from column x.
  void (*fetch_canvas_source_row)(int16_t y, int16_t x, int16_t count, EnginePixel* out) = nullptr;
};
BW_SEAM_TABLE(dab_path_services, update_clone_offset_for_dab, update_grain_offset_for_dab,
              get_grain_row_ptr, fetch_canvas_source_row)
const dab_path_services& dab_services();

// Calls the per-dab updates of the clone and grain offsets for a dab at a
// packed position.
void update_offsets_for_dab(uint32_t position, uint8_t clone_flag);
// The saved plane, by plane code (colour, wet layer, wet paint or depth;
// PlaneCodes.h), of the stroke canvas's top undo entry; null without an entry,
// for another code, or when the entry keeps no such plane.
TilePicture* stroke_undo_saved_plane(int16_t plane);
