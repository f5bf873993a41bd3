// Rescaling a paper grain: the grain item (the paper's 22-byte header with
// columns at 2, rows at 4 and the values' offset at 18, machine order, then
// the values row after row) resampled once, bicubically, to the scaled size.
// The grain tiles the plane, so the taps wrap at all four edges and the
// result tiles seamlessly too.
//
// The horizontal pass gives rows of 16-bit values 32 times the grain's (the
// fixed cubic weights of rip/CubicWeightTable.h, shifted right by 8); the
// vertical pass rounds them back to bytes and clamps them to 0..255. Both
// passes are integer arithmetic over rows that do not depend on each other,
// so they run on the OpenMP team and give the same bytes at any thread
// count. Main thread only (never from inside a parallel region: it then
// runs on one thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/services/Status.h"

// The new size of one side at `scale` (16.16), rounded to nearest; never
// below 1, so that a tiny scale still gives a grain.
int32_t rescaled_grain_side(int32_t side, int32_t scale);

// The grain of `item` at `scale` (16.16): a new item with the input's header
// (its columns, rows and values' offset 22 set anew), or an empty vector when
// the scale leaves both sides as they are. Fails for a scale of 0 or less,
// an item too short for its header or values or with no rows or columns, a
// new side over 32,767, and (message 11) when the tile store cannot free
// the memory; the input is never changed.
Result<std::vector<uint8_t>> rescale_grain(const uint8_t* item, size_t size, int32_t scale);
