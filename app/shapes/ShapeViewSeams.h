// What the vector shapes need of the document views above them (owner:
// views). A member left null: that step does nothing. Main thread only.
#pragma once

#include "platform/os/seams.h"
#include "platform/toolbox/events.h"

struct ShapeViewServices {
  // Who hears of a modifier key pressed or let go while the quick curve's
  // capture holds the button: the capture takes the waiting
  // modifiers-changed events off the queue between samples and hands each
  // over, so the document window sees the keys change during the drag.
  // Null: the events stay queued for the event loop.
  bool (*quick_curve_modifiers_changed)(const bw::platform::EventRecord& event) = nullptr;
};
BW_SEAM_TABLE(ShapeViewServices, quick_curve_modifiers_changed)
inline const ShapeViewServices& shape_view_services() {
  return bw::seams::current<ShapeViewServices>();
}
