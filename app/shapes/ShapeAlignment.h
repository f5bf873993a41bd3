// The shapes' side of align-to-path (app/tools/PathAlignment.h): which
// shape layer a brush stroke follows, whether it is still there, the hit
// test and tolerance that decide it, and its anchors as the alignment reads
// them. A path is a shape layer, passed as an opaque handle; the hit test
// is shape_hit_test at the tolerance and mode of the shape settings (offsets
// 56 and 60 of 'SHPF'), which is also the snap tolerance. Each works on the
// current document. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/PathAlignment.h"
#include "rip/GeometryTypes.h"

// The first shape layer of the current document (from the top) whose
// outline the point hits, or null.
const void* path_under_point(const LongPoint& point);
// Whether the handle is a layer of the current document (groups entered).
bool path_in_document(const void* path);
// Whether the point hits the outline of the shape or of one of its compound
// members.
bool path_hit(const void* path, const LongPoint& point);
// The shape's own anchors, each with the handle entering it (the previous
// record's c2; an open path's first anchor has its anchor) and the one
// leaving it (its c1), and whether it is open; false for a shape without
// points.
bool path_anchors(const void* path, AlignmentPath* out);
// The shape settings' hit tolerance (16.16 pixels).
int32_t snap_tolerance();
