#include "app/document/render/DragOutlines.h"

#include "app/document/view/EditArea.h"
#include "platform/os/trig.h"
#include "rip/FixedMath.h"

using bw::platform::OverlayOutline;
using bw::platform::OverlayPoint;
using bw::platform::OverlayRect;

namespace {

DragOutlineState& mutable_drag_outline_state() {
  static DragOutlineState s;
  return s;
}

OverlayRect to_overlay(const QDRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

void show(const OutlinePort& port, const OverlayOutline& outline) {
  bw::platform::OutlineOverlay* overlay = bw::platform::GetOutlineOverlay();
  if (overlay == nullptr || port.window == nullptr) return;
  overlay->Show(port.window, to_overlay(port.clip), outline);
}

OverlayPoint to_view(const EditArea& view, LongPoint picture_fx) {
  const LongPoint p = edit_area_picture_fx_to_view(view, picture_fx);
  return {p.x, p.y};
}

// The view kinds go through the canvas the area shows.
bool shows_a_canvas(const EditArea* view) {
  return view != nullptr && view->document != nullptr;
}

int32_t outline_wrap_add(int32_t a, int32_t b) {
  return int32_t(uint32_t(a) + uint32_t(b));
}

constexpr int32_t fx(int16_t v) {
  return int32_t(v) * 65536;
}

constexpr int32_t kOvalStep = 8235;
constexpr int32_t kOvalEnd = 411776;

}  // namespace

const DragOutlineState& drag_outline_state() {
  return mutable_drag_outline_state();
}

void reset_drag_outlines_for_tests() {
  mutable_drag_outline_state() = DragOutlineState{};
}

void draw_outline_rect(const OutlinePort& port, const QDRect& rect) {
  OverlayOutline outline;
  outline.kind = OverlayOutline::Kind::kFrame;
  outline.frame = to_overlay(rect);
  show(port, outline);
}

void draw_outline_line(const OutlinePort& port, const QDRect& rect) {
  OverlayOutline outline;
  outline.kind = OverlayOutline::Kind::kPolyline;
  outline.points = {{rect.left, rect.top}, {rect.right, rect.bottom}};
  show(port, outline);
}

void draw_outline_view_rect(const OutlinePort& port, const EditArea* view, const QDRect& rect) {
  mutable_drag_outline_state().shown = 0;
  if (!shows_a_canvas(view)) return;
  OverlayOutline outline;
  outline.kind = OverlayOutline::Kind::kPolygon;
  outline.points = {to_view(*view, {fx(rect.left), fx(rect.top)}),
                    to_view(*view, {fx(rect.right), fx(rect.top)}),
                    to_view(*view, {fx(rect.right), fx(rect.bottom)}),
                    to_view(*view, {fx(rect.left), fx(rect.bottom)})};
  show(port, outline);
}

void drag_oval_points(const QDRect& rect, int32_t inverse_zoom, LongPoint (&points)[51]) {
  // Radii one screen pixel short of the rectangle; wrapping arithmetic as in
  // 32-bit integers.
  const int32_t rx =
      int32_t(uint32_t(fx(rect.right)) - uint32_t(inverse_zoom) - uint32_t(fx(rect.left))) >> 1;
  const int32_t ry =
      int32_t(uint32_t(fx(rect.bottom)) - uint32_t(inverse_zoom) - uint32_t(fx(rect.top))) >> 1;
  const int32_t cx = outline_wrap_add(fx(rect.left), rx);
  const int32_t cy = outline_wrap_add(fx(rect.top), ry);
  int i = 0;
  for (int32_t a = 0; a < kOvalEnd; a += kOvalStep, ++i) {
    points[i] = {outline_wrap_add(cx, fixed_mul(FracCos(a) >> 14, rx)),
                 outline_wrap_add(cy, fixed_mul(FracSin(a) >> 14, ry))};
  }
}

void draw_outline_view_oval(const OutlinePort& port, const EditArea* view, const QDRect& rect) {
  mutable_drag_outline_state().shown = 0;
  if (!shows_a_canvas(view)) return;
  LongPoint points[51];
  drag_oval_points(rect, view->inverse_zoom, points);
  OverlayOutline outline;
  outline.kind = OverlayOutline::Kind::kPolyline;  // the last point closes the curve
  for (LongPoint p : points) outline.points.push_back(to_view(*view, p));
  show(port, outline);
}

void draw_drag_outline(const EditArea* view, const QDRect& rect, bool erase_only, int16_t kind) {
  DragOutlineState& s = mutable_drag_outline_state();
  const bool view_kind = kind == kOutlineViewRect || kind == kOutlineViewOval;
  const bool known = view_kind || kind == kOutlineWindowRect || kind == kOutlineLine;
  OutlinePort port;
  if (view != nullptr) {
    port.window = view->window;
    port.clip = view->drawing;
  }

  if (s.shown != 0) {
    // Erasing: the overlay forgets the outline; the window content below is
    // as it was. Every kind leaves nothing shown afterwards.
    bw::platform::OutlineOverlay* overlay = bw::platform::GetOutlineOverlay();
    if (overlay != nullptr && port.window != nullptr) overlay->Clear(port.window);
    s.shown = 0;
  }
  if (erase_only || !known) return;
  if (view_kind && !shows_a_canvas(view)) return;

  switch (kind) {
    case kOutlineWindowRect:
      draw_outline_rect(port, rect);
      break;
    case kOutlineViewRect:
      draw_outline_view_rect(port, view, rect);
      break;
    case kOutlineViewOval:
      draw_outline_view_oval(port, view, rect);
      break;
    default:
      draw_outline_line(port, rect);
      break;
  }
  s.last_outline = rect;
  s.shown = 1;
}
