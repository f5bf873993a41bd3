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

namespace dab_row_walk_detail {

// The clipped rectangle in pen coordinates and the pen's top-left at
// `position` in the clip's.
struct Clipped {
  QDRect local;
  int32_t top = 0, left = 0;
  bool empty = true;
};

Clipped Clip(const pen_image* pen, uint32_t position, const QDRect* clip) {
  const int32_t column = int16_t(position >> 16), prow = int16_t(position & 0xFFFF);
  Clipped c;
  c.top = prow - pen->origin_row;
  c.left = column - pen->origin_column;
  const int32_t bottom = c.top + pen->rows, right = c.left + pen->columns;
  const int32_t ct = std::max<int32_t>(c.top, clip->top),
                cl = std::max<int32_t>(c.left, clip->left);
  const int32_t cb = std::min<int32_t>(bottom, clip->bottom);
  const int32_t cr = std::min<int32_t>(right, clip->right);
  c.local =
      QDRect{int16_t(ct - c.top), int16_t(cl - c.left), int16_t(cb - c.top), int16_t(cr - c.left)};
  c.empty = cb <= ct || cr <= cl;
  return c;
}

// The first pen row over a picture row of the calling thread's stripes.
int32_t FirstRow(const Clipped& c, int32_t clip_row_origin, const Stripes& stripes) {
  int32_t first = c.local.top;
  if (stripes.of > 1) {
    const int32_t y = clip_row_origin + c.top + first;
    int32_t skip = (stripes.owner - y) % stripes.of;
    if (skip < 0) skip += stripes.of;
    first += skip;
  }
  return first;
}

}  // namespace dab_row_walk_detail

bool dab_walk_rows_at(const pen_image* pen, uint32_t position, const QDRect* clip,
                      int32_t clip_row_origin, dab_walk_rows* rows) {
  using namespace dab_row_walk_detail;
  if (pen == nullptr || clip == nullptr || rows == nullptr) return false;
  const Clipped c = Clip(pen, position, clip);
  if (c.empty) return false;
  const Stripes stripes = t_stripes;
  rows->first = FirstRow(c, clip_row_origin, stripes);
  rows->end = c.local.bottom;
  rows->step = stripes.of;
  rows->left = c.local.left;
  rows->right = c.local.right;
  return rows->first < rows->end;
}

void walk_dab_rows_at(const pen_image* pen, uint32_t position, const QDRect* clip, void* records,
                      dab_walk_setup_t setup, dab_walk_row_begin_t row_begin, dab_walk_row_t row,
                      dab_walk_record_t getter, int32_t clip_row_origin) {
  using namespace dab_row_walk_detail;
  if (pen == nullptr || clip == nullptr) return;
  const Clipped c = Clip(pen, position, clip);
  void* record = getter ? getter(records) : records;
  if (getter && record == nullptr) return;
  QDRect local = c.local;
  if (setup) setup(&local, int16_t(c.top), int16_t(c.left), record);
  if (c.empty) return;
  const uint8_t* coverage = pen->Coverage();
  const Stripes stripes = t_stripes;
  for (int32_t r = FirstRow(c, clip_row_origin, stripes); r < local.bottom; r += stripes.of) {
    if (row_begin) row_begin(int16_t(r), record);
    if (row)
      row(coverage + r * pen->columns + local.left, int16_t(local.right - local.left), local.left,
          int16_t(r), record);
  }
}
