// The rows of the separations (app/printing/SeparationTables.h): RGB to ink
// over a grid's tables, and ink back to RGB by the Neugebauer sum. Each has
// a vector form for each processor target, chosen at run time, and the
// scalar form it must equal byte for byte.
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

// The tables an ink row reads, resolved when the tables are built so that a
// pixel costs four look-ups and integer arithmetic only. Which dot table an
// ink reads (one for all, one each, or the three-ink pairing) is already
// decided here.
struct InkView {
  // 256 entries each, by ink byte: the yellow ink's coverage (0..0x7FFF),
  // then the multipliers that split an area by magenta, cyan and black
  // (the coverage, full coverage as 0x8000 so that it takes the whole
  // area). Black's are all 0 with three inks.
  const int32_t* yellow_cover;
  const int32_t* magenta_split;
  const int32_t* cyan_split;
  const int32_t* black_split;
  const int16_t* primaries;  // 16 x R, G, B (x 4096); 8 with three inks
  const int32_t* output;     // 1024 display bytes by index of the sum
  bool four_inks;
};

// RGB words for `count` ink words.
void ink_to_rgb_row(const InkView& view, const uint32_t* source, uint32_t* destination,
                    int32_t count);
void ink_to_rgb_row_scalar(const InkView& view, const uint32_t* source, uint32_t* destination,
                           int32_t count);

}  // namespace separation_rows
