// Scaling, rotating and slanting the selected shapes by the eight handles
// on their bounds B, numbered clockwise on screen from the bottom-left
// corner: 0 bottom-left, 1 left edge, 2 top-left, 3 top edge, 4 top-right,
// 5 right edge, 6 bottom-right, 7 bottom edge (picture y grows down).
//
// A drag scales (any handle), rotates (command, a corner) or slants
// (command, an edge). Every position is computed from copies of the shapes
// taken at the press, so no error builds up over a drag; each drag is one
// undo step (203, 204, 205) and one script command ("adjust_shape_handles",
// "rotate_shapes", "skew_shapes"), whose playback runs the matching
// non-interactive routine. A drag that never moves changes and records
// nothing.
//
// Factors and the slant matrix are 16.16, the rotation matrix 2.30; each
// product is taken in double precision and truncated. Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapePoints.h"
#include "rip/GeometryTypes.h"

struct DocEventContext;
struct EditArea;

// The edge handles, which slant.
enum : int {
  kHandleLeftEdge = 1,
  kHandleTopEdge = 3,
  kHandleRightEdge = 5,
  kHandleBottomEdge = 7,
};

using bw::scriptcore::kRecordAdjustShapeHandles;
using bw::scriptcore::kRecordRotateShapes;
using bw::scriptcore::kRecordSkewShapes;

// The point routine a transform passes every anchor and handle through.
using ShapePointRoutine = LongPoint (*)(LongPoint p);

// --- The transforms' parameters (module state for one drag or playback) ----
struct ShapeTransformParams {
  LongPoint anchor{0, 0};
  bool apply_x = true, apply_y = true;
  int32_t fx = 0x10000, fy = 0x10000;
  // r00, r10, r01, r11 (2.30).
  int32_t rotation[4] = {0x40000000, 0, 0, 0x40000000};
  // m00, m01, m10, m11 (16.16) and the point the anchor goes to.
  int32_t skew[4] = {0x10000, 0, 0, 0x10000};
  LongPoint destination{0, 0};
};
ShapeTransformParams& shape_transform_params();

LongPoint scale_point(LongPoint p);
LongPoint rotate_point(LongPoint p);
LongPoint skew_point(LongPoint p);

// The copy's n records back into the shape, each anchor, c1 and c2 passed
// through the routine, the closing copy rewritten; the same for each
// compound member with the copy's member in the same place.
void restore_and_transform_shape(shape* s, const shape* copy, ShapePointRoutine routine);

// --- The drags ---------------------------------------------------------------------
// Offers a press of the direct selection tools to the handles: while the
// shape marquee is shown and the current layer is a selected shape (or a
// group holding only shapes), a press on one of the eight handle squares
// (7 x 7 view pixels) of the selected shapes' bounds runs the drag to the
// release and answers true.
bool shape_transform_handle_click(const DocEventContext* event);
// The handle (0..7) under the view point, or -1.
int shape_transform_handle_at(const EditArea* view, const IntRect& bounds, QDPoint view_point);
// The union of the selected shapes' outline bounds; false when none is
// selected.
bool selected_shapes_bounds(IntRect* out);

void drag_shape_scale_handle(const DocEventContext* event, int handle);
void drag_shape_rotation(const DocEventContext* event);
// Handles 1, 3, 5 and 7 only.
void drag_shape_skew(const DocEventContext* event, int handle);

// --- Playback --------------------------------------------------------------------------
void scale_selected_shapes(bool apply_x, bool apply_y, int32_t fx, int32_t fy, LongPoint anchor);
void rotate_selected_shapes(const int32_t matrix[4], LongPoint anchor);
// The anchor is also where it goes (the recorded anchor of a drag is the
// point that drag kept in place).
void skew_selected_shapes(const int32_t matrix[4], LongPoint anchor);

void record_adjust_shape_handles(bool apply_x, bool apply_y, int32_t fx, int32_t fy,
                                 LongPoint anchor);
void record_rotate_shapes(const int32_t matrix[4], LongPoint anchor);
void record_skew_shapes(const int32_t matrix[4], LongPoint anchor);

// Registers the three script commands.
void register_shape_transform_commands();
void reset_shape_transform_for_tests();
