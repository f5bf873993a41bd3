// The "MenuSelect|Stroke_Selection" command: the current brush painted
// along every path of the selection's outline that is part of the selection,
// under one undo entry of its own kind.
//
// The outline belongs to the selection area, above the tools: it hands the
// paths over through StrokeSelectionServices.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/seams.h"
#include "rip/GeometryTypes.h"

class canvas;

// What the command needs of the selection (owner: selection). Null: no
// selection outline can be stroked, and the command does nothing.
using OutlinePolylineCallback = void (*)(const LongPoint* points, int32_t count, void* context);
struct StrokeSelectionServices {
  // Whether the document's selection has an outline to stroke.
  bool (*has_outline)(canvas* document) = nullptr;
  // Calls fn with the closed polyline (16.16 picture points, the last
  // repeating the first) of every path of the outline flagged as part of
  // the selection, groups walked in order; a path's sub-paths follow it.
  void (*for_each_selected_polyline)(canvas* document, OutlinePolylineCallback fn,
                                     void* context) = nullptr;
};
BW_SEAM_TABLE(StrokeSelectionServices, has_outline, for_each_selected_polyline)
inline const StrokeSelectionServices& stroke_selection_services() {
  return bw::seams::current<StrokeSelectionServices>();
}

namespace Quarn::Brushwerk::Tools {

inline constexpr const char* kStrokeSelectionCommand = "MenuSelect|Stroke_Selection";
inline constexpr int16_t kCommandStrokeSelection = 513;
inline constexpr int16_t kUndoStrokeSelection = 151;
inline constexpr int16_t kAlertRebuildBrush = 3;

// Runs the command on the current document. False when there is no
// document or outline, a check refused the stroke, or no undo entry could
// be made.
bool stroke_selection_command();

// Strokes one closed polyline (16.16 picture points) with the current
// brush: pressure and wheel 1.0, the pixel centres on the points.
void stroke_outline_polyline(const LongPoint* points, int32_t count);

}  // namespace Quarn::Brushwerk::Tools
