// Picture (PICT) files: the composite saved as a version 2 picture holding
// one 32-bit direct pixel map, cut into bands of at most 65,536 pixels, each
// row split into alpha, red, green and blue planes and packed in chunks of
// 127 bytes; pictures of version 1 or 2 opened through the platform's
// picture decoder (app/quickdraw/PictDecode.h). File type 'PICT', creator
// 'QZPC'; all fields big-endian, after a file header of 512 zero bytes.
//
// Main thread only; one file at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include <vector>

#include "app/services/Status.h"

class OutputTarget;
class TVXiostream;
class canvas;

// The widest picture a file holds.
inline constexpr int32_t kPictMaxWidth = 4095;

// Writes the composite into `out` at the document's resolution.
// With mask channels, the first one's bytes are the alpha plane; else it
// holds the composite's top bytes (255). A success, or why not: 43 (no
// pixels), 219 (wider than 4,095), 11, or 20.
Status write_pict_file(canvas* c, OutputTarget& out, bool with_extras);

// One row of `width` pixels as the writer stores it: split into alpha, red,
// green and blue planes (into `planes`, 4 x width bytes) and, from 2 pixels
// on, packed in chunks of 127 bytes after a byte count (two bytes above 250
// row bytes) into `out`, which holds pict_packed_row_bound(width) bytes.
// Answers the bytes put into `out`.
size_t pict_packed_row_bound(int32_t width);
size_t pict_pack_row(const uint32_t* row, int32_t width, uint8_t* planes, uint8_t* out);

// Opens the picture in the stream as a new document, or with `reuse_canvas`
// in the current canvas, at the picture's resolution. Bits 24-31 of the
// canvas come out 0 (`clear_top_byte` is not needed); a picture whose drawn
// pixels carry any non-zero alpha gets those bytes as a new unnamed mask
// channel. Else why not: message 31 (a damaged picture, or one drawn with what
// the decoder does not draw; the reason as its detail), 73 (too large, or
// no picture) or 11.
Result<canvas*> read_pict_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                               bool clear_top_byte, bool cm_current_picture, bool interactive);

// The picture's height and width from its header: the source rectangle of
// an extended version 2 header (the pixel size, not the 72-dpi frame), else
// the frame. Unchanged outputs when the stream holds no picture of version
// 1 or 2, or one of a size no document can have.
void probe_pict_file(TVXiostream& stream, int16_t* height, int16_t* width);

// `height` rows of `width` pixels (0x..RRGGBB, asked for top row first
// through `row`, which may refuse) as a picture in memory without the file
// header, at 72 dpi, its alpha plane opaque: the clipboard's form. False,
// with `out` empty, when a row is refused, the picture is wider than
// kPictMaxWidth or memory runs out.
bool encode_pict_rows(int32_t height, int32_t width,
                      bool (*row)(void* context, int32_t y, uint32_t* pixels), void* context,
                      std::vector<uint8_t>* out);

// Draws the picture in `data` (with or without the file header) scaled onto
// its frame, the frame's top-left at (0, 0), into the band of `rows` rows
// from `first_row` of `pixels` (`row_pixels` a row; the band's row width
// bounds what is drawn across). Pixels become 0x00RRGGBB, opaque as a
// layer's pixels are (what the picture leaves undrawn is white). False when the picture cannot be
// read. The picture is kept until its last band is drawn, so a caller drawing band after band
// decodes it once.
bool draw_pict_band(const uint8_t* data, size_t size, int32_t first_row, int32_t rows,
                    uint32_t* pixels, int32_t row_pixels);
void reset_pict_drawing_for_tests();
