// The row passes of the row resampler's packed layouts (methods 0, 4
// and 5; see ResampleRows.h), over the output columns [x0, x1) of a row.
// A layout is a few unsigned lanes in a word, each `mask` wide at its shift.
//
//   bilinear  each lane   a + (((b - a) x fy) >> 16)      a of `upper`, b of
//             `lower`, fy in 0..65535, the shift arithmetic (a floor)
//   cubic     each lane   clamp((w0 r0 + w1 r1 + w2 r2 + w3 r3 + 2^17) >> 18,
//             0, mask)    over the four filtered rows of the lane (values
//             times 32 with their overshoot, 16-bit), w the four weights of
//             rip/CubicWeightTable.h; lanes at most 8 bits wide
//
// The cubic enlarger's horizontal pass of a byte layout fills, for each
// output column x of [x0, x1), each lane's filtered row:
//
//   across    h[l][x] = (w0 g0 + w1 g1 + w2 g2 + w3 g3) >> 8    g_k lane l of
//             src[taps[x] + k], w_k = weights[k][x] (the column's weights,
//             set out as four rows)
//
// The box reducer's horizontal pass of a byte layout, for each output
// column x of [x0, x1) and each lane l, with the lane's values g:
//
//   box       out[l][x] = ((q x inverse) + 2^15) >> 16,  q = the sum of g
//             over src[first + 1 .. stop - 1] + ((head g(src[first]) +
//             tail g(src[stop]) + 2^15) >> 16); where stop <= first,
//             g(src[min(first, sc)])
//
//             spans (stop - first) of at most kLongestByteBoxSpan pixels and
//             inverse below 2^16, so that q x inverse + 2^15 stays below 2^32
//
// The vector forms (Highway, run-time dispatch) give the same words as the
// scalar ones, which stay as the reference the tests hold them to. Every
// column is computed alone: a span gives the words the whole row would.
#pragma once

#include <cstdint>

namespace fximage::resample_kernels {

struct LaneShape {
  int lanes;
  int shifts[4];
  uint32_t mask;
};

void bilinear_rows(const uint32_t* upper, const uint32_t* lower, int32_t fy, const LaneShape& shape,
                   int32_t x0, int32_t x1, uint32_t* out);
void bilinear_rows_scalar(const uint32_t* upper, const uint32_t* lower, int32_t fy,
                          const LaneShape& shape, int32_t x0, int32_t x1, uint32_t* out);

// rings[l][k]: filtered row k (of the four the taps read, top first) of
// lane l; only the first `shape.lanes` are read.
struct CubicRows {
  const int16_t* rings[4][4];
};

void cubic_rows(const CubicRows& rows, const int16_t* weights, const LaneShape& shape, int32_t x0,
                int32_t x1, uint32_t* out);
void cubic_rows_scalar(const CubicRows& rows, const int16_t* weights, const LaneShape& shape,
                       int32_t x0, int32_t x1, uint32_t* out);

// weights[k][x], the four weight rows; h[l], the filtered rows of the lanes.
struct CubicAcross {
  const uint32_t* src;
  const int32_t* taps;
  const int16_t* weights[4];
  int16_t* h[4];
};

void cubic_across(const CubicAcross& pass, const LaneShape& shape, int32_t x0, int32_t x1);
void cubic_across_scalar(const CubicAcross& pass, const LaneShape& shape, int32_t x0, int32_t x1);

inline constexpr int32_t kLongestByteBoxSpan = 256;

// The source row holds sc + 1 words (the last repeated); spans[0..3] are the
// rows of first, stop, head and tail; out[l] the lanes' rows.
struct BoxAcross {
  const uint32_t* src;
  int32_t sc;
  const int32_t* spans[4];
  int32_t inverse;
  int32_t* out[4];
};

void box_across_bytes(const BoxAcross& pass, const LaneShape& shape, int32_t x0, int32_t x1);
void box_across_bytes_scalar(const BoxAcross& pass, const LaneShape& shape, int32_t x0, int32_t x1);

}  // namespace fximage::resample_kernels
