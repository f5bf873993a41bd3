#include "platform/clock.h"

#include <ctime>

namespace bw::platform {

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

uint32_t TickCount() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Whole sixtieths: seconds*60 plus the sixtieths in the fraction.
  uint64_t ticks = uint64_t(ts.tv_sec) * 60u + uint64_t(ts.tv_nsec) * 60u / 1000000000u;
  return uint32_t(ticks);
}

}  // namespace bw::platform
