#include "app/shapes/ShapeSelection.h"

#include <algorithm>
#include <vector>

#include "app/document/model/FloaterKinds.h"
#include "app/document/model/FloaterWalk.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selectionops/ShapeStroke.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/shapes/ShapeCurveEdit.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeHandleTransform.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePointMove.h"
#include "app/shapes/ShapeRubberBand.h"
#include "app/shapes/ShapeSelectionPath.h"
#include "app/shapes/ShapeStrokes.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"

using namespace bw::scriptcore;

namespace {

namespace tools = Quarn::Brushwerk::Tools;

constexpr int32_t kScanRecordBytes = 8;
// Bits 6, 11-14 and 17-20: the lasso, the pen, quick-curve, rectangle and
// oval tools, scissors and the add, remove and corner point tools.
constexpr uint32_t kPathToolMask = 0x1E7840;

struct SelectionState {
  bool toggle_mode = false;
};

SelectionState& selection_state() {
  static SelectionState s;
  return s;
}

// `test` on the records 0..n - 1 of the shape and of its members; true at
// the first it accepts.
template <typename F>
bool any_point(shape* s, F&& test) {
  bool found = false;
  for_each_path(s, [&](shape* path) {
    if (found || !shape_has_points(path)) return;
    ShapeUpdateLock lock(path);
    const ShapeOutlinePoint* p = shape_points(path);
    for (int16_t i = 0; i < path->point_count && !found; ++i) found = test(p[i]);
  });
  return found;
}

// `edit` on every record 0..n of the shape and of its members.
template <typename F>
void edit_all_records(shape* s, F&& edit) {
  for_each_path(s, [&](shape* path) {
    if (!shape_has_points(path)) return;
    ShapeUpdateLock lock(path);
    ShapeOutlinePoint* p = shape_points(path);
    for (int16_t i = 0; i <= path->point_count; ++i) edit(p[i]);
  });
}

bool hit_excluded(const shape* s) {
  return (s->flags & (kShapeHitExcluded | kShapeHitExcludedToo)) != 0;
}

bool point_marked(const ShapeOutlinePoint& p) {
  return (p.flags & kPointSegmentMarked) != 0;
}
bool point_selected(const ShapeOutlinePoint& p) {
  return (p.flags & kPointSelected) != 0;
}
bool point_chosen(const ShapeOutlinePoint& p) {
  return (p.flags & (kPointSelected | kPointHandlesShown)) != 0;
}

// The outline and painted-area bounds of the shapes `which` accepts,
// rounded out to whole pixels and grown by 4, drawn again.
template <typename F>
void invalidate_shapes(canvas* document, F&& which) {
  IntRect r = empty_fixed_bounds();
  for_each_document_shape(document, [&](shape* s) {
    if (!which(s)) return;
    unite_fixed_bounds(r, IntRect{s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2],
                                  s->outline_bounds[3]});
    IntRect painted;
    if (shape_handle_bounds(s, painted) > 0) unite_fixed_bounds(r, painted);
  });
  if (fixed_bounds_empty(r)) return;
  const auto px16 = [](int64_t x) { return int16_t(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX)); };
  invalidate_picture_rect(
      document, QDRect{px16((int64_t(r.top) >> 16) - 4), px16((int64_t(r.left) >> 16) - 4),
                       px16(((int64_t(r.bottom) + 65535) >> 16) + 4),
                       px16(((int64_t(r.right) + 65535) >> 16) + 4)});
}

// --- The interior test ---------------------------------------------------------------

bool shape_interior_contains(shape* s, LongPoint point) {
  return shape_has_points(s) && point_in_shape(point, s);
}

// --- The clicks --------------------------------------------------------------------------

LongPoint click_point(const DocEventContext& event) {
  return LongPoint{event.picture_where.h * 65536, event.picture_where.v * 65536};
}

bool shift_held(const DocEventContext& event) {
  return (event.modifiers & kModifierShift) != 0;
}

// The anchor under the click: its path and index, or false.
bool anchor_hit(canvas* document, LongPoint point, shape** path, int16_t* index) {
  if (!find_shape_point_at(document, point)) return false;
  const PointerHitState& hit = pointer_hit_state();
  if (hit.kind != kHitAnchor || hit.layer == nullptr) return false;
  *path = hit.layer;
  *index = hit.index;
  return true;
}

// A whole path toggled: begin (keeping the selection when the path was
// wholly selected), toggle its points.
void select_whole_path(shape* target, bool shift, canvas* document) {
  begin_point_selection(shift, all_shape_points_selected(target), document);
  toggle_shape_points(target);
}

// What every click ends with, so that the layers, the screen and a recorded
// script follow the point selection.
void finish_selection_click() {
  sync_layer_selection_from_points();
  redraw_marked_points();
  record_full_selection_path();
}

bool play_control_point_scan(const uint8_t*, size_t size, const ScriptPlayback&) {
  if (size < size_t(kScanRecordBytes)) return false;
  sync_layer_selection_from_points();
  return true;
}

}  // namespace

int32_t anchor_tolerance(const EditArea* view) {
  const int32_t z = view != nullptr ? view->inverse_zoom : 0x10000;
  return int32_t(std::min<int64_t>(int64_t(kAnchorTolerancePixels) * z, INT32_MAX));
}

int32_t segment_tolerance(const EditArea* view) {
  const int32_t z = view != nullptr ? view->inverse_zoom : 0x10000;
  return int32_t(std::min<int64_t>(int64_t(kSegmentTolerancePixels) * z, INT32_MAX));
}

void group_selection_click(const DocEventContext* event) {
  if (event == nullptr || event->document == nullptr) return;
  if (shape_transform_handle_click(event)) return;
  canvas* document = event->document;
  const LongPoint point = click_point(*event);
  const bool shift = shift_held(*event);
  shape* target = nullptr;
  int16_t index = 0;
  if (!anchor_hit(document, point, &target, &index)) target = find_filled_shape_at(document, point);
  bool drag = false;
  if (target == nullptr) {
    begin_point_selection(shift, false, document);
    track_point_marquee(event, true);
  } else {
    select_whole_path(target, shift, document);
    drag = all_shape_points_selected(target);
  }
  finish_selection_click();
  if (drag) drag_selected_points(event);
  update_document_menus();
}

bool curved_text_took_click(const DocEventContext* event, TextCurveClick what) {
  auto* text = dynamic_cast<text_cruiser*>(event->document->current_floater);
  return text != nullptr && text_kind().curve_click(text, event, what);
}

void direct_selection_click(const DocEventContext* event) {
  if (event == nullptr || event->document == nullptr) return;
  if (shape_transform_handle_click(event)) return;
  // A curved text's baseline handles (and, with Command or Control inside
  // the text, the whole curve) come before the shapes.
  if (curved_text_took_click(event, TextCurveClick::kDragHandle)) return;
  canvas* document = event->document;
  const LongPoint point = click_point(*event);
  const bool shift = shift_held(*event);
  shape* path = nullptr;
  int16_t index = 0;
  bool drag = false;
  if (anchor_hit(document, point, &path, &index)) {
    {
      ShapeUpdateLock lock(path);
      begin_point_selection(shift, point_selected(shape_points(path)[index]), document);
      toggle_point(shape_points(path)[index]);
      drag = point_selected(shape_points(path)[index]);
    }
    update_document_menus();
  } else if (LongPoint from{}, to{}; drag_curve_segment(event, &from, &to)) {
    // The segment drag deselected the points and recorded itself; only the
    // layer selection is left to follow.
    sync_layer_selection_from_points();
    return;
  } else if (shape* target = find_filled_shape_at(document, point)) {
    select_whole_path(target, shift, document);
    drag = all_shape_points_selected(target);
    update_document_menus();
  } else {
    begin_point_selection(shift, false, document);
    track_point_marquee(event, false);
  }
  finish_selection_click();
  if (drag) drag_selected_points(event);
}

shape* find_filled_shape_at(canvas* document, LongPoint point) {
  if (document == nullptr) return nullptr;
  std::vector<shape*> shapes;
  for_each_document_shape(document, [&shapes](shape* s) { shapes.push_back(s); });
  for (auto it = shapes.rbegin(); it != shapes.rend(); ++it) {
    shape* s = *it;
    if (hit_excluded(s) || (s->flags & kFloaterShapeFilled) == 0) continue;
    if (shape_interior_contains(s, point)) return s;
  }
  return nullptr;
}

void begin_point_selection(bool shift, bool keep, canvas* document) {
  selection_state().toggle_mode = shift;
  if (!shift && !keep) deselect_all_shape_points();
  for_each_document_shape(document, [](shape* s) {
    edit_all_records(s, [](ShapeOutlinePoint& p) { p.flags &= ~kPointSegmentMarked; });
  });
}

bool point_toggle_mode() {
  return selection_state().toggle_mode;
}

void toggle_point(ShapeOutlinePoint& point) {
  if (selection_state().toggle_mode && point_selected(point)) {
    point.flags &= ~kPointSelected;
  } else {
    point.flags |= kPointSelected;
  }
  point.flags |= kPointSegmentMarked;
}

void toggle_segment(ShapeOutlinePoint& point) {
  if (selection_state().toggle_mode && (point.flags & kPointHandlesShown) != 0) {
    point.flags &= ~kPointHandlesShown;
  } else {
    point.flags |= kPointHandlesShown;
  }
  point.flags |= kPointSegmentMarked;
}

void toggle_shape_points(shape* s) {
  for_each_path(s, [](shape* path) {
    if (!shape_has_points(path)) return;
    ShapeUpdateLock lock(path);
    ShapeOutlinePoint* p = shape_points(path);
    for (int16_t i = 0; i < path->point_count; ++i) toggle_point(p[i]);
  });
}

bool all_shape_points_selected(shape* s) {
  return !any_point(s, [](const ShapeOutlinePoint& p) { return !point_selected(p); });
}

bool shape_has_selected_point(shape* s) {
  return any_point(s, point_selected);
}

void redraw_marked_points() {
  invalidate_shapes(get_current_picture(), [](shape* s) { return any_point(s, point_marked); });
}

void deselect_all_shape_points() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  invalidate_shapes(document, [](shape* s) { return shape_has_selected_point(s); });
  deselect_picture_shape_points(document);
}

void select_all_points_in_document() {
  canvas* document = get_current_picture();
  if (document == nullptr) return;
  for_each_document_shape(document, [](shape* s) {
    s->selected = 1;
    edit_all_records(s, [](ShapeOutlinePoint& p) {
      p.flags = (p.flags | kPointSelected) & ~kPointHandlesShown;
    });
  });
  invalidate_shapes(document, [](shape* s) { return shape_has_selected_point(s); });
}

namespace {

void set_shape_points(cruiser* layer, bool select) {
  if (layer == nullptr) return;
  if (layer->kind == kFloaterGroup) {
    for_each_leaf_layer(layer, [select](cruiser* l) { set_shape_points(l, select); });
    return;
  }
  if (!is_shape_layer(layer)) return;
  auto* s = static_cast<shape*>(layer);
  for_each_path(s, [select](shape* path) {
    if (!shape_has_points(path)) return;
    {
      ShapeUpdateLock lock(path);
      ShapeOutlinePoint* p = shape_points(path);
      for (int16_t i = 0; i < path->point_count; ++i)
        p[i].flags = select ? (p[i].flags | kPointSelected) & ~kPointHandlesShown
                            : p[i].flags & ~(kPointSelected | kPointHandlesShown);
    }
    rewrite_closing_copy(path);
  });
  invalidate_shape_layer(s);
}

bool layer_has_chosen_point(cruiser* layer) {
  if (is_shape_layer(layer)) return any_point(static_cast<shape*>(layer), point_chosen);
  if (layer->kind != kFloaterGroup) return false;
  bool found = false;
  for_each_leaf_layer(layer, [&found](cruiser* l) {
    if (!found && is_shape_layer(l)) found = any_point(static_cast<shape*>(l), point_chosen);
  });
  return found;
}

}  // namespace

void select_all_shape_points(cruiser* layer) {
  set_shape_points(layer, true);
}

void deselect_shape_points(cruiser* layer) {
  set_shape_points(layer, false);
}

void sync_layer_selection_from_points() {
  if (canvas* document = get_current_picture()) {
    bool changed = false;
    for_each_layer_and_group(document, [&changed](cruiser* l) {
      const uint8_t now = layer_has_chosen_point(l) ? 1 : 0;
      if (now == (l->selected != 0 ? 1 : 0)) return;
      l->selected = now;
      changed = true;
    });
    if (changed) refresh_current_layer_from_selection();
  }
  record_control_point_scan();
}

void record_control_point_scan() {
  write_script_record_header(kRecordControlPointScan, 0, kScanRecordBytes);
}

bool is_shape_point_tool(int16_t tool_id, bool any_path_tool) {
  if (tool_id == tools::kDirectSelectionTool || tool_id == tools::kGroupSelectionTool) return true;
  return any_path_tool && tool_id >= 0 && tool_id < 32 && ((kPathToolMask >> tool_id) & 1) != 0;
}

bool is_shape_point_tool_active(bool any_path_tool) {
  const tools::CTool* tool = tools::get_current_tool_object();
  return tool != nullptr && is_shape_point_tool(tool->tool_id, any_path_tool);
}

void register_shape_selection_commands() {
  ScriptCommandDecl scan = script_command(kRecordControlPointScan);
  scan.entries.play = &play_control_point_scan;
  register_script_command_decl(scan);
}

void reset_shape_selection_for_tests() {
  selection_state() = SelectionState{};
}
