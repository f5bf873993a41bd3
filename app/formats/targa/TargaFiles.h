// Targa files: colour-mapped, true-colour and grey images, uncompressed or
// run-length encoded, in any of the four orientations, opened as new
// documents (a 32-bit image's alpha as the selection and a new mask
// channel); the composite saved uncompressed at 24 bits, or 32 with the
// first mask channel as alpha, the document's name as the identifier. All
// fields are little-endian.
//
// Main thread only; one file at a time.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class OutputTarget;
class TVXiostream;
class canvas;
class picture;

// Opens the stream as a new document, or with `reuse_canvas` in the current
// canvas; pixels without alpha get bits 24-31 of 0 with `clear_top_byte`,
// else 255. Else why not: message 146 (a header refused: a side below 5, a depth
// other than 8, 15, 16, 24 or 32, or a type and depth without a
// conversion), 73 (no picture) or 11. Data that ends early leaves the rows
// it did not reach blank.
Result<canvas*> read_targa_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                                bool clear_top_byte, bool cm_current_picture, bool interactive);

// Writes the composite into `out`, with `with_alpha` and a mask channel at
// 32 bits (the channel's value, or 255 minus it for an inverted
// channel, as alpha); `identifier` (at most 255 bytes kept) follows the
// header. A success, or why not (43 no pixels, 11 no memory, 20 a write
// failed).
Status write_targa_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras,
                        const char* identifier);

// The size from the 18-byte header at the stream's position; unchanged
// outputs when it is not a Targa header.
void probe_targa_file(TVXiostream& stream, int16_t* height, int16_t* width);

// The document has exactly one mask channel, and it has its pixels: the case
// in which a Targa alpha can be written. False for null.
bool has_single_mask_channel(const picture* p);
