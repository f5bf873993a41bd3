#include "app/shapes/ShapePointMove.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/document/model/FloaterGeometry.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/PluginHostSeams.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/scriptcore/ScriptCommandList.h"
#include "app/scriptcore/ScriptCommands.h"
#include "app/scripts/ScriptPlayer.h"
#include "app/shapes/ShapeFeedback.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePen.h"
#include "app/shapes/ShapePenScript.h"
#include "app/shapes/ShapePoints.h"
#include "app/shapes/ShapeTracking.h"
#include "app/tools/DocEventContext.h"
#include "foundation/Saturate.h"
#include "platform/os/clock.h"
#include "platform/os/endian.h"
#include "platform/toolbox/events.h"

using namespace bw::scriptcore;

namespace shape_point_move {

constexpr int32_t kControlPointMoveBytes = 16;

constexpr ScriptField kControlPointMoveFields[] = {
    {.name = "delta_x", .type = ScriptFieldType::kFixed, .label = 812},
    {.name = "delta_y", .type = ScriptFieldType::kFixed, .label = 813},
};

void add_offset(int32_t& x, int32_t& y, LongPoint d) {
  x = saturate_to_int32(int64_t(x) + d.x);
  y = saturate_to_int32(int64_t(y) + d.y);
}

// The anchor the segment leaving point i ends at, or -1 when no segment
// leaves it (the last anchor of an open path).
int16_t segment_end(const ShapeOutlinePoint* p, int16_t n, int16_t i) {
  if (i + 1 < n) return int16_t(i + 1);
  return segment_kind(p[i]) != 0 ? int16_t(0) : int16_t(-1);
}

bool selected(const ShapeOutlinePoint& p) {
  return (p.flags & kPointSelected) != 0;
}

bool marked(const ShapeOutlinePoint& p) {
  return (p.flags & kPointSegmentMarked) != 0;
}

// `visit(path, records)` on the shape and each compound member that has
// points, under the path's update lock.
template <typename F>
void for_each_locked_path(shape* s, F&& visit) {
  for_each_path(s, [&](shape* path) {
    if (!shape_has_points(path)) return;
    ShapeUpdateLock lock(path);
    visit(path, shape_points(path));
  });
}

bool path_has_marked_segment(shape* path) {
  if (!shape_has_points(path)) return false;
  ShapeUpdateLock lock(path);
  const ShapeOutlinePoint* p = shape_points(path);
  for (int16_t i = 0; i < path->point_count; ++i)
    if (marked(p[i])) return true;
  return false;
}

bool shape_has_marked_segment(shape* s) {
  bool found = false;
  for_each_path(s, [&found](shape* path) { found = found || path_has_marked_segment(path); });
  return found;
}

// Whether a shape inside the group has a marked segment.
bool holds_marked_shape(cruiser* group) {
  bool found = false;
  for_each_document_shape(group,
                          [&found](shape* s) { found = found || shape_has_marked_segment(s); });
  return found;
}

QDRect whole_pixels(const IntRect& r, int32_t grow) {
  const auto px16 = [](int64_t x) { return int16_t(std::clamp<int64_t>(x, INT16_MIN, INT16_MAX)); };
  return QDRect{px16((int64_t(r.top) >> 16) - grow), px16((int64_t(r.left) >> 16) - grow),
                px16(((int64_t(r.bottom) + 65535) >> 16) + grow),
                px16(((int64_t(r.right) + 65535) >> 16) + grow)};
}

// The shapes are rendered again only here, once per move, through the old
// and the new area; the feedback before it drew their segments alone.
void finish_move(EditArea* view, canvas* document, const IntRect& old_bounds) {
  recompute_marked_bounds(document);
  invalidate_moved_bounds(view, old_bounds);
  invalidate_moved_bounds(view, marked_shapes_bounds(document));
  mark_document_changed(document);
}

bool print_control_point_move(const uint8_t* bytes, size_t size, std::vector<std::string>* lines) {
  if (size < size_t(kControlPointMoveBytes)) return false;
  char line[96];
  std::snprintf(line, sizeof line, "control_point_move delta_x %8.5f delta_y %8.5f",
                int32_t(bw::platform::LoadBE32(bytes + 8)) / 65536.0,
                int32_t(bw::platform::LoadBE32(bytes + 12)) / 65536.0);
  lines->emplace_back(line);
  return true;
}

bool play_control_point_move(const uint8_t* bytes, size_t size, const ScriptPlayback&) {
  if (size < size_t(kControlPointMoveBytes)) return false;
  EditArea* view = current_edit_area();
  if (view == nullptr) return true;
  // An offset is the difference of two points: mapped as both, so that a
  // playback that scales the pen's points scales the moves with them.
  LongPoint from{0, 0};
  LongPoint to{int32_t(bw::platform::LoadBE32(bytes + 8)),
               int32_t(bw::platform::LoadBE32(bytes + 12))};
  map_playback_point(&from.x, &from.y);
  map_playback_point(&to.x, &to.y);
  move_selected_points(view, LongPoint{saturate_to_int32(int64_t(to.x) - from.x),
                                       saturate_to_int32(int64_t(to.y) - from.y)});
  return true;
}

}  // namespace shape_point_move

void mark_moved_segments(canvas* document) {
  for_each_document_shape(document, [](shape* s) {
    shape_point_move::for_each_locked_path(s, [](shape* path, ShapeOutlinePoint* p) {
      const int16_t n = path->point_count;
      for (int16_t i = 0; i < n; ++i) {
        const int16_t end = shape_point_move::segment_end(p, n, i);
        p[i].flags &= ~kPointSegmentMarked;
        if (end >= 0 && (shape_point_move::selected(p[i]) || shape_point_move::selected(p[end])))
          p[i].flags |= kPointSegmentMarked;
      }
    });
  });
}

void translate_selected_points(canvas* document, LongPoint offset) {
  for_each_document_shape(document, [offset](shape* s) {
    for_each_path(s, [offset](shape* path) {
      if (!shape_has_points(path)) return;
      {
        ShapeUpdateLock lock(path);
        ShapeOutlinePoint* p = shape_points(path);
        const int16_t n = path->point_count;
        for (int16_t i = 0; i < n; ++i) {
          if (shape_point_move::selected(p[i])) {
            shape_point_move::add_offset(p[i].x, p[i].y, offset);
            shape_point_move::add_offset(p[i].c1x, p[i].c1y, offset);
          }
          const int16_t end = shape_point_move::segment_end(p, n, i);
          if (end >= 0 && shape_point_move::selected(p[end]))
            shape_point_move::add_offset(p[i].c2x, p[i].c2y, offset);
        }
      }
      rewrite_closing_copy(path);
    });
  });
}

void save_marked_shapes_for_undo(canvas* document) {
  for_each_document_shape(document, [](shape* s) {
    for_each_path(s, [](shape* path) {
      if (shape_point_move::path_has_marked_segment(path)) save_shape_outline(path);
    });
  });
}

void recompute_marked_bounds(canvas* document) {
  if (document == nullptr) return;
  for_each_document_shape(document, [](shape* s) {
    if (shape_point_move::shape_has_marked_segment(s)) compute_shape_bounds(s);
  });
  ListLinks* top = child_list(document);
  if (top == nullptr) return;
  for (ListLinks* l = top->next; l != nullptr && l != top; l = l->next) {
    cruiser* layer = floater_of(l);
    if (layer->kind == kFloaterGroup && shape_point_move::holds_marked_shape(layer))
      update_group_bounds(layer);
  }
}

void draw_marked_segments(EditArea* view, canvas* document) {
  if (view == nullptr) return;
  for_each_document_shape(document, [view](shape* s) {
    shape_point_move::for_each_locked_path(s, [view](shape* path, ShapeOutlinePoint* p) {
      const int16_t n = path->point_count;
      for (int16_t i = 0; i < n; ++i) {
        const int16_t end = shape_point_move::segment_end(p, n, i);
        if (end >= 0 && shape_point_move::marked(p[i])) draw_segment(view, p[i], p[end], true);
      }
    });
  });
}

IntRect marked_shapes_bounds(canvas* document) {
  IntRect r = empty_fixed_bounds();
  for_each_document_shape(document, [&r](shape* s) {
    if (!shape_point_move::shape_has_marked_segment(s)) return;
    unite_fixed_bounds(r, IntRect{s->outline_bounds[0], s->outline_bounds[1], s->outline_bounds[2],
                                  s->outline_bounds[3]});
    IntRect painted;
    if (shape_handle_bounds(s, painted) > 0) unite_fixed_bounds(r, painted);
  });
  return r;
}

void invalidate_moved_bounds(EditArea* view, const IntRect& bounds) {
  if (view == nullptr || view->document == nullptr || fixed_bounds_empty(bounds)) return;
  canvas* document = view->document;
  const ViewTransformPair& t = document->view_transform;
  IntRect v = empty_fixed_bounds();
  for (const LongPoint corner :
       {LongPoint{bounds.left, bounds.top}, LongPoint{bounds.right, bounds.top},
        LongPoint{bounds.left, bounds.bottom}, LongPoint{bounds.right, bounds.bottom}})
    extend_fixed_bounds(v, picture_fixed_to_view(t, corner));
  const QDRect in_view = shape_point_move::whole_pixels(v, 4);
  view_invalidated(view, &in_view, false);
  if (document_plugin_host_services().invalidate_dynamic_layers_in_rect != nullptr)
    document_plugin_host_services().invalidate_dynamic_layers_in_rect(
        document, shape_point_move::whole_pixels(bounds, 0));
}

SelectedPointsDrag::SelectedPointsDrag(EditArea* view, canvas* document)
    : view_(view), document_(document), out_(shape_feedback_target()) {}

SelectedPointsDrag::~SelectedPointsDrag() {
  end();
}

void SelectedPointsDrag::line(EditArea* view, QDPoint from, QDPoint to, uint32_t colour,
                              bool invert) {
  lines_.push_back(Line{view, from, to, colour, invert});
  out_.line(view, from, to, colour, invert);
}

void SelectedPointsDrag::marker(EditArea* view, const QDRect& box, int16_t kind, uint32_t colour,
                                bool invert) {
  out_.marker(view, box, kind, colour, invert);
}

void SelectedPointsDrag::erase() {
  for (const Line& l : lines_) out_.line(l.view, l.from, l.to, l.colour, l.invert);
  lines_.clear();
}

void SelectedPointsDrag::move_by(LongPoint offset) {
  erase();
  translate_selected_points(document_, offset);
  // Drawn through this object so that its lines are kept for the erase; the
  // target goes back to the one drawn through (the view's surface when none
  // was set: the same thing).
  set_shape_feedback_target(this);
  draw_marked_segments(view_, document_);
  set_shape_feedback_target(&out_);
}

void SelectedPointsDrag::end() {
  erase();
}

void drag_selected_points(const DocEventContext* event) {
  if (event == nullptr) return;
  EditArea* view = event->view;
  canvas* document = event->document != nullptr ? event->document
                     : view != nullptr          ? view->document
                                                : nullptr;
  if (document == nullptr) return;
  LongPoint at = shape_view_to_picture(document, event->where);
  mark_moved_segments(document);
  const IntRect old_bounds = marked_shapes_bounds(document);
  // The entry opens at the first move, not at the press: opening one
  // empties the redo list and may drop the oldest undo step, which a click
  // that moves nothing must not do.
  undo_stack_entry* entry = nullptr;
  bool opened = false;

  LongPoint total{0, 0};
  bool counting = false;
  const int32_t dh = event->global_where.h - event->where.h;
  const int32_t dv = event->global_where.v - event->where.v;
  SelectedPointsDrag drag(view, document);
  bw::platform::MouseTrack track;
  track.h = event->global_where.h;
  track.v = event->global_where.v;
  // Only positions the pointer really reported count: with nothing pending
  // the button is up where it was, which may be another test's or window's
  // last position.
  while (bw::platform::track_mouse_location(&track)) {
    const DocEventPosition now{track.v - dv, track.h - dh};
    // Once the press is a drag it stays one, so that coming back near the
    // press point within the half second still moves the points.
    if (!counting)
      counting = bw::platform::TickCount() - event->when >= kPointDragTicks ||
                 std::abs(now.h - event->where.h) >= kPointDragPixels ||
                 std::abs(now.v - event->where.v) >= kPointDragPixels;
    if (counting) {
      const LongPoint q = shape_view_to_picture(document, now);
      if (!same_point(q, at)) {
        const LongPoint d{saturate_to_int32(int64_t(q.x) - at.x),
                          saturate_to_int32(int64_t(q.y) - at.y)};
        shape_point_move::add_offset(total.x, total.y, d);
        at = q;
        if (!opened) {
          opened = true;
          entry = prepare_undo(kUndoMoveSelectedPoints, document);
          if (entry != nullptr) save_marked_shapes_for_undo(document);
        }
        drag.move_by(d);
      }
    }
    if (track.released) break;
  }
  // Erased even when the pointer came back to the press point: the
  // feedback is on screen whenever it was drawn.
  drag.end();
  if (total.x != 0 || total.y != 0) {
    record_control_point_move(total);
    shape_point_move::finish_move(view, document, old_bounds);
  } else if (entry != nullptr && top_undo_entry(document) == entry) {
    discard_undo_entry(entry);
    publish_undo_state();
  }
  update_document_menus();
}

void move_selected_points(EditArea* view, LongPoint offset) {
  if (view == nullptr || view->document == nullptr) return;
  if (offset.x == 0 && offset.y == 0) return;
  canvas* document = view->document;
  mark_moved_segments(document);
  const IntRect old_bounds = marked_shapes_bounds(document);
  // Undoable like the drag, so that a nudge or a played move can be taken
  // back.
  if (prepare_undo(kUndoMoveSelectedPoints, document) != nullptr)
    save_marked_shapes_for_undo(document);
  translate_selected_points(document, offset);
  record_control_point_move(offset);
  shape_point_move::finish_move(view, document, old_bounds);
  update_document_menus();
}

void register_point_move_commands() {
  ScriptCommandDecl move =
      script_command(kRecordControlPointMove, shape_point_move::kControlPointMoveFields);
  move.entries.print = &shape_point_move::print_control_point_move;
  move.entries.play = &shape_point_move::play_control_point_move;
  register_script_command_decl(move);
}
