// Mouse tracking for modal drags (a size circle, an indicator): the next
// movement or the release of the pressed button, taken from the pending
// pointer-event queue (tablet.h) that the window system's event source
// fills. Main thread only.
#pragma once

#include <cstdint>

namespace bw::platform {

struct MouseTrack {
  int32_t h = 0;  // global location in screen pixels
  int32_t v = 0;
  uint32_t modifiers = 0;
  bool released = false;  // the button went up (h, v is where)
};

// Takes the next pending dragged or up mouse event into `track` and
// answers true; an up event sets `released`. With nothing pending the
// button counts as released where it was last seen (`track` unchanged but
// for `released`), so a drag can never wait on events that cannot come.
bool track_mouse_location(MouseTrack* track);

}  // namespace bw::platform
