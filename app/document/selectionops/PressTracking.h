// The pointer's positions after a press, read from the pending drags one at
// a time (so that feedback follows every step) until the release, which
// stays queued for the view. Main thread only.
#pragma once

#include <optional>

#include "app/document/selectionops/PathAdjusterTracking.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"
#include "rip/GeometryTypes.h"

// The pointer's view positions while the button is down, one pending drag
// at a time so that the feedback follows every step.
class PointerTrack {
 public:
  explicit PointerTrack(const AdjusterPress& press)
      : last_(press.global_point),
        offset_{press.global_point.x - press.view_point.x,
                press.global_point.y - press.view_point.y},
        release_(press.view_point) {}

  // The next view position; false at the release (release() holds it).
  bool next(LongPoint* view_point) {
    for (;;) {
      const QDPoint before{int16_t(last_.y), int16_t(last_.x)};
      if (bw::platform::WaitMouseMoved(before)) return take(view_point);
      const std::optional<bw::platform::PointerEvent> ev =
          bw::platform::PeekPendingMouseEvent(bw::platform::kMouseDragged, bw::platform::kMouseUp);
      if (ev && ev->kind == bw::platform::kMouseDragged) continue;  // a drag in place
      if (ev) {
        if (ev->hasLocation) release_ = {ev->h - offset_.x, ev->v - offset_.y};
        return false;
      }
      // Nothing pending: on a display the button may still be down.
      if (!bw::platform::StillDown()) return false;
      return take(view_point);
    }
  }
  LongPoint release() const { return release_; }

 private:
  bool take(LongPoint* view_point) {
    QDPoint now{};
    bw::platform::GetGlobalMouse(&now);
    last_ = {now.h, now.v};
    release_ = {now.h - offset_.x, now.v - offset_.y};
    *view_point = release_;
    return true;
  }

  LongPoint last_;
  LongPoint offset_;
  LongPoint release_;
};
