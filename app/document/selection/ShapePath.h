// Flattening of curved outlines: a closed path of cubic Bézier segments, one
// per anchor, becomes a polyline.
//
// Control point (28 bytes when stored): a flag word, the anchor, and the two
// control points of the segment that leaves the anchor; the last anchor's
// segment ends at the first anchor. All coordinates 16.16.
//
// The polyline is deterministic: every segment is split in halves (de
// Casteljau, in double precision) until its control points lie within a
// quarter pixel of its chord, at most 2^10 pieces per segment, and the
// points are rounded to the nearest 1/65536.
#pragma once

#include <cstdint>
#include <vector>

#include "rip/GeometryTypes.h"

struct ShapeControlPoint {
  int32_t fl = 0;
  int32_t x = 0, y = 0;      // the anchor
  int32_t c1x = 0, c1y = 0;  // first control point of the segment leaving it
  int32_t c2x = 0, c2y = 0;  // second control point, next to the next anchor
};

// The polyline of the closed control-point path: the first anchor, the end
// of every flattened piece, and the first anchor again as the closing point
// (so the result holds edge count + 1 points). Empty for no control points.
std::vector<LongPoint> flatten_shape_path(const ShapeControlPoint* points, int32_t count);

// Calls routine(point, next point, index) for every piece of the flattened
// path (index counts pieces from 0); nothing without control points.
void walk_curved_path_segments(const ShapeControlPoint* points, int32_t count,
                               void (*routine)(const LongPoint& from, const LongPoint& to,
                                               int32_t index, void* context),
                               void* context);
