// Outline trees of friskets as the stroking and hit-testing code sees them:
// every path flattened (with its sub-paths) into its cached polyline, the
// flattened edges of one path walked in order, and whether a point lies
// inside the tree by the even-odd rule, holes taken out.
//
// A frisket with control points is flattened from them; a polygon frisket
// (points only) is its own polyline. Groups are never flattened or tested
// themselves, only their members. Main thread only.
#pragma once

#include <cstdint>

#include "app/document/selection/Frisket.h"
#include "rip/GeometryTypes.h"

// Flattens the frisket's control points into its polyline (closed: the last
// point repeats the first) and then every child in turn. A group flattens
// only its children; a path without control points is left alone together
// with its children. A finished flattening marks the path flattened and no
// longer held by the selection mask. A polyline too long for the record
// leaves the previous one and the flags as they were.
void flatten_shape_path(frisket* path);

// Calls fn(from, to, index) for every edge of the path's polyline (index
// counts edges from 0), the last edge closing back to the first point; a
// curved path not yet flattened is flattened first. Nothing for a group or a
// path without points.
using OutlineSegmentFn = void (*)(const LongPoint& from, const LongPoint& to, int32_t index,
                                  void* context);
void for_each_outline_segment(frisket* path, OutlineSegmentFn fn, void* context);

// The crossing of the ray from `p` towards +x with the edge a-b: +1 or -1 by
// the edge's direction, 0 when it does not cross. Horizontal edges never
// count, and the lower end of an edge is not part of it (a ray through a
// vertex counts once).
int32_t outline_edge_crossing(const LongPoint& a, const LongPoint& b, const LongPoint& p);

// True when the 16.16 point lies inside the tree: a group when any member
// holds it; an open path or one without points never; a closed path when
// the crossings of its edges sum to an odd number and no child (a hole)
// holds the point.
bool point_in_outline(frisket* tree, const LongPoint& p);

// Calls fn with the polyline of every path of the list flagged as part of
// the selection (groups walked in order, members tested on their own), and
// after each such path with the polylines of its sub-paths; curved paths are
// flattened first. Paths without points are passed over.
using OutlinePolylineFn = void (*)(const LongPoint* points, int32_t count, void* context);
void for_each_selected_outline(ListLinks* head, OutlinePolylineFn fn, void* context);
// True when some path of the list is flagged as part of the selection.
bool has_selected_outline(const ListLinks* head);
