// A copy of the paint target's rows, for the effects that sample the
// target somewhere else than where they write (the warps): they read the
// copy while the effect frame rewrites the target row by row.
// Main thread only.
#pragma once

#include <cstdint>

namespace bw::effectsclassic {
struct EffectTarget;
}
struct TilePicture;

namespace bw::effectsdialogs {

// The target's rectangle as a picture of its own (its (0, 0) the
// rectangle's top-left), under progress with message `progress_entry` of
// string table 1; null when it cannot be made or read (free it with
// FreeTilePicture), with *cancelled set when the user cancelled.
TilePicture* copy_target_rows(const bw::effectsclassic::EffectTarget& t, int16_t progress_entry,
                              bool* cancelled);

}  // namespace bw::effectsdialogs
