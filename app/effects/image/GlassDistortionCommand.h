// Glass Distortion as a command over the current paint target, and its
// script command "glass_distortion" (record 63, 36 bytes: scale, using,
// normalize, nsamples, inv, direc, quality, soften, map, behind). The older
// records still read and play: 34 bytes have no behind; any other length
// holds only the first four fields (inv 0, direc 0, quality 1, soften 0,
// behind 0, and map 2 for 20 samples, else 1). A run is one undo step; a
// cancelled or failed run undoes itself and records nothing. Transparency
// targets without a selection grow by 50 pixels on every side, clipped to
// the layer, since displaced pixels land beyond the layer's content.
#pragma once

#include <cstdint>
#include <vector>

#include "app/services/Status.h"

namespace fximage {

inline constexpr int32_t kGlassRecordBytes = 36;

// The current settings as a 36-byte record.
std::vector<uint8_t> glass_distortion_record();
// The settings of a record of any of the three lengths; false when it is
// too short to hold the first four fields.
bool read_glass_distortion_record(const uint8_t* bytes, size_t size);

// The current settings over the current target, without a dialog.
Status run_glass_distortion();

void register_glass_distortion_commands();

}  // namespace fximage
