// What a run needs of the shell above it: the main dispatcher, which takes
// the events a run lets through between strokes (window updates, and the
// events queued before the first stroke). Installed by the shell's wiring.
#pragma once

#include "platform/os/seams.h"
#include "platform/toolbox/events.h"

struct AutoPaintShellServices {
  // Hands one event to the main dispatcher. Null: the event is dropped.
  void (*dispatch_event)(const bw::platform::EventRecord& event) = nullptr;
};
BW_SEAM_TABLE(AutoPaintShellServices, dispatch_event)
inline const AutoPaintShellServices& auto_paint_shell_services() {
  return bw::seams::current<AutoPaintShellServices>();
}

namespace bw::autopaint {
inline void dispatch_autopaint_event(const bw::platform::EventRecord& event) {
  if (auto dispatch = auto_paint_shell_services().dispatch_event) dispatch(event);
}
}  // namespace bw::autopaint
