// The walk over the rows of a pen image inside a clip rectangle that the
// dab-stamp and row procedures drive their per-row callbacks with, and the
// per-dab updates of the clone and grain offsets (DabServices.h).
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "rip/GeometryTypes.h"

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
// The same walk for a clip whose row 0 is picture row `clip_row_origin`,
// by which a stripe scope (below) picks its rows.
void walk_dab_rows_at(const pen_image* pen, uint32_t position, const QDRect* clip, void* records,
                      dab_walk_setup_t setup, dab_walk_row_begin_t row_begin, dab_walk_row_t row,
                      dab_walk_record_t getter, int32_t clip_row_origin);

// The rows such a walk visits: pen rows first, first + step, ... below end,
// each over pen columns [left, right).
struct dab_walk_rows {
  int32_t first = 0, end = 0, step = 1, left = 0, right = 0;
};
// The rows walk_dab_rows_at would visit on the calling thread (its stripes
// taken); false when it visits none.
bool dab_walk_rows_at(const pen_image* pen, uint32_t position, const QDRect* clip,
                      int32_t clip_row_origin, dab_walk_rows* rows);

// While the scope lasts the calling thread's walks visit only the pen rows
// over picture rows y with y % of == owner (every row when `of` is 1): the
// threads of a team share a dab's rows a row at a time, each keeping the
// same picture rows from dab to dab. Scopes do not nest.
class DabWalkStripes {
 public:
  DabWalkStripes(int32_t owner, int32_t of);
  ~DabWalkStripes();
  DabWalkStripes(const DabWalkStripes&) = delete;
  DabWalkStripes& operator=(const DabWalkStripes&) = delete;
};

// Calls the per-dab updates of the clone and grain offsets for a dab at a
// packed position.
void update_offsets_for_dab(uint32_t position, uint8_t clone_flag);
// The saved plane, by plane code (colour, wet layer, wet paint or depth;
// PlaneCodes.h), of the stroke canvas's top undo entry; null without an entry,
// for another code, or when the entry keeps no such plane.
TilePicture* stroke_undo_saved_plane(int16_t plane);
