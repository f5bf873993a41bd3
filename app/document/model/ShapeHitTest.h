// The point hit test of a vector shape shown in a document view, for the
// selection code: the shape kind's control points, outline bounds and
// outline test (FloaterKinds.h), the floater's hidden and locked flags, and
// the view's zoom, which the caller gives.
//
// Main thread only.
#pragma once

#include "rip/GeometryTypes.h"

class shape;

// The picture point of the latest hit test (16.16), read by the shape kind's
// control-point test.
LongPoint get_last_hit_point();
void set_last_hit_point(LongPoint p);

// Whether a click at the picture point (16.16) hits the shape shown in the
// view, whose inverse zoom (1 / zoom in 16.16: 1.0 at 100 %, 2.0 at 50 %) is
// given: a control point of the shape always hits; otherwise the point must
// lie within the shape's outline bounds widened by 1.0, the shape must be
// neither hidden nor locked, and the outline test within two screen pixels
// decides. Every call leaves its point in last_hit_point.
bool shape_outline_hit_test(LongPoint point, shape* s, void* view, int32_t inverse_zoom);

// Forgets the last hit point.
void reset_shape_hit_test_for_tests();
