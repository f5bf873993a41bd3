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

}  // namespace box_reduce
