// Glass Distortion as a command over the current paint target, and its
// script command "glass_distortion" (record 63, 36 bytes: scale, using,
// normalize, nsamples, inv, direc, quality, soften, map, behind). The older
// records still read and play: 34 bytes have no behind; any other length
// holds only the first four fields (inv 0, direc 0, quality 1, soften 0,
// behind 0, and map 2 for 20 samples, else 1). A run is one undo step; a
// cancelled or failed run undoes itself and records nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "app/effects/classic/EffectFrame.h"
#include "app/services/Status.h"
#include "rip/GeometryTypes.h"

namespace fximage {

inline constexpr int32_t kGlassRecordBytes = 36;

// The current settings as a 36-byte record.
std::vector<uint8_t> glass_distortion_record();
// The settings of a record of any of the three lengths; false when it is
// too short to hold the first four fields.
bool read_glass_distortion_record(const uint8_t* bytes, size_t size);

struct EffectPreview;

// The current settings over the current target, without a dialog. A mask
// channel's bytes are displaced as a mask; a layer with its transparency
// locked keeps it; with "behind" a layer shows the canvas under it
// displaced. Without a selection a layer whose transparency changes (or
// is locked) grows by 50 pixels, and its bounds follow the result.
Status run_glass_distortion();

// The dialog's preview: the settings over `square` of the target into *out,
// the target left alone; the map strength it measured becomes the
// normalize the run after OK uses. False when nothing was made.
bool glass_distortion_preview(const bw::effectsclassic::EffectTarget& t, const QDRect& square,
                              EffectPreview* out);

void register_glass_distortion_commands();

}  // namespace fximage
