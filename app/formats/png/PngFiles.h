// PNG files: documents opened from PNG (every colour type and bit depth,
// 16-bit samples read at 8 bits; an image with transparency opens as a white
// canvas with one layer holding it) and saved as 8-bit RGBA with the
// resolution and, when the document embeds one, its colour profile.
//
// The codec recovers from errors by jumping back to a point set in the
// calling frame: the functions that call it hold no object with a
// destructor between that point and the call, and the stream callbacks
// report failures through the codec's own error routine.
//
// Main thread only; one file at a time.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class OutputTarget;
class TVXiostream;
class canvas;

// Opens the stream (positioned at the file's start) as a new document, or
// with `reuse_canvas` in the current canvas; else why not: it is not a PNG
// file, is damaged before its pixels, or is too large. Pixels that cannot be
// decoded leave the rows read so far, the file noted as damaged
// (app/formats/ReadReport.h); 16-bit samples are noted as reduced.
// `clear_top_byte` is not used.
Result<canvas*> read_png_file(TVXiostream& stream, const char* path, bool reuse_canvas,
                              bool clear_top_byte, bool cm_current_picture, bool interactive);

// Writes the composite into `out` as 8-bit RGBA: alpha is 255 - the top
// byte when the document has layers and `with_alpha`, else 255. A success,
// or why not (43 no pixels, 20 a write failed).
Status write_png_file(canvas* c, OutputTarget& out, bool with_alpha, bool with_extras);

// The size of a PNG file from the stream's position; unchanged outputs when
// it is not one (the caller presets 0).
void probe_png_file(TVXiostream& stream, int16_t* height, int16_t* width);

// The text of the last codec error or warning ("" for none).
const char* png_last_message();
void reset_png_files_for_tests();
