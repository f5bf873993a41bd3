// Drawing straight into a window's port, for the peers that paint outside
// their controls' draw events: a drawing context on the window's content in
// the port's own space (origin at the content's bottom left, y up, one unit
// a pixel). What is drawn goes over the window's surface when the drawing
// ends, where the window keeps one, and the content is marked for update,
// so the desktop shows it at the next composition.
//
// One drawing at a time per window. Main thread only.
#pragma once

#include "platform/toolbox/events.h"
#include "platform/toolbox/window.h"

namespace bw::platform {

namespace cg {
class Context;
}

// kParamErr for a null window or out, an empty content, or a drawing of
// the window that has not ended.
OSStatus QDBeginCGContext(WindowRef port, cg::Context** out);
// Ends the drawing that `*context` holds (which becomes null); kParamErr
// when it is not the window's open drawing.
OSStatus QDEndCGContext(WindowRef port, cg::Context** context);
// How many drawings of the window have ended (tests follow the drawing).
uint32_t port_drawings_ended(WindowRef port);
// Tests: no open drawings, no counts.
void reset_port_contexts_for_tests();

}  // namespace bw::platform
