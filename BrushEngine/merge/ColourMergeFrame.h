// What the colour merge procedures share: the span as one merge call sees it
// and the per-pixel helpers of the common frame (selection weight, grain
// factor, the pigment tables). For ColourMerges.cpp and WetColourMerges.cpp.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "rip/Renderer.h"

namespace RIP {
class RRandomData;
}  // namespace RIP

namespace colour_merge {

// What a member needs of its run; a run without it writes nothing.
enum SpanNeeds : unsigned {
  kNeedsGrain = 1u << 0,
  kNeedsSource = 1u << 1,
  kNeedsTables = 1u << 2,  // the dab state's density and absorption tables
  kNeedsRamp = 1u << 3,    // the dab state's colour ramp
  kNeedsSecondRow = 1u << 4,
  // Where the selection byte of modes 2 and 3 comes from. By default: the
  // target pixel itself when the stroke paints the canvas, else the run's
  // mask pixels.
  kSelectionUnder = 1u << 5,  // always the run's mask pixels
  kSelectionOwn = 1u << 6,    // always the target pixel
};

inline constexpr int32_t kFullWeight = 32768;  // 15-bit weights
inline constexpr int32_t kHalf = 0x4000;       // the rounding term without dither

struct Span {
  int mode = 0;  // 1, 2 or 3
  int32_t count = 0;
  uint32_t* dest = nullptr;
  const uint8_t* coverage = nullptr;
  const uint8_t* grain = nullptr;
  const uint32_t* source = nullptr;
  uint32_t* second = nullptr;
  const uint32_t* selection = nullptr;  // top bytes read in modes 2 and 3
  bool canvas = false;                  // the stroke paints the canvas itself
};

// True when the stroke picture (host slot 58) is the stroke canvas (59);
// inside a MergeSpanScope (ColourMerges.h), as it was when the scope began.
bool stroke_paints_canvas();

// The raster library's random data, the dither terms' table: inside a
// MergeSpanScope the one it found.
RIP::RRandomData* span_random_data();
// Leaves the calling thread's cursor of `data` at `index`: inside a
// MergeSpanScope as the scope ends (nothing there reads the cursor, each
// span placing its own terms by its position), else at once.
void seek_span_cursor(RIP::RRandomData* data, uint32_t index);

// Checks a run and fills the span; false when the run writes nothing: no
// run or state, a count of 0 or less, a mode other than 1, 2 and 3, or
// something the member needs missing.
bool open_span(const merge_run* run, const dab_state* s, unsigned needs, Span* span);

// Where a span's dithered rounding terms start in the dither table: from
// the span's place alone, so the same span draws the same terms on any
// thread and at any thread count.
uint32_t dither_start(const merge_run* run);
// The same for a span at picture (column, row).
uint32_t dither_start(int16_t column, int16_t row);

inline int32_t channel(uint32_t p, int shift) {
  return int32_t((p >> shift) & 0xFF);
}
inline uint32_t rgb(int32_t r, int32_t g, int32_t b) {
  return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// m: the selection byte S in mode 2, 255 - S in mode 3.
inline int32_t selection_weight(const Span& sp, int32_t i) {
  const int32_t top = int32_t(sp.selection[i] >> 24);
  return sp.mode == kMaskSelection ? top : 255 - top;
}

// 255 - (((255 - b) x G) >> 16), G the dab's 16.16 grain.
inline int32_t grain_factor(const dab_state* s, int32_t b) {
  return int32_t(255 - ((int64_t(255 - b) * s->grain) >> 16));
}

// The channel value of a density sum, the index held inside the table.
inline int32_t density_to_channel(const dab_state* s, int64_t density) {
  if (density < 0) density = 0;
  if (density >= Renderer::kDensityTableLength) density = Renderer::kDensityTableLength - 1;
  return s->absorption_table[density];
}

}  // namespace colour_merge
