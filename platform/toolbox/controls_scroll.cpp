#include "platform/toolbox/controls_scroll.h"

#include <algorithm>
#include <cstdint>

#include "platform/os/clock.h"
#include "platform/toolbox/controls.h"
#include "platform/toolbox/controls_data.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

ScrollBarGeometry scroll_bar_geometry(const Control* control) {
  ScrollBarGeometry g;
  const int32_t w = int32_t(control->bounds.right) - control->bounds.left;
  const int32_t h = int32_t(control->bounds.bottom) - control->bounds.top;
  g.vertical = h >= w;
  g.length = std::max(0, g.vertical ? h : w);
  g.thickness = std::max(0, g.vertical ? w : h);
  g.arrow = std::min(g.thickness, g.length / 2);
  g.track_start = g.arrow;
  g.track_end = g.length - g.arrow;
  const int32_t track = g.track_end - g.track_start;
  const bool live = control->hilite != kControlInactivePart && control->maximum > control->minimum;
  // A track too short for a square thumb shows none: the arrows still step.
  g.thumb_length = live && track >= g.thickness ? g.thickness : 0;
  if (g.thumb_length > 0) {
    const int64_t range = int64_t(control->maximum) - control->minimum;
    const int64_t offset = int64_t(control->value) - control->minimum;
    g.thumb_start = g.track_start + int32_t(offset * (track - g.thumb_length) / range);
  }
  return g;
}

namespace {

// The position along the bar of a content point.
int32_t along(const Control* control, const ScrollBarGeometry& g, QDPoint where) {
  return g.vertical ? where.v - control->bounds.top : where.h - control->bounds.left;
}

// The value whose thumb starts at `start` along the bar (kept in range).
int32_t value_at(const Control* control, const ScrollBarGeometry& g, int32_t start) {
  const int32_t span = g.track_end - g.track_start - g.thumb_length;
  if (span <= 0) return control->minimum;
  const int64_t range = int64_t(control->maximum) - control->minimum;
  const int64_t offset = std::clamp<int64_t>(start - g.track_start, 0, span);
  // Rounded to the nearest value, so a thumb put back where it was keeps its value.
  return int32_t(control->minimum + (offset * range + span / 2) / span);
}

QDPoint window_point(Window* window, int32_t h, int32_t v) {
  GlobalToLocal(window, &h, &v);
  return QDPoint{clamp_to_int16(v), clamp_to_int16(h)};
}

void track_thumb(ControlRef control, QDPoint where, ControlActionProc action) {
  const ScrollBarGeometry start = scroll_bar_geometry(control);
  const int32_t grip = along(control, start, where) - start.thumb_start;
  // The mouse is at the press point: a release read before any movement
  // gives the last location the queue knew, which a press that came by
  // another path (a played or posted click) left elsewhere, and the thumb
  // jumped there.
  int32_t pressed_h = where.h, pressed_v = where.v;
  LocalToGlobal(control->owner, &pressed_h, &pressed_v);
  set_last_mouse_location(pressed_h, pressed_v);
  HiliteControl(control, kControlIndicatorPart);
  for (;;) {
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t answer = TrackMouseLocation(&h, &v, &modifiers);
    const QDPoint now = window_point(control->owner, h, v);
    const int32_t before = control->value;
    SetControl32BitValue(control, value_at(control, start, along(control, start, now) - grip));
    if (control->value != before && action != nullptr) action(control, kControlIndicatorPart);
    if (answer == kMouseTrackReleased) break;
    if (!IsValidControlHandle(control)) return;  // the action took it away
  }
  HiliteControl(control, 0);
}

int16_t track_repeating_part(ControlRef control, int16_t part, QDPoint where,
                             ControlActionProc action) {
  HiliteControl(control, part);
  if (action != nullptr) action(control, part);
  bool inside = true;
  uint32_t timeout = kScrollRepeatDelay;
  for (;;) {
    if (!IsValidControlHandle(control)) return kControlNoPart;
    const uint32_t start = TickCount();
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t answer = TrackMouseLocationWithTimeout(&h, &v, &modifiers, timeout);
    const uint32_t spent = TickCount() - start;
    if (answer != kMouseTrackTimedOut) where = window_point(control->owner, h, v);
    // A page area shrinks as the thumb comes toward the mouse: asked anew.
    inside = TestControl(control, where) == part;
    HiliteControl(control, inside ? part : int16_t{0});
    if (answer == kMouseTrackReleased) break;
    if (answer == kMouseTrackTimedOut || spent >= timeout) {
      if (action != nullptr) action(control, inside ? part : kControlNoPart);
      timeout = kScrollRepeatTicks;
    } else {
      timeout -= spent;
    }
  }
  if (IsValidControlHandle(control) && control->hilite != kControlInactivePart)
    HiliteControl(control, 0);
  return inside ? part : kControlNoPart;
}

}  // namespace

ControlRef NewControl(Window* window, const QDRect* bounds, const unsigned char* title,
                      bool visible, int16_t value, int16_t minimum, int16_t maximum,
                      int16_t proc_id, int32_t reference) {
  if (window == nullptr || bounds == nullptr) return nullptr;
  if (proc_id != kScrollBarProc)
    return new_defined_control(window, bounds, title, visible, value, minimum, maximum, proc_id,
                               reference);
  ControlRef control = nullptr;
  if (CreateUserPaneControl(window, bounds, 0, &control) != kNoErr) return nullptr;
  control->kind = ControlKind::kScrollBar;
  control->proc_id = proc_id;
  if (title != nullptr)
    for (uint8_t i = 1; i <= title[0]; ++i) control->title.push_back(wchar_t(title[i]));
  control->minimum = minimum;
  control->maximum = std::max(minimum, maximum);
  control->value = std::clamp<int32_t>(value, control->minimum, control->maximum);
  control->reference = uintptr_t(uint32_t(reference));
  control->visible = visible;
  return control;
}

void HiliteControl(ControlRef control, int16_t hilite) {
  if (control == nullptr || control->hilite == hilite) return;
  control->hilite = hilite;
  ++control->redraw_requests;
}

int16_t GetControlHilite(ControlRef control) {
  return control != nullptr ? control->hilite : int16_t{0};
}

int32_t GetControlValue(ControlRef control) {
  return GetControl32BitValue(control);
}

int16_t TestControl(ControlRef control, QDPoint where) {
  if (control == nullptr || control->kind != ControlKind::kScrollBar || !control->visible ||
      control->hilite == kControlInactivePart ||
      !qd_rect_contains(control->bounds, where.h, where.v))
    return kControlNoPart;
  const ScrollBarGeometry g = scroll_bar_geometry(control);
  const int32_t at = along(control, g, where);
  if (at < g.track_start) return kControlUpButtonPart;
  if (at >= g.track_end) return kControlDownButtonPart;
  if (g.thumb_length == 0) return kControlNoPart;
  if (at < g.thumb_start) return kControlPageUpPart;
  if (at >= g.thumb_start + g.thumb_length) return kControlPageDownPart;
  return kControlIndicatorPart;
}

int16_t TrackControl(ControlRef control, QDPoint where, ControlActionProc action) {
  const int16_t part = TestControl(control, where);
  if (part == kControlNoPart) return part;
  if (part == kControlIndicatorPart) {
    track_thumb(control, where, action);
    return part;
  }
  return track_repeating_part(control, part, where, action);
}

}  // namespace bw::platform
