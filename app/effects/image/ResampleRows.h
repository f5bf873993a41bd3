// Resampling a raster streamed row by row: source rows are pulled top to
// bottom from a reader, output rows pushed top to bottom to a writer, so the
// same routine serves any picture whose rows a caller can hand over.
//
// Built so far: the copy of equal sizes (any method), and for method 0 (four
// independent 8-bit lanes, bits 24-31, 16-23, 8-15, 0-7) the bilinear
// enlarger and the area-averaging reducer. The cubic enlarger (smooth) and
// the numeric and packed methods 2-5 answer 1, not available, before any
// row is read. Main thread only.
#pragma once

#include <cstdint>

// Fills the buffer with the next source row (the reader keeps its own row
// count).
using resample_row_reader = void (*)(void* data, uint32_t* row);
// Takes the next output row; 1 asks the resampler to stop.
using resample_row_writer = int16_t (*)(void* data, const uint32_t* row);

// Sizes are 1..32767. Results: 0 every output row written; 1 out of memory,
// a bad size, or the method (or smooth enlarging) not available, before any
// row is read; 2 the writer asked to stop; -32768 the user cancelled (only
// polled with check_cancel, after each written row).
int16_t resample_rows(bool smooth, int32_t src_rows, int32_t src_cols, int32_t dst_rows,
                      int32_t dst_cols, resample_row_reader reader, void* reader_data,
                      resample_row_writer writer, void* writer_data, bool check_cancel,
                      int8_t method, double range_min, double range_max);
