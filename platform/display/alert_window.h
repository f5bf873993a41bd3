// An alert shown as a window of the desktop (platform/toolbox/modal_dialog.h) and
// answered by the user through the one event queue, whatever driver fills
// it: a click on a button answers with that button's item; Return or Enter
// presses the default button, Escape or Command-period the cancel button
// (the alert's filter sees every key first). The window sits centred on the
// main display in front of every other, moves by its title bar, and is gone
// when the runner returns.
//
// Without a display driver the runner answers only from input already
// queued and returns 0 once the queue runs dry, so a run nobody can answer
// never waits; with a driver it waits until answered or the connection is
// lost (0).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/toolbox/modal_dialog.h"
#include "platform/toolbox/region.h"

namespace bw::platform {

int16_t run_desktop_alert(Alert& alert);

// The buttons of the alert on screen, in global coordinates; empty while
// none is shown.
struct ShownAlertButton {
  int16_t item = 0;
  RegionRect bounds;
};
std::vector<ShownAlertButton> shown_alert_buttons();

}  // namespace bw::platform
