// One-pixel anti-aliased guide lines (the text curve, its control lines,
// placement guides) composited straight into a 32-bit pixel buffer.
//
// A line is clipped, walked along its major axis in 16.16 and blended in
// the one to three pixels each column (or row) touches, every pixel keeping
// its top byte. The end a line starts from is blended so as to complete
// what the line before it left there, so the lines of a polyline drawn in
// order meet without a darker pixel.
//
// Coordinates are buffer pixels: along the major axis they are pixel edges
// (a horizontal line from x 10 to 20 covers columns 10 to 19), across it
// they name pixel centres (y 5 is the middle of row 5).
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"
#include "rip/PixelView.h"

struct DTLineCanvas {
  // Left, top, right, bottom; right and bottom are outside. Either pointer
  // null: nothing is drawn. Pixels outside the buffer are never touched,
  // whatever the rectangle says.
  const IntRect* clip = nullptr;
  const RasterBitmap* buffer = nullptr;  // 32-bit pixels
};

// Blends the colour into the pixel at coverage c (256 and above: full),
// keeping the pixel's top byte.
void blend_pixel_coverage(uint32_t colour, uint32_t* pixel, int32_t c);

// `opacity` is in 16.16 units as a float (65536.0 opaque), truncated before
// use; 0 or less draws nothing, as does a line with a non-finite end.
void draw_aa_line(const DTLineCanvas& canvas, float x0, float y0, float x1, float y1, float opacity,
                  uint32_t colour);
