// The opacity colour merge of one run (paint_opacity, ColourMerges.h) as a
// row kernel: every pixel of coverage c (and selection weight m in modes 2
// and 3) moves toward the brush colour by the 15-bit weight
//   w = (c x16447 + 64) >> 7            mode 1
//   w = (c x516 m + 512) >> 10          modes 2 and 3
// (x16447, x516 the dab's scaled opacity words), held to 32768, on the
// direct path or, on a layer whose transparency may change, on the pixel's
// white-amount form, each painted pixel taking the next dithered rounding
// term. Pixels of coverage 0, of a negative weight, or (white-amount path) of
// a weight below 128 are not painted and take no term.
//
// The vector form (Highway, run-time dispatch) gives the same words as the
// per-pixel one, which stays as the reference the tests hold it to.
#pragma once

#include <cstdint>

namespace opacity_merge {

struct opacity_row {
  uint32_t* dest = nullptr;
  const uint8_t* coverage = nullptr;
  // The pixels whose top byte is the selection byte in modes 2 and 3 (may be
  // `dest` itself: each pixel's byte is read before the pixel is written).
  const uint32_t* selection = nullptr;
  int32_t count = 0;
  int mode = 1;  // 1, 2 or 3
  int32_t opacity_x16447 = 0;
  int32_t opacity_x516 = 0;
  uint32_t colour = 0;
  bool white_amounts = false;  // the layer's transparency may change
  // The rounding terms in the order the painted pixels take them: `count`
  // of them, and readable for kRoundsSlack more (whose values are not used).
  const int32_t* rounds = nullptr;
};

inline constexpr int32_t kRoundsSlack = 16;  // the widest vector of terms

// Merges the row; returns the number of rounding terms taken.
int32_t merge_opacity_row(const opacity_row& row);
// The per-pixel form over pixels [begin, end) of the row, the first painted
// pixel taking term `taken`; returns the number of terms taken so far.
int32_t merge_opacity_row_scalar(const opacity_row& row, int32_t begin, int32_t end, int32_t taken);

}  // namespace opacity_merge
