#include "platform/toolbox/window_classes.h"

#include <string>

#include "platform/os/forks.h"

namespace bw::platform {

namespace window_classes_detail {

void send_activation(WindowRef window, bool active) {
  EventRef event = nullptr;
  if (CreateEvent(kEventClassWindow, active ? kEventWindowActivated : kEventWindowDeactivated,
                  &event) != kNoErr)
    return;
  SetEventParameter(event, kEventParamDirectObject, typeWindowRef, window);
  SendEventToEventTarget(event, GetWindowEventTarget(window));
  ReleaseEvent(event);
}

bool is_known(WindowRef window) {
  if (window == nullptr) return false;
  for (WindowRef w : WindowOrder())
    if (w == window) return true;
  return false;
}

}  // namespace window_classes_detail

OSStatus SendEventToEventTargetWithOptions(EventRef event, EventTargetRef target, uint32_t) {
  return SendEventToEventTarget(event, target);
}

OSStatus CreateNewWindow(int16_t window_class, uint32_t attributes, const QDRect* content_bounds,
                         WindowRef* out) {
  if (content_bounds == nullptr || out == nullptr) return kParamErr;
  // An overlay has no frame at all.
  const bool titled =
      (attributes & kWindowNoTitleBarAttribute) == 0 && window_class != kOverlayWindowClass;
  *out = NewWindow(
      {content_bounds->left, content_bounds->top, content_bounds->right, content_bounds->bottom},
      "", false, titled ? 0 : kPlainWindowDefinition, true,
      titled && (attributes & kWindowCloseBoxAttribute) != 0, 0);
  SetWindowClass(*out, window_class);
  (*out)->attributes = attributes;
  return kNoErr;
}

OSStatus ChangeWindowAttributes(WindowRef window, uint32_t set, uint32_t clear) {
  if (window == nullptr) return kParamErr;
  window->attributes = (window->attributes | set) & ~clear;
  window->has_close_box =
      window_title_bar_height(window) > 0 && (window->attributes & kWindowCloseBoxAttribute) != 0;
  return kNoErr;
}

uint32_t GetWindowAttributes(WindowRef window) {
  return window != nullptr ? window->attributes : 0;
}

OSStatus SetWindowTitleWithCFString(WindowRef window, const PlatformString& title) {
  if (window == nullptr || title.isBogus()) return kParamErr;
  std::string utf8;
  title.toUTF8String(utf8);
  window->title = utf8;
  return kNoErr;
}

OSStatus SetThemeWindowBackground(WindowRef window, int16_t brush, bool update) {
  if (window == nullptr) return kParamErr;
  window->theme_background = brush;
  if (update) InvalWindowRegion(window, Region(window->bounds));
  return kNoErr;
}

void MoveWindow(WindowRef window, int16_t h, int16_t v, bool front) {
  if (window == nullptr) return;
  RegionRect& b = window->bounds;
  const int32_t width = b.right - b.left, height = b.bottom - b.top;
  b = {h, v, h + width, v + height};
  if (front) SelectWindow(window);
}

void SizeWindow(WindowRef window, int16_t width, int16_t height, bool update) {
  if (window == nullptr) return;
  RegionRect& b = window->bounds;
  b.right = b.left + width;
  b.bottom = b.top + height;
  if (update) InvalWindowRegion(window, Region(b));
}

OSStatus GetWindowBounds(WindowRef window, uint16_t region, QDRect* out) {
  if (window == nullptr || out == nullptr) return kParamErr;
  const RegionRect& b = window->bounds;
  const int32_t title = region == kWindowStructureRgn ? window_title_bar_height(window) : 0;
  *out = QDRect{int16_t(b.top - title), int16_t(b.left), int16_t(b.bottom), int16_t(b.right)};
  return kNoErr;
}

WindowRef GetFrontWindowOfClass(int16_t window_class, bool must_be_visible) {
  for (WindowRef w : WindowOrder())
    if (w->window_class == window_class && (w->visible || !must_be_visible)) return w;
  return nullptr;
}

OSStatus ActivateWindow(WindowRef window, bool activate) {
  if (!window_classes_detail::is_known(window)) return kParamErr;
  if (!activate) {
    if (!window->active) return kNoErr;
    window->active = false;
    window_classes_detail::send_activation(window, false);
    return kNoErr;
  }
  if (window->active) return kNoErr;
  // A handler of the deactivation may dispose of other windows: look again
  // after each one.
  for (bool again = true; again;) {
    again = false;
    for (WindowRef w : WindowOrder()) {
      if (w == window || !w->active) continue;
      w->active = false;
      window_classes_detail::send_activation(w, false);
      again = true;
      break;
    }
  }
  if (!window_classes_detail::is_known(window)) return kParamErr;
  window->active = true;
  window_classes_detail::send_activation(window, true);
  return kNoErr;
}

bool IsWindowActive(WindowRef window) {
  return window != nullptr && window->active;
}

}  // namespace bw::platform
