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
// The well lives in the engine's pen-bounds buffers: `under_dab_pixels` is
// the well, `under_dab_layer_pixels` the canvas read under each dab, and the
// valid rectangle is the plowing state's depth rectangle.
//
// Runs on the thread that plots the dab, before and after the dab-stamp
// procedure. While a dab is painted only the clone sampler writes the well:
// with a transformed clone (a clone method with a clone type of 2 to 8) the
// source row procedure lets the sampler write the mapped clone pixels of
// each merge run into the well pixels under that run, and the merge paints
// them. That write is what paints the mapped source, since with a sampler
// installed the well stays where the dab is and its resaturation reads the
// source unmapped. Each run writes only the well pixels under its own
// picture pixels, and the tiles of one dab share no pixels, so two threads
// never write the same well pixels.
#pragma once

#include <cstdint>

#include "BrushEngine/host/EngineState.h"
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

// Before a dab at `position` (column << 16 | row): extends the well to the
// pen (forgetting the saved dab position when it filled anything), then
// reads it (read_colour_well). Nothing happens when a buffer is missing.
void prepare_colour_well(uint32_t position, const pen_image* pen);

// Makes the well the colour source rows of the dab, addressed so that every
// dab's pen origin falls on the same well pixel; reads the paint under the
// dab into `canvas_pixels` when the variant bleeds; and resaturates the well
// by resat x resat: toward the clone source under the dab in the clone brush
// mode (5), toward the dab colour otherwise. Alert 24 when the dab's source
// rectangle does not fit the buffers, kEngineAlertOutOfMemory when the row buffer cannot be
// had. Nothing happens when the dab lies wholly outside the stroke layer, or
// in the clone mode without a clone source.
void read_colour_well(const pen_image* pen, EnginePixel* well, EnginePixel* canvas_pixels,
                      uint32_t position, const QDRect& pen_bounds);

// After the dab: the pen rectangle becomes the valid rectangle, and when the
// variant bleeds the well mixes toward the paint read before the dab.
void bleed_colour_well(uint32_t position, const pen_image* pen);

// Frees the row buffer (tests).
void reset_colour_well_for_tests();
