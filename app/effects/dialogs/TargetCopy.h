// A copy of the paint target's rows, for the effects that sample the
// target somewhere else than where they write (the warps): they read the
// copy while the effect frame rewrites the target row by row; and the
// small picture of the target an effect dialog previews.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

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

// The target's rectangle fitted into a box of `box_width` x `box_height`,
// its aspect kept and as large as the box lets it be (at least 1 x 1):
// each pixel the target's pixel its column and row stand for, the ends of
// the rectangle on the first and last ones.
struct TargetPreview {
  int32_t width = 1, height = 1;
  // The target's own coordinates each column and row reads.
  std::vector<int16_t> columns, rows;
  // Row after row, 0x808080 throughout when `sampled` is false (the target
  // has no colour to read).
  std::vector<uint32_t> pixels;
  bool sampled = false;
};
TargetPreview sample_target_preview(const bw::effectsclassic::EffectTarget& t, int32_t box_width,
                                    int32_t box_height);

}  // namespace bw::effectsdialogs
