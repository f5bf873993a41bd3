// The rounding values the painting threads draw, read from thread slot 0's
// cursor, for tests of what seeds them.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/RandomData.h"

inline std::vector<int32_t> rounding_values() {
  std::vector<int32_t> v;
  for (int i = 0; i < 400; ++i) v.push_back(GetRandomData()->NextValue());
  return v;
}
