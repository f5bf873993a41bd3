// The trackers of the layer handles and of the baseline curve on a text
// layer (TextMouseEditing.h), and the refresh after a curve edit.
#include "app/text/TextMouseEditing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/Rulers.h"
#include "app/text/TextAttributes.h"
#include "app/text/TextLayer.h"
#include "app/text/TextPlacement.h"
#include "app/text/TextScriptRecords.h"
#include "app/text/TextToolSettings.h"
#include "app/tools/DocEventContext.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace text_mouse_editing_detail {

namespace bp = bw::platform;

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// The modifiers that decide "Shift alone" and the alternate drag.
constexpr uint32_t kModifierMask = 0x1B00;
// A curve drag begins once the pointer has left this square (view pixels).
constexpr int32_t kCurveDeadZone = 3;
// The view distance over which the hit radius's scale is measured.
constexpr int16_t kScaleSpan = 500;

constexpr TextMouseEditingHooks kRealHooks{&publish_text_point_size, &publish_text_angle,
                                           &record_text_curve};

TextMouseEditingHooks& hooks() {
  static TextMouseEditingHooks h = kRealHooks;
  return h;
}

void publish_point_size(const TextAttributes* a) {
  if (hooks().publish_point_size != nullptr && a->layer != nullptr)
    hooks().publish_point_size(a->layer);
}
void publish_angle() {
  if (hooks().publish_angle != nullptr) hooks().publish_angle(true);
}
void record_curve(const TextAttributes* a) {
  if (hooks().record_curve != nullptr && a->layer != nullptr) hooks().record_curve(a->layer);
}

struct Point {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Point&) const = default;
};

bool shift_alone(uint32_t modifiers) {
  return (modifiers & kModifierMask) == bp::kModifierShift;
}
bool shift_held(uint32_t modifiers) {
  return (modifiers & bp::kModifierShift) != 0;
}

Point view_to_picture(const canvas* document, int32_t h, int32_t v) {
  if (document == nullptr) return Point{double(h), double(v)};
  const LongPoint p = canvas_view_to_picture_fixed(document, QDPoint{int16_t(v), int16_t(h)});
  return Point{double(p.x) / 65536.0, double(p.y) / 65536.0};
}

// The pointer reports, in view and picture points, one at a time until the
// release.
class PointerReports {
 public:
  explicit PointerReports(const TextClickEvent& event)
      : document_(event.document),
        dh_(event.global_h - event.view_h),
        dv_(event.global_v - event.view_v),
        view_h_(event.view_h),
        view_v_(event.view_v),
        modifiers_(event.modifiers) {}

  // The next report: kMouseTrackReleased at the release, another tracking
  // answer for a move or a modifier change, anything else an error.
  int16_t Next() {
    int32_t gh = 0;
    int32_t gv = 0;
    uint16_t modifiers = 0;
    const int16_t report = bp::TrackMouseLocation(&gh, &gv, &modifiers);
    if (report == bp::kMouseTrackDragged || report == bp::kMouseTrackReleased ||
        report == bp::kMouseTrackPressed || report == bp::kMouseTrackModifiersChanged) {
      view_h_ = gh - dh_;
      view_v_ = gv - dv_;
      modifiers_ = modifiers;
    }
    return report;
  }
  static bool IsReport(int16_t r) {
    return r == bp::kMouseTrackDragged || r == bp::kMouseTrackReleased ||
           r == bp::kMouseTrackPressed || r == bp::kMouseTrackModifiersChanged;
  }
  Point Picture() const { return view_to_picture(document_, view_h_, view_v_); }
  // The same, first offered to the guides when they are shown and snap.
  Point PictureOnGuides() const {
    if (document_ == nullptr) return Picture();
    LongPoint p =
        canvas_view_to_picture_fixed(document_, QDPoint{int16_t(view_v_), int16_t(view_h_)});
    snap_point_to_guides(document_, &p);
    return Point{double(p.x) / 65536.0, double(p.y) / 65536.0};
  }
  int32_t ViewH() const { return view_h_; }
  int32_t ViewV() const { return view_v_; }
  uint32_t Modifiers() const { return modifiers_; }

 private:
  const canvas* document_;
  int32_t dh_;
  int32_t dv_;
  int32_t view_h_;
  int32_t view_v_;
  uint32_t modifiers_;
};

DTRect layer_bounds(const TextAttributes* a) {
  if (a->layer != nullptr) {
    const QDRect& b = a->layer->bounds;
    return DTRect{float(b.left), float(b.top), float(b.right), float(b.bottom)};
  }
  return a->GetEditBounds();
}

Point centre_of(const DTRect& b) {
  return Point{(double(b.left) + double(b.right)) / 2.0, (double(b.top) + double(b.bottom)) / 2.0};
}

Point origin_of(const TextAttributes* a) {
  const DTPoint o = a->GetOrigin();
  return Point{double(o.x), double(o.y)};
}

void set_origin(TextAttributes* a, Point p) {
  a->SetOrigin(DTPoint{float(p.x), float(p.y)});
}

double wrap_angle(double a) {
  while (a < 0.0) a += kTwoPi;
  while (a > kTwoPi) a -= kTwoPi;
  return a;
}

// The layer's bounds brought up to date, and the old and new bounds grown
// by 2 pixels redrawn.
void redraw_after_move(TextAttributes* a) {
  DTRect r = layer_bounds(a);
  text_layer_update_bounds(a);
  union_float_rect(&r, layer_bounds(a));
  r.left -= 2.0f;
  r.top -= 2.0f;
  r.right += 2.0f;
  r.bottom += 2.0f;
  invalidate_text_float_rect(a, r);
}

// The fixed point of a handle and the axes it scales.
struct HandleGeometry {
  Point anchor;
  bool horizontal = false;
  bool vertical = false;
  int16_t cursor = 0;
};

HandleGeometry handle_geometry(const DTRect& b, int32_t handle) {
  const double l = b.left;
  const double t = b.top;
  const double r = b.right;
  const double bo = b.bottom;
  const Point c = centre_of(b);
  switch (handle) {
    case kTextHandleBottomLeft:
      return {{r, t}, true, true, 120};
    case kTextHandleLeft:
      return {{r, c.y}, true, false, 118};
    case kTextHandleTopLeft:
      return {{r, bo}, true, true, 117};
    case kTextHandleTop:
      return {{c.x, bo}, false, true, 119};
    case kTextHandleTopRight:
      return {{l, bo}, true, true, 116};
    case kTextHandleRight:
      return {{l, c.y}, true, false, 118};
    case kTextHandleBottomRight:
      return {{l, t}, true, true, 121};
    case kTextHandleBottom:
      return {{c.x, t}, false, true, 119};
    default:
      return {c, false, false, 0};
  }
}

}  // namespace text_mouse_editing_detail

int16_t track_text_rotation(TextAttributes* a, const TextClickEvent& event) {
  namespace d = text_mouse_editing_detail;
  if (a == nullptr) return d::bp::kMouseTrackReleased;
  set_document_cursor(kCursorTextRotate);
  const d::Point c = d::centre_of(d::layer_bounds(a));
  d::PointerReports reports(event);
  d::Point last = reports.Picture();
  const double a0 = std::atan2(-(last.y - c.y), last.x - c.x);
  const double offset = double(a->angle) - a0;
  double previous = a->angle;
  for (;;) {
    const int16_t report = reports.Next();
    if (!d::PointerReports::IsReport(report)) return report;
    const d::Point p = reports.Picture();
    if (!(p == last)) {
      last = p;
      if (p == c) return kTextTrackStopped;
      double angle = std::atan2(-(p.y - c.y), p.x - c.x) + offset;
      const uint32_t modifiers = reports.Modifiers();
      if (d::shift_held(modifiers)) {
        constexpr double kStep = std::numbers::pi / 4.0;
        angle = std::round(angle / kStep) * kStep;
      }
      angle = d::wrap_angle(angle);
      const double delta = angle - previous;
      previous = angle;
      const d::Point o = d::origin_of(a);
      const double ox = o.x - c.x;
      const double oy = o.y - c.y;
      const double cs = std::cos(delta);
      const double sn = std::sin(delta);
      d::set_origin(a, d::Point{c.x + ox * cs + oy * sn, c.y - ox * sn + oy * cs});
      a->SetAngle(float(angle));
      d::publish_angle();
      bool changed = true;
      if (!d::shift_alone(modifiers) && a->curveStyle != 0) {
        changed = a->baseline.RotateBy(delta);
        if (changed) a->Refresh();
      }
      if (changed) d::redraw_after_move(a);
    }
    if (report == d::bp::kMouseTrackReleased) return kTextTrackReleased;
  }
}

int16_t track_text_resize(TextAttributes* a, const TextClickEvent& event, int32_t handle) {
  namespace d = text_mouse_editing_detail;
  if (a == nullptr) return d::bp::kMouseTrackReleased;
  const DTRect bounds = d::layer_bounds(a);
  const d::HandleGeometry g = d::handle_geometry(bounds, handle);
  if (g.cursor != 0) set_document_cursor(g.cursor);
  const d::Point anchor = g.anchor;
  const double w = double(a->pointSize) * double(a->aspect);
  const double h = double(a->pointSize) * (1.0 - double(a->aspect));
  const d::Point o0 = d::origin_of(a);
  const bool tall = (bounds.bottom - bounds.top) >= (bounds.right - bounds.left);
  d::PointerReports reports(event);
  const d::Point p0 = reports.Picture();
  d::Point last = p0;
  for (;;) {
    const int16_t report = reports.Next();
    if (!d::PointerReports::IsReport(report)) return report;
    const d::Point p = reports.PictureOnGuides();
    if (!(p == last)) {
      last = p;
      if (p == anchor || p0 == anchor) return kTextTrackStopped;
      double sx = p0.x != anchor.x ? (p.x - anchor.x) / (p0.x - anchor.x) : 1.0;
      double sy = p0.y != anchor.y ? (p.y - anchor.y) / (p0.y - anchor.y) : 1.0;
      if (g.horizontal && g.vertical && d::shift_held(reports.Modifiers())) {
        if (tall)
          sx = std::copysign(std::fabs(sy), sx);
        else
          sy = std::copysign(std::fabs(sx), sy);
      }
      const double w1 = g.horizontal ? w * sx : w;
      const double h1 = g.vertical ? h * sy : h;
      // A size of 0 has no aspect: such a move changes nothing, as one that
      // collapses an axis does.
      if (sx != 0.0 && sy != 0.0 && w1 + h1 != 0.0) {
        d::set_origin(a, d::Point{anchor.x + (o0.x - anchor.x) * (g.horizontal ? sx : 1.0),
                                  anchor.y + (o0.y - anchor.y) * (g.vertical ? sy : 1.0)});
        a->SetPointSize(float(w1 + h1));
        d::publish_point_size(a);
        a->SetAspect(float(w1 / (w1 + h1)));
        d::redraw_after_move(a);
      }
    }
    if (report == d::bp::kMouseTrackReleased) return kTextTrackReleased;
  }
}

int16_t track_text_skew(TextAttributes* a, const TextClickEvent& event, int32_t handle) {
  namespace d = text_mouse_editing_detail;
  const bool vertical_edge = handle == kTextHandleLeft || handle == kTextHandleRight;
  if (a == nullptr || (!vertical_edge && handle != kTextHandleTop && handle != kTextHandleBottom))
    return d::bp::kMouseTrackReleased;
  set_document_cursor(vertical_edge ? kCursorSkewVertical : kCursorSkewHorizontal);
  const d::Point anchor = d::handle_geometry(d::layer_bounds(a), handle).anchor;
  const double s0 = a->slant;
  const double a0 = a->angle;
  const double w = double(a->pointSize) * double(a->aspect);
  const double h = double(a->pointSize) * (1.0 - double(a->aspect));
  const d::Point o0 = d::origin_of(a);
  d::PointerReports reports(event);
  const d::Point p0 = reports.Picture();
  d::Point last = p0;
  for (;;) {
    const int16_t report = reports.Next();
    if (!d::PointerReports::IsReport(report)) return report;
    const d::Point p = reports.PictureOnGuides();
    // A press level with the fixed point across the dragged edge has no
    // lever: such moves change nothing (they would divide by zero).
    const double lever = vertical_edge ? p0.x - anchor.x : p0.y - anchor.y;
    if (!(p == last) && !(p == anchor) && !(p0 == anchor) && lever != 0.0) {
      last = p;
      double angle = a0;
      double slant = 0.0;
      double size = 0.0;
      double aspect = 0.0;
      bool valid = true;
      if (vertical_edge) {
        const double ux = p.x - anchor.x;
        const double uy = p.y - anchor.y;
        const double vx = p0.x - anchor.x;
        const double vy = p0.y - anchor.y;
        const double lu = std::hypot(ux, uy);
        const double lv = std::hypot(vx, vy);
        const double sin_t = (ux * vy - uy * vx) / (lu * lv);
        const double cos_t = (ux * vx + uy * vy) / (lu * lv);
        angle = d::wrap_angle(a0 + std::asin(std::clamp(sin_t, -1.0, 1.0)));
        const double w1 = w * lu / lv;
        slant = s0 - sin_t / cos_t;
        size = h * cos_t + w1;
        aspect = w1 / size;
        valid = cos_t != 0.0 && size != 0.0;
      } else {
        slant = s0 + (p.x - p0.x) / lever;
        size = (p.y - anchor.y) / lever * h + w;
        aspect = w / size;
        valid = size != 0.0;
      }
      if (valid) {
        const double t = vertical_edge ? (o0.x - anchor.x) / lever : (o0.y - anchor.y) / lever;
        d::set_origin(a, d::Point{o0.x + (p.x - p0.x) * t, o0.y + (p.y - p0.y) * t});
        a->SetSlant(float(slant));
        a->SetAngle(float(angle));
        a->SetPointSize(float(size));
        d::publish_point_size(a);
        a->SetAspect(float(aspect));
        d::publish_angle();
        d::redraw_after_move(a);
      }
    }
    if (report == d::bp::kMouseTrackReleased) return kTextTrackReleased;
  }
}

// --- The layer handles ---------------------------------------------------------------------

bool text_layer_handle_corners(const TextAttributes* a, DTPoint corners[4]) {
  if (a == nullptr || a->placement == nullptr) return false;
  const DTRect box = a->placement->GetLayoutBox();
  if (float_rect_is_empty(box)) return false;
  const DTPlacementMap whole = a->placement->WholeTextMap();
  dt_rect_corners(box, corners);
  for (int i = 0; i < 4; ++i) corners[i] = placement_map_point(&whole, corners[i]);
  return true;
}

TextClickEvent text_click_of(canvas* document, const DocEventContext& press) {
  TextClickEvent event;
  event.document = document;
  event.view_h = press.where.h;
  event.view_v = press.where.v;
  event.global_h = press.global_where.h;
  event.global_v = press.global_where.v;
  event.modifiers = press.modifiers;
  return event;
}

bool drag_text_layer_handle(text_cruiser* layer, const DocEventContext& press, int32_t handle,
                            LayerHandleDrag drag) {
  if (layer == nullptr || layer->text_attributes == nullptr) return false;
  const TextAttributes* a = layer->text_attributes;
  const auto shape_of = [a] {
    const DTPoint o = a->GetOrigin();
    return std::array<float, 6>{a->pointSize, a->aspect, a->angle, a->slant, o.x, o.y};
  };
  const std::array<float, 6> before = shape_of();
  const TextClickEvent event = text_click_of(press.document, press);
  switch (drag) {
    case LayerHandleDrag::kScale:
      track_text_resize(layer->text_attributes, event, handle);
      break;
    case LayerHandleDrag::kRotate:
      track_text_rotation(layer->text_attributes, event);
      break;
    case LayerHandleDrag::kSkew:
      track_text_skew(layer->text_attributes, event, handle);
      break;
  }
  return shape_of() != before;
}

// --- The baseline curve ---------------------------------------------------------------------

void TextAttributes::UpdateAfterCurveEdit(const DTRect& old_bounds) {
  DTRect r = old_bounds;
  if (placement != nullptr) {
    placement->ResetGlyphBounds();
    placement->Layout();
    placement->RefreshBounds();
  }
  union_float_rect(&r, GetEditBounds());
  text_layer_update_bounds(this);
  union_float_rect(&r, GetEditBounds());
  invalidate_text_float_rect(this, r);
}

namespace text_mouse_editing_detail {

QDPoint whole_point(Point p) {
  return QDPoint{dt_handle_coordinate(float(std::floor(p.y))),
                 dt_handle_coordinate(float(std::floor(p.x)))};
}

// One undo entry of the operation holding the layer's state as it was.
void record_curve_undo(TextAttributes* a, int16_t operation) {
  if (a->layer == nullptr) return;
  if (prepare_undo(operation, a->picture) == nullptr) return;
  new_undo_text_record(a->layer);
  finish_undo_entry();
}

// Drags handle `key` from the press to the release: nothing until the
// pointer leaves the dead zone; with `undo_operation` (not 0) the entry is
// recorded at the first real move. Answers whether the drag got past the
// dead zone (and so the curve may have changed).
bool drag_curve_handle(TextAttributes* a, PointerReports& reports, int32_t key, bool whole,
                       int16_t undo_operation) {
  const int32_t press_h = reports.ViewH();
  const int32_t press_v = reports.ViewV();
  bool moving = false;
  bool recorded = false;
  bool last_alternate = (reports.Modifiers() & kModifierMask) == bp::kModifierCommand ||
                        (reports.Modifiers() & kModifierMask) == bp::kModifierControl;
  QDPoint last{INT16_MIN, INT16_MIN};
  for (;;) {
    const int16_t report = reports.Next();
    if (!PointerReports::IsReport(report)) break;
    if (!moving && std::abs(reports.ViewH() - press_h) <= kCurveDeadZone &&
        std::abs(reports.ViewV() - press_v) <= kCurveDeadZone) {
      if (report == bp::kMouseTrackReleased) break;
      continue;
    }
    const QDPoint p = whole_point(reports.Picture());
    const uint32_t modifiers = reports.Modifiers();
    const uint32_t held = modifiers & kModifierMask;
    const bool constrain = shift_alone(modifiers);
    const bool alternate = held == bp::kModifierCommand || held == bp::kModifierControl;
    if (!moving) {
      moving = true;
      if (undo_operation != 0) {
        record_curve_undo(a, undo_operation);
        recorded = true;
      }
    }
    if (p.h != last.h || p.v != last.v) {
      last = p;
      const DTRect old_bounds = a->GetEditBounds();
      const bool changed =
          whole ? a->baseline.MoveHandle(0, p, true, true)
                : a->baseline.MoveHandle(key, p, constrain, alternate != last_alternate);
      last_alternate = alternate;
      if (changed) a->UpdateAfterCurveEdit(old_bounds);
    }
    if (report == bp::kMouseTrackReleased) break;
  }
  return recorded;
}

}  // namespace text_mouse_editing_detail

bool track_curve_handle_drag(TextAttributes* a, const TextClickEvent& event) {
  namespace d = text_mouse_editing_detail;
  if (a == nullptr) return false;
  d::PointerReports reports(event);
  const d::Point press = reports.Picture();
  // The hit radius is in screen pixels: measured in the picture at this
  // zoom while the handles are tried.
  const d::Point z0 = d::view_to_picture(event.document, 0, 0);
  const d::Point z1 = d::view_to_picture(event.document, d::kScaleSpan, 0);
  const float saved_scale = a->baseline.Scale();
  a->baseline.SetScale(float(std::fabs(z1.x - z0.x) / double(d::kScaleSpan)));
  int32_t key = a->baseline.HitTest(d::whole_point(press));
  a->baseline.SetScale(saved_scale);
  // Node keys select their node; a control handle belongs to the node
  // already selected.
  if (key <= int32_t(a->baseline.SegmentCount()) && a->baseline.SelectNode(key)) a->Invalidate();
  a->baseline.SetStartAnchored(false);
  bool whole = false;
  if (key < 0) {
    const DTRect e = a->GetEditBounds();
    const bool inside =
        press.x >= e.left && press.x < e.right && press.y >= e.top && press.y < e.bottom;
    if (!inside || (event.modifiers & (d::bp::kModifierCommand | d::bp::kModifierControl)) == 0)
      return false;
    whole = true;
    key = 0;
    a->baseline.SetStartAnchored(true);
  }
  if (d::drag_curve_handle(a, reports, key, whole, kUndoTextCurveHandle)) d::record_curve(a);
  a->baseline.SetStartAnchored(false);
  return true;
}

void track_curve_node_add(TextAttributes* a, const TextClickEvent& event) {
  namespace d = text_mouse_editing_detail;
  if (a == nullptr) return;
  d::PointerReports reports(event);
  const QDPoint at = d::whole_point(reports.Picture());
  // A press on a handle adds nothing: it would leave an entry that undoes
  // nothing.
  if (a->baseline.HitTest(at) >= 0) return;
  d::record_curve_undo(a, kUndoTextCurveNode);
  const DTRect old_bounds = a->GetEditBounds();
  const int32_t node = a->baseline.AddNode(at);
  if (node < 0) return;
  a->baseline.SelectNode(node);
  a->UpdateAfterCurveEdit(old_bounds);
  d::drag_curve_handle(a, reports, node, false, 0);
  d::record_curve(a);
}

void track_curve_node_delete(TextAttributes* a, const TextClickEvent& event) {
  namespace d = text_mouse_editing_detail;
  if (a == nullptr) return;
  const DTRect old_bounds = a->GetEditBounds();
  const d::PointerReports reports(event);
  const int32_t key = a->baseline.HitTest(d::whole_point(reports.Picture()));
  // Only nodes are deleted: a control handle under the press records and
  // changes nothing.
  if (key < 0 || key > int32_t(a->baseline.SegmentCount())) return;
  d::record_curve_undo(a, kUndoTextCurveNode);
  a->baseline.DeleteNode(key);
  d::record_curve(a);
  a->UpdateAfterCurveEdit(old_bounds);
}

bool text_curve_click(text_cruiser* layer, const DocEventContext& press, TextCurveClick what) {
  if (layer == nullptr || layer->selected == 0 || layer->text_attributes == nullptr ||
      layer->text_attributes->curveStyle == 0)
    return false;
  // Without a view the press's points are picture points.
  const TextClickEvent event =
      text_click_of(press.view != nullptr ? press.document : nullptr, press);
  switch (what) {
    case TextCurveClick::kDragHandle:
      return track_curve_handle_drag(layer->text_attributes, event);
    case TextCurveClick::kAddNode:
      track_curve_node_add(layer->text_attributes, event);
      break;
    case TextCurveClick::kDeleteNode:
      track_curve_node_delete(layer->text_attributes, event);
      break;
  }
  return true;
}

void set_text_mouse_editing_hooks(const TextMouseEditingHooks& h) {
  text_mouse_editing_detail::hooks() = h;
}

void reset_text_mouse_editing_for_tests() {
  text_mouse_editing_detail::hooks() = text_mouse_editing_detail::kRealHooks;
}
