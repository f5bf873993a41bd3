// The float geometry of the text geometry: points, rectangles with an
// explicit empty value, affine transforms, the parameter form of a layer
// transform, and the conversions to and from the core's 16.16 transforms and
// integer rectangles.
//
// Everything here is a value operation on storage the caller owns; nothing
// allocates (DTArray.h holds the growable array and dt_alloc). Arithmetic is
// 32-bit IEEE float unless an operation says otherwise; the project builds
// without contraction, so results are the same on every machine.
#pragma once

#include <cstdint>

#include "platform/toolbox/qd.h"  // QDPoint
#include "rip/AffineTransform.h"
#include "rip/FixedGeometry.h"
#include "rip/GeometryTypes.h"

// A position or a vector.
struct DTPoint {
  float x;
  float y;
};

inline DTPoint operator+(DTPoint p, DTPoint q) {
  return {p.x + q.x, p.y + q.y};
}
inline DTPoint operator-(DTPoint p, DTPoint q) {
  return {p.x - q.x, p.y - q.y};
}
inline DTPoint operator*(DTPoint p, float s) {
  return {p.x * s, p.y * s};
}
inline DTPoint operator/(DTPoint p, float s) {
  return {p.x / s, p.y / s};
}
inline DTPoint& operator+=(DTPoint& p, DTPoint q) {
  p.x += q.x;
  p.y += q.y;
  return p;
}
inline DTPoint& operator-=(DTPoint& p, DTPoint q) {
  p.x -= q.x;
  p.y -= q.y;
  return p;
}
inline DTPoint& operator/=(DTPoint& p, float s) {
  p.x /= s;
  p.y /= s;
  return p;
}
inline bool operator==(DTPoint p, DTPoint q) {
  return p.x == q.x && p.y == q.y;
}

// p.x q.y - p.y q.x.
float dt_cross(DTPoint p, DTPoint q);
// sqrt(x^2 + y^2) in single precision, and x^2 + y^2.
float dt_length(DTPoint p);
float dt_length_squared(DTPoint p);
// Scales p to length 1 in place. A vector whose length is 0 or not finite
// becomes (1, 0): dividing by it would send non-finite values on into
// layouts and 16.16 conversions.
void dt_normalise(DTPoint* p);
// A toolbox point (vertical first) as (horizontal, vertical).
DTPoint dt_point_from_qd(QDPoint p);
// Copies source[0..1] into destination[0..1]: a point, or a rectangle's
// top-left corner.
void store_point2(const float* source, float* destination);

// left and right are x values. Empty when left > right or top > bottom;
// the float rectangle of the raster core (float_rect_is_empty, _inset,
// _width, _height in FixedGeometry.h serve it too).
using DTRect = FloatRect;

// left = top = 1e38, right = bottom = -1e38: the first point added to it
// makes the rectangle that point.
void empty_float_rect(DTRect* r);
// Each bound is tested on its own, so the first point sets all four.
void float_rect_add_point(DTRect* r, DTPoint p);
void union_float_rect(DTRect* r, const DTRect& other);
// Leaves an empty rectangle unchanged.
void dt_rect_offset(DTRect* r, DTPoint by);
DTPoint dt_rect_top_left(const DTRect& r);
DTPoint dt_rect_top_right(const DTRect& r);
DTPoint dt_rect_bottom_right(const DTRect& r);
DTPoint dt_rect_bottom_left(const DTRect& r);
// Top-left, top-right, bottom-right, bottom-left.
void dt_rect_corners(const DTRect& r, DTPoint out[4]);
void dt_rect_set_top_left(DTRect* r, DTPoint p);
void dt_rect_set_top_right(DTRect* r, DTPoint p);
void dt_rect_set_bottom_right(DTRect* r, DTPoint p);
void dt_rect_set_bottom_left(DTRect* r, DTPoint p);
// Floor of left and top, ceiling of right and bottom, each cut to a signed
// 16-bit value and widened back.
IntRect dt_rect_round_out(const DTRect& r);

// (x, y) -> (a x + c y + tx, b x + d y + ty).
struct DTMatrix {
  float a;
  float b;
  float c;
  float d;
  float tx;
  float ty;
};

// A layer transform in parameter form; angle in radians.
struct DTTransformParams {
  uint8_t flipH;  // non-zero mirrors
  uint8_t flipV;
  double scaleX;
  double scaleY;
  double shear;
  double scale;
  double angle;
  double tx;
  double ty;
};

void dt_transform_params_set(DTTransformParams* p, uint8_t flipH, uint8_t flipV, double scaleX,
                             double scaleY, double shear, double scale, double angle, double tx,
                             double ty);

void set_affine_transform(DTMatrix* m, float a, float b, float c, float d, float tx, float ty);
// Six 16.16 values, each times 2^-16.
void dt_matrix_from_fixed(DTMatrix* m, const int32_t fixed[6]);
// The core's record maps p to its linear part applied to p - origin, plus
// the offset; the matrix folds the origin into the translation. All eight
// fields are read as 16.16 (points, offset and origin in 16.16 pixels).
void dt_matrix_from_fixed_xform(DTMatrix* m, const fixed_xform& xf);
// In double precision, rounded to float at the end.
void dt_matrix_from_params(DTMatrix* m, const DTTransformParams& p);
void dt_matrix_get(const DTMatrix& m, float out[6]);
DTPoint dt_matrix_apply(const DTMatrix& m, DTPoint p);
// The bounds of the four mapped corners; an empty rectangle stays as it is.
void dt_matrix_apply_rect(const DTMatrix& m, DTRect* r);
void dt_matrix_translate(DTMatrix* m, DTPoint by);
// sqrt(a d - b c) in single precision.
float dt_matrix_scale_factor(const DTMatrix& m);
