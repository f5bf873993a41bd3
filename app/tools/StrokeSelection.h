// The "MenuSelect|Stroke_Selection" command: the current brush painted
// along every path of the selection's outline that is part of the selection,
// under one undo entry of its own kind.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

namespace Quarn::Brushwerk::Tools {

inline constexpr const char* kStrokeSelectionCommand = "MenuSelect|Stroke_Selection";
inline constexpr int16_t kCommandStrokeSelection = 513;
inline constexpr int16_t kAlertRebuildBrush = 3;

// Runs the command on the current document. False when there is no
// document or outline, a check refused the stroke, or no undo entry could
// be made.
bool stroke_selection_command();

// Strokes one closed polyline (16.16 picture points) with the current
// brush: pressure and wheel 1.0, the pixel centres on the points.
void stroke_outline_polyline(const LongPoint* points, int32_t count);

}  // namespace Quarn::Brushwerk::Tools
