// Resampling a raster streamed row by row: source rows are pulled top to
// bottom from a reader, output rows pushed top to bottom to a writer, so the
// same routine serves any picture whose rows a caller can hand over.
//
// Three routines do the work, each for every pixel layout ("method", the
// tile store's pixel kinds): a bilinear enlarger, a cubic enlarger (four-tap
// Lagrange, the weights of rip/CubicWeightTable.h) and an area-averaging box
// reducer. The weight tables are the raster library's, built by its
// start-up phase "resampling weight tables".
//
//   method 0  four 8-bit lanes (bits 24-31, 16-23, 8-15, 0-7), each alone
//   method 1  no layout: only equal sizes are served (a copy)
//   method 2  one signed 32-bit integer in [range_min, range_max]
//   method 3  one float (the word's bits) in [range_min, range_max]
//   method 4  bits 24-31 alone; the other bytes of output words are 0
//   method 5  three 10-bit fields (bits 20-29, 10-19, 0-9); bits 30-31 are 0
//
// Memory stays proportional to one row. Main thread only, and on it alone:
// a team of threads started for each row (its columns shared) was measured
// 20 times slower than one thread on a busy machine, where a team member
// waits for a processor at every row; one thread meets the speed asked of
// every layout (see bench/resample_rows_bench.cpp).
#pragma once

#include <cstdint>

#include "rip/TilePictureRef.h"

// Fills the buffer with the next source row (the reader keeps its own row
// count).
using resample_row_reader = void (*)(void* data, uint32_t* row);
// Takes the next output row; 1 asks the resampler to stop.
using resample_row_writer = int16_t (*)(void* data, const uint32_t* row);

// Sizes are 1..32767. Shrinking in both directions (rows strictly, columns
// or equal) averages areas; anything else enlarges, cubically with smooth.
// Results: 0 every output row written; 1 out of memory, a bad size or the
// method not available, before any row is read; 2 the writer asked to stop;
// -32768 the user cancelled (only polled with check_cancel, after each
// written row). Methods 2 and 3 clamp to the value range; a range whose
// maximum is not above its minimum is none (the plane keeps no range) and
// nothing is clamped.
int16_t resample_rows(bool smooth, int32_t src_rows, int32_t src_cols, int32_t dst_rows,
                      int32_t dst_cols, resample_row_reader reader, void* reader_data,
                      resample_row_writer writer, void* writer_data, bool check_cancel,
                      int8_t method, double range_min, double range_max);

// Connects resample_rows to a rectangle of a tile picture: the data of the
// four pumps below. Set the picture and every field before a pass; `row`
// must start at 0.
struct picture_row_pump {
  TilePictureRef picture_ref;
  int16_t row = 0;     // rows already passed
  int16_t height = 0;  // rows of the rectangle
  int16_t width = 0;   // pixels a row
  int16_t left = 0;
  int16_t top = 0;
  float progress_base = 0;  // progress reached before this pass (0..1)
  float progress_step = 0;  // progress added by each written row
};

// Reads row min(top + row, top + height - 1) of 32-bit pixels.
void read_next_picture_row(void* pump, uint32_t* row);
// Writes row top + row, then reports progress; never asks to stop.
int16_t write_next_picture_row(void* pump, const uint32_t* row);
// The same for an 8-bit picture, whose bytes travel in lane 3 (bits 24-31)
// of the row words.
void read_next_mask_row(void* pump, uint32_t* row);
int16_t write_next_mask_row(void* pump, const uint32_t* row);
