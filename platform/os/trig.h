// Fixed-point trigonometry of the classic toolbox, computed in double
// precision and rounded: angles are 16.16 radians, cosines and sines 2.30
// fractions (1.0 = 0x40000000).
#pragma once

#include <cstdint>

namespace bw::platform {

// The angle of the vector (x, y), that is atan2(y, x), in 16.16 radians
// (-pi .. pi) rounded to the nearest 1/65536. (0, 0) gives 0. x and y may be
// in any common unit (whole numbers or 16.16).
int32_t FixATan2(int32_t x, int32_t y);

// cos and sin of a 16.16 angle in radians as 2.30 fractions, rounded to the
// nearest 2^-30.
int32_t FracCos(int32_t angle);
int32_t FracSin(int32_t angle);

}  // namespace bw::platform

// The classic names the older core calls.
inline int32_t FixATan2(int32_t x, int32_t y) {
  return bw::platform::FixATan2(x, y);
}
inline int32_t FracCos(int32_t angle) {
  return bw::platform::FracCos(angle);
}
inline int32_t FracSin(int32_t angle) {
  return bw::platform::FracSin(angle);
}
