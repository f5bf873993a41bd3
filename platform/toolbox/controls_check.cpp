#include <cstring>

#include "platform/toolbox/controls.h"

namespace bw::platform {

namespace {

OSStatus make_two_state(ControlKind kind, Window* window, const QDRect* bounds,
                        const std::wstring* title, int32_t initial_value, bool auto_toggle,
                        Control** out) {
  if (out == nullptr || bounds == nullptr) return kParamErr;
  // The push button's maker places the control in the window's tree; the
  // kind and the range are what make it a two-state control.
  const OSStatus status = CreatePushButtonControl(window, bounds, title, out);
  if (status != kNoErr) return status;
  Control* control = *out;
  control->kind = kind;
  control->maximum = 1;
  control->value = initial_value != 0 ? 1 : 0;
  control->auto_toggle = auto_toggle;
  return kNoErr;
}

}  // namespace

OSStatus CreateCheckBoxControl(Window* window, const QDRect* bounds, const std::wstring* title,
                               int32_t initial_value, bool auto_toggle, Control** out) {
  return make_two_state(ControlKind::kCheckBox, window, bounds, title, initial_value, auto_toggle,
                        out);
}

OSStatus CreateRadioButtonControl(Window* window, const QDRect* bounds, const std::wstring* title,
                                  int32_t initial_value, bool auto_toggle, Control** out) {
  return make_two_state(ControlKind::kRadioButton, window, bounds, title, initial_value,
                        auto_toggle, out);
}

OSStatus SetControlTitle(Control* control, const std::wstring& title) {
  if (control == nullptr) return kParamErr;
  control->title = title;
  ++control->redraw_requests;
  return kNoErr;
}

void ActivateControl(Control* control) {
  EnableControl(control);
}

void DeactivateControl(Control* control) {
  DisableControl(control);
}

OSStatus track_two_state_control(Window* window, Control* control) {
  if (window == nullptr || control == nullptr) return kParamErr;
  while (StillDown()) {
  }
  QDPoint up{};
  GetWindowMouse(window, &up);
  if (!qd_rect_contains(control->bounds, up.h, up.v)) return kNoErr;
  if (control->auto_toggle) {
    EventRef ask = nullptr;
    CreateEvent(kEventClassControl, kEventControlGetAutoToggleValue, &ask);
    SetEventParameter(ask, kEventParamDirectObject, typeControlRef, control);
    const OSStatus answer = SendEventToEventTarget(ask, GetControlEventTarget(control));
    ReleaseEvent(ask);
    if (answer == kEventNotHandledErr) {
      const int32_t next = control->kind == ControlKind::kRadioButton ? 1 : !control->value;
      SetControl32BitValue(control, next);
    }
  }
  EventRef hit_event = nullptr;
  CreateEvent(kEventClassControl, kEventControlHit, &hit_event);
  SetEventParameter(hit_event, kEventParamDirectObject, typeControlRef, control);
  SendEventToEventTarget(hit_event, GetControlEventTarget(control));
  ReleaseEvent(hit_event);
  return kNoErr;
}

}  // namespace bw::platform
