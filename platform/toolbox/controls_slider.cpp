#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/toolbox/controls.h"
#include "platform/toolbox/controls_data.h"
#include "platform/toolbox/tablet.h"

namespace bw::platform {

namespace {

// Whole pixels: the thumb's centre is its left edge plus this.
constexpr int32_t kThumbHalf = kSliderThumbWidth / 2;

int32_t track_span(const Control* control) {
  return std::max(1, control->bounds.right - control->bounds.left - kSliderThumbWidth);
}

// The thumb's left edge in content coordinates for the present value.
int32_t thumb_left(const Control* control) {
  const int64_t range = int64_t(control->maximum) - control->minimum;
  const int64_t offset = int64_t(control->value) - control->minimum;
  const int64_t along = range > 0 ? offset * track_span(control) / range : 0;
  return control->bounds.left + static_cast<int32_t>(along);
}

// The value whose thumb centre lies at h (kept within the range).
int32_t value_at(const Control* control, int32_t h) {
  const double along = double(h - control->bounds.left - kThumbHalf);
  const double fraction = std::clamp(along / track_span(control), 0.0, 1.0);
  const double range = double(control->maximum) - control->minimum;
  return static_cast<int32_t>(std::llround(control->minimum + fraction * range));
}

void step(Control* control, int16_t part) {
  if (control->live_tracking && control->action != nullptr) control->action(control, part);
}

// One page toward h; false once the thumb is under h.
bool page_toward(Control* control, int32_t h) {
  const int32_t left = thumb_left(control);
  if (h >= left && h < left + kSliderThumbWidth) return false;
  const int64_t page = std::max<int64_t>(1, (int64_t(control->maximum) - control->minimum) / 10);
  const int64_t target = h < left ? int64_t(control->value) - page : int64_t(control->value) + page;
  SetControl32BitValue(control,
                       static_cast<int32_t>(std::clamp<int64_t>(target, INT32_MIN, INT32_MAX)));
  step(control, h < left ? kControlPageUpPart : kControlPageDownPart);
  return true;
}

// Takes exactly one pending dragged event into the mouse location; false at
// a pending mouse-up or with nothing pending.
bool next_drag() {
  const std::optional<PointerEvent> next = PeekPendingMouseEvent(kMouseDragged, kMouseUp);
  if (!next || next->kind == kMouseUp) return false;
  QDPoint before{};
  GetGlobalMouse(&before);
  WaitMouseMoved(before);
  return true;
}

}  // namespace

OSStatus CreateSliderControl(Window* window, const QDRect* bounds, int32_t value, int32_t minimum,
                             int32_t maximum, int16_t orientation, uint16_t tick_marks,
                             bool live_tracking, ControlActionProc action, ControlRef* out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  ControlRef control = nullptr;
  CreateUserPaneControl(window, bounds, 0, &control);
  control->kind = ControlKind::kSlider;
  control->minimum = minimum;
  control->maximum = std::max(minimum, maximum);
  control->thumb = orientation;
  control->tick_marks = tick_marks;
  control->live_tracking = live_tracking;
  control->action = action;
  control->value = minimum;
  SetControl32BitValue(control, value);
  *out = control;
  return kNoErr;
}

OSStatus GetBestControlRect(ControlRef control, QDRect* best, int16_t* baseline) {
  if (control == nullptr || best == nullptr) return kParamErr;
  if (baseline != nullptr) *baseline = 0;
  *best = control->bounds;
  if (control->kind == ControlKind::kEditText) edit_text_best_rect(control, best);
  if (control->kind == ControlKind::kPopupButton) popup_button_best_rect(control, best);
  if (control->kind == ControlKind::kSlider)
    best->bottom = static_cast<int16_t>(
        best->top + (control->tick_marks > 0 ? kSliderBestHeightWithTicks : kSliderBestHeight));
  return kNoErr;
}

OSStatus set_control_size_data(ControlRef control, int16_t part, size_t size, const void* data) {
  if (control == nullptr || data == nullptr || part != kControlEntireControl ||
      size != sizeof(int16_t))
    return kParamErr;
  int16_t value = 0;
  std::memcpy(&value, data, sizeof value);
  if (value != kControlSizeNormal && value != kControlSizeSmall && value != kControlSizeMini)
    return kParamErr;
  control->size = value;
  return kNoErr;
}

OSStatus get_control_size_data(ControlRef control, int16_t part, size_t size, void* data,
                               size_t* actual) {
  if (control == nullptr || part != kControlEntireControl) return kParamErr;
  if (actual != nullptr) *actual = sizeof(int16_t);
  if (data == nullptr) return kNoErr;
  if (size < sizeof(int16_t)) return kParamErr;
  std::memcpy(data, &control->size, sizeof(int16_t));
  return kNoErr;
}

void track_slider(Window* window, ControlRef control, QDPoint where) {
  if (control == nullptr || control->kind != ControlKind::kSlider) return;
  const int32_t left = thumb_left(control);
  if (where.h >= left && where.h < left + kSliderThumbWidth) {
    // The thumb keeps its offset under the mouse.
    const int32_t grip = where.h - (left + kThumbHalf);
    while (next_drag()) {
      QDPoint now{};
      GetWindowMouse(window, &now);
      SetControl32BitValue(control, value_at(control, now.h - grip));
      step(control, kControlSliderThumbPart);
    }
    return;
  }
  int32_t h = where.h;
  page_toward(control, h);
  while (next_drag()) {
    QDPoint now{};
    GetWindowMouse(window, &now);
    h = now.h;
    page_toward(control, h);
  }
}

}  // namespace bw::platform
