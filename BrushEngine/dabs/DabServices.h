// The per-dab services of the classic dab path that the dab-stamp and row
// procedures call: the paper-grain row under a span, the choice of the paper-grain offset for a
// dab, the per-dab update of the clone offset, and the clone-source row of a destination row
// (ColourVariability.h).
//
// grain_row runs on the stamping threads, each filling its own buffer; the
// two updates run on the main thread once per dab, before any worker starts.
#pragma once

#include <cstdint>

// `count` paper-grain bytes under dab columns x.. of row y, wrapped at the
// texture's edges (negative coordinates too): in the texture itself, or in
// the calling thread's own buffer for a row that wraps; valid until that
// thread's next call. Null without a grain texture,
// for a count of 0 or less, or on a thread without a team slot.
const uint8_t* grain_row(int16_t x, int16_t y, int16_t count);

// The paper-grain texture as the host gives it now, and the stroke layer's
// origin its rows are read from.
struct GrainTexture {
  const uint8_t* pixels = nullptr;
  int32_t width = 0, height = 0, stride = 0;
  int32_t left = 0, top = 0;
};
GrainTexture host_grain_texture();

// The grain offset the calling thread's grain rows read while the scope
// lasts, in place of the host's: a dab run painted by helpers behind the
// placing keeps the offset its dabs were kept with while the main thread
// chooses the next dabs' (choose_grain_offset). The texture and the stroke
// layer's origin are read once, when the scope begins, or given: the rows
// of a scope read nothing of the host's, whose variables beside the
// texture's the placing thread rewrites at every dab. Scopes do not nest.
class GrainOffsetScope {
 public:
  GrainOffsetScope(int16_t x, int16_t y);
  // A scope that reads none of the host's variables at all: a helper that
  // read the texture's line at each band it began had the placing thread's
  // next write to that line wait for it to be taken back.
  GrainOffsetScope(const GrainTexture& texture, int16_t x, int16_t y);
  ~GrainOffsetScope();
  GrainOffsetScope(const GrainOffsetScope&) = delete;
  GrainOffsetScope& operator=(const GrainOffsetScope&) = delete;
};

// The grain offset of the next dab: random within the texture when the
// variant has RandomGrainLookup, else the host's fixed offset.
void choose_grain_offset();

// Brings the clone offset up to date for a dab at `position` (column << 16 |
// row); `per_dab` is 1 for the clone stamps (pressure offset and jitter).
void update_clone_offset(uint32_t position, uint8_t per_dab);

void reset_dab_services_for_tests();
