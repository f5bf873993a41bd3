#include "platform/events.h"

#include <optional>

#include "platform/tablet.h"

namespace bw::platform {

bool track_mouse_location(MouseTrack* track) {
  if (track == nullptr) return false;
  const std::optional<PointerEvent> next = PeekPendingMouseEvent(kMouseDragged, kMouseUp);
  if (!next) {
    track->released = true;
    return false;
  }
  const std::optional<PointerEvent> event = TakePendingMouseEvent(next->kind);
  if (event->hasLocation) {
    track->h = event->h;
    track->v = event->v;
  }
  track->modifiers = event->modifiers;
  track->released = event->kind == kMouseUp;
  return true;
}

}  // namespace bw::platform
