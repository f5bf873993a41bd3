// A window's drawn controls composed into one picture of its content: what
// the owner of a window surface draws after its own background, so that
// user panes and views that paint themselves show in it, and what the
// toolbox draws for a window without a surface (platform/toolbox/window_content.h),
// with its controls' standard looks where nobody draws them.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/toolbox/controls.h"

namespace bw::platform::cg {

class Context;

// Draws a control that its handlers left undrawn, in the context as the
// handlers had it (moved to the control's top-left, clipped to its
// bounds, its state saved around the call).
using UndrawnControlLook = void (*)(Control* control, Context* context, void* data);

// Sends each visible control of the window, back to front and every
// control before the controls embedded in it, a draw event
// (kEventControlDraw, the control as kEventParamDirectObject) whose
// kEventParamCGContextRef is `context` (the window's content, y down)
// moved to the control's top-left and clipped to its bounds; a hidden
// control hides the controls in it. A control no handler draws (the event
// is not answered noErr) gets `undrawn` when given, and otherwise leaves
// the picture as it was. A handler may dispose of controls while it draws:
// those are skipped. After each event the context takes what was written
// into its pixels meanwhile (an opaque context over the window's surface
// sees the port drawings, platform/toolbox/port_context.h). Answers how many
// controls drew themselves (noErr); 0 for a null window or context.
int32_t DrawWindowControls(Window* window, Context* context, UndrawnControlLook undrawn = nullptr,
                           void* data = nullptr);

}  // namespace bw::platform::cg
