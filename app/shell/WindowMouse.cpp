#include "app/shell/WindowMouse.h"

#include <algorithm>

#include "app/palettes/WindowList.h"
#include "platform/toolbox/qd.h"
#include "platform/toolbox/window_classes.h"

namespace Quarn::Brushwerk::Shell {
namespace window_mouse_detail {

namespace pf = bw::platform;

struct PressState {
  pf::WindowRef pressed = nullptr;  // the window holding the press
  pf::WindowRef last_window = nullptr;
  uint32_t last_down_tick = 0;
  uint32_t click_count = 0;
};

PressState& press_state() {
  static PressState state;
  return state;
}

// The press's window, or null once that window is gone.
pf::WindowRef pressed_window() {
  PressState& s = press_state();
  const auto& order = pf::WindowOrder();
  if (s.pressed != nullptr && std::find(order.begin(), order.end(), s.pressed) == order.end())
    s = PressState{};
  return s.pressed;
}

}  // namespace window_mouse_detail

namespace wmd = window_mouse_detail;

bool send_window_mouse_down(bw::platform::WindowRef window,
                            const bw::platform::EventRecord& event) {
  namespace pf = bw::platform;
  if (window == nullptr || get_window_object(window) != nullptr) return false;
  wmd::PressState& s = wmd::press_state();
  // Presses in one window within the double-click time count up.
  const bool again = window == s.last_window && s.click_count > 0 &&
                     event.when - s.last_down_tick <= pf::GetDblTime();
  s.click_count = again ? s.click_count + 1 : 1;
  s.last_window = window;
  s.last_down_tick = event.when;
  s.pressed = window;
  pf::SendMouseEventToWindow(window, pf::kEventMouseDown, event.h, event.v, s.click_count,
                             event.modifiers);
  return true;
}

bool send_window_mouse_up(const bw::platform::EventRecord& event) {
  namespace pf = bw::platform;
  pf::WindowRef window = wmd::pressed_window();
  if (window == nullptr) return false;
  wmd::PressState& s = wmd::press_state();
  s.pressed = nullptr;
  pf::SendMouseEventToWindow(window, pf::kEventMouseUp, event.h, event.v, s.click_count,
                             event.modifiers);
  return true;
}

bool send_window_mouse_dragged(const bw::platform::EventRecord& event) {
  namespace pf = bw::platform;
  pf::WindowRef window = wmd::pressed_window();
  if (window == nullptr) return false;
  const wmd::PressState& s = wmd::press_state();
  pf::SendMouseEventToWindow(window, pf::kEventMouseDragged, event.h, event.v, s.click_count,
                             event.modifiers);
  return true;
}

bool send_window_mouse_moved(const bw::platform::EventRecord& event) {
  namespace pf = bw::platform;
  if (wmd::pressed_window() != nullptr) return false;
  pf::WindowRef window = nullptr;
  if (pf::FindWindow(event.h, event.v, &window) != pf::kInContent || window == nullptr ||
      get_window_object(window) != nullptr)
    return false;
  pf::SendMouseEventToWindow(window, pf::kEventMouseMoved, event.h, event.v, 0, event.modifiers);
  pf::EventRef change = nullptr;
  if (pf::CreateEvent(pf::kEventClassWindow, pf::kEventWindowCursorChange, &change) != pf::kNoErr)
    return true;
  int32_t h = event.h, v = event.v;
  pf::GlobalToLocal(window, &h, &v);
  pf::SetEventParameter(change, pf::kEventParamDirectObject, pf::typeWindowRef, window);
  pf::SetEventParameter(change, pf::kEventParamWindowMouseLocation, pf::typeQDPoint,
                        QDPoint{pf::clamp_to_int16(v), pf::clamp_to_int16(h)});
  pf::SetEventParameter(change, pf::kEventParamKeyModifiers, pf::typeUInt32,
                        uint32_t(event.modifiers));
  pf::SendEventToEventTarget(change, pf::GetWindowEventTarget(window));
  pf::ReleaseEvent(change);
  return true;
}

bw::platform::WindowRef window_mouse_press_window() {
  return wmd::pressed_window();
}

void reset_window_mouse_for_tests() {
  wmd::press_state() = wmd::PressState{};
}

}  // namespace Quarn::Brushwerk::Shell
