// "quick_curve_data" (record 187): the shape a quick curve made, as shape
// data (ShapeData.h), so that playing the record rebuilds the same path.
//
//   record  header {int16 187, int16 flags, int32 size + 12}, int32 size,
//           then size bytes of shape data
//   text    "quick_curve_data size N", then lines "  hex_data  " with at
//           most 64 bytes each as two upper-case hexadecimal digits
//
// Playing it adds the first shape of the data as a new layer, or continues
// the open path whose first or last anchor is the one selected anchor of the
// document when the curve starts near it (undo 186, else 187).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"
#include "app/shapes/ShapePoints.h"

using bw::scriptcore::kRecordQuickCurveData;
// The most data bytes a line may announce.
inline constexpr int32_t kMostQuickCurveData = 100000000;
// Shown when the data has no room.
inline constexpr int16_t kAlertQuickCurveNoMemory = 11;

// Appends the record of the shape to the script being recorded.
void record_quick_curve_data(const shape* s);
void register_quick_curve_script_command();
