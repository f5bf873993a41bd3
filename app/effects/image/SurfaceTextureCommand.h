// Apply Surface Texture as a command over the current paint target: the
// older script command "apply_surface_texture" (record 16: amount,
// light_direction, using, shiny) replays with one white light from one of
// eight directions. The run is one undo step; a cancelled or failed run
// undoes itself and records nothing, a finished one records the record it
// played. The current script command "new_apply_surface_texture" (record
// 156: a header line, a line per light, "end_apply_surface_texture") carries
// the whole light set; its older, shorter record (no reflection, softness or
// inverse) still reads and plays. The dialog is SurfaceTextureDialog.h.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace fximage {

inline constexpr int32_t kOldSurfaceTextureRecordBytes = 16;
// The header of a "new_apply_surface_texture" record; 30 bytes a light follow.
inline constexpr int32_t kNewSurfaceTextureHeaderBytes = 34;

// The current settings and light set as a full "new_apply_surface_texture"
// record, as every run of the command records it.
std::vector<uint8_t> surface_texture_record();

// The current settings and light set over the current target, without a
// dialog; `record` (record_size bytes) is appended to the recording sessions
// when the run finishes, or without one the current state as a full
// "new_apply_surface_texture" record, its slope normaliser the one the run
// used.
Status run_apply_surface_texture(int32_t record_size, const uint8_t* record);

void register_surface_texture_commands();

}  // namespace fximage
