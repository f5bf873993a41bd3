// The geometry records of the raster core: integer and floating rectangles,
// 32-bit points, the 16-bit QuickDraw rectangle, the 16.16 affine matrix and
// the readable parts of a transform.
#pragma once

#include <cstdint>

#include "platform/toolbox/qd.h"  // QDPoint, QDRect

// Four signed 32-bit values. As a rectangle it is half-open (x from left to
// right - 1); as a bounding box right and bottom are inclusive. Either way it
// is empty when right < left or bottom < top. The empty accumulator is
// left = top = INT_MAX, right = bottom = INT_MIN. Some routines hold 16.16
// values in it; they say so.
struct IntRect {
  int32_t left;
  int32_t top;
  int32_t right;
  int32_t bottom;
};

// x then y, in whole pixels or 16.16 as the routine says.
struct LongPoint {
  int32_t x;
  int32_t y;
};

// Empty when left > right or top > bottom.
struct FloatRect {
  float left;
  float top;
  float right;
  float bottom;
};

// A 2-D affine map in 16.16: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct FixedMatrix {
  int32_t a;
  int32_t b;
  int32_t c;
  int32_t d;
  int32_t tx;
  int32_t ty;
};

// A transform taken apart: with s = sin(angle), k = cos(angle)
//   a = x_scale scale k,  b = -x_scale scale s,
//   c = y_scale scale (shear k + s),  d = y_scale scale (k - shear s),
// a and b negated for flip_x, c and d for flip_y, translation (tx, ty) in
// whole units (the matrix holds them as 16.16).
struct TransformParts {
  uint8_t flip_x;
  uint8_t flip_y;
  double x_scale;
  double y_scale;
  double shear;
  double scale;
  double angle;  // radians
  double tx;
  double ty;
};

// A point of two doubles, for the transform parts.
struct DoublePoint {
  double x;
  double y;
};
