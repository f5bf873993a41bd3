#include "app/shapes/ShapePen.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/shapes/ShapeCurveEdit.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePenScript.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "app/shapes/ShapeTracking.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/ToolManager.h"
#include "foundation/Saturate.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"
#include "rip/FixedMath.h"

namespace {

struct PenState {
  shape* pen = nullptr;
};

PenState& pen_state() {
  static PenState s;
  return s;
}

// The anchor plus (toward - anchor) scaled to `length`, the ratio cut to
// 16.16 first; null when `toward` is the anchor itself.
bool point_at_length(LongPoint anchor, LongPoint toward, int32_t length, LongPoint* out) {
  const int64_t dx = int64_t(toward.x) - anchor.x, dy = int64_t(toward.y) - anchor.y;
  if (dx == 0 && dy == 0) return false;
  const int32_t distance = int_distance(saturate_to_int32(dx), saturate_to_int32(dy));
  if (distance <= 0) return false;
  const int64_t r = (int64_t(length) << 16) / distance;
  *out = LongPoint{saturate_to_int32(anchor.x + dx * r / 65536),
                   saturate_to_int32(anchor.y + dy * r / 65536)};
  return true;
}

int32_t length_between(LongPoint a, LongPoint b) {
  return int_distance(saturate_to_int32(int64_t(b.x) - a.x), saturate_to_int32(int64_t(b.y) - a.y));
}

void drop_selections(canvas* c) {
  if (has_active_selection(c, nullptr)) deselect_document(c);
  deselect_layer(c, false);
}

// A new open shape without points, appended to the document's layers
// undoably (189); null when it cannot be made.
shape* new_pen_shape(canvas* c) {
  drop_selections(c);
  shape* s = make_shape_object(c, QDRect{0, 0, 0, 0}, kShapeKindGeneric, 0, -1);
  if (s == nullptr) return nullptr;
  s->point_count = 0;
  s->flags |= kShapeOpen;
  apply_shape_preferences(s, kShapePrefsPenFills, kShapePrefsPenStrokes);
  compute_shape_bounds(s);
  append_child(c, s);
  if (prepare_undo(kUndoPenNewShape, c) != nullptr) new_undo_change_record(s, nullptr, c);
  rebuild_channel_list(c);
  update_layer_commands(true);
  return s;
}

bool open_end(const shape* s, int16_t index) {
  return shape_is_open(s) && (index == 0 || index == s->point_count - 1);
}

// The segment from `from` to `to` and the handles of `to`, drawn or erased
// with the inverting pen.
void flip_segment_feedback(EditArea* view, const ShapeOutlinePoint* from,
                           const ShapeOutlinePoint& to) {
  if (from != nullptr) draw_segment(view, *from, to, true);
  draw_point_feedback(view, to, from, true);
}

struct PenClick {
  EditArea* view = nullptr;
  canvas* document = nullptr;
  const DocEventContext* event = nullptr;
  LongPoint* anchor = nullptr;
  LongPoint* drag = nullptr;
  bool created = false;
  // The shape the click changed.
  shape* changed = nullptr;
};

// Runs the drag of one handle: `apply(M)` for each snapped pointer position,
// or once with the drag point in playback when it differs from the anchor
// point; answers whether the pointer moved.
template <typename F>
bool follow_drag(PenClick& k, F&& apply) {
  bool moved = false;
  if (k.event != nullptr) {
    track_shape_pointer(*k.event, {.modifiers = true}, [&](DocEventPosition now, uint32_t) {
      const LongPoint m = shape_tracked_point(k.document, now);
      *k.drag = m;
      moved = true;
      apply(m);
    });
  } else if (!same_point(*k.anchor, *k.drag)) {
    moved = true;
    apply(*k.drag);
  }
  return moved;
}

// Closes the pen shape at its first anchor, turning the first anchor's
// handle toward the pointer while the button is held.
void close_at_first_anchor(PenClick& k, shape* s) {
  {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    const int16_t n = s->point_count;
    ShapeOutlinePoint& f = p[0];
    ShapeOutlinePoint& l = p[n - 1];
    const LongPoint anchor = anchor_of(f);
    f.flags |= kPointSelected | kPointHandlesShown;
    l.flags |= kPointHandlesShown;
    s->flags &= ~kShapeOpen;
    set_c2(l, mirror_point(anchor, c1_of(f)));
    set_segment_kind(l, 1);
    set_document_cursor(kCursorPenDrag);
    const int32_t h = length_between(anchor, c1_of(f));
    follow_drag(k, [&](LongPoint m) {
      if ((f.flags & kPointCorner) == 0) set_c2(l, mirror_point(anchor, m));
      // The pointer back on the anchor gives no direction: the handle stays.
      LongPoint turned{};
      if (point_at_length(anchor, m, h, &turned)) set_c1(f, turned);
    });
    rewrite_closing_copy(s);
  }
  compute_shape_bounds(s);
  invalidate_shape_layer(s);
  s->selected = 1;
  apply_shape_preferences(s, kShapePrefsClosedFills, kShapePrefsClosedStrokes);
  set_shape_orientation(s, 1);
  compute_shape_bounds(s);
  pen_state().pen = nullptr;
}

// Makes the last anchor a corner whose outgoing handle follows the pointer.
void corner_at_last_anchor(PenClick& k, shape* s) {
  {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint& l = shape_points(s)[s->point_count - 1];
    l.flags |= kPointCorner | kPointSelected | kPointHandlesShown;
    set_segment_kind(l, 1);
    set_document_cursor(kCursorPenDrag);
    const bool moved = follow_drag(k, [&](LongPoint m) { set_c1(l, m); });
    if (!moved) set_c1(l, anchor_of(l));
    set_segment_kind(l, 0);
    l.flags &= ~kPointHandlesShown;
    rewrite_closing_copy(s);
  }
  compute_shape_bounds(s);
}

// Appends the anchor at P and drags out its handles; false when the block
// cannot grow.
bool append_anchor(PenClick& k, shape* s, LongPoint p_at) {
  const int16_t n = s->point_count;
  s->flags |= kShapeOpen;
  if (!resize_shape_points(s, int16_t(n + 1))) return false;
  {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    ShapeOutlinePoint& added = p[n];
    added = ShapeOutlinePoint{};
    added.flags = (1 << kPointSegmentKindShift) | kPointSelected | kPointHandlesShown;
    set_anchor(added, p_at);
    set_c1(added, p_at);
    set_c2(added, p_at);
    ShapeOutlinePoint* previous = n > 0 ? &p[n - 1] : nullptr;
    if (previous != nullptr) set_c2(*previous, p_at);
    s->point_count = int16_t(n + 1);
    rewrite_closing_copy(s);
    set_document_cursor(kCursorPenDrag);
    bool shown = false;
    follow_drag(k, [&](LongPoint m) {
      if (k.event != nullptr && shown) flip_segment_feedback(k.view, previous, added);
      if (previous != nullptr) set_c2(*previous, mirror_point(p_at, m));
      set_c1(added, m);
      if (k.event != nullptr) {
        flip_segment_feedback(k.view, previous, added);
        shown = true;
      }
    });
    if (shown) flip_segment_feedback(k.view, previous, added);
    set_c2(added, c1_of(added));
    set_segment_kind(added, 0);
    rewrite_closing_copy(s);
  }
  compute_shape_bounds(s);
  s->selected = 1;
  if (k.created) {
    rebuild_channel_list(k.document);
    update_layer_commands(true);
  }
  return true;
}

enum class PenOutcome { kNothing, kRecordOnly, kChanged };

// The click's work.
PenOutcome run_pen_click(PenClick& k) {
  canvas* c = k.document;
  shape* pen = nullptr;
  const SelectedPointTally tally = collect_selected_points(c);
  if (tally.count == 1 && shape_is_open(tally.layers[0])) {
    shape* s = tally.layers[0];
    const int16_t index = tally.indices[0];
    if (index == s->point_count - 1) {
      pen = s;
    } else if (index == 0) {
      reverse_shape_path(s);
      pen = s;
    }
  }
  // The snapped position is what the click uses and what the record
  // carries, so that playing the record places the same anchor.
  const LongPoint p_at = k.event != nullptr ? shape_tracked_point(c, k.event->where) : *k.anchor;
  if (k.event != nullptr) show_pointer_position(p_at);
  const LongPoint hit_at =
      k.event != nullptr ? shape_view_to_picture(c, k.event->where) : *k.anchor;
  if (k.event != nullptr) *k.anchor = *k.drag = p_at;
  if (find_shape_point_at(c, hit_at)) {
    const PointerHitState& hit = pointer_hit_state();
    if (hit.kind == kHitAnchor && open_end(hit.layer, hit.index)) {
      if (hit.index == 0 && hit.layer != pen) reverse_shape_path(hit.layer);
      pen = hit.layer;
    }
  }
  // A click on the only anchor of a path changes nothing.
  if (pen != nullptr && pen->point_count == 1 && shape_has_points(pen) &&
      point_near(k.view, p_at, anchor_of(shape_points(pen)[0])))
    return PenOutcome::kRecordOnly;
  if (pen == nullptr) {
    pen = new_pen_shape(c);
    if (pen == nullptr) return PenOutcome::kNothing;
    k.created = true;
  } else if (prepare_undo(kUndoPenExtend, c) != nullptr) {
    save_shape_outline(pen);
  }
  pen_state().pen = pen;
  k.changed = pen;
  drop_selections(c);
  deselect_picture_shape_points(c);
  invalidate_shape_layer(pen);
  const int16_t n = pen->point_count;
  if (n > 0 && shape_has_points(pen)) {
    const ShapeOutlinePoint* p = shape_points(pen);
    if (n > 1 && point_near(k.view, p_at, anchor_of(p[0]))) {
      close_at_first_anchor(k, pen);
      return PenOutcome::kChanged;
    }
    if (point_near(k.view, p_at, anchor_of(p[n - 1]))) {
      corner_at_last_anchor(k, pen);
      return PenOutcome::kChanged;
    }
    ShapeUpdateLock lock(pen);
    ShapeOutlinePoint& last = shape_points(pen)[n - 1];
    set_segment_kind(last, 1);
    last.flags = (last.flags & ~kPointSelected) | kPointHandlesShown;
  }
  append_anchor(k, pen, p_at);
  return PenOutcome::kChanged;
}

}  // namespace

shape* pen_shape() {
  return pen_state().pen;
}

void forget_pen_shape(const shape* s) {
  if (pen_state().pen == s) pen_state().pen = nullptr;
}

void pen_click(const DocEventContext* event, LongPoint* anchor, LongPoint* drag) {
  PenClick k;
  k.event = event;
  k.view = event != nullptr ? event->view : current_edit_area();
  k.document = k.view != nullptr ? k.view->document : nullptr;
  if (k.document == nullptr) return;
  LongPoint own_anchor{0, 0}, own_drag{0, 0};
  k.anchor = anchor != nullptr ? anchor : &own_anchor;
  k.drag = drag != nullptr ? drag : &own_drag;
  PenOutcome outcome = PenOutcome::kNothing;
  {
    ScriptRecordingHold hold;
    outcome = run_pen_click(k);
    if (outcome == PenOutcome::kChanged) {
      invalidate_shape_layer(k.changed);
      mark_document_changed(k.document);
      select_layer(k.document, k.changed, false, false, false);
    }
  }
  if (outcome == PenOutcome::kNothing) return;
  record_pen_point(*k.anchor, *k.drag);
  if (outcome == PenOutcome::kChanged) update_document_menus();
}

void pen_tool_click(const DocEventContext* event) {
  if (event == nullptr) return;
  if ((event->modifiers & kModifierCommand) != 0) {
    drag_point_or_handle(event);
    return;
  }
  LongPoint anchor{0, 0}, drag{0, 0};
  pen_click(event, &anchor, &drag);
}

void replay_pen_point(LongPoint anchor, LongPoint drag) {
  pen_click(nullptr, &anchor, &drag);
}

bool drag_point_or_handle(const DocEventContext* event) {
  if (event == nullptr || event->view == nullptr || event->view->document == nullptr) return false;
  EditArea* view = event->view;
  canvas* c = view->document;
  if (!find_shape_point_at(c, shape_view_to_picture(c, event->where))) return false;
  const PointerHitState hit = pointer_hit_state();
  shape* s = hit.layer;
  if (!shape_has_points(s)) return false;
  const bool shift_at_press = (event->modifiers & kModifierShift) != 0;
  {
    const ShapeOutlinePoint* p = shape_points(s);
    const ShapeOutlinePoint& h = p[hit.index];
    if (shift_at_press || (hit.kind == kHitAnchor && (h.flags & kPointSelected) != 0)) return false;
    // A second handle belongs to the anchor after it, which an open path's
    // last anchor lacks.
    if (hit.kind == kHitSecondHandle && hit.index + 1 >= s->point_count && shape_is_open(s))
      return false;
  }
  prepare_undo(kUndoDragPoint, c);
  save_shape_outline(s);
  deselect_picture_shape_points(c);
  {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    const int16_t n = s->point_count, k = hit.index;
    const bool open = shape_is_open(s);
    ShapeOutlinePoint& h = p[k];
    ShapeOutlinePoint* next = k + 1 < n ? &p[k + 1] : (open ? nullptr : &p[0]);
    ShapeOutlinePoint* previous = k > 0 ? &p[k - 1] : (open ? nullptr : &p[n - 1]);
    bool counting = false;
    // The press counts as a drag from 30 ticks or 7 view pixels on; until
    // then a shaky click moves nothing.
    const auto counts = [&](DocEventPosition now) {
      if (!counting)
        counting = bw::platform::TickCount() - event->when >= kPointDragTicks ||
                   std::abs(now.h - event->where.h) >= kPointDragPixels ||
                   std::abs(now.v - event->where.v) >= kPointDragPixels;
      return counting;
    };
    const auto flip = [&]() {
      if (previous != nullptr) draw_segment(view, *previous, h, true);
      if (next != nullptr && segment_kind(h) != 0) draw_segment(view, h, *next, true);
      draw_point_feedback(view, h, previous, true);
    };
    if (hit.kind == kHitAnchor) {
      invalidate_shape_layer(s);
      set_document_cursor(kCursorPenDrag);
      h.flags |= kPointSelected | kPointHandlesShown;
      if (previous != nullptr) previous->flags |= kPointHandlesShown;
      const bool keeps_offset = open && k == n - 1 && segment_kind(h) == 0 && previous != nullptr;
      const LongPoint offset = keeps_offset
                                   ? LongPoint{saturate_to_int32(int64_t(h.x) - previous->c2x),
                                               saturate_to_int32(int64_t(h.y) - previous->c2y)}
                                   : LongPoint{0, 0};
      LongPoint total{0, 0};
      bool shown = false;
      track_shape_pointer(*event, {.modifiers = true}, [&](DocEventPosition now, uint32_t) {
        if (!counts(now)) return;
        const LongPoint m = shape_tracked_point(c, now);
        show_pointer_position(m);
        const LongPoint d{saturate_to_int32(int64_t(m.x) - h.x),
                          saturate_to_int32(int64_t(m.y) - h.y)};
        if (d.x == 0 && d.y == 0) return;
        if (shown) flip();
        const auto add = [&d](int32_t& x, int32_t& y) {
          x = saturate_to_int32(int64_t(x) + d.x);
          y = saturate_to_int32(int64_t(y) + d.y);
        };
        add(h.x, h.y);
        add(h.c1x, h.c1y);
        if (previous != nullptr) add(previous->c2x, previous->c2y);
        total = LongPoint{saturate_to_int32(int64_t(total.x) + d.x),
                          saturate_to_int32(int64_t(total.y) + d.y)};
        rewrite_closing_copy(s);
        flip();
        shown = true;
      });
      if (shown) flip();
      record_control_point_move(total);
      if (keeps_offset)
        set_c1(h, LongPoint{saturate_to_int32(int64_t(h.x) + offset.x),
                            saturate_to_int32(int64_t(h.y) + offset.y)});
    } else {
      // Kind 2 drags H.c1 (the anchor is H, the opposite handle Pv.c2);
      // kind 3 drags H.c2 (the anchor is Nx, the opposite handle Nx.c1 when
      // Nx begins a segment).
      const bool first = hit.kind == kHitFirstHandle;
      ShapeOutlinePoint* owner = first ? &h : next;
      ShapeOutlinePoint* other = first ? previous : &h;
      int32_t* ox = nullptr;
      int32_t* oy = nullptr;
      if (first && previous != nullptr) {
        ox = &previous->c2x;
        oy = &previous->c2y;
      } else if (!first && segment_kind(*owner) != 0) {
        ox = &owner->c1x;
        oy = &owner->c1y;
      }
      int32_t& hx = first ? h.c1x : h.c2x;
      int32_t& hy = first ? h.c1y : h.c2y;
      owner->flags |= kPointSelected | kPointHandlesShown;
      if (other != nullptr) other->flags |= kPointHandlesShown;
      const bool corner_toggled = (event->modifiers & kModifierControl) != 0;
      if (corner_toggled) owner->flags ^= kPointCorner;
      set_document_cursor(kCursorPenDrag);
      const LongPoint grabbed{hx, hy};
      bool mirrored = false;
      const LongPoint a = anchor_of(*owner);
      // Measured once: measuring again at every move would shorten the
      // handle by the ratio's truncation each time.
      const int32_t opposite_length = ox != nullptr ? length_between(a, LongPoint{*ox, *oy}) : 0;
      bool shown = false;
      track_shape_pointer(*event, {.modifiers = true},
                          [&](DocEventPosition now, uint32_t modifiers) {
                            if (!counts(now)) return;
                            const LongPoint m = shape_tracked_point(c, now);
                            show_pointer_position(m);
                            if (shown) flip();
                            mirrored = (modifiers & kModifierShift) != 0;
                            if ((owner->flags & kPointCorner) == 0 && ox != nullptr) {
                              if (mirrored) {
                                const LongPoint o = mirror_point(a, m);
                                *ox = o.x;
                                *oy = o.y;
                              } else {
                                LongPoint o{};
                                if (point_at_length(a, mirror_point(a, m), opposite_length, &o)) {
                                  *ox = o.x;
                                  *oy = o.y;
                                }
                              }
                            }
                            hx = m.x;
                            hy = m.y;
                            rewrite_closing_copy(s);
                            flip();
                            shown = true;
                          });
      if (shown) flip();
      // The end of an open path keeps its outgoing handle opposite the one
      // entering it, so that the pen continues the path smoothly.
      if (!first && open && segment_kind(*owner) == 0)
        set_c1(*owner, mirror_point(a, LongPoint{hx, hy}));
      // Played back, the handle moves by the same offset from where the
      // reference finds it; Shift's mirror is the record's preserve 0.
      if (shown)
        record_wing_change(build_point_reference(s, k, hit.kind), corner_toggled, !mirrored,
                           LongPoint{saturate_to_int32(int64_t(hx) - grabbed.x),
                                     saturate_to_int32(int64_t(hy) - grabbed.y)});
    }
    compute_shape_bounds(s);
    invalidate_shape_layer(s);
    rewrite_closing_copy(s);
  }
  compute_shape_bounds(s);
  mark_document_changed(c);
  update_document_menus();
  return true;
}

int16_t shape_pen_cursor(const void* native) {
  const auto* event = static_cast<const DocEventContext*>(native);
  const bool quick = get_current_tool_id() == Quarn::Brushwerk::Tools::kShapesQuickCurveTool;
  int16_t id = quick ? kCursorQuickCurve : kCursorPen;
  canvas* c = event != nullptr && event->view != nullptr ? event->view->document : nullptr;
  if (c != nullptr) {
    const SelectedPointTally t = collect_selected_points(c);
    shape* context = nullptr;
    int16_t selected = -1, other = -1;
    if (t.count == 1 && open_end(t.layers[0], t.indices[0])) {
      context = t.layers[0];
      selected = t.indices[0];
      other = selected == 0 ? int16_t(context->point_count - 1) : int16_t(0);
    }
    if (find_shape_point_at(c, shape_view_to_picture(c, event->where))) {
      const PointerHitState& hit = pointer_hit_state();
      if (hit.kind == kHitAnchor && open_end(hit.layer, hit.index)) {
        if (hit.layer != context)
          id = quick ? kCursorQuickCurve : kCursorPenOnEnd;
        else if (hit.index == other && other != selected)
          id = quick ? kCursorQuickCurveOnPath : kCursorPenOnOtherEnd;
        else
          id = quick ? kCursorQuickCurveOnPath : kCursorPenOnEnd;
      }
    }
  }
  set_document_cursor(id);
  return id;
}

void reset_shape_pen_for_tests() {
  pen_state() = PenState{};
}
