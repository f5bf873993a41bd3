#include "BrushEngine/dabs/DabRowWalk.h"

#include <algorithm>

#include "BrushEngine/dabs/DabServices.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "rip/PlaneCodes.h"

namespace dab_row_walk_detail {

// The calling thread's stripes (DabWalkStripes): its rows are those y with
// y % of == owner.
struct Stripes {
  int32_t owner = 0, of = 1;
};
thread_local Stripes t_stripes;

}  // namespace dab_row_walk_detail

DabWalkStripes::DabWalkStripes(int32_t owner, int32_t of) {
  dab_row_walk_detail::t_stripes = {owner, std::max(of, 1)};
}

DabWalkStripes::~DabWalkStripes() {
  dab_row_walk_detail::t_stripes = {};
}

void update_offsets_for_dab(uint32_t position, uint8_t clone_flag) {
  update_clone_offset(position, clone_flag);
  choose_grain_offset();
}

TilePicture* stroke_undo_saved_plane(int16_t plane) {
  const engine_host_callbacks& cb = engine_state().callbacks;
  if (cb.top_undo_entry == nullptr) return nullptr;
  const undo_saved_planes saved = cb.top_undo_entry(engine_stroke_canvas());
  switch (plane) {
    case kPlaneColour:
      return saved.planes[kUndoSavedColour];
    case kPlaneWetLayer:
      return saved.planes[kUndoSavedWet];
    case kPlaneWetPaint:
      return saved.planes[kUndoSavedWetPaint];
    case kPlaneDepth:
      return saved.planes[kUndoSavedDepth];
    default:
      return nullptr;
  }
}

void walk_dab_rows(const pen_image* pen, uint32_t position, const QDRect* clip, void* records,
                   dab_walk_setup_t setup, dab_walk_row_begin_t row_begin, dab_walk_row_t row,
                   dab_walk_record_t getter) {
  walk_dab_rows_at(pen, position, clip, records, setup, row_begin, row, getter, 0);
}

void walk_dab_rows_at(const pen_image* pen, uint32_t position, const QDRect* clip, void* records,
                      dab_walk_setup_t setup, dab_walk_row_begin_t row_begin, dab_walk_row_t row,
                      dab_walk_record_t getter, int32_t clip_row_origin) {
  if (pen == nullptr || clip == nullptr) return;
  const int32_t column = int16_t(position >> 16), prow = int16_t(position & 0xFFFF);
  const int32_t top = prow - pen->origin_row, left = column - pen->origin_column;
  const int32_t bottom = top + pen->rows, right = left + pen->columns;
  const int32_t ct = std::max<int32_t>(top, clip->top), cl = std::max<int32_t>(left, clip->left);
  const int32_t cb = std::min<int32_t>(bottom, clip->bottom);
  const int32_t cr = std::min<int32_t>(right, clip->right);
  void* record = getter ? getter(records) : records;
  if (getter && record == nullptr) return;
  QDRect local{int16_t(ct - top), int16_t(cl - left), int16_t(cb - top), int16_t(cr - left)};
  if (setup) setup(&local, int16_t(top), int16_t(left), record);
  if (cb <= ct || cr <= cl) return;
  const uint8_t* coverage = pen->Coverage();
  const dab_row_walk_detail::Stripes stripes = dab_row_walk_detail::t_stripes;
  int32_t first = local.top;
  if (stripes.of > 1) {
    // The first row over a picture row of the thread's stripes.
    const int32_t y = clip_row_origin + top + first;
    int32_t skip = (stripes.owner - y) % stripes.of;
    if (skip < 0) skip += stripes.of;
    first += skip;
  }
  for (int32_t r = first; r < local.bottom; r += stripes.of) {
    if (row_begin) row_begin(int16_t(r), record);
    if (row)
      row(coverage + r * pen->columns + local.left, int16_t(local.right - local.left), local.left,
          int16_t(r), record);
  }
}
