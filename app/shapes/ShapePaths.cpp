#include "app/shapes/ShapePaths.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/layers/LayerStacking.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UndoKinds.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePen.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapeScriptCommands.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeSelectionPath.h"

namespace {

struct ShapePathsState {
  PointerHitState hit;
  // The position last shown on the Info palette (whole picture pixels).
  bool position_shown = false;
  QDPoint shown_position{0, 0};
  // draw_segment's line list, kept for its memory.
  std::vector<std::pair<QDPoint, QDPoint>> segment_lines;
};

ShapePathsState& paths_state() {
  static ShapePathsState s;
  return s;
}

void tally_shape(shape* s, SelectedPointTally& t) {
  for_each_path(s, [&t](shape* path) {
    if (!shape_has_points(path)) return;
    const ShapeOutlinePoint* p = shape_points(path);
    for (int16_t i = 0; i < path->point_count && t.count < 5; ++i) {
      if ((p[i].flags & kPointSelected) == 0) continue;
      if (t.count < 4) {
        t.layers[t.count] = path;
        t.indices[t.count] = i;
      }
      ++t.count;
    }
  });
}

// Moves the one selected anchor of the current document to the index
// `to(k, n)` gives.
template <typename F>
void step_selected_point(F&& to) {
  const SelectedPointTally t = collect_selected_points(get_current_picture());
  if (t.count != 1) return;
  shape* s = t.layers[0];
  {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    const int16_t k = t.indices[0];
    p[k].flags &= ~kPointSelected;
    p[to(k, s->point_count)].flags |= kPointSelected;
    rewrite_closing_copy(s);
  }
  invalidate_shape_layer(s);
}

bool near_test(const EditArea* view, LongPoint point, LongPoint target) {
  const int64_t d = anchor_tolerance(view);
  return std::llabs(int64_t(point.x) - target.x) < d && std::llabs(int64_t(point.y) - target.y) < d;
}

bool hit_in_path(const EditArea* view, shape* s, PointerHitState& hit) {
  if (!shape_has_points(s)) return false;
  ShapeUpdateLock lock(s);
  const ShapeOutlinePoint* p = shape_points(s);
  for (int16_t i = 0; i < s->point_count; ++i) {
    if (!near_test(view, hit.point, anchor_of(p[i]))) continue;
    hit.index = i;
    hit.kind = kHitAnchor;
    return true;
  }
  for (int16_t i = 0; i < s->point_count; ++i) {
    if (segment_kind(p[i]) == 0 || (p[i].flags & kPointHandlesShown) == 0) continue;
    if (near_test(view, hit.point, c1_of(p[i]))) {
      hit.index = i;
      hit.kind = kHitFirstHandle;
      return true;
    }
    if (near_test(view, hit.point, c2_of(p[i]))) {
      hit.index = i;
      hit.kind = kHitSecondHandle;
      return true;
    }
  }
  return false;
}

bool hit_in_shape(const EditArea* view, shape* s, PointerHitState& hit) {
  if (hit_in_path(view, s, hit)) {
    hit.layer = s;
    return true;
  }
  bool found = false;
  for_each_compound_member(s, [&](shape* m) {
    if (!found) found = hit_in_shape(view, m, hit);
  });
  return found;
}

// --- Drawing -------------------------------------------------------------------

struct FixedRect {
  int64_t left, top, right, bottom;
};

int outcode(const FixedRect& r, double x, double y) {
  int code = 0;
  if (x < double(r.left)) code |= 1;
  if (x > double(r.right)) code |= 2;
  if (y < double(r.top)) code |= 4;
  if (y > double(r.bottom)) code |= 8;
  return code;
}

QDPoint whole_pixel(double x, double y) {
  const auto round = [](double v) {
    return int16_t(std::clamp<int64_t>((int64_t(v) + 32768) >> 16, INT16_MIN, INT16_MAX));
  };
  return QDPoint{round(y), round(x)};
}

// The part of the line inside the rectangle, cut at its edges by linear
// interpolation; false when none of it is.
bool clip_line(const FixedRect& r, double& x0, double& y0, double& x1, double& y1) {
  int c0 = outcode(r, x0, y0), c1 = outcode(r, x1, y1);
  for (;;) {
    if ((c0 | c1) == 0) return true;
    if ((c0 & c1) != 0) return false;
    const int out = c0 != 0 ? c0 : c1;
    double x = 0, y = 0;
    if ((out & 8) != 0) {
      y = double(r.bottom);
      x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    } else if ((out & 4) != 0) {
      y = double(r.top);
      x = x0 + (x1 - x0) * (y - y0) / (y1 - y0);
    } else if ((out & 2) != 0) {
      x = double(r.right);
      y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    } else {
      x = double(r.left);
      y = y0 + (y1 - y0) * (x - x0) / (x1 - x0);
    }
    if (out == c0) {
      x0 = x;
      y0 = y;
      c0 = outcode(r, x0, y0);
    } else {
      x1 = x;
      y1 = y;
      c1 = outcode(r, x1, y1);
    }
  }
}

bool shape_invisible(const shape* s) {
  return (s->flags & kFloaterShapeFilled) == 0 &&
         ((s->flags & kFloaterShapeStroked) == 0 || s->stroke_width == 0);
}

// One path's outline and markers, with its owner's selected and visibility
// state.
void draw_path_outline(EditArea* view, shape* path, bool selected, bool invisible) {
  if (shape_has_points(path)) {
    ShapeUpdateLock lock(path);
    const ShapeOutlinePoint* p = shape_points(path);
    const int16_t n = path->point_count;
    const bool open = shape_is_open(path);
    const bool outline = selected || invisible;
    for (int16_t i = 0; i + 1 < n; ++i) {
      if (outline) draw_segment(view, p[i], p[i + 1], false);
      if (selected)
        draw_point_feedback(view, p[i], i > 0 ? &p[i - 1] : (open ? nullptr : &p[n - 1]), false);
    }
    if (!open && outline) draw_segment(view, p[n - 1], p[n], false);
    if (selected) draw_point_feedback(view, p[n - 1], n > 1 ? &p[n - 2] : nullptr, false);
  }
  for_each_compound_member(path,
                           [&](shape* m) { draw_path_outline(view, m, selected, invisible); });
}

}  // namespace

SelectedPointTally collect_selected_points(canvas* document) {
  SelectedPointTally t;
  if (document == nullptr) {
    show_message_text("ShapeSel: Big Problem!");
    return t;
  }
  for_each_document_shape(document, [&t](shape* s) {
    if (t.count < 5) tally_shape(s, t);
  });
  return t;
}

void close_open_shape(cruiser* layer) {
  if (!is_shape_layer(layer)) return;
  auto* s = static_cast<shape*>(layer);
  if (!shape_is_open(s) || s->point_count < 2 || !shape_has_points(s)) return;
  if (canvas* document = get_current_picture()) {
    prepare_undo(kRecordQuickCurveClose, document);
    save_shape_outline(s);
  }
  close_path_straight(s);
  apply_closed_shape_preferences(s);
  record_quick_curve_close();
  compute_shape_bounds(s);
  invalidate_shape_layer(s);
}

void close_path_straight(shape* s) {
  if (!shape_is_open(s) || !shape_has_points(s)) return;
  ShapeUpdateLock lock(s);
  ShapeOutlinePoint* p = shape_points(s);
  ShapeOutlinePoint& last = p[s->point_count - 1];
  last.c1x = last.x;
  last.c1y = last.y;
  last.c2x = p[0].x;
  last.c2y = p[0].y;
  set_segment_kind(last, 1);
  s->flags &= ~kShapeOpen;
  rewrite_closing_copy(s);
}

void apply_shape_preferences(shape* s, int32_t fill_bit, int32_t stroke_bit) {
  const int32_t prefs = shape_preference_flags();
  if ((prefs & fill_bit) != 0) {
    s->fill_colour = default_fill_colour();
    s->flags |= kFloaterShapeFilled;
  } else {
    s->flags &= ~kFloaterShapeFilled;
  }
  if ((prefs & stroke_bit) != 0) {
    s->stroke_colour = default_stroke_colour();
    s->flags |= kFloaterShapeStroked;
  } else {
    s->flags &= ~kFloaterShapeStroked;
  }
}

void apply_closed_shape_preferences(shape* s) {
  apply_shape_preferences(s, kShapePrefsClosedFills, kShapePrefsClosedStrokes);
}

void close_selected_shapes() {
  if (get_current_picture() == nullptr) return;
  for_each_selected_layer([](cruiser* l) { close_open_shape(l); });
  update_document_menus();
}

void select_first_point() {
  step_selected_point([](int16_t, int16_t) { return int16_t(0); });
}

void select_last_point() {
  step_selected_point([](int16_t, int16_t n) { return int16_t(n - 1); });
}

void select_following_point() {
  step_selected_point([](int16_t k, int16_t n) { return int16_t(k == n - 1 ? k : k + 1); });
}

void select_preceding_point() {
  step_selected_point([](int16_t k, int16_t) { return int16_t(k == 0 ? k : k - 1); });
}

void deselect_picture_shape_points(picture* p) {
  for_each_document_shape(p, [](shape* s) {
    for_each_path(s, [](shape* path) {
      if (!shape_has_points(path)) return;
      ShapeUpdateLock lock(path);
      ShapeOutlinePoint* r = shape_points(path);
      for (int16_t i = 0; i <= path->point_count; ++i)
        r[i].flags &= ~(kPointSelected | kPointHandlesShown);
    });
  });
}

bool delete_end_point(EditArea* view) {
  canvas* document = get_current_picture();
  const SelectedPointTally t = collect_selected_points(document);
  if (t.count != 1) return false;
  shape* s = t.layers[0];
  const int16_t k = t.indices[0];
  const int16_t n = s->point_count;
  if (!shape_is_open(s) || (k != 0 && k != n - 1)) return false;
  invalidate_shape_layer(s);
  if (n == 1) {
    // The entry takes the layer out now and puts it back on undo.
    if (push_undo_entry(document, kUndoFloaterAdded, kRecordDeleteBack, false)) {
      if (undo_stack_entry* entry = top_undo_entry(document)) {
        entry->held_floater = nullptr;
        entry->floater_link = s;
        entry->exchange();
      }
    }
    forget_pen_shape(s);
    refresh_after_shape_removal();
    record_delete_back();
    return true;
  }
  prepare_undo(kRecordDeleteBack, document);
  save_shape_outline(s);
  {
    ShapeUpdateLock lock(s);
    ShapeOutlinePoint* p = shape_points(s);
    if (k == 0) {
      std::memmove(p, p + 1, size_t(n - 1) * sizeof(ShapeOutlinePoint));
      p[0].flags |= kPointSelected;
    } else {
      ShapeOutlinePoint& last = p[n - 2];
      set_segment_kind(last, 0);
      last.flags = (last.flags & ~kPointSelected) | kPointSelected;
      // A path's last anchor keeps its handles on itself.
      last.c1x = last.c2x = last.x;
      last.c1y = last.c2y = last.y;
    }
    s->point_count = int16_t(n - 1);
    rewrite_closing_copy(s);
  }
  resize_shape_points(s, s->point_count);
  QDRect changed;
  if (view != nullptr && !shape_change_rect(view, s, changed))
    view_invalidated(view, &changed, false);
  compute_shape_bounds(s);
  invalidate_shape_layer(s);
  record_delete_back();
  return true;
}

void refresh_current_layer_from_selection() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  cruiser* first = nullptr;
  for_each_selected_layer([&first](cruiser* l) {
    if (first == nullptr) first = l;
  });
  SetCurrentFloater(document, first);
  scroll_layer_list_to_current(document);
  rebuild_channel_list(document);
  update_layer_commands(true);
  update_document_menus();
}

void refresh_after_shape_removal() {
  if (get_current_picture() == nullptr) return;
  refresh_current_layer_from_selection();
  record_shape_selection_path();
}

void show_pointer_position(LongPoint point) {
  ShapePathsState& s = paths_state();
  const auto whole = [](int32_t v) {
    return int16_t(std::clamp<int64_t>((int64_t(v) + 0x8000) >> 16, INT16_MIN, INT16_MAX));
  };
  const QDPoint at{whole(point.y), whole(point.x)};
  if (s.position_shown && at == s.shown_position) return;
  s.position_shown = true;
  s.shown_position = at;
  set_info_cursor_position(at);
}

PointerHitState& pointer_hit_state() {
  return paths_state().hit;
}

bool point_near(const EditArea* view, LongPoint point, LongPoint target) {
  return view != nullptr && near_test(view, point, target);
}

bool find_point_under_pointer(cruiser* layer) {
  const EditArea* view = current_edit_area();
  if (view == nullptr || !is_shape_layer(layer)) return true;
  if ((layer->flags & (kShapeHitExcluded | kShapeHitExcludedToo)) != 0) return true;
  auto* s = static_cast<shape*>(layer);
  PointerHitState& hit = paths_state().hit;
  if (!hit_in_shape(view, s, hit)) return true;
  hit.found = true;
  return false;
}

bool find_shape_point_at(canvas* document, LongPoint point) {
  PointerHitState& hit = paths_state().hit;
  hit = PointerHitState{};
  hit.point = point;
  bool stopped = false;
  if (document != nullptr)
    for_each_leaf_layer(document, [&stopped](cruiser* l) {
      if (!stopped) stopped = !find_point_under_pointer(l);
    });
  return hit.found;
}

void draw_segment(EditArea* view, const ShapeOutlinePoint& p, const ShapeOutlinePoint& q,
                  bool erase) {
  if (view == nullptr || view->document == nullptr) return;
  const ViewTransformPair& t = view->document->view_transform;
  const LongPoint v[4] = {picture_fixed_to_view(t, anchor_of(p)),
                          picture_fixed_to_view(t, c1_of(p)), picture_fixed_to_view(t, c2_of(p)),
                          picture_fixed_to_view(t, anchor_of(q))};
  IntRect box = empty_fixed_bounds();
  for (const LongPoint& c : v) extend_fixed_bounds(box, c);
  const FixedRect content{int64_t(view->drawing.left) * 65536, int64_t(view->drawing.top) * 65536,
                          int64_t(view->drawing.right) * 65536 - 32768,
                          int64_t(view->drawing.bottom) * 65536 - 32768};
  if (!alloc_shape_work_buffers()) return;
  const int count = flatten_segment_xy(v[0], v[1], v[2], v[3], 65536);
  const LongPoint* points = flattened_points_xy();
  const bool inside = box.left >= content.left && box.top >= content.top &&
                      box.right <= content.right && box.bottom <= content.bottom;
  // The lines are gathered before any is drawn: a feedback target may flatten
  // (and so overwrite the shared buffer) as it draws. A drag draws thousands
  // of segments a move, so the list's memory is kept between calls; it is
  // moved out while in use, so a target that draws a segment itself gets a
  // list of its own.
  std::vector<std::pair<QDPoint, QDPoint>> lines = std::move(paths_state().segment_lines);
  lines.clear();
  for (int i = 1; i < count; ++i) {
    double x0 = points[i - 1].x, y0 = points[i - 1].y, x1 = points[i].x, y1 = points[i].y;
    if (!inside && !clip_line(content, x0, y0, x1, y1)) continue;
    lines.emplace_back(whole_pixel(x0, y0), whole_pixel(x1, y1));
  }
  const uint32_t colour = erase ? 0 : shape_outline_colour();
  ShapeFeedbackTarget& target = shape_feedback_target();
  for (const auto& [from, to] : lines) target.line(view, from, to, colour, erase);
  paths_state().segment_lines = std::move(lines);
}

void draw_picture_shape_outlines(EditArea* view) {
  if (view == nullptr || view->document == nullptr) return;
  for_each_document_shape(view->document, [view](shape* s) {
    draw_path_outline(view, s, s->selected != 0, shape_invisible(s));
  });
}

void invalidate_picture_shapes(picture* p) {
  for_each_document_shape(p, [](shape* s) { invalidate_shape_layer(s); });
  auto* document = dynamic_cast<canvas*>(p);
  if (document == nullptr) return;
  // A selected group is drawn again whole: its marquee and handles span the
  // group's bounds, not only its members' outlines.
  const auto groups = [document](cruiser* container, const auto& self) -> void {
    ListLinks* head = child_list(container);
    for (ListLinks* l = head->next; l != nullptr && l != head; l = l->next) {
      cruiser* f = floater_of(l);
      if (f->kind != kFloaterGroup) continue;
      if (f->selected != 0) invalidate_layer(document, f);
      self(f, self);
    }
  };
  groups(document, groups);
}

bool shape_change_rect(EditArea* view, shape* s, QDRect& out) {
  if (!shape_has_points(s)) return true;
  compute_shape_bounds(s);
  IntRect r{s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2], s->outline_bounds[3]};
  IntRect handles;
  shape_handle_bounds(s, handles);
  unite_fixed_bounds(r, handles);
  if (fixed_bounds_empty(r) || view == nullptr || view->document == nullptr) return true;
  const ViewTransformPair& t = view->document->view_transform;
  IntRect v = empty_fixed_bounds();
  for (const LongPoint corner : {LongPoint{r.left, r.top}, LongPoint{r.right, r.top},
                                 LongPoint{r.left, r.bottom}, LongPoint{r.right, r.bottom}})
    extend_fixed_bounds(v, picture_fixed_to_view(t, corner));
  const auto px16 = [](int64_t x) { return int16_t(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX)); };
  out = QDRect{px16((int64_t(v.top) >> 16) - 4), px16((int64_t(v.left) >> 16) - 4),
               px16(((int64_t(v.bottom) + 65535) >> 16) + 4),
               px16(((int64_t(v.right) + 65535) >> 16) + 4)};
  return false;
}

void reset_shape_paths_for_tests() {
  paths_state() = ShapePathsState{};
}
