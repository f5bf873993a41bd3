// The script commands of the path operations built here: "quick_curve_close"
// (record 188, closes the selected open shapes) and "delete_back" (record
// 192, deletes the selected end point), each the 8-byte header alone and
// needing an open document. Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"

using bw::scriptcore::kRecordDeleteBack;
using bw::scriptcore::kRecordQuickCurveClose;

// Appends the command's record to the script being recorded.
void record_quick_curve_close();
void record_delete_back();

// Registers both commands with the script engine.
void register_shape_script_commands();
