// Packed 10-bit density pixels: three optical densities in one word, red in
// bits 20-29, green in bits 10-19, blue in bits 0-9, bits 30-31 zero. A
// density d stands for the transmittance 10^(-3d/1024): 0 is no pigment,
// 1023 the densest. The watercolour layer's pigment planes hold them.
#pragma once

#include <algorithm>
#include <cstdint>

inline constexpr int32_t kMaxDensity = 1023;

inline int32_t density_red(uint32_t word) {
  return int32_t((word >> 20) & 0x3FF);
}
inline int32_t density_green(uint32_t word) {
  return int32_t((word >> 10) & 0x3FF);
}
inline int32_t density_blue(uint32_t word) {
  return int32_t(word & 0x3FF);
}

// Each value held to 0..1023: a sum above 1023 stores as 1023, and a value
// below 0 as 0 rather than spilling into its neighbour's bits.
inline uint32_t pack_10bit_triple(int64_t red, int64_t green, int64_t blue) {
  auto field = [](int64_t v) { return uint32_t(std::clamp<int64_t>(v, 0, kMaxDensity)); };
  return (field(red) << 20) | (field(green) << 10) | field(blue);
}
