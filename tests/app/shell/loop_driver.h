// Input for the shell's event loop in tests: a pointer event posted at a
// point, and the loop's passes run until the queues are empty.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "app/shell/EventLoop.h"
#include "platform/toolbox/events.h"
#include "platform/toolbox/tablet.h"

namespace shelltest {

inline void PostPointerAt(uint32_t kind, int32_t h, int32_t v) {
  bw::platform::PointerEvent p;
  p.kind = kind;
  p.hasLocation = true;
  p.h = h;
  p.v = v;
  bw::platform::PostPointerEvent(p);
}

// Fails the test when the input is not used up within `passes`.
inline void RunLoopUntilIdle(int passes = 2000) {
  namespace bp = bw::platform;
  LoopState state;
  for (int pass = 0; pass < passes; ++pass) {
    if (bp::PendingPointerEventCount() == 0 && bp::PendingEventCount() == 0) return;
    bp::EventRecord event;
    bp::wait_next_event(bp::kEveryEvent, 0, nullptr, &event);
    get_main_dispatcher().Dispatch(event, &state);
  }
  ADD_FAILURE() << "the loop never used up its input";
}

}  // namespace shelltest
