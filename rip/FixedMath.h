// Fixed-point maths of the painting core: 16.16 ("fixed") and 2.30 ("fract")
// arithmetic, power, exponential and logarithm with saturation, vector
// lengths, and the conversions from floating point to 16- and 32-bit integers
// with their exact rounding rules.
//
// Every truncation is toward zero; a truncation whose value does not fit in
// 32 bits (or that is not a number) gives 0x80000000.
#pragma once

#include <cstdint>

#include "foundation/FixedPoint.h"  // double_to_fixed

// --- Shared conversions ----------------------------------------------------

// x truncated toward zero; 0x80000000 when it does not fit in 32 bits or is
// not a number.
int32_t truncate_to_int32(double x);

// x rounded to the nearest integer, ties to even (x + 1.5 * 2^52, low 32 bits
// of the sum's pattern). Exact for |x| < 2^31; an infinite or undefined x
// gives 0.
int32_t double_to_int_rounded(double x);

// a * b / 65536 in double precision, truncated toward zero.
int32_t fixed_mul(int32_t a, int32_t b);

// --- Integer division toward minus infinity ----------------------------------

// floor(a / b) and the matching remainder a - b floor(a / b), in [0, b); b > 0.
inline constexpr int32_t floor_div(int32_t a, int32_t b) {
  return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}
inline constexpr int64_t floor_div(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && a < 0 ? 1 : 0);
}
inline constexpr int32_t floor_mod(int32_t a, int32_t b) {
  const int32_t r = a % b;
  return r < 0 ? r + b : r;
}

// --- 16.16 and 2.30 arithmetic --------------------------------------------

// 16.16 of n / d, rounded to the nearest. A zero divisor gives the largest
// value of the numerator's sign (0x7FFFFFFF for 0 / 0), as the text
// engine's FixRatio does: one rule for every 16.16 quotient, never a trap.
// In line: tables of thousands of levels are made of it at start-up.
inline int32_t fix_ratio(int16_t numerator, int16_t denominator) {
  if (denominator == 0) return numerator < 0 ? INT32_MIN : INT32_MAX;
  return double_to_fixed(double(numerator) / double(denominator));
}
int32_t fix_div(int32_t a, int32_t b);   // 16.16 quotient; 0 for b = 0
int32_t frac_mul(int32_t a, int32_t b);  // 2.30 product
int32_t frac_div(int32_t a, int32_t b);  // 2.30 quotient; 0x80000000 for b = 0
int32_t frac_sqrt(uint32_t x);           // 2.30 square root of an unsigned 2.30

// Saturating: results above 32767.9999847 give 0x7FFFFFFF, below -32768
// give 0x80000000, otherwise r * 65536 + 0.5 truncated toward zero.
int32_t fixed_pow(int32_t x, int32_t y);  // 0 when x <= 20 (x below 21/65536)
int32_t fixed_exp(int32_t x);
int32_t fixed_log(int32_t x);  // 0x80000000 when x <= 0

// --- Vector lengths --------------------------------------------------------

// Length of (dx, dy) in 16.16 from an angle and a secant table. Lengths that
// do not fit 16.16 (32768 and more) give 0x7FFFFFFF.
int32_t fixed_distance(int16_t dx, int16_t dy);

// fixed_distance(dx + i, dy) for i = 0 .. n - 1 into out (each dx + i taken
// to 16 bits as the single call takes it): a row of distances with one
// look at the tables.
void fixed_distance_run(int32_t dx, int16_t dy, int32_t n, int32_t* out);
// The same, also giving each pixel's ratio of the smaller magnitude to the
// larger, (small * 4096) / large (0 where both are 0): the index an
// arctangent table of the octant takes, so that an angle of the same pixel
// needs no divide of its own.
void fixed_distance_run(int32_t dx, int16_t dy, int32_t n, int32_t* out, int32_t* ratios);

// Builds the tables of fixed_distance now rather than on its first call.
// Safe to call from any thread and any number of times.
void fixed_distance_init_tables();

// Length of (dx, dy) in the units of the inputs, through a 2.30 square root.
// Returns the larger component when the smaller one is below 8.
int32_t int_distance(int32_t dx, int32_t dy);

// One Newton step of 1/sqrt(a) from a refined estimate: b * e * (c - a * e^2).
// Every caller passes b = 0.5 and c = 3. (The four-argument fast_rsqrt of the
// foundation library is a different routine returning double.)
float fast_rsqrt(double a, float b, float c);

// --- Floating point to integers -------------------------------------------
// "short" results are the low 16 bits of the 32-bit truncation, sign-extended.

int16_t floor_float_to_short(float v);
int16_t ceil_float_to_short(float v);
int16_t round_float_to_short(float v);    // +-0.5 in single precision, truncated
int16_t round_float_to_short_d(float v);  // +-0.5 in double, back to single, truncated
int16_t floor_double_to_short(double v);
int16_t ceil_double_to_short(double v);
int16_t round_double_to_short(double v);

int32_t round_float_nearest(float v);  // nearest, ties to even
int32_t floor_float_to_int(float v);
int32_t ceil_float_to_int(float v);
int32_t round_float_to_int(float v);  // +-0.5 in single precision, truncated
