// The mouse for windows that the framework's native peers draw: a window
// without an older window object takes its presses, drags and releases as
// mouse events of its event target (the peers' handlers, then the standard
// window handler that clicks and tracks its controls). The window that took
// a press gets that press's drags and its release wherever the pointer goes
// (a window closed meanwhile gets nothing).
//
// The main loop and the modal loops both route through here. Main thread
// only.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace Quarn::Brushwerk::Shell {

// A press in `window`'s content: true when the window took it (it has no
// older window object).
bool send_window_mouse_down(bw::platform::WindowRef window, const bw::platform::EventRecord& event);
// The release of a press a window took; false when none did.
bool send_window_mouse_up(const bw::platform::EventRecord& event);
// A pointer move while a press a window took is held; false otherwise.
bool send_window_mouse_dragged(const bw::platform::EventRecord& event);
// A pointer move with no press held, over the content of such a window: the
// window gets the move and then its cursor-change event, so the control
// under the pointer sets the cursor. False when no such window is there.
bool send_window_mouse_moved(const bw::platform::EventRecord& event);
// The window holding the current press, or null (also once it is gone).
bw::platform::WindowRef window_mouse_press_window();

void reset_window_mouse_for_tests();

}  // namespace Quarn::Brushwerk::Shell
