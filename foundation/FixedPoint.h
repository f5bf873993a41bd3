// Conversion of real numbers to 16.16 fixed point, and small point helpers.
//
// double_to_fixed is the system's one conversion from a double to 16.16: the
// raster core, its transforms, text rendering, the brush engine and the tools
// all go through it, so every caller rounds the same way.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

// x * 65536 rounded to the nearest integer, ties to even, keeping the low 32
// bits. Exact for |x| < 32768; larger values wrap around modulo 2^32 without
// saturation. An infinite or undefined x gives 0.
//
// Adding 3 * 2^35 puts the sum between 2^36 and 2^37 for every x in range, so
// the last bit of its significand is worth 2^-16 and the addition itself does
// the rounding (IEEE double, round to nearest even). The low 32 bits of the
// sum's bit pattern are the fixed-point value.
inline int32_t double_to_fixed(double x) {
  if (!std::isfinite(x)) return 0;
  const double sum = x + 103079215104.0;
  return static_cast<int32_t>(static_cast<uint32_t>(std::bit_cast<uint64_t>(sum)));
}

// A variant's float as 16.16 by the brush engine's rule: trunc(x * 65536 +
// 0.5) in double precision, so the half is added before truncating toward
// zero (-0.75 gives -49151, not -49152). Values beyond the int32 range
// saturate and an undefined x gives 0, so a corrupt variant value can never
// reach an undefined conversion.
inline int32_t truncating_float_to_fixed(double x) {
  if (std::isnan(x)) return 0;
  const double v = std::trunc(x * 65536.0 + 0.5);
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// std::lround without the library call (the hairline renderer rounds every
// pixel it covers): the same result for every input. Below 2^62 (2^30 for a
// float) the conversion truncates exactly and x less its integer part is
// exact too (no bits are lost subtracting an integer of the same sign no
// larger than x), so comparing that remainder with one half rounds halves
// away from zero as lround does; beyond, and for infinite or undefined x,
// lround itself answers.
inline long exact_lround(double x) {
  if (!(std::fabs(x) < 0x1p62)) return std::lround(x);
  const auto whole = static_cast<int64_t>(x);
  const double rest = x - static_cast<double>(whole);
  return long(whole + (rest >= 0.5 ? 1 : 0) - (rest <= -0.5 ? 1 : 0));
}
inline long exact_lround(float x) {
  if (!(std::fabs(x) < 0x1p30f)) return std::lround(x);
  const auto whole = static_cast<int32_t>(x);
  const float rest = x - static_cast<float>(whole);
  return long(whole + (rest >= 0.5f ? 1 : 0) - (rest <= -0.5f ? 1 : 0));
}

// Two coordinates to be packed into one word (first in the high half).
struct PointPair {
  int32_t first;
  int32_t second;
};

// A rectangle given by its origin and size; all four edges count as inside.
struct XYWHRect {
  int32_t x;
  int32_t y;
  int32_t width;
  int32_t height;
};

// (first << 16) | (second & 0xFFFF): the low 16 bits of each coordinate.
uint32_t pack_point(PointPair p);

// The inverse of pack_point: out[0] = high half, out[1] = low half, each
// sign-extended. A point stored as (vertical, horizontal) 16-bit values and
// read as one little-endian word gives (horizontal, vertical).
void unpack_point(uint32_t word, int32_t out[2]);

// True when x <= px <= x + width and y <= py <= y + height.
bool point_in_xywh_rect(const XYWHRect& r, int32_t px, int32_t py);
