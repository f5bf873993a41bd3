// The fixed-point cubic flattener of the glyph contours, their renderer and
// the vector shapes (16.16 coordinates). It halves a curve on an explicit
// stack of `depth` records, so a run never recurses or allocates: a piece
// whose midpoint lies within the tolerance of its chord, or one at the
// bottom of the stack, is a leaf and gives its midpoint and its end point.
// The first level is never judged, so a true curve always gives at least
// start, midpoint and end.
//
// This is not the float flattener of the text geometry (rip/DTBezierFlattener.h):
// the two keep their own tolerances and arithmetic.
//
// One shared instance (shared_c_bezier_flattener) serves the contour walks
// and the renderer; it keeps its result in itself and is not reentrant:
// main thread only, one curve at a time.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

struct CFlattenRecord {
  int16_t state;  // 0 fresh, 1 its right half pending, 2 its right half taken
  LongPoint p[4];
  LongPoint m;   // the curve point at t = 1/2
  LongPoint r1;  // the right half's controls: (m, r1, r2, p[3])
  LongPoint r2;
  int32_t error;  // distance of m from the chord, 16.16
};

struct CBezierFlattener {
  LongPoint* output = nullptr;  // 2^depth + 6 points
  CFlattenRecord* stack = nullptr;
  int16_t count = -1;  // points of the last result; -1 before any
  int16_t depth = 0;
};

inline constexpr int16_t kCFlattenerDepth = 9;
// Deeper stacks only make larger buffers: 2^15 leaves are far below any
// visible error.
inline constexpr int16_t kCFlattenerMaxDepth = 14;

// Frees the old buffers and takes new ones for `depth` records; nothing
// changes when the depth is already set. False (and no buffers) when memory
// runs out or depth lies outside 1 .. kCFlattenerMaxDepth.
bool flattener_set_depth(CBezierFlattener* f, int16_t depth);
void flattener_free(CBezierFlattener* f);
// Flattens one cubic; the output starts with p0 and ends with p3. A
// flattener without buffers gives no points.
void flatten_cubic(CBezierFlattener* f, LongPoint p0, LongPoint p1, LongPoint p2, LongPoint p3,
                   int32_t tolerance);
// The last result's count (0 when none) and points.
int16_t flattener_points(const CBezierFlattener& f, const LongPoint** points);

// The shared instance at depth 9, made on first use; null when memory runs
// out (a later call tries again).
CBezierFlattener* shared_c_bezier_flattener();
void release_shared_c_bezier_flattener();
