#include "platform/os/clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace bp = bw::platform;

TEST(Clock, TicksAreSixtiethsOfTheMonotonicClock) {
  double s0 = bp::MonotonicSeconds();
  uint32_t t = bp::TickCount();
  double s1 = bp::MonotonicSeconds();
  auto ticks = [](double s) { return uint32_t(uint64_t(s * 60.0)); };
  EXPECT_GE(t + 1, ticks(s0));  // allow one tick for rounding of the double
  EXPECT_LE(t, ticks(s1) + 1);
  EXPECT_LE(t, bp::TickCount());
}
