// The row blend of the directional blur (rip/Blurs.h): for one channel plane
// and the columns [0, n) of a row whose sample windows lie wholly inside, the
// crosswise-paired bilinear sums of the forward and backward sample points,
//
//   a0 = f0[x] + b1[x + 1]   a1 = f1[x] + b0[x + 1]
//   c0 = f0[x + 1] + b1[x]   c1 = f1[x + 1] + b0[x]
//   left  = a0 + (((a1 - a0) wy) >> 16)
//   right = c0 + (((c1 - c0) wy) >> 16)
//   sum[x] = left + (((right - left) wx) >> 16)
//
// with arithmetic shifts, f0, f1 the forward sample's two rows and b0, b1 the
// backward one's, each from its base column (so column n of each is read).
// The channel values are 0 to 255 and the weights 0 to 65536: every product
// stays below 2^25, and 32-bit lanes give the 64-bit sums exactly. The vector
// form (Highway, run-time dispatch) gives the same values as the scalar one,
// which stays as the reference the tests hold it to. The rows may not alias
// `sum`.
//
// Views of 8-bit channels (masks, and 32-bit pixels as four bytes) need no
// channel planes: every channel of a pixel has the same offsets and weights,
// so motion_pass_row works on the row's bytes as they lie, `pixel_bytes` (1
// or 4) apart from one pixel's channel to the next's, and ends the pass there
// too. For each of the `n` bytes, with c the centre byte and the sum above:
//
//   filtered = (sum + 2c) >> 2          one byte a pixel
//   filtered = (c + (sum >> 1)) >> 1    four
//   out = filtered                      a full pass (strength < 0)
//   out = c + (((filtered - c) strength) >> 16)   strength 0 to 65536
//
// The sums and differences fit 16-bit lanes; a product's upper half, with
// (d w) >> 16 = d + ((d (w - 65536)) >> 16) for the weights from 32768 up,
// gives the shifts exactly. `out` may not alias the other rows.
#pragma once

#include <cstdint>

namespace motion_blend {

void motion_blend_row(const int32_t* f0, const int32_t* f1, const int32_t* b0, const int32_t* b1,
                      int32_t wx, int32_t wy, int64_t n, int32_t* sum);
void motion_blend_row_scalar(const int32_t* f0, const int32_t* f1, const int32_t* b0,
                             const int32_t* b1, int32_t wx, int32_t wy, int64_t n, int32_t* sum);

void motion_pass_row(const uint8_t* f0, const uint8_t* f1, const uint8_t* b0, const uint8_t* b1,
                     const uint8_t* centre, uint8_t* out, int64_t n, int32_t pixel_bytes,
                     int32_t wx, int32_t wy, int32_t strength);
void motion_pass_row_scalar(const uint8_t* f0, const uint8_t* f1, const uint8_t* b0,
                            const uint8_t* b1, const uint8_t* centre, uint8_t* out, int64_t n,
                            int32_t pixel_bytes, int32_t wx, int32_t wy, int32_t strength);

}  // namespace motion_blend
