// The small affine transform record of the painting core: a 2 x 2 matrix in
// 16.16 applied after subtracting a source origin and before adding a
// destination offset,
//
//   x' = (a (x - origin_x) + c (y - origin_y)) / 65536 + offset_x
//   y' = (b (x - origin_x) + d (y - origin_y)) / 65536 + offset_y
//
// Points are whole pixels or 16.16 values, at the caller's choice; the offset
// and the origin are in the unit of the points. The forward mapping truncates
// toward zero, the backward mapping rounds to nearest (ties to even). Integer
// sums wrap around modulo 2^32. Nothing here allocates.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

struct fixed_xform {
  int32_t a;  // source x -> destination x, 16.16
  int32_t b;  // source x -> destination y, 16.16
  int32_t c;  // source y -> destination x, 16.16
  int32_t d;  // source y -> destination y, 16.16
  int32_t offset_x;
  int32_t offset_y;
  int32_t origin_x;
  int32_t origin_y;
};

void fixed_xform_init(fixed_xform* xf, int32_t a, int32_t b, int32_t c, int32_t d, int32_t offset_x,
                      int32_t offset_y, int32_t origin_x, int32_t origin_y);
// a = d = 65536, every other field 0.
void fixed_xform_identity(fixed_xform* xf);
// Copies each field to its pointer; null pointers are skipped.
void fixed_xform_get(const fixed_xform& xf, int32_t* a, int32_t* b, int32_t* c, int32_t* d,
                     int32_t* offset_x, int32_t* offset_y, int32_t* origin_x, int32_t* origin_y);
// offset += delta.
void fixed_xform_offset_dest(fixed_xform* xf, LongPoint delta);
// origin += delta.
void fixed_xform_offset_origin(fixed_xform* xf, LongPoint delta);

// Forward mapping, each coordinate truncated toward zero before the offset is
// added. A quotient outside the 32-bit range gives 0x80000000 (plus offset).
void fixed_xform_point(const fixed_xform& xf, LongPoint* p);
void fixed_xform_point_to(const fixed_xform& xf, LongPoint in, LongPoint* out);
// Forward mapping in doubles, no rounding.
void fixed_xform_point_double(const fixed_xform& xf, DoublePoint* p);
// The linear part only (no origin, no offset), truncating.
void fixed_xform_vector(const fixed_xform& xf, LongPoint* v);
// Replaces an inclusive bounding box by the box of its four mapped corners.
// An empty box is left unchanged and true is returned; false otherwise.
bool fixed_xform_bbox(const fixed_xform& xf, IntRect* box);

// Backward mapping, rounded to nearest (ties to even). A singular matrix maps
// every point to the origin.
void fixed_xform_inverse_point(const fixed_xform& xf, LongPoint* p);
// Replaces the record by its inverse: the matrix is inverted (all zeros when
// singular) and the offset and the origin exchange places.
void fixed_xform_invert(fixed_xform* xf);

// sqrt(|det|) in 16.16, rounded: the geometric-mean scale factor.
int32_t fixed_xform_scale(const fixed_xform& xf);
// |det| in 16.16, rounded, as a float (65536.0 for a unit determinant).
float fixed_xform_area_float(const fixed_xform& xf);
