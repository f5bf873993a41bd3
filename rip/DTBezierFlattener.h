// The iterative cubic flattener of the text geometry.
//
// dt_flatten_cubic halves a cubic Bezier piece by piece on an explicit stack
// of `depth` entries and writes the points into an output buffer sized for
// the deepest split, so a run never allocates: a piece within the tolerance
// of its chord (or one at the bottom of the stack) gives two chords through
// the curve point at its middle. The first level is always split.
//
// One shared instance serves the outline walks and the outline rasteriser,
// made on first use (shared_dt_flattener) and kept until the area's reset.
// It is not reentrant and keeps its result in itself: main thread only, one
// outline at a time, never inside an OpenMP region.
#pragma once

#include <cstdint>

#include "rip/DTGeometry.h"

struct DTFlattenEntry {
  int16_t state;  // 1 fresh, 2 left half done, 3 both halves done
  DTPoint p0;
  DTPoint p1;
  DTPoint p2;
  DTPoint p3;
  DTPoint m;     // the curve point at the middle of the piece
  DTPoint m123;  // ((P1 + P2)/2 + (P2 + P3)/2)/2
  DTPoint m23;   // (P2 + P3)/2
  float flatness;
};

struct DTBezierFlattener {
  uint32_t word;
  DTPoint* output;        // (2^depth) x 8 + 48 bytes
  DTFlattenEntry* stack;  // depth entries
  int16_t count;          // points of the last result
  int16_t depth;          // -1 until sized
};

inline constexpr int16_t kDTFlattenerDepth = 9;
// Deeper stacks would make output buffers of gigabytes for no visible gain.
inline constexpr int16_t kDTFlattenerMaxDepth = 16;

// No buffers, count and depth -1.
void dt_flattener_init(DTBezierFlattener* f);
// Keeps the buffers when they exist at depth d already; otherwise takes new
// ones. False (and no buffers) when an allocation fails or d lies outside
// 1 .. kDTFlattenerMaxDepth.
bool dt_flattener_set_depth(DTBezierFlattener* f, int16_t d);
void dt_flattener_free(DTBezierFlattener* f);
// The output starts with P0 and ends with P3; an unsized flattener gives no
// points.
void dt_flatten_cubic(DTBezierFlattener* f, DTPoint p0, DTPoint p1, DTPoint p2, DTPoint p3,
                      float tolerance);
// The last result: its point count and its points.
int16_t dt_flattener_points(const DTBezierFlattener& f, const DTPoint** points);

// The shared instance at depth 9, made on first use; null when memory runs
// out (a later call tries again).
DTBezierFlattener* shared_dt_flattener();
// Releases the shared instance (tests, and the area's reset).
void release_shared_dt_flattener();
