// A window's drawn controls composed into one picture of its content: what
// the owner of a window surface draws after its own background, so that
// user panes and views that paint themselves show in it.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/controls.h"

namespace bw::platform::cg {

class Context;

// Sends each visible control of the window, back to front and every
// control before the controls embedded in it, a draw event
// (kEventControlDraw) whose kEventParamCGContextRef is `context` (the
// window's content, y down) moved to the control's top-left and clipped
// to its bounds; a hidden control hides the controls in it. A control
// nobody draws leaves the picture as it was. Answers how many controls
// drew (noErr); 0 for a null window or context.
int32_t DrawWindowControls(Window* window, Context* context);

}  // namespace bw::platform::cg
