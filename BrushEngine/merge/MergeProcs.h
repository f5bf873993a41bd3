// Merge procedures: the last step of classic dab plotting. Each takes one
// run of pixels whose dab coverage is known and writes the paint into the
// destination: one-byte channels (masks, friskets, channel targets) and the
// depth (impasto) plane. They are installed by pointer (see DabMethodTable)
// and called by the row procedures once per run.
//
// Merge procedures touch only the run they are given and read the dab state
// without changing it, so they may run on any thread.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"

// One run of covered pixels, built by the row procedure for each call.
struct merge_run {
  // Bits 0-3: merge mode 1 (coverage alone), 2 (weighted by the mask pixel's
  // top byte T) or 3 (by 255 - T); other modes write nothing. 0x2000 wet
  // rows, 0x4000 a source row, 0x8000 a grain row.
  uint16_t mode = 0;
  int16_t count = 0;
  uint8_t* destination = nullptr;          // channel byte of the first pixel
  const uint8_t* coverage = nullptr;       // one byte per pixel, 0 = untouched
  const uint8_t* grain = nullptr;          // one byte per pixel
  const uint32_t* source_words = nullptr;  // one word per pixel
  uint32_t* destination_words = nullptr;   // depth in the low 16 bits
  uint32_t* second_row = nullptr;
  const EnginePixel* mask_pixels = nullptr;  // top byte read in modes 2 and 3
  int16_t column = 0, row = 0;               // picture position of the first pixel
};

inline constexpr uint16_t kRunWet = 0x2000;
inline constexpr uint16_t kRunSource = 0x4000;
inline constexpr uint16_t kRunGrain = 0x8000;

// Channel merges.
void channel_merge_flat(merge_run* run, dab_state* state);
void channel_merge_opacity(merge_run* run, dab_state* state);
void channel_merge_subtractive(merge_run* run, dab_state* state);
void channel_merge_grain_opacity(merge_run* run, dab_state* state);
void channel_merge_grain_subtractive(merge_run* run, dab_state* state);
void channel_merge_grain_threshold(merge_run* run, dab_state* state);
void channel_merge_grain_bandpass(merge_run* run, dab_state* state);
void channel_merge_grain_bandpass_subtractive(merge_run* run, dab_state* state);
void channel_merge_bandpass_subtractive(merge_run* run, dab_state* state);
void channel_merge_eraser(merge_run* run, dab_state* state);
void channel_merge_grain_threshold_subtractive(merge_run* run, dab_state* state);
void channel_merge_linoleum(merge_run* run, dab_state* state);

// Depth merges: the low 16 bits of each destination word, high bits kept.
void depth_merge_pen_raise(merge_run* run, dab_state* state);
void depth_merge_pen(merge_run* run, dab_state* state);
void depth_merge_pen_limit(merge_run* run, dab_state* state);
void depth_merge_pen_grain(merge_run* run, dab_state* state);
void depth_merge_original_luminance(merge_run* run, dab_state* state);
void depth_merge_weaving(merge_run* run, dab_state* state);

// The merge procedure that writes nothing.
void merge_nothing(merge_run* run, dab_state* state);

// Depth row adjustments of the depth-plowing path.
// Raises (or digs, or flattens toward 32768 for "PenLimit") count depth words
// by the dab state's depth >> 12; the high 16 bits are cleared.
void raise_depth_row(uint32_t* words, int32_t count);
// Smears a block of depth words (row stride `stride` words) along the move
// (dx, dy) by the variant's smoothing; `scratch` holds rows x columns words.
void smear_depth_block(uint32_t* block, int32_t stride, int32_t rows, int32_t columns, int32_t dx,
                       int32_t dy, uint32_t* scratch);
