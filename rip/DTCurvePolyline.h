// The baseline of text on a curve as a polyline: every point carries a unit
// tangent and the cumulative arc length up to it, so that an x coordinate of
// the text can be mapped onto the curve by its length.
//
// The polyline is flattened recursively from the curve's cubic segments:
// a piece whose control points lie within the tolerance of its chord, or a
// short piece with controls close to its ends, becomes one step. The
// cumulative length starts at 1.0 at the first point, not 0.
//
// Main thread only, never inside an OpenMP region (its arrays grow through
// the foundation's allocator).
#pragma once

#include <cstdint>

#include "rip/DTArray.h"
#include "rip/DTGeometry.h"

// One cubic segment of a curve; it starts at the previous segment's end or at
// the curve's start point.
struct DTCurveSegment {
  DTPoint c1;
  DTPoint c2;
  DTPoint end;
  int32_t last_index;  // the polyline index of `end`, written by polyline_build
  uint8_t node_flag;   // the end node: 1 smooth, 2 corner, 0 only on the default curve
};
static_assert(sizeof(DTCurveSegment) == 32);

struct DTCurvePolyline {
  DTArray<DTPoint> points;
  DTArray<DTPoint> tangents;  // one unit vector per point
  DTArray<float> lengths;     // cumulative arc length at each point
};

// Empties the polyline and fills it from `start` and the segments, writing
// each segment's last polyline index. False when an array cannot grow; the
// polyline is then short and is built again at the next change.
bool polyline_build(DTCurvePolyline* polyline, DTPoint start, DTArray<DTCurveSegment>* segments,
                    float tolerance);
// Appends the flattened points of the cubic from p0 through the segment.
bool polyline_flatten_segment(DTCurvePolyline* polyline, DTPoint p0, const DTCurveSegment& segment,
                              float* running_length, float tolerance);
// Appends a point `step` past the last one. The step that reaches it also
// gives the last point's tangent. A step of no length adds nothing: its
// tangent would be undefined and its length equal to the last one's.
bool polyline_append(DTCurvePolyline* polyline, DTPoint point, float* running_length, float step);
void polyline_destroy(DTCurvePolyline* polyline);

inline DTPoint polyline_point(const DTCurvePolyline& p, uint32_t i) {
  return p.points[i];
}
inline DTPoint polyline_tangent(const DTCurvePolyline& p, uint32_t i) {
  return p.tangents[i];
}
inline float polyline_length(const DTCurvePolyline& p, uint32_t i) {
  return p.lengths[i];
}
inline float polyline_last_length(const DTCurvePolyline& p) {
  return p.lengths.last();
}
