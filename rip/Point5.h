// Small geometry helpers shared by the colour tools and the brush models:
// the five-float stroke point (x, y, pressure, tilt, bearing) with its
// arithmetic, the Catmull-Rom curve point and the rounding of halves away
// from zero. Sums, differences and scaling act on all five fields; lengths
// and directions use x and y only. Single precision throughout, in the
// order written, so results are the same on every machine.
#pragma once

#include <cmath>
#include <cstdint>

#include "rip/FixedMath.h"

struct Point5 {
  float x = 0, y = 0;
  float pressure = 0;
  float tilt = 0;     // radians, 0 .. pi/2
  float bearing = 0;  // radians
};

inline Point5 operator+(const Point5& a, const Point5& b) {
  return {a.x + b.x, a.y + b.y, a.pressure + b.pressure, a.tilt + b.tilt, a.bearing + b.bearing};
}
inline Point5 operator-(const Point5& a, const Point5& b) {
  return {a.x - b.x, a.y - b.y, a.pressure - b.pressure, a.tilt - b.tilt, a.bearing - b.bearing};
}
inline Point5 operator*(const Point5& a, float k) {
  return {a.x * k, a.y * k, a.pressure * k, a.tilt * k, a.bearing * k};
}
inline Point5 operator/(const Point5& a, float k) {
  return {a.x / k, a.y / k, a.pressure / k, a.tilt / k, a.bearing / k};
}
// All five fields equal.
inline bool operator==(const Point5& a, const Point5& b) {
  return a.x == b.x && a.y == b.y && a.pressure == b.pressure && a.tilt == b.tilt &&
         a.bearing == b.bearing;
}
// The length of the x-y part.
inline float point5_length(const Point5& p) {
  return std::sqrt(p.x * p.x + p.y * p.y);
}
// The point divided by its x-y length; unchanged when that length is 0.
inline Point5 point5_normalised(const Point5& p) {
  const float d = point5_length(p);
  return d > 0.0f ? p / d : p;
}
// A point from an x-y vector, the other fields 0.
inline Point5 point5_from_xy(float x, float y) {
  return Point5{x, y, 0.0f, 0.0f, 0.0f};
}

// The Catmull-Rom point between p1 (t = 0) and p2 (t = 1) with the outer
// points p0 and p3, for one coordinate:
// 0.5 (2 p1 + t (p2 - p0) + t^2 (2 p0 - 5 p1 + 4 p2 - p3) + t^3 (-p0 + 3 p1 - 3 p2 + p3)).
inline float catmull_rom_1d(float p0, float p1, float p2, float p3, float t) {
  const float t2 = t * t, t3 = t2 * t;
  return 0.5f * (2.0f * p1 + t * (p2 - p0) + t2 * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) +
                 t3 * (-p0 + 3.0f * p1 - 3.0f * p2 + p3));
}
// The same for the x and y of four points; the other fields of the result
// are 0.
inline Point5 catmull_rom_2d(const Point5& p0, const Point5& p1, const Point5& p2, const Point5& p3,
                             float t) {
  return point5_from_xy(catmull_rom_1d(p0.x, p1.x, p2.x, p3.x, t),
                        catmull_rom_1d(p0.y, p1.y, p2.y, p3.y, t));
}

// A float rounded to the nearest integer, halves away from zero (+-0.5 in
// single precision, then truncated; out of range and NaN give INT32_MIN,
// as truncate_to_int32 does).
inline int32_t round_half_away(float x) {
  const float r = x < 0.0f ? x - 0.5f : x + 0.5f;
  // The common case inline; the same answer as round_float_to_int.
  if (r > -2147483648.0f && r < 2147483648.0f) return int32_t(r);
  return round_float_to_int(x);
}
