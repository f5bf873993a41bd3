// A plane rotation about a centre, in double precision: {cos, sin, centre}.
// Header-only: the composition grids and the workspace code share it.
#pragma once

#include <cmath>

struct RotationRecord {
  double cos_a = 1.0;
  double sin_a = 0.0;
  double centre_x = 0.0;
  double centre_y = 0.0;
};

inline void rotation_init(RotationRecord* r) {
  *r = RotationRecord();
}

// The angle in radians.
inline void rotation_set_angle(RotationRecord* r, double angle) {
  r->cos_a = std::cos(angle);
  r->sin_a = std::sin(angle);
}

inline void rotation_set_center(RotationRecord* r, double x, double y) {
  r->centre_x = x;
  r->centre_y = y;
}

// Rotates (x, y) about the centre in place.
inline void rotation_apply(const RotationRecord* r, double* x, double* y) {
  const double dx = *x - r->centre_x, dy = *y - r->centre_y;
  *x = r->centre_x + dx * r->cos_a - dy * r->sin_a;
  *y = r->centre_y + dx * r->sin_a + dy * r->cos_a;
}
