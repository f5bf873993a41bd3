// Softening the top bytes of a 32-bit plane (a selection mask or a layer's
// transparency) over a rectangle: the binomial blur of the raster library
// with the given radius. Main thread only.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"

struct TilePicture;

// Blurs the top bytes of the plane (width x height) around `rect` with a
// 16.16 radius and answers the rectangle written: `rect` grown by the radius
// (rounded up to whole pixels) and clipped to the plane. Outside the plane
// counts as 255. The colour bits never change. A radius of 0 or less, an
// empty rectangle or a buffer that cannot be had changes nothing and answers
// `rect`.
QDRect binomial_soften_rect(TilePicture* plane, int16_t width, int16_t height, const QDRect& rect,
                            int32_t radius);
