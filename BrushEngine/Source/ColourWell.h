// The colour well under the dab: a pen-sized buffer of colours that a brush
// carries from dab to dab, picking up the canvas it passes over (bleed) and
// refilled toward the brush colour or the clone source (resaturation).
//
// The well covers `pen_bounds` (the bounds of all pens, relative to the pen
// origin), one row of width(pen_bounds) pixels after another, so every dab's
// pen origin falls on the same well pixel. The valid rectangle (relative to
// the pen origin) tells which part the last dab covered; a larger pen takes
// its new border from the edge pixels of that part.
//
// Runs on the thread that plots the dab, before and after the dab-stamp
// procedure; nothing writes the well while a dab is painted.
#pragma once

#include <cstdint>

#include "BrushEngine/Source/EngineState.h"
#include "rip/GeometryTypes.h"

// The pen rectangle at position 0 (relative to the pen origin).
QDRect pen_rect_at_origin(const pen_image* pen);

// Fills the parts of the pen rectangle outside `valid` from the well's own
// edge pixels: columns left and right of it from the first and last valid
// pixel of each row, then rows above and below it from copies of its first
// and last rows. Everything is clipped to `pen_bounds`. True when it filled
// anything (false with no valid part to extend from).
bool extend_colour_well(const pen_image* pen, EnginePixel* well, const QDRect& pen_bounds,
                        const QDRect& valid);

// The bleed: every well pixel of `pen_bounds` moves toward the canvas pixel
// under it by `bleed` (lerp_rgb_float) when `bleed` is not 0; the pen
// rectangle becomes the valid rectangle.
void mix_colour_well(const pen_image* pen, EnginePixel* well, const EnginePixel* canvas_pixels,
                     const QDRect& pen_bounds, QDRect* valid, float bleed);
