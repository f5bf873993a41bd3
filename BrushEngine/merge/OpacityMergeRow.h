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

#include <bit>
#include <cstdint>
#include <cstring>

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

// Merges `n` rows (n >= 1) in order, each as merge_opacity_row would, with
// the constants of the first (mode, opacity words, colour, white amounts)
// standing for all; returns the number of terms the last one took. A small
// dab's rows are short: a call and its constants for each of them cost about
// what merging it does.
int32_t merge_opacity_rows(const opacity_row* rows, int32_t n);

// Pixels of coverage 0 are neither painted nor take a term, so a caller may
// merge only from the first covered pixel to the last (a round pen's row is
// wider than its chord everywhere but the middle).

// The first pixel of coverage other than 0, or `count`; eight bytes a step
// (the byte order is the processor's, little-endian here).
inline int32_t first_covered(const uint8_t* coverage, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, coverage + i, sizeof(word));
    if (word != 0) return i + std::countr_zero(word) / 8;
  }
  for (; i < count; ++i)
    if (coverage[i] != 0) return i;
  return count;
}

// One past the last pixel of coverage other than 0 in [begin, count), or
// `begin`.
inline int32_t end_of_covered(const uint8_t* coverage, int32_t begin, int32_t count) {
  int32_t e = count;
  for (; e - 8 >= begin; e -= 8) {
    uint64_t word;
    std::memcpy(&word, coverage + e - 8, sizeof(word));
    if (word != 0) return e - std::countl_zero(word) / 8;
  }
  for (; e > begin; --e)
    if (coverage[e - 1] != 0) return e;
  return begin;
}

// The per-pixel form over pixels [begin, end) of the row, the first painted
// pixel taking term `taken`; returns the number of terms taken so far.
int32_t merge_opacity_row_scalar(const opacity_row& row, int32_t begin, int32_t end, int32_t taken);

}  // namespace opacity_merge
