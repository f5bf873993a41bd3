// The RGB-to-ink row of the separations (app/printing/SeparationTables.h)
// over a grid's tables: a vector form for each processor target, chosen at
// run time, and the scalar form it must equal byte for byte.
//
// Any thread; the caller owns the memo it passes.
#pragma once

#include <cstdint>

namespace separation_rows {

// The tables a row reads, taken out of the separation state once a row.
struct GridView {
  const int16_t* grid;       // cells of four values, 4096 = 100 %
  const int32_t* red_index;  // offsets in int16 units
  const int32_t* green_index;
  const int32_t* blue_index;
  const int16_t* fraction;  // 15-bit
  int32_t red_stride, green_stride;
  bool four_inks;
};

// Ink words for `count` RGB words; `last_colour` and `last_result` are the
// one-entry memo (last colour -1: none), used and updated.
void rgb_to_ink_row(const GridView& view, const uint32_t* source, uint32_t* destination,
                    int32_t count, int32_t* last_colour, uint32_t* last_result);
void rgb_to_ink_row_scalar(const GridView& view, const uint32_t* source, uint32_t* destination,
                           int32_t count, int32_t* last_colour, uint32_t* last_result);

}  // namespace separation_rows
