// What the readers and writers of the simple raster files (BMP, PCX, Targa)
// share: exact reads, the picture a reader fills, a writer's start and end
// and the resolution conversions of their headers.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/Status.h"

class TVXiostream;
class OutputTarget;
class canvas;
struct mask_channel;

// Reads `count` bytes; false when the stream had fewer.
bool read_exact(TVXiostream& stream, void* destination, int32_t count);

// The picture a reader fills: with `reuse_canvas` the current canvas emptied
// to the size, else a new document named by `path`, every pixel `fill`.
// Message 73 when it cannot be made. The caller has checked the size
// (check_image_size).
// A reader that stops early leaves the fill in the rows it did not read, so
// the fill's top byte is the one its read rows get: white, the same
// document whether or not the file held them.
Result<canvas*> make_reader_picture(int32_t height, int32_t width, const char* path,
                                    bool reuse_canvas, uint32_t fill = 0x00FFFFFFu);

// A new unnamed mask channel with its entry in the channel list, for a
// reader whose file carries alpha. When it cannot be made, message 11, the
// picture released unless it is the reused canvas.
Result<mask_channel*> add_reader_mask_channel(canvas* c, bool reuse_canvas);

// A writer's start: the "no pixels" message for a missing or empty picture;
// otherwise a success, with the busy cursor up.
Status begin_raster_write(const canvas* c);
// A writer's end once its rows are out (`written`: every write succeeded):
// the progress ends and the output is finished; a success, or the
// write-failed message.
Status finish_raster_write(OutputTarget& out, bool written);

// Pixels per metre, as the headers store it, rounded to the nearest; and
// back.
int32_t ppi_to_pixels_per_metre(double ppi);
double pixels_per_metre_to_ppi(int32_t pixels_per_metre);
