// Box reduction of one output row: each output pixel the transparency-
// weighted mean of an n x n block of source pixels, as the zoomed-out view's
// prefilter makes it (app/document/ViewRows.h, prefilter_source).
//
// For output i the block is rows[0 .. n-1] at columns x0 + i n .. x0 + i n +
// n - 1 (every read inside the caller's rows). With w = 255 - t per source
// pixel (t its top byte), or 255 for all when `ignore_transparency`, and
// c = n x n:
//
//   top byte   (sum t + c / 2) / c
//   channel    (sum w x channel + W / 2) / W, W = sum w
//
// truncating divisions; 0xffffffff where W = 0. The vector form (Highway,
// run-time dispatch) gives the same bytes as the scalar one, which stays as
// the reference the tests hold it to.
//
// The overlapping reductions (5:4, 3:2) take 2 x 2 blocks with the same
// means (c = 4): output i reads columns s and s + 1 of rows[0] and rows[1],
// s = floor((i0 + i) num / den), relative to the row pointers. The byte
// plane that may go with the pixels is reduced to plain rounded means of the
// same blocks.
#pragma once

#include <cstdint>

namespace box_reduce {

// The largest block side handled.
inline constexpr int kMaxBlock = 16;

void reduce_row(const uint32_t* const* rows, int32_t n, int32_t x0, int32_t count,
                bool ignore_transparency, uint32_t* out);
void reduce_row_scalar(const uint32_t* const* rows, int32_t n, int32_t x0, int32_t count,
                       bool ignore_transparency, uint32_t* out);

// One output pixel, scalar: the block's sums as above.
uint32_t reduce_block(const uint32_t* const* rows, int32_t n, int32_t x, bool ignore_transparency);

// Overlapping 2 x 2 blocks, for i0 >= 0 and 1 <= den <= num (the vector
// form where den is a power of two); every block must lie inside the rows,
// which hold `row_length` pixels from the row pointers (no read goes past).
void reduce_pairs_row(const uint32_t* const* rows, int32_t row_length, int32_t num, int32_t den,
                      int32_t i0, int32_t count, bool ignore_transparency, uint32_t* out);
void reduce_pairs_row_scalar(const uint32_t* const* rows, int32_t num, int32_t den, int32_t i0,
                             int32_t count, bool ignore_transparency, uint32_t* out);

// Byte means: (sum + c / 2) / c over the n x n box at columns x0 + i n ..
// of rows[0 .. n-1], and over the 2 x 2 overlapping blocks as above.
void reduce_bytes_row(const uint8_t* const* rows, int32_t n, int32_t x0, int32_t count,
                      uint8_t* out);
void reduce_byte_pairs_row(const uint8_t* const* rows, int32_t row_length, int32_t num, int32_t den,
                           int32_t i0, int32_t count, uint8_t* out);
void reduce_byte_pairs_row_scalar(const uint8_t* const* rows, int32_t num, int32_t den, int32_t i0,
                                  int32_t count, uint8_t* out);

}  // namespace box_reduce
