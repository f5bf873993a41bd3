#include "platform/os/clock.h"

#include <atomic>
#include <ctime>

namespace bw::platform {

double MonotonicSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

namespace {
// The virtual clock's ticks; negative while the real clock runs.
std::atomic<int64_t> g_virtual_ticks{-1};
}  // namespace

void SetVirtualTickCount(uint32_t ticks) {
  g_virtual_ticks.store(int64_t(ticks), std::memory_order_relaxed);
}

void ClearVirtualTickCount() {
  g_virtual_ticks.store(-1, std::memory_order_relaxed);
}

bool VirtualTickCountActive() {
  return g_virtual_ticks.load(std::memory_order_relaxed) >= 0;
}

uint32_t TickCount() {
  const int64_t virtual_ticks = g_virtual_ticks.load(std::memory_order_relaxed);
  if (virtual_ticks >= 0) return uint32_t(virtual_ticks);
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Whole sixtieths: seconds*60 plus the sixtieths in the fraction.
  uint64_t ticks = uint64_t(ts.tv_sec) * 60u + uint64_t(ts.tv_nsec) * 60u / 1000000000u;
  return uint32_t(ticks);
}

uint32_t EventTimeTicks(double seconds) {
  return uint32_t(int64_t(seconds * 60.0 + 0.5));
}

uint64_t Microseconds() {
  const int64_t virtual_ticks = g_virtual_ticks.load(std::memory_order_relaxed);
  if (virtual_ticks >= 0) return uint64_t(virtual_ticks) * 1000000u / 60u;
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

}  // namespace bw::platform
