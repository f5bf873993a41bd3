// Time as the painting core counts it.
#pragma once

#include <cstdint>

namespace bw::platform {

// Sixtieths of a second since an arbitrary start (the monotonic clock x 60).
uint32_t TickCount();

// Seconds of the monotonic clock, for measuring intervals.
double MonotonicSeconds();

// An input event's time stamp (seconds of the monotonic clock) in ticks,
// to the nearest tick: the press an event record reports and the packet a
// pointer handler queued for it carry the same number.
uint32_t EventTimeTicks(double seconds);

// Microseconds of the monotonic clock; under the virtual clock, its ticks
// in microseconds, so millisecond timings are tested without sleeping.
uint64_t Microseconds();

// Tests: TickCount answers `ticks` until the clock is given back, so pacing
// rules in ticks are tested without sleeping.
void SetVirtualTickCount(uint32_t ticks);
void ClearVirtualTickCount();
// True while the virtual clock runs.
bool VirtualTickCountActive();

}  // namespace bw::platform

// The classic name the older core calls.
inline uint32_t TickCount() {
  return bw::platform::TickCount();
}
