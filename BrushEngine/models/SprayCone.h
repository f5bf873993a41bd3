// What the nozzle models (the spatter and the airbrush) share: the spray
// direction from the pen's tilt and bearing, the cross-section basis of the
// cone, the cone's footprint on the canvas and the profile weights.
//
// All single precision, as the models compute; pure functions, any thread.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

struct spray_vec3 {
  float x = 0, y = 0, z = 0;
};

inline spray_vec3 spray_add(const spray_vec3& a, const spray_vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline spray_vec3 spray_scale(const spray_vec3& a, float k) {
  return {a.x * k, a.y * k, a.z * k};
}
inline float spray_dot(const spray_vec3& a, const spray_vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline spray_vec3 spray_cross(const spray_vec3& a, const spray_vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Normalises in place and returns the squared length; a zero vector is left
// as it is.
float spray_normalise(spray_vec3* v);

// The nozzle's axis for a tilt and bearing (radians), computed in double
// precision: (-cos b sin t, sin b sin t, -cos t); `mirror` negates x and y.
spray_vec3 spray_direction(float tilt, float bearing, bool mirror);

// The two cross-section vectors of the cone around D, each k long: P1 is
// horizontal ((0,0,1) x D normalised), P2 = D x P1; for an upright pen
// (k, 0, 0) and (0, k, 0).
void spray_cone_basis(const spray_vec3& D, float k, spray_vec3* P1, spray_vec3* P2);

// The rectangle of the canvas plane (z = 0) inside the cone of half-angle
// `spread` around D from `nozzle` ({left, top, right, bottom}, right and
// bottom exclusive). False when the cone does not close on the plane (the
// pen tilted too far for the spread) or its section is degenerate.
bool spray_bounds(const spray_vec3& nozzle, const spray_vec3& D, float spread, IntRect* out);

// The variant's profile at e (1 on the axis, 0 at the rim): 1 "Cusp" e^2,
// 2 "Cubic" (3 - 2e) e^2, 3 "Linear" e, 4 "Rounded" 1 - (1 - e)^2,
// 5 "WaterColor" (1 - e)^2, 6 "Trapezoid" 1. False for any other profile,
// which has no cone shape.
bool spray_profile_weight(int32_t profile, float e, float* weight);
