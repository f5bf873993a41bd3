#include "app/shapes/ShapeScissors.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeCurveEdit.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePointAdd.h"
#include "app/shapes/ShapePointDelete.h"
#include "app/shapes/ShapePointRecords.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeTracking.h"
#include "app/tools/DocEventContext.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"

namespace shape_scissors {

constexpr int32_t kPointRecordBytes = 16;
constexpr int16_t kWord32 = 2;

void wait_for_release() {
  for (;;) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    if (bw::platform::TrackMouseLocation(&h, &v, &modifiers) == bw::platform::kMouseTrackReleased)
      return;
  }
}

// The open path cut at anchor c (0 < c < n - 1): points c..n - 1 go to a
// new layer right after it, points 0..c stay.
void cut_open_path(canvas* document, shape* path, int16_t c) {
  const int16_t n = path->point_count;
  shape* rest = nullptr;
  {
    ShapeUpdateLock lock(path);
    ShapeOutlinePoint* p = shape_points(path);
    rest = make_open_path_like(path, &p[c], int16_t(n - c));
    if (rest == nullptr) return;
    ShapeOutlinePoint* rp = shape_points(rest);
    set_segment_kind(rp[rest->point_count - 1], 0);
    rewrite_closing_copy(rest);
    set_segment_kind(p[c], 0);
    path->point_count = int16_t(c + 1);
    rewrite_closing_copy(path);
  }
  resize_shape_points(path, path->point_count);
  list_insert_after(&path->link, &rest->link);
  new_undo_change_record(rest, nullptr, document);
  compute_shape_bounds(path);
  compute_shape_bounds(rest);
  invalidate_shape_layer(path);
  invalidate_shape_layer(rest);
}

// The closed path opened at anchor c: its records from c on, then those
// before c, then a copy of the new first as the last anchor; unfilled.
bool open_closed_path(shape* path, int16_t c) {
  const int16_t n = path->point_count;
  if (!resize_shape_points(path, int16_t(n + 1))) {
    Beep(1);
    return false;
  }
  {
    ShapeUpdateLock lock(path);
    ShapeOutlinePoint* p = shape_points(path);
    std::vector<ShapeOutlinePoint> rotated;
    rotated.reserve(size_t(n) + 1);
    for (int16_t k = 0; k < n; ++k) rotated.push_back(p[(c + k) % n]);
    rotated.push_back(rotated.front());
    set_segment_kind(rotated.back(), 0);
    std::memcpy(p, rotated.data(), rotated.size() * sizeof rotated[0]);
    path->point_count = int16_t(n + 1);
    rewrite_closing_copy(path);
  }
  // The outline snapshot brings back the open bit only; the fill bit has
  // its own record.
  new_undo_flags_record(path, kFloaterShapeFilled);
  path->flags = (path->flags | kShapeOpen) & ~kFloaterShapeFilled;
  compute_shape_bounds(path);
  invalidate_shape_layer(path);
  return true;
}

// Taken out of the member list it stands in and put right after `after`
// in the layer list, its place recorded for undo.
void move_out_after(shape* member, shape* after) {
  new_undo_insert_record(member);
  list_remove(&member->link);
  list_insert_after(&after->link, &member->link);
}

}  // namespace shape_scissors

void cut_path_at(EditArea* view, LongPoint point, bool hold) {
  canvas* document = view != nullptr ? view->document : get_current_picture();
  if (document == nullptr) return;
  shape* layer = nullptr;
  shape* path = nullptr;
  int16_t c = 0;
  const PointerHitState& anchor = pointer_hit_state();
  if (find_shape_point_at(document, point) && anchor.kind == kHitAnchor &&
      anchor.layer != nullptr) {
    path = anchor.layer;
    c = anchor.index;
    if (shape_is_open(path) && (c == 0 || c == path->point_count - 1)) return;
    prepare_undo(kUndoScissors, document);
    save_shape_outline(path);
    invalidate_shape_layer(path);
    deselect_all_shape_points();
    layer = path;
  } else {
    CurveHit hit;
    if (!find_curve_hit(document, point, 0, &hit, segment_tolerance(view))) return;
    layer = hit.layer;
    path = hit.path;
    c = hit.segment;
    const int16_t n = path->point_count;
    const bool open = shape_is_open(path);
    if (hit.t == 0) {
      if (open && (c == 0 || c == n - 1)) return;
    } else if (hit.t == 65536) {
      if (open && c == n - 2) return;
      c = !open && c == n - 1 ? int16_t(0) : int16_t(c + 1);
    }
    prepare_undo(kUndoScissors, document);
    save_shape_outline(path);
    invalidate_shape_layer(layer);
    if (hit.t > 0 && hit.t < 65536) {
      if (!split_shape_segment(path, c, hit.t)) {
        Beep(1);
        return;
      }
      ++c;
    }
  }
  if (hold) {
    set_document_cursor(kCursorScissorsHeld);
    shape_scissors::wait_for_release();
    set_document_cursor(kCursorScissors);
  }
  invalidate_shape_layer(layer);
  record_shape_point(kRecordScissorsClick, point);
  if (shape_is_open(path)) {
    shape_scissors::cut_open_path(document, path, c);
  } else {
    if (path == layer) {
      // The holes of an opened outline would fill nothing: they become
      // layers of their own, unfilled.
      ListLinks* head = &layer->compound_members;
      while (!list_is_empty(head)) {
        auto* m = static_cast<shape*>(queue_of(head->next));
        shape_scissors::move_out_after(m, layer);
        new_undo_flags_record(m, kFloaterShapeFilled);
        m->flags &= ~kFloaterShapeFilled;
        compute_shape_bounds(m);
        invalidate_shape_layer(m);
      }
    } else {
      shape_scissors::move_out_after(path, layer);
    }
    if (!shape_scissors::open_closed_path(path, c)) return;
    if (path != layer) compute_shape_bounds(layer);
  }
  rebuild_channel_list(document);
  update_layer_commands(true);
  mark_document_changed(document);
}

void scissors_click(const DocEventContext* event) {
  if (event == nullptr || event->document == nullptr) return;
  if ((event->modifiers & kModifierCommand) != 0) {
    direct_selection_click(event);
    return;
  }
  cut_path_at(event->view, shape_click_point(*event), true);
}

void register_scissors_command() {
  // Played, the cut is made at once, without waiting for a release.
  register_shape_point_command(kRecordScissorsClick, [](EditArea* view, LongPoint point) {
    cut_path_at(view, point, false);
  });
}
