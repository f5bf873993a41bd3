// Saturating conversions to the old core's 32-bit integer. The stored formats,
// the script text and the engine's 16.16 fixed-point values all narrow wider
// arithmetic this way: a value beyond the range sticks at its end instead of
// wrapping.
#pragma once

#include <algorithm>
#include <cstdint>

// v held to [INT32_MIN, INT32_MAX].
inline int32_t saturate_to_int32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// v truncated toward zero and held to [INT32_MIN, INT32_MAX]; an undefined v
// gives 0 (a bare cast of either is undefined behaviour).
inline int32_t truncate_saturated_to_int32(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}
