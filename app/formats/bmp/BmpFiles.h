// Windows bitmap files: uncompressed 4-, 8- and 24-bit bitmaps (bottom-up or
// top-down) opened as new documents, and the composite saved as a 24-bit
// bottom-up bitmap with the resolution in pixels per metre. All fields are
// little-endian.
//
// Main thread only; one file at a time.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class OutputTarget;
class TVXiostream;
class canvas;

// Opens the stream as a new document, or with `reuse_canvas` in the current
// canvas; bits 24-31 of every pixel are 0 with `clear_top_byte`, else 255.
// Else why not: message 144 (not a bitmap), 147 (a depth or compression not
// read), 73 (no picture), 11, or the damaged-file status of a truncated one.
Result<canvas*> read_bmp_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                              bool clear_top_byte, bool cm_current_picture, bool interactive);

// Writes the composite into `out`: a success, or why not (43 no pixels, 11
// no memory, 20 a write failed).
Status write_bmp_file(canvas* c, OutputTarget& out, bool with_extras);

// The size of a bitmap from the stream's position; unchanged outputs when it
// is not one.
void probe_bmp_file(TVXiostream& stream, int16_t* height, int16_t* width);

// The bytes of one stored row of `width` pixels at `bits` per pixel.
int32_t bmp_row_length(int32_t width, int32_t bits);
