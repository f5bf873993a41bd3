// A square table of weights that falls off smoothly from the centre to a
// circle of a given radius, the fetch of the source rows under the table
// (wrapped or edge-extended) and the weighted value of the fetched pixels.
// The depth-of-field effect sets up one kernel per radius it needs.
//
// Weights are 16.16 numbers summing to 1.0 within rounding. Pixels are
// 32-bit words: top byte in bits 24-31, red 16-23, green 8-15, blue 0-7
// (lane 0 of the tile store's byte lanes is bits 0-7).
#pragma once

#include <cstdint>
#include <vector>

struct TilePicture;

struct FalloffKernel {
  int16_t top = 0;               // first row offset, -R
  int16_t left = 0;              // first column offset, -R
  int16_t bottom = 0;            // one past the last row offset, R + 1
  int16_t right = 0;             // one past the last column offset, R + 1
  std::vector<int32_t> weights;  // (bottom - top) x (right - left), rows first; empty until built
  int32_t radius = 0;            // 16.16

  int32_t width() const { return right - left; }
  int32_t height() const { return bottom - top; }
};

// The picture a kernel reads: its size and whether it wraps around.
struct FalloffSource {
  TilePicture* picture = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  bool wraps = false;
};

// R is the radius rounded to a whole number, halves down: 2.0 and 2.5 give
// -2..2, 2.6 gives -3..3. Sets no weights.
void init_falloff_kernel(FalloffKernel* kernel, int32_t radius);
// Fills the weights (1 - 3d^2 + 2d^3 of the normalised distance, normalised
// to a 16.16 sum of 1.0). False, weights empty, when the memory cannot be had.
bool build_falloff_kernel_weights(FalloffKernel* kernel);
void free_falloff_kernel(FalloffKernel* kernel);

// One span of `count` pixels of `row` from `first_column`. Rows and columns
// outside the picture wrap around (modulo its size, so any radius reads
// inside it) or repeat the edge row / edge pixel with its top byte set to
// 0xff. With a mask, its 8-bit values go into lane 0 of each pixel instead.
// False when the tile store could not serve part of it or the source is empty.
bool fetch_kernel_source_row(const FalloffSource& src, TilePicture* mask, int32_t row,
                             int32_t first_column, int32_t count, uint32_t* buffer);
// The rows under the kernel centred on (y, x), width() pixels a row.
bool fetch_kernel_source_rows(const FalloffKernel& kernel, const FalloffSource& src,
                              TilePicture* mask, int32_t y, int32_t x, uint32_t* buffer);

struct FalloffSampleMode {
  bool with_transparency = false;   // weight colours by their top byte
  bool opacity_convention = false;  // top byte is opacity (else it is transparency)
  bool lane0_only = false;
  bool top_byte_only = false;
};

// One output pixel from a buffer filled by fetch_kernel_source_rows. The
// sums are 64-bit: a weight times t x 257 passes 2^31.
uint32_t falloff_kernel_sample(const FalloffKernel& kernel, const uint32_t* buffer,
                               FalloffSampleMode mode);

// The transparency mode's sums over the cells of non-zero weight w: each
// cell's share m is w x 64 for an opaque cell, else (w x t x 257) >> 10 (t
// its opacity 0..255); `total` sums m, r, g and b the channel times m, and
// `partial` says that some cell was not opaque. The pixel they give; callers
// that gather the sums their own way get the same bytes as the sampler.
struct FalloffWeightedSums {
  int64_t r = 0, g = 0, b = 0, total = 0;
  bool partial = false;
};
uint32_t falloff_weighted_pixel(const FalloffWeightedSums& sums, bool opacity_convention);
