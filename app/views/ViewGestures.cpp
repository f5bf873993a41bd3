#include "app/views/ViewGestures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/brushes/BrushDabPreview.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/render/ViewDraw.h"
#include "app/services/DataSourceBridge.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocWindow.h"
#include "app/views/ViewZoom.h"
#include "platform/os/clock.h"
#include "platform/toolbox/display.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/overlay.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window.h"

namespace bp = bw::platform;

namespace bw::views {
namespace view_gestures_detail {

constexpr int32_t kOne = 0x10000;
constexpr int32_t kMaxScale = 16 * kOne;
constexpr int32_t kMinScale = kOne / 100;
constexpr int32_t kCreatorMaxScale = 8 * kOne;
constexpr int32_t kCreatorMinScale = kOne / 4;

ZoomRectangleState& rectangle() {
  static ZoomRectangleState s;
  return s;
}

LongPoint fixed_view_point(int32_t h, int32_t v) {
  return LongPoint{h * kOne, v * kOne};
}

// The bounding box of two view points, the larger corner + 1.
QDRect box_of(const LongPoint& a, const LongPoint& b) {
  const int32_t ah = a.x >> 16, av = a.y >> 16, bh = b.x >> 16, bv = b.y >> 16;
  return QDRect{int16_t(std::min(av, bv)), int16_t(std::min(ah, bh)), int16_t(std::max(av, bv) + 1),
                int16_t(std::max(ah, bh) + 1)};
}

void set_slider_from_scale(canvas& c) {
  c.view_layout.zoom_slider_value =
      int32_t(std::log10(double(c.view_scale) / kOne) * 65536.0 + 0.5);
}

// The view laid out again after a zoom: the scroll bars, the surround and
// the whole picture queued for drawing, the title with the new percentage.
void redraw_after_zoom(BwrkEditArea& area) {
  canvas& c = *area.document;
  set_slider_from_scale(c);
  EditAreaUpdateTransform(area);
  if (BwrkDocWindow* window = FindViewDocWindow(area)) UpdateDocScrollBars(*window);
  area.DrawBackground();
  const QDRect whole{0, 0, c.height, c.width};
  merge_view_update_rect(&c, &whole, nullptr);
  UpdateDocWindowTitle(area);
}

// Sets the scale, keeping the picture point under `at` (16.16 view) where
// it is.
void zoom_about(BwrkEditArea& area, int32_t scale, const LongPoint& at) {
  canvas& c = *area.document;
  const LongPoint before = EditAreaViewFxToPictureFx(area, at);
  c.view_scale = scale;
  set_canvas_view_transform(&c);
  const LongPoint after = EditAreaViewFxToPictureFx(area, at);
  c.picture_centre.x += before.x - after.x;
  c.picture_centre.y += before.y - after.y;
  set_canvas_view_transform(&c);
}

// The next smaller step of the ladder; below its last step the zoom goes
// on to its limit, as the wheel does.
int32_t smaller_step(BwrkEditArea& area) {
  const int32_t next = EditAreaNextZoomStep(area, false);
  return next < area.document->view_scale ? next : kMinScale;
}

// One step of the held zoom; false when the scale is at its limit.
bool continuous_step(BwrkEditArea& area, bool zoom_in, const LongPoint& previous,
                     const LongPoint& now) {
  canvas& c = *area.document;
  int32_t scale = 0;
  if (zoom_in) {
    if (c.view_scale >= kMaxScale) return false;
    scale = std::min(EditAreaNextZoomStep(area, true), kMaxScale);
  } else {
    if (c.view_scale <= kMinScale) return false;
    scale = std::max(smaller_step(area), kMinScale);
  }
  zoom_about(area, scale, now);
  // The picture follows the pointer while it moves.
  if (previous.x != now.x || previous.y != now.y) {
    const LongPoint from = EditAreaViewFxToPictureFx(area, previous);
    const LongPoint to = EditAreaViewFxToPictureFx(area, now);
    c.picture_centre.x += from.x - to.x;
    c.picture_centre.y += from.y - to.y;
  }
  redraw_after_zoom(area);
  return true;
}

void zoom_to_rectangle(BwrkEditArea& area, const QDRect& r) {
  if (r.right - r.left < kMinimumZoomRectangle && r.bottom - r.top < kMinimumZoomRectangle) return;
  canvas& c = *area.document;
  const QDPoint a = EditAreaViewToPicture(area, QDPoint{r.top, r.left});
  const QDPoint b = EditAreaViewToPicture(area, QDPoint{r.bottom, r.right});
  const int32_t left = std::min(a.h, b.h), right = std::max(a.h, b.h);
  const int32_t top = std::min(a.v, b.v), bottom = std::max(a.v, b.v);
  // A band thinner than one picture pixel counts as one: the division
  // below needs a size.
  const int32_t w = std::max(1, right - left), h = std::max(1, bottom - top);
  const double view_w = c.view_bounds.right - c.view_bounds.left;
  const double view_h = c.view_bounds.bottom - c.view_bounds.top;
  double scale = std::min({16.0, view_h / h, view_w / w});
  scale = std::max(scale, 0.01);
  const QDPoint centre{int16_t((top + bottom) / 2), int16_t((left + right) / 2)};
  set_view_scale(int32_t(scale * 65536.0 + 0.5), &area, true, &centre, false);
}

void click_zoom(BwrkEditArea& area, bool zoom_in, const LongPoint& at) {
  canvas& c = *area.document;
  const int32_t limit = click_zoom_limit(area, zoom_in);
  int32_t scale = 0;
  if (zoom_in) {
    if (c.view_scale >= kMaxScale) return;
    scale = std::min(EditAreaNextZoomStep(area, true), limit);
  } else {
    if (c.view_scale <= kMinScale) return;
    scale = std::max(smaller_step(area), limit);
  }
  if (scale == c.view_scale) return;
  zoom_about(area, scale, at);
  redraw_after_zoom(area);
  publish_zoom_step();
  notify_data_source_flag(kSourceViewChanged, false);
  brush_ghost_outdated();
}

enum class Mode { kUndecided, kRectangle, kContinuous };

// The next poll of the button, at most a tick apart. A window system's
// driver would otherwise wait for the pointer to move, and a held, resting
// button has to keep zooming: with the button down and nothing pending the
// poll waits one frame and answers "timed out" where the pointer rests.
int16_t poll_mouse(int32_t* h, int32_t* v, uint16_t* modifiers) {
  const bp::DisplayDriver* driver = bp::CurrentDisplayDriver();
  if (driver != nullptr && driver->connected() && bp::IsMouseButtonDown() &&
      bp::PendingPointerEventCount() == 0) {
    driver->present();
    driver->wait_input(bp::kDisplayWaitSliceMs);
    if (bp::PendingPointerEventCount() == 0) {
      bp::LastMouseLocation(h, v);
      *modifiers = bp::CurrentModifiers();
      return bp::kMouseTrackTimedOut;
    }
  }
  return bp::TrackMouseLocationWithTimeout(h, v, modifiers, 1);
}

}  // namespace view_gestures_detail

namespace vgd = view_gestures_detail;

const ZoomRectangleState& zoom_rectangle_state() {
  return vgd::rectangle();
}

int32_t click_zoom_limit(const BwrkEditArea& view, bool zoom_in) {
  const bool creator = view.GetEventDelegate() != nullptr;
  if (zoom_in) return creator ? vgd::kCreatorMaxScale : vgd::kMaxScale;
  return creator ? vgd::kCreatorMinScale : vgd::kMinScale;
}

void draw_zoom_rectangle(BwrkEditArea& view) {
  ZoomRectangleState& s = vgd::rectangle();
  s.drawn = !s.drawn;
  bp::OutlineOverlay* overlay = bp::GetOutlineOverlay();
  if (overlay == nullptr || view.platform_window() == nullptr) return;
  if (!s.drawn) {
    overlay->Clear(view.platform_window());
    return;
  }
  const LongRect& b = *view.GetBounds();
  bp::OverlayOutline outline;
  outline.kind = bp::OverlayOutline::Kind::kFrame;
  outline.frame = bp::OverlayRect{s.rect.left, s.rect.top, s.rect.right, s.rect.bottom};
  overlay->Show(view.platform_window(), bp::OverlayRect{b.left, b.top, b.right, b.bottom}, outline);
}

void track_zoom_drag(const DocEventContext& context, bool zoom_in) {
  BwrkEditArea* area = AsBwrkEditArea(context.view);
  if (area == nullptr || area->document == nullptr) return;
  ZoomRectangleState& s = vgd::rectangle();
  s = ZoomRectangleState{};
  s.start = vgd::fixed_view_point(context.where.h, context.where.v);
  s.current = s.start;
  const uint32_t deadline = bp::TickCount() + kZoomDecisionTicks;
  vgd::Mode mode = vgd::Mode::kUndecided;
  bool zoomed = false;
  LongPoint previous = s.start;
  const bp::WindowRef window = area->platform_window();
  // The press is where the mouse was last seen: a poll that finds nothing
  // pending answers from there.
  int32_t press_h = context.where.h, press_v = context.where.v;
  bp::LocalToGlobal(window, &press_h, &press_v);
  bp::set_last_mouse_location(press_h, press_v);
  for (;;) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t result = vgd::poll_mouse(&h, &v, &modifiers);
    bp::GlobalToLocal(window, &h, &v);
    const LongPoint now = vgd::fixed_view_point(h, v);
    if (mode == vgd::Mode::kRectangle) {
      if (now.x != s.current.x || now.y != s.current.y) {
        s.current = now;
        if (s.drawn) draw_zoom_rectangle(*area);
        s.rect = vgd::box_of(s.start, s.current);
        draw_zoom_rectangle(*area);
      }
    } else if (mode == vgd::Mode::kUndecided && bp::TickCount() < deadline) {
      if (std::abs(now.x - s.start.x) > kZoomDragThreshold * vgd::kOne ||
          std::abs(now.y - s.start.y) > kZoomDragThreshold * vgd::kOne) {
        mode = vgd::Mode::kRectangle;
        set_document_cursor(kCursorZoomRectangle);
        s.current = now;
        s.rect = vgd::box_of(s.start, s.current);
        draw_zoom_rectangle(*area);
      }
    } else if (result != bp::kMouseTrackReleased) {
      mode = vgd::Mode::kContinuous;
      if (vgd::continuous_step(*area, zoom_in, previous, now)) zoomed = true;
    }
    previous = now;
    notify_data_source_flag(kSourceViewChanged, false);
    brush_ghost_outdated();
    if (result == bp::kMouseTrackReleased) break;
  }
  if (mode == vgd::Mode::kRectangle) {
    if (s.drawn) draw_zoom_rectangle(*area);
    vgd::zoom_to_rectangle(*area, s.rect);
  } else if (!zoomed && mode == vgd::Mode::kUndecided) {
    vgd::click_zoom(*area, zoom_in, s.start);
  }
}

void reset_view_gestures_for_tests() {
  vgd::rectangle() = ZoomRectangleState{};
}

}  // namespace bw::views
