// What the tools need of the vector shapes above them (owner: shapes): the
// paths that brush strokes align to and the freehand outline engine of the
// lasso tools (the shape tools themselves are the shapes' own). A null member: that step does
// nothing (path alignment finds no path, and then refuses every point). Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/DocEventContext.h"
#include "app/tools/PathAlignment.h"
#include "platform/os/seams.h"
#include "rip/GeometryTypes.h"

struct ToolShapeServices {
  // --- Path alignment (PathAlignment.h). A path is a shape layer, named by
  // an opaque handle.
  // The shape layer under the point in the current document, or null.
  const void* (*path_under_point)(const LongPoint& point) = nullptr;
  // Whether the path is still a layer of the current document.
  bool (*path_in_document)(const void* path) = nullptr;
  // The shape engine's hit test at its own tolerance and mode.
  bool (*path_hit)(const void* path, const LongPoint& point) = nullptr;
  // The path's anchors; false when it has none to give.
  bool (*path_anchors)(const void* path, AlignmentPath* out) = nullptr;
  // The shape engine's snap tolerance (16.16 pixels).
  int32_t (*snap_tolerance)() = nullptr;
  // --- The freehand outline engine of the lasso tools (LassoTools.h).
  // How the outline combines with the selection: 0 replace, 1 add,
  // 2 subtract.
  void (*set_outline_combine_op)(int32_t op) = nullptr;
  void (*begin_freehand_outline)(const DocEventContext* event) = nullptr;
  // Records pointer samples until the button is released, reading
  // *straight_lines afresh for every sample (key events delivered during
  // the loop may change it); answers the last point in view pixels.
  DocEventPosition (*record_freehand_outline)(const DocEventContext* event,
                                              const bool* straight_lines) = nullptr;
  // Ends the outline: too few points only drop the selection (a click
  // without a drag deselects); otherwise it becomes the selection.
  void (*finish_freehand_outline)(const DocEventContext* event, bool straight_lines) = nullptr;
  void (*abandon_freehand_outline)() = nullptr;
};
BW_SEAM_TABLE(ToolShapeServices, path_under_point, path_in_document, path_hit, path_anchors,
              snap_tolerance, set_outline_combine_op, begin_freehand_outline,
              record_freehand_outline, finish_freehand_outline, abandon_freehand_outline)
inline const ToolShapeServices& tool_shape_services() {
  return bw::seams::current<ToolShapeServices>();
}
