// The raster rotation of the application: a layer, the canvas or an 8-bit
// channel picture turned by any angle with three shears over whole lines
// (rows, then columns, then rows), each line shifted by a real offset with
// linear interpolation. A turn by more than a quarter is first reduced by a
// half turn, which the first pass makes exactly by reading the source rows
// bottom-up and reversed, so no shear factor ever exceeds 1 and the angles
// ±pi give an exact half turn without interpolation.
//
// Angles are radians, positive turning counterclockwise on the screen (y
// grows downwards). Every plane of a layer (colour, impasto depth, wet
// paint) and its friskets turn with it; a document's mask channels turn
// through rotate_channel_picture, by the caller that keeps their undo copies.
//
// A turned side must stay within 1..16382 (the largest picture side): a
// turn that would leave it is refused before anything is allocated.
//
// Main thread only. The passes go through the tile store a row or column at
// a time into two line buffers allocated once a call; the result does not
// depend on the number of threads.
#pragma once

#include <cstdint>

#include "app/services/Status.h"

class canvas;
class layer;
class picture;
class TilePictureRef;

namespace fximage {

// One line of n 32-bit pixels shifted by `offset` into out_n pixels: the
// leading and trailing edges blend only bits 24-31 with `fill`, the inner
// pixels interpolate all four bytes, the rest is `fill`. With `wet` a
// source word of 0 (dry) interpolates as 0xFFFFFFFF, so dry paper never
// darkens the wet paint beside it.
void shear_pixel_row(const uint32_t* src, int32_t n, int32_t out_n, double offset, uint32_t* dst,
                     uint32_t fill, bool wet);
// The same for 32-bit values (impasto depth): the edges keep their values,
// the inner words interpolate as integers.
void shear_value_row(const uint32_t* src, int32_t n, int32_t out_n, double offset, uint32_t* dst,
                     uint32_t fill);

// The angle brought into (-pi, pi].
double normalise_rotation_angle(double radians);

// The size of a width x height picture turned by the angle: the first
// pass's width, and the final width and height.
struct TurnedSize {
  int32_t first_width = 0;
  int32_t width = 0;
  int32_t height = 0;
};
TurnedSize turned_size(int32_t width, int32_t height, double radians);

// What the rotation reports of the frisket transform it used: the centre
// of the source bounds and of the result, in 16.16 plane coordinates of
// each (the placement of a turned layer is computed from them).
struct TurnCentres {
  int32_t source_x = 0, source_y = 0;
  int32_t result_x = 0, result_y = 0;
};

// Turns the picture (a layer or the canvas) into a new layer the caller
// owns: `document` (the current canvas, or null) gives layers their margin
// planes; `canvas_fill` fills the canvas's new corners (the background
// colour with bits 24-31 at 255). The source keeps its planes; only its
// content offset is rewritten. Fails with alert 249 for a turned size out of range or no memory
// (nothing made is left behind), or as cancelled when the user cancels the
// progress display.
Result<layer*> rotate_layer_by_shears(picture* source, double radians, canvas* document,
                                      uint32_t canvas_fill, TurnCentres* centres = nullptr);

// An 8-bit channel picture of width x height samples turned about the
// centre of its rectangle; the new plane and its size replace the old ones
// (the old plane is released by the caller's copy of it, if any). Corners
// take `fill`.
Status rotate_channel_picture(TilePictureRef& plane, int16_t& width, int16_t& height,
                              double radians, uint8_t fill);

}  // namespace fximage
