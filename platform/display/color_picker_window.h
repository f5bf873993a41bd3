// The colour picker of a desktop run (platform/toolbox/dialogs.h), shown as
// a modal dialog window (platform/display/dialog_window.h): the prompt, a
// swatch of the colour being chosen beside the colour it started from, and
// the red, green and blue components as fields of 0-255. Each key typed
// shows in the swatch at once; a number past either end stands for that
// end, and a field that holds no whole number keeps the component it last
// held. OK (Return) chooses the colour,
// Cancel (Escape) leaves it as it was.
//
// Main thread only.
#pragma once

#include <string>

#include "platform/toolbox/dialogs.h"

namespace bw::platform {

// The picker, for SetColorPicker.
PickerOutcome run_desktop_color_picker(const std::string& prompt, RGBColor16& colour);

}  // namespace bw::platform
