// Time as the painting core counts it.
#pragma once

#include <cstdint>

namespace bw::platform {

// Sixtieths of a second since an arbitrary start (the monotonic clock x 60).
uint32_t TickCount();

// Seconds of the monotonic clock, for measuring intervals.
double MonotonicSeconds();

}  // namespace bw::platform

// The classic name the older core calls.
inline uint32_t TickCount() {
  return bw::platform::TickCount();
}
