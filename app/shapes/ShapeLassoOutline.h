// The lasso tools' freehand outline engine: the quick curve's capture and
// fit (ShapeQuickCurve.h) with the fitted shape turned into the selection,
// combined with the one there is by the lasso's mode. The members of the
// tools' shape table (app/tools/ToolShapeSeams.h) that LassoTools.cpp calls.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/shapes/ShapePoints.h"
#include "app/tools/DocEventContext.h"

class canvas;

// 0 replace, 1 add, 2 subtract (other values are ignored).
void set_outline_combine_op(int32_t op);
void begin_freehand_outline(const DocEventContext* event);
// Captures to the release; answers the last point in view pixels.
DocEventPosition record_freehand_outline(const DocEventContext* event, const bool* straight_lines);
// Too few points only drop the selection; otherwise the fitted outline
// becomes the selection (undo 234 for the lasso, 345 for the polygon
// selection tool).
void finish_freehand_outline(const DocEventContext* event, bool straight_lines);
void abandon_freehand_outline();

// The fitted shape `s` (a layer of the document) becomes the selection by
// `mode`, leaving the document undoably: an open outline is closed with a
// straight side first.
void lasso_outline_to_selection(canvas* document, shape* s, int16_t mode);
