// PCX files: run-length images of 1, 2 or 8 bits in one plane, 1 bit in
// three or four planes, or 8 bits in three planes, opened as new documents;
// the composite saved as three run-length 8-bit planes (version 5, no
// palette). All fields are little-endian.
//
// Main thread only; one file at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "app/services/Status.h"

class OutputTarget;
class TVXiostream;
class canvas;

// Opens the stream as a new document, or with `reuse_canvas` in the current
// canvas; true-colour pixels and palette entries get bits 24-31 of 0 with
// `clear_top_byte`, else 255. Else why not: message 145 (a header refused,
// including line sizes that do not fit the image and depth and plane
// combinations without a conversion), 73 (no picture) or 11. Data that ends
// early leaves the rows it did not reach blank.
Result<canvas*> read_pcx_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                              bool clear_top_byte, bool cm_current_picture, bool interactive);

// Writes the composite into `out`: a success, or why not (43 no pixels, 11
// no memory, 20 a write failed).
Status write_pcx_file(canvas* c, OutputTarget& out, bool with_extras);

// The size from the 128-byte header at the stream's position; unchanged
// outputs when it is not a PCX header.
void probe_pcx_file(TVXiostream& stream, int16_t* height, int16_t* width);

// Encodes `count` bytes as the writer does: runs of 2 to 63 equal bytes as
// (192 + n, byte), a single byte below 64 as itself, any other single byte
// as (193, byte). `out` holds at least 2 * count bytes; answers the bytes
// written.
size_t pcx_encode_line(const uint8_t* in, size_t count, uint8_t* out);
