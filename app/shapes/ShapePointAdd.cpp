#include "app/shapes/ShapePointAdd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeCurveEdit.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePointDelete.h"
#include "app/shapes/ShapePointRecords.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeTracking.h"
#include "app/tools/DocEventContext.h"
#include "foundation/VXToolbox.h"
#include "platform/os/endian.h"

namespace shape_point_add {

constexpr int32_t kPointRecordBytes = 16;
constexpr int16_t kWord32 = 2;
constexpr int32_t kOnePixel = 65536;
// Pieces this long in x or y are tested by their perpendicular.
constexpr int32_t kLongPiece = 2 * kOnePixel;

// a + (b - a) t, rounded to nearest (halves away from a).
int32_t lerp(int32_t a, int32_t b, int32_t t) {
  const int64_t d = (int64_t(b) - a) * t;
  return int32_t(a + (d >= 0 ? (d + 0x8000) >> 16 : -((-d + 0x8000) >> 16)));
}
LongPoint lerp(LongPoint a, LongPoint b, int32_t t) {
  return LongPoint{lerp(a.x, b.x, t), lerp(a.y, b.y, t)};
}
LongPoint halfway(LongPoint a, LongPoint b) {
  return lerp(a, b, 0x8000);
}

// Recomputes the bounds of the path and, when it is a member, of its layer.
void recompute_bounds(shape* layer, shape* path) {
  if (path != layer) compute_shape_bounds(path);
  compute_shape_bounds(layer);
}

}  // namespace shape_point_add

bool split_shape_segment(shape* s, int16_t segment, int32_t t) {
  if (!shape_has_points(s) || segment < 0 || segment >= s->point_count) return false;
  if (segment_kind(shape_points(s)[segment]) != 1) return false;
  const int16_t n = s->point_count;
  // The block grows before the lock is taken: growing moves the records.
  if (!resize_shape_points(s, int16_t(n + 1))) return false;
  ShapeUpdateLock lock(s);
  ShapeOutlinePoint* p = shape_points(s);
  std::memmove(&p[segment + 2], &p[segment + 1], size_t(n - segment) * sizeof(ShapeOutlinePoint));
  ShapeOutlinePoint& start = p[segment];
  ShapeOutlinePoint& added = p[segment + 1];
  const LongPoint p0 = anchor_of(start), c1 = c1_of(start), c2 = c2_of(start),
                  p3 = anchor_of(p[segment + 2]);
  added = ShapeOutlinePoint{};
  set_segment_kind(added, 1);
  LongPoint anchor, old_c1 = c1, old_c2, new_c1, new_c2;
  if (same_point(c1, p0) && same_point(c2, p3)) {
    anchor = shape_point_add::lerp(p0, p3, t);
    old_c2 = shape_point_add::halfway(p0, anchor);
    new_c1 = shape_point_add::halfway(anchor, p3);
    new_c2 = p3;
  } else {
    const LongPoint p01 = shape_point_add::lerp(p0, c1, t), p12 = shape_point_add::lerp(c1, c2, t),
                    p23 = shape_point_add::lerp(c2, p3, t);
    const LongPoint p012 = shape_point_add::lerp(p01, p12, t),
                    p123 = shape_point_add::lerp(p12, p23, t);
    anchor = shape_point_add::lerp(p012, p123, t);
    old_c1 = p01;
    old_c2 = p012;
    new_c1 = p123;
    new_c2 = p23;
  }
  start.c1x = old_c1.x;
  start.c1y = old_c1.y;
  start.c2x = old_c2.x;
  start.c2y = old_c2.y;
  added.x = anchor.x;
  added.y = anchor.y;
  added.c1x = new_c1.x;
  added.c1y = new_c1.y;
  added.c2x = new_c2.x;
  added.c2y = new_c2.y;
  s->point_count = int16_t(n + 1);
  rewrite_closing_copy(s);
  return true;
}

void add_point_at(EditArea* view, LongPoint point) {
  canvas* document = view != nullptr ? view->document : get_current_picture();
  if (document == nullptr) return;
  if (find_shape_point_at(document, point) && pointer_hit_state().kind == kHitAnchor) {
    Beep(1);
    return;
  }
  CurveHit hit;
  if (!find_curve_hit(document, point, 0, &hit, segment_tolerance(view))) {
    Beep(1);
    return;
  }
  prepare_undo(kUndoAddPoint, document);
  save_shape_outline(hit.path);
  deselect_all_shape_points();
  if (!split_shape_segment(hit.path, hit.segment, hit.t)) {
    Beep(1);
    return;
  }
  {
    ShapeUpdateLock lock(hit.path);
    ShapeOutlinePoint* p = shape_points(hit.path);
    p[hit.segment + 1].flags |= kPointSelected | kPointHandlesShown;
    p[hit.segment].flags |= kPointHandlesShown;
    rewrite_closing_copy(hit.path);
  }
  shape_point_add::recompute_bounds(hit.layer, hit.path);
  record_shape_point(kRecordControlPointAdd, point);
  invalidate_shape_layer(hit.layer);
  mark_document_changed(document);
}

void add_point_click(const DocEventContext* event) {
  if (event == nullptr || event->document == nullptr) return;
  if ((event->modifiers & kModifierCommand) != 0) {
    direct_selection_click(event);
    return;
  }
  // A curved text's baseline takes the press as its own nodes.
  if (curved_text_took_click(event, TextCurveClick::kAddNode)) return;
  add_point_at(event->view, shape_click_point(*event));
}

void register_point_add_command() {
  register_shape_point_command(kRecordControlPointAdd, &add_point_at);
}
