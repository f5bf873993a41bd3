#include "platform/toolbox/window_handler.h"

#include <algorithm>
#include <cstdint>

#include "platform/toolbox/display.h"
#include "platform/toolbox/tablet.h"
#include "platform/toolbox/window_classes.h"

namespace bw::platform {
namespace window_handler_detail {

// The window is still there: a handler may have disposed of it.
bool alive(WindowRef window) {
  const auto& order = WindowOrder();
  return std::find(order.begin(), order.end(), window) != order.end();
}

QDRect qd_of(const RegionRect& r) {
  return QDRect{clamp_to_int16(r.top), clamp_to_int16(r.left), clamp_to_int16(r.bottom),
                clamp_to_int16(r.right)};
}

RegionRect region_of(const QDRect& r) {
  return RegionRect{r.left, r.top, r.right, r.bottom};
}

// Keeps the title bar below the main display's menu bar and a strip of the
// window on the desktop, so the window can always be taken back.
RegionRect constrained(WindowRef window, RegionRect r) {
  if ((window->attributes & kWindowNoConstrainAttribute) != 0) return r;
  constexpr int32_t kStrip = 20;
  const RegionRect desk = DesktopBounds();
  const RegionRect& main = Displays()[MainDisplayIndex()].bounds;
  const int32_t title = window_title_bar_height(window);
  int32_t dh = 0, dv = 0;
  if (r.top - title < main.top + MenuBarHeight()) dv = main.top + MenuBarHeight() - (r.top - title);
  if (r.top - title + dv > desk.bottom - kStrip) dv = desk.bottom - kStrip - (r.top - title);
  if (r.left > desk.right - kStrip) dh = desk.right - kStrip - r.left;
  if (r.right < desk.left + kStrip) dh = desk.left + kStrip - r.right;
  return {r.left + dh, r.top + dv, r.right + dh, r.bottom + dv};
}

void send_bounds_event(WindowRef window, uint32_t kind, QDRect* bounds, const QDRect& previous,
                       uint32_t attributes) {
  EventRef event = nullptr;
  if (CreateEvent(kEventClassWindow, kind, &event) != kNoErr) return;
  SetEventParameter(event, kEventParamDirectObject, typeWindowRef, window);
  SetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, *bounds);
  SetEventParameter(event, kEventParamPreviousBounds, typeQDRectangle, previous);
  SetEventParameter(event, kEventParamAttributes, typeUInt32, attributes);
  SendEventToEventTarget(event, GetWindowEventTarget(window));
  GetEventParameter(event, kEventParamCurrentBounds, typeQDRectangle, bounds);
  ReleaseEvent(event);
}

// Proposes `next` (changing), takes what the handlers left and tells them
// (changed). False when nothing changed or the window went.
bool change_bounds(WindowRef window, RegionRect next, uint32_t attributes) {
  const QDRect previous = qd_of(window->bounds);
  QDRect proposed = qd_of(next);
  send_bounds_event(window, kEventWindowBoundsChanging, &proposed, previous, attributes);
  if (!alive(window)) return false;
  next = region_of(proposed);
  if (next == window->bounds) return false;
  const RegionRect before = window->bounds;
  const int32_t w = next.right - next.left, h = next.bottom - next.top;
  if (w != before.right - before.left || h != before.bottom - before.top) {
    attributes |= kWindowBoundsChangeSizeChanged;
    SizeWindow(window, clamp_to_int16(w), clamp_to_int16(h), true);
  }
  if (next.left != before.left || next.top != before.top) {
    attributes |= kWindowBoundsChangeOriginChanged;
    MoveWindow(window, clamp_to_int16(next.left), clamp_to_int16(next.top), false);
  }
  QDRect now = qd_of(window->bounds);
  send_bounds_event(window, kEventWindowBoundsChanged, &now, previous, attributes);
  return true;
}

// The next move of the mouse, one at a time so that every queued move is a
// step of the drag, and whether the button is still down. On a display it
// waits for the next move or the release.
bool follow_mouse(QDPoint* now) {
  wait_for_display_pointer_input();
  constexpr QDPoint kNowhere{INT16_MIN, INT16_MIN};
  bool down = WaitMouseMoved(kNowhere);
  if (!down) down = StillDown();
  GetGlobalMouse(now);
  return down;
}

}  // namespace window_handler_detail

namespace whd = window_handler_detail;

OSStatus SetWindowResizeLimits(WindowRef window, const WindowSizeLimit* minimum,
                               const WindowSizeLimit* maximum) {
  if (window == nullptr) return kParamErr;
  const WindowSizeLimit low =
      minimum != nullptr ? *minimum : WindowSizeLimit{window->min_width, window->min_height};
  const WindowSizeLimit high =
      maximum != nullptr ? *maximum : WindowSizeLimit{window->max_width, window->max_height};
  if (low.width < 1 || low.height < 1 || high.width < low.width || high.height < low.height)
    return kParamErr;
  window->min_width = low.width;
  window->min_height = low.height;
  window->max_width = high.width;
  window->max_height = high.height;
  return kNoErr;
}

OSStatus GetWindowResizeLimits(WindowRef window, WindowSizeLimit* minimum,
                               WindowSizeLimit* maximum) {
  if (window == nullptr) return kParamErr;
  if (minimum != nullptr) *minimum = {window->min_width, window->min_height};
  if (maximum != nullptr) *maximum = {window->max_width, window->max_height};
  return kNoErr;
}

bool track_window_drag(WindowRef window, QDPoint start) {
  if (window == nullptr) return false;
  const RegionRect origin = window->bounds;
  QDPoint last = start, now = start;
  bool moved = false;
  for (bool down = true; down;) {
    down = whd::follow_mouse(&now);
    if (now == last) continue;
    last = now;
    const int32_t dh = now.h - start.h, dv = now.v - start.v;
    const RegionRect next = whd::constrained(
        window, {origin.left + dh, origin.top + dv, origin.right + dh, origin.bottom + dv});
    moved = whd::change_bounds(window, next, kWindowBoundsChangeUserDrag) || moved;
    if (!whd::alive(window)) return moved;
  }
  return moved;
}

bool track_window_grow(WindowRef window, QDPoint start) {
  if (window == nullptr) return false;
  const RegionRect origin = window->bounds;
  const bool live = (window->attributes & kWindowLiveResizeAttribute) != 0;
  QDPoint last = start, now = start;
  bool changed = false;
  const auto proposal = [&] {
    const int32_t w = std::clamp(origin.right - origin.left + now.h - start.h, window->min_width,
                                 std::max(window->min_width, window->max_width));
    const int32_t h = std::clamp(origin.bottom - origin.top + now.v - start.v, window->min_height,
                                 std::max(window->min_height, window->max_height));
    return RegionRect{origin.left, origin.top, origin.left + w, origin.top + h};
  };
  for (bool down = true; down;) {
    down = whd::follow_mouse(&now);
    if (now == last || !live) continue;
    last = now;
    changed = whd::change_bounds(window, proposal(), kWindowBoundsChangeUserResize) || changed;
    if (!whd::alive(window)) return changed;
  }
  if (!live && now != start)
    changed = whd::change_bounds(window, proposal(), kWindowBoundsChangeUserResize);
  return changed;
}

bool track_window_close_box(WindowRef window) {
  if (window == nullptr) return false;
  QDPoint now{};
  while (whd::follow_mouse(&now)) {
  }
  return window_part_at(window, now.h, now.v) == kInGoAway;
}

OSStatus send_window_close(WindowRef window) {
  if (window == nullptr) return kParamErr;
  EventRef event = nullptr;
  if (CreateEvent(kEventClassWindow, kEventWindowClose, &event) != kNoErr) return kParamErr;
  SetEventParameter(event, kEventParamDirectObject, typeWindowRef, window);
  const OSStatus status = SendEventToEventTarget(event, GetWindowEventTarget(window));
  ReleaseEvent(event);
  return status;
}

OSStatus standard_window_frame_event(WindowRef window, EventRef event) {
  if (window == nullptr || event == nullptr) return kEventNotHandledErr;
  const uint32_t event_class = GetEventClass(event), kind = GetEventKind(event);
  if (event_class == kEventClassWindow && kind == kEventWindowClose) {
    // Palettes and flyouts stay with their owners, who show them again.
    const int16_t c = window->window_class;
    if (c == kFloatingWindowClass || c == kUtilityWindowClass)
      HideWindow(window);
    else
      DisposeWindow(window);
    return kNoErr;
  }
  if (event_class != kEventClassMouse || kind != kEventMouseDown) return kEventNotHandledErr;
  HIPoint global{};
  if (GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, &global) != kNoErr)
    return kEventNotHandledErr;
  const QDPoint start{clamp_to_int16(int32_t(global.y)), clamp_to_int16(int32_t(global.x))};
  switch (window_part_at(window, start.h, start.v)) {
    case kInDrag: {
      uint32_t modifiers = 0;
      GetEventParameter(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
      // Command-drag moves a window without bringing it forward.
      if ((modifiers & kModifierCommand) == 0) SelectWindow(window);
      track_window_drag(window, start);
      return kNoErr;
    }
    case kInGrow:
      if ((window->attributes & kWindowResizableAttribute) == 0) return kEventNotHandledErr;
      track_window_grow(window, start);
      return kNoErr;
    case kInGoAway:
      if (track_window_close_box(window)) send_window_close(window);
      return kNoErr;
    default:
      return kEventNotHandledErr;
  }
}

}  // namespace bw::platform
