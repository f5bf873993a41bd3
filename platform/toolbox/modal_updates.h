// The other windows' updates while a modal dialog is up. The dialog's
// runner calls this once a pass (and a live preview after each change it
// makes), so what the preview invalidates behind the dialog is drawn before
// the dialog is answered. Main thread only.
#pragma once

#include "platform/toolbox/window.h"

namespace bw::platform {

// Hands the pending updates of the windows behind `dialog` to the
// application's routing of other windows' events (SetModalOtherEventRouter);
// the dialog's own update region is only cleared, as its runner draws it.
// Each window is updated at most once a call, so one whose draw leaves part
// of it invalid cannot keep this going. The event queue is left alone: a
// wait for updates alone would take the pointer's presses on its way.
// Without a routing the updates stay pending for the loop outside.
void RouteModalUpdates(WindowRef dialog);

}  // namespace bw::platform
