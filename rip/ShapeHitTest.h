// The point hit test of a vector shape shown in a document view, used by the
// selection code.
//
// The shape records and their outline walker live above the raster library,
// so the test reaches them through a seam the vector-shape code installs at
// start-up (ShapeHitServices); the caller gives the view's zoom. Shapes and
// views are opaque here.
#pragma once

#include <cstdint>

#include "platform/seams.h"
#include "rip/GeometryTypes.h"

struct ShapeHitServices {
  // The flags word of the shape's floater record (0x40 hidden, 0x40000 locked).
  uint32_t (*shape_flags)(const void* shape);
  // The shape's outline bounds: four 16.16 values, left, top, right, bottom.
  IntRect (*shape_bounds)(const void* shape);
  // True when last_hit_point lies strictly within five screen pixels of a
  // control point of the shape or of a sub-shape; records the hit shape and
  // point index for the selection code.
  bool (*control_point_hit)(void* view, void* shape);
  // True when the point lies on the shape's outline within the tolerance
  // (16.16 picture units).
  bool (*outline_hit)(void* shape, LongPoint point, int32_t tolerance);
};
BW_SEAM_TABLE(ShapeHitServices, shape_flags, shape_bounds, control_point_hit, outline_hit)

// The picture point of the latest hit test (16.16), read by the control-point
// test.
LongPoint get_last_hit_point();
void set_last_hit_point(LongPoint p);

// Whether a click at the picture point (16.16) hits the shape shown in the
// view, whose inverse zoom (1 / zoom in 16.16: 1.0 at 100 %, 2.0 at 50 %) is
// given: a control point of the shape always hits; otherwise the point must
// lie within the shape's bounds widened by 1.0, the shape must be neither
// hidden nor locked, and the outline test within two screen pixels decides.
// Without the table installed completely nothing is hit. Every call leaves
// its point in last_hit_point.
bool shape_outline_hit_test(LongPoint point, void* shape, void* view, int32_t inverse_zoom);

// Forgets the last hit point.
void reset_shape_hit_test_for_tests();
