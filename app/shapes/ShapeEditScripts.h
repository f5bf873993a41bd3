// The shape edit commands built here, each the 8-byte header alone and
// needing an open document: "duplicate_shapes" (202: the selected layers
// copied and moved by the duplicate transform, ShapeDuplicate.h),
// "shape_fill_color" (207) and "shape_stroke_color" (208: the selected
// shapes take the default fill or stroke colour, ShapeColours.h). Each
// playback does the operation again, which records the command again, so a
// script played while recording is captured once per command.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"

using bw::scriptcore::kRecordDuplicateShapes;
using bw::scriptcore::kRecordShapeFillColor;
using bw::scriptcore::kRecordShapeStrokeColor;

// Append the command's record to the script being recorded.
void record_duplicate_shapes();
void record_shape_fill_color();
void record_shape_stroke_color();

// Registers the three commands with the script engine.
void register_shape_edit_script_commands();
