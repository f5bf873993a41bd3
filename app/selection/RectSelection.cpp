#include "app/selection/RectSelection.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/DragOutlines.h"
#include "app/document/render/MarqueeAnts.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketScriptCommands.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/selectionops/PathAdjusterTracking.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/Rulers.h"
#include "app/document/view/ViewState.h"
#include "app/selection/LayerAdjuster.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/surface.h"
#include "platform/toolbox/tablet.h"

namespace rect_selection {
namespace {

using bw::platform::kModifierOption;
using bw::platform::kModifierShift;
using bw::platform::kToolModifierMask;

constexpr int16_t kArrowCursor = 2;
constexpr int16_t kAddCursor = 156;
constexpr int16_t kSubtractCursor = 157;
constexpr int32_t kSmallestMarquee = 4;

// A modifier that turns its constraint on when pressed while armed; held at
// the press it starts disarmed, so it acts only once released and pressed
// again.
struct ModifierSwitch {
  bool armed = true;
  bool on = false;
  void follow(bool down) {
    if (down && armed) {
      on = true;
      armed = false;
    } else if (!down) {
      armed = true;
      on = false;
    }
  }
};

QDRect spanning(QDPoint a, QDPoint b) {
  return QDRect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// The view point in whole picture pixels; with `snap` onto the guides
// first, when the document snaps to them.
QDPoint picture_point(const canvas* c, const EditArea* view, LongPoint view_point,
                      bool snap = false) {
  LongPoint p{};
  if (view == nullptr) {
    const QDPoint at{int16_t(std::clamp(view_point.y, -32767, 32767)),
                     int16_t(std::clamp(view_point.x, -32767, 32767))};
    const QDPoint whole = view_int_to_picture_int(c->view_transform, at);
    p = LongPoint{int32_t(whole.h) * 65536, int32_t(whole.v) * 65536};
  } else {
    p = edit_area_view_to_picture_fx(*view, view_point);
  }
  if (snap) snap_point_to_guides(c, &p);
  return QDPoint{int16_t(std::clamp(p.y >> 16, -32767, 32767)),
                 int16_t(std::clamp(p.x >> 16, -32767, 32767))};
}

// A floating piece of the current pixel layer is merged before a new
// selection is drawn: the most recently floated piece into the layer, or
// the layer, when it is itself a piece, into its holder.
void commit_floating_piece(canvas* c) {
  cruiser* current = c->current_floater;
  if (current == nullptr || current->kind != kFloaterPixel) return;
  cruiser* piece = last_child(current);
  drop_layer(c, piece != nullptr ? piece : current, false);
}

// The picture pixels the view rectangle touches: its corners mapped (the
// view may be rotated), the smallest whole-pixel rectangle around them.
QDRect visible_picture_rect(const canvas* c, const QDRect& v) {
  int32_t low_x = INT32_MAX, low_y = INT32_MAX, high_x = INT32_MIN, high_y = INT32_MIN;
  for (const int32_t y : {int32_t(v.top), int32_t(v.bottom)})
    for (const int32_t x : {int32_t(v.left), int32_t(v.right)}) {
      const LongPoint p = view_fixed_to_picture(c->view_transform, LongPoint{x * 65536, y * 65536});
      low_x = std::min(low_x, p.x);
      low_y = std::min(low_y, p.y);
      high_x = std::max(high_x, p.x);
      high_y = std::max(high_y, p.y);
    }
  auto whole = [](int32_t fixed, bool up) {
    const int32_t w = (up ? fixed + 0xFFFF : fixed) >> 16;
    return int16_t(std::clamp(w, -32767, 32767));
  };
  return QDRect{whole(low_y, false), whole(low_x, false), whole(high_y, true), whole(high_x, true)};
}

// Ends the drag as a click: an active selection is dropped undoably.
bool click(canvas* c, bool was_active) {
  if (!was_active) return false;
  save_selection_for_undo(c, kUndoDeselectClick);
  deselect_document(c);
  return true;
}

bool make_oval(canvas* c, const QDRect& rect, int16_t style) {
  frisket* f = shape_outline_frisket(rect, kShapeKindOval);
  if (f == nullptr) return false;
  save_selection_for_undo(c, kUndoOvalSelection);
  if (c->edit_area != nullptr) set_marquee_visible(c->edit_area, false);
  {
    ScriptRecordingHold hold;
    deselect_document(c);
  }
  frisket_to_selection(c, f, style);
  record_incremental_selection(f, style, int16_t(selection_antialias_enabled() ? 1 : 0), false);
  set_frisket_draw_mode(2);
  if (c->edit_area != nullptr) set_marquee_visible(c->edit_area, true);
  return true;
}

bool track(canvas* c, EditArea* view, const AdjusterPress& press, int16_t style, bool oval) {
  if (c == nullptr) return false;
  const QDRect kept_target = c->target_rect;
  const bool active = has_active_selection(c, nullptr);
  const uint32_t held = press.modifiers & kToolModifierMask;
  ModifierSwitch square, centre;
  int16_t cursor = kArrowCursor;
  if (oval ? (style == 1 && active) : (held == kModifierShift && active))
    cursor = kAddCursor;
  else if (style == 2 && active)
    cursor = kSubtractCursor;
  if ((held & kModifierShift) != 0) square.armed = false;
  if ((held & kModifierOption) != 0) centre.armed = false;
  set_document_cursor(cursor);

  // The oval tool's press inside the selection moves what it holds.
  if (oval && style == 0 && active &&
      point_in_selection(c, picture_point(c, view, press.view_point), nullptr)) {
    LayerAdjusterClick click;
    click.view_point = press.view_point;
    click.global_point = press.global_point;
    click.modifiers = press.modifiers;
    click.inside = true;
    return layer_adjuster_click(c, click);
  }
  commit_floating_piece(c);

  const int32_t margin = view_pixels_per_screen_pixel(c);
  const QDRect picture{0, 0, c->height, c->width};
  const QDPoint anchor =
      clamp_point_to_picture(c, picture_point(c, view, press.view_point), margin);
  const int16_t outline = oval ? kOutlineViewOval : kOutlineViewRect;
  QDRect rect{anchor.v, anchor.h, int16_t(anchor.v + 1), int16_t(anchor.h + 1)};
  c->target_rect = rect;
  bool shown = false;
  auto follow = [&](LongPoint view_point, uint32_t now) {
    square.follow((now & kModifierShift) != 0);
    centre.follow((now & kModifierOption) != 0);
    const QDPoint point =
        clamp_point_to_picture(c, picture_point(c, view, view_point, true), margin);
    QDRect r{};
    if (square.on) {
      r = constrain_rect_to_aspect(anchor, point, picture, margin, 1.0, centre.on);
    } else if (centre.on) {
      const QDPoint mirrored{int16_t(2 * anchor.v - point.v), int16_t(2 * anchor.h - point.h)};
      r = spanning(mirrored, point);
    } else {
      r = spanning(anchor, point);
    }
    r.bottom = int16_t(r.bottom + margin);
    r.right = int16_t(r.right + margin);
    rect = qd_rect_intersect(r, picture);
    c->target_rect = rect;
    c->marquee_view_rect = picture_rect_to_view(c->view_transform, rect);
    if (view != nullptr && marquee_is_large_enough(c, c->marquee_view_rect)) {
      draw_drag_outline(view, rect, false, outline);
      shown = true;
    }
    const uint8_t was_rect = c->rect_selection;
    c->rect_selection = 1;
    update_selection_info(true);
    c->rect_selection = was_rect;
  };
  // The pending drags one at a time, each with its own modifiers; the
  // release stays queued for the view.
  const LongPoint offset{press.global_point.x - press.view_point.x,
                         press.global_point.y - press.view_point.y};
  LongPoint at = press.view_point;
  uint32_t modifiers = press.modifiers;
  for (;;) {
    const std::optional<bw::platform::PointerEvent> ev =
        bw::platform::PeekPendingMouseEvent(bw::platform::kMouseDragged, bw::platform::kMouseUp);
    if (ev && ev->kind == bw::platform::kMouseDragged) {
      bw::platform::TakePendingMouseEvent(bw::platform::kMouseDragged);
      if (ev->hasLocation) {
        at = LongPoint{ev->h - offset.x, ev->v - offset.y};
        bw::platform::set_last_mouse_location(ev->h, ev->v);
      }
      modifiers = ev->modifiers;
      follow(at, modifiers);
      continue;
    }
    if (ev) {
      if (ev->hasLocation) at = LongPoint{ev->h - offset.x, ev->v - offset.y};
      break;
    }
    // Nothing pending: on a display the button may still be down.
    if (!bw::platform::StillDown()) break;
    QDPoint now{};
    bw::platform::GetGlobalMouse(&now);
    at = LongPoint{now.h - offset.x, now.v - offset.y};
    follow(at, bw::platform::CurrentModifiers());
  }
  follow(at, modifiers);
  if (shown) draw_drag_outline(view, rect, true, outline);
  set_document_cursor(kArrowCursor);

  bool changed = false;
  const QDRect view_rect = picture_rect_to_view(c->view_transform, rect);
  c->target_rect = kept_target;
  if (marquee_is_large_enough(c, view_rect)) {
    request_marquee_frame();
    changed = oval ? make_oval(c, rect, style) : make_rect_selection(c, rect, style, true);
    if (!changed) changed = click(c, active);
  } else {
    changed = click(c, active);
  }
  update_selection_info(false);
  return changed;
}

}  // namespace
}  // namespace rect_selection

bool track_rect_selection(canvas* document, EditArea* view, const AdjusterPress& press,
                          int16_t style) {
  return rect_selection::track(document, view, press, style, false);
}

bool track_oval_selection(canvas* document, EditArea* view, const AdjusterPress& press,
                          int16_t style) {
  return rect_selection::track(document, view, press, style, true);
}

bool select_visible_area() {
  EditArea* view = current_edit_area();
  canvas* c = view != nullptr ? view->document : nullptr;
  // While the document's undo group is open (a transform cycle) a
  // selection entry would land inside it.
  if (c == nullptr || c->undo_group_depth != 0) return false;
  const QDRect shown = qd_rect_intersect(rect_selection::visible_picture_rect(c, view->visible),
                                         QDRect{0, 0, c->height, c->width});
  if (qd_rect_empty(shown) || !make_rect_selection(c, shown, 0, true)) return false;
  request_marquee_frame();
  return true;
}

QDPoint clamp_point_to_picture(const canvas* c, QDPoint p, int32_t margin) {
  if (c == nullptr) return p;
  return QDPoint{int16_t(std::clamp<int32_t>(p.v, 0, std::max<int32_t>(c->height - margin, 0))),
                 int16_t(std::clamp<int32_t>(p.h, 0, std::max<int32_t>(c->width - margin, 0)))};
}

bool marquee_is_large_enough(const canvas* c, const QDRect& r) {
  const int32_t least = std::max(rect_selection::kSmallestMarquee,
                                 c != nullptr ? view_screen_pixels_per_pixel(c) : 1);
  return r.right - r.left > least || r.bottom - r.top > least;
}

QDRect constrain_rect_to_aspect(QDPoint anchor, QDPoint point, const QDRect& bounds, int32_t margin,
                                double aspect, bool from_centre) {
  const bool rightward = point.h >= anchor.h, downward = point.v >= anchor.v;
  const int32_t room_right = bounds.right - margin - anchor.h, room_left = anchor.h - bounds.left;
  const int32_t room_down = bounds.bottom - margin - anchor.v, room_up = anchor.v - bounds.top;
  int32_t w = std::abs(point.h - anchor.h), v = std::abs(point.v - anchor.v);
  w = std::min(w, from_centre ? std::min(room_left, room_right)
                  : rightward ? room_right
                              : room_left);
  v = std::min(v, from_centre ? std::min(room_up, room_down) : downward ? room_down : room_up);
  w = std::max(w, 0);
  v = std::max(v, 0);
  // Compared as a product: a drag along the anchor's row (v = 0) has no
  // ratio to take.
  if (double(w) > double(v) * aspect)
    w = int32_t(double(v) * aspect);
  else
    v = int32_t(double(w) / aspect);
  if (from_centre)
    return QDRect{int16_t(anchor.v - v), int16_t(anchor.h - w), int16_t(anchor.v + v),
                  int16_t(anchor.h + w)};
  const int16_t h2 = int16_t(rightward ? anchor.h + w : anchor.h - w);
  const int16_t v2 = int16_t(downward ? anchor.v + v : anchor.v - v);
  return rect_selection::spanning(anchor, QDPoint{v2, h2});
}

void draw_xor_line(EditArea* view, QDPoint from, QDPoint to) {
  if (view == nullptr || view->surface == nullptr || view->document == nullptr) return;
  const ViewTransformPair& t = view->document->view_transform;
  const QDPoint a = picture_int_to_view_int(t, from);
  const QDPoint b = picture_int_to_view_int(t, to);
  const QDRect& d = view->drawing;
  view->surface->SetClip(d.left, d.top, d.right, d.bottom);
  view->surface->XorLine(a.h, a.v, b.h, b.v, bw::platform::kBlackPattern);
  view->surface->Flush();
}
