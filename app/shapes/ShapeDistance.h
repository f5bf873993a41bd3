// How far a point lies from a shape's outline, and the pointer's hit test of
// a shape built on it. Distances are 16.16 picture units; the flattening
// runs at 1 pixel over the shared work buffers. Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

class shape;

// The Euclidean distance, rounded to nearest (held to the int32 range).
int32_t point_distance(LongPoint a, LongPoint b);
// The distance from p to the piece a b: the foot of the perpendicular held
// to the piece's extent. A piece of no length is the distance to a.
int32_t point_to_piece_distance(LongPoint a, LongPoint b, LongPoint p);
// The distance from p to the curve segment leaving point i and ending at
// anchor j: pieces longer than the tolerance by their perpendicular, shorter
// ones by their start point, the last flattened point by itself. INT32_MAX
// when the segment flattens to nothing.
int32_t segment_distance(const shape* s, int16_t i, int16_t j, LongPoint p, int32_t tolerance);
// The smallest segment distance of the shape's own path (the closing side
// only when the path is closed); INT32_MAX without a segment.
int32_t shape_distance(const shape* s, LongPoint p, int32_t tolerance);
// Whether a click at the picture point hits the shape's outline: the
// distance in view pixels of the current edit area (truncated) below the
// tolerance (16.16 view pixels). Never without a current edit area, nor,
// unless `force`, a shape whose layer flag 0x40 is set.
bool shape_hit_test(const shape* s, LongPoint p, int32_t tolerance, bool force);
