// A plane rotation about a centre, in double precision: {cos, sin, centre}.
// Header-only: the composition grids and the workspace code share it.
//
// The sense is that of the canvas's own turn (x' = cos dx + sin dy,
// y' = -sin dx + cos dy, y growing downwards), so a grid turned with the
// canvas by the same angle stays on the same part of the picture. A fresh
// record is a quarter turn about the origin; every user sets the angle and
// the centre before use.
#pragma once

#include <cmath>

#include "rip/GeometryTypes.h"

struct RotationRecord {
  double cos_a = 0.0;
  double sin_a = 1.0;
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

inline DoublePoint rotation_apply(const RotationRecord* r, DoublePoint p) {
  const double dx = p.x - r->centre_x, dy = p.y - r->centre_y;
  return DoublePoint{r->centre_x + r->cos_a * dx + r->sin_a * dy,
                     r->centre_y - r->sin_a * dx + r->cos_a * dy};
}

inline void rotation_apply_in_place(const RotationRecord* r, double* x, double* y) {
  const DoublePoint turned = rotation_apply(r, DoublePoint{*x, *y});
  *x = turned.x;
  *y = turned.y;
}
