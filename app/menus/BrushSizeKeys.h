// The delay timer of the brush-size keys: each key press restarts one
// one-shot event-loop timer (0.25 s), and the size change is finished when
// the keys have rested that long, not after every press.
//
// Main thread only.
#pragma once

#include "platform/events.h"

namespace Quarn::Brushwerk::Menus {

struct BrushSizeTimer {
  bw::platform::EventLoopTimerRef timer = 0;  // 0: none pending
  double delay = 0.25;                        // seconds
  void (*finish)() = nullptr;                 // what the firing finishes
};
BrushSizeTimer& brush_size_timer();

// Removes a pending timer and installs the timer again; `finish` runs once
// it fires.
void restart_brush_size_timer(void (*finish)());
void reset_brush_size_keys_for_tests();

}  // namespace Quarn::Brushwerk::Menus
