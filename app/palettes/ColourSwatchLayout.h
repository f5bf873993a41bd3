// Where the mixer's swatches lie in a swatch row of a given width: the
// slots, 15 x 15 pixels each at the row's top, spread evenly with the first
// at the left edge and the last at the right, and the swatch each shows.
// The first swatches come first, then always swatch 34, a middle run from
// 35-40 and swatch 41 last, so that the last block of 8 is always reached.
//
// n = floor((width - 3) / 18) slots, at least one. A row too narrow for the
// first seven and the block shows fewer of the first: every slot lies within
// the width (down to one slot, swatch 41, where no gap can be spread).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ColourSwatchLayout {
  std::vector<int32_t> swatches;  // slot -> swatch
  float pitch = 15.0f;            // slot k starts at k x pitch
};

inline constexpr int32_t kSwatchSide = 15;

ColourSwatchLayout colour_swatch_layout(int32_t width);
// The swatch whose slot holds x (0 at the row's left edge; both edges of a
// slot count), -1 in a gap or beyond the last slot.
int32_t colour_swatch_at(const ColourSwatchLayout& layout, int32_t x);
// "R:255 G:128 B:0" for 0x00FF8000.
std::string colour_swatch_help_text(uint32_t colour);
