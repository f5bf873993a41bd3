// Release Compound: the compound members of the one selected shape become
// shape layers of their own, linked after it in reverse order (the last
// member first below it, as each is taken from the front of the list and
// put right after the shape). Undoable (174) and recorded as the script
// command "release_compound_paths" (record 174, the 8-byte header alone);
// the menu command is "MenuShapes|Release_Compound" (269), available while
// command state 53 holds.
// Main thread only.
#pragma once

#include <cstdint>

#include "app/scriptcore/ScriptRecordTypes.h"

using bw::scriptcore::kRecordReleaseCompoundPaths;

// A current document whose one selected layer is a shape with members.
bool can_release_compound_paths();
// Nothing unless can_release_compound_paths.
void release_compound_paths();

void record_release_compound_paths();
inline constexpr int32_t kReleaseCompoundCommand = 269;
inline constexpr int16_t kReleaseCompoundCondition = 53;

// Registers the script command, the menu command and the command state.
void register_release_compound_commands();
