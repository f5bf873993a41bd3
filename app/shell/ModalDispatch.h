// The events a modal dialog's own loop hands on: other windows are redrawn
// and may set the cursor, harmless clicks reach them and refused ones beep,
// the application may be suspended and resumed, and the dialog stays in
// front. The decisions are ModalRouting's; this is the glue over the window
// list, the headless windows and the event queue. Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

// Handles `event` for the dialog whose window is `dialog`. Always true; the
// flag is not used. Afterwards the dialog's window is in front.
bool handle_event_during_modal_dialog(const bw::platform::EventRecord& event,
                                      bw::platform::WindowRef dialog, bool flag);

// Redraws every window with a pending update event, stopping at the second
// update in a row for one window.
void pump_update_events();

// 1 while a window object's slot runs on behalf of a modal dialog; the
// legacy palette windows read it.
uint8_t& in_modal_dispatch();
