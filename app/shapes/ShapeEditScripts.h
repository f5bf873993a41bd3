// The shape edit commands built here, each the 8-byte header alone and
// needing an open document: "duplicate_shapes" (202: the selected layers
// copied and moved by the duplicate transform, ShapeDuplicate.h). Each
// playback does the operation again, which records the command again, so a
// script played while recording is captured once per command.
// Main thread only.
#pragma once

#include <cstdint>

inline constexpr int16_t kRecordDuplicateShapes = 202;

// Append the command's record to the script being recorded.
void record_duplicate_shapes();

// Registers the commands with the script engine.
void register_shape_edit_script_commands();
