// Which colour a document shows at a point: one pixel (or one 2 x 2
// neighbourhood) composited through the canvas and its layer tree with the
// same kernels that composite whole rows. The dropper, fill, magic wand and
// many effects call these; the brush engine reaches five of them through its
// host callbacks (get_layer_depth_avg, get_brush_source_color,
// composite_pixel_with_layer_kernel, get_composite_pixel_fixed,
// get_composite_below_fixed).
//
// Also here: the sampling view of a floater (rip/SubpixelSampling.h) and the
// single-pixel reads that need the floater record.
//
// Coordinates are canvas pixels unless a function says layer-local; 16.16
// where named fixed. These reads never change the document: shapes are
// drawn from the rasters they already have, never rendered here. The
// compositing functions select kernels into the raster globals record and
// run on the main thread only.
#pragma once

#include <cstdint>

#include "rip/SubpixelSampling.h"

class canvas;
class cruiser;
class picture;
class shape;

// The sampling view of a floater's planes and pattern fields.
SampleLayer sample_layer_of(const picture* p);

// The layer's colour pixel with its wet paint applied (layer-local point).
uint32_t get_layer_display_pixel(picture* layer, int16_t x, int16_t y);

// kernel(destination, source, 1) with the layer's / shape's kernel.
void composite_pixel_with_layer_kernel(const picture* layer, uint32_t* destination,
                                       uint32_t source);
void composite_pixel_with_shape_kernel(const shape* s, uint32_t* destination, uint32_t source,
                                       bool stroke);

// The canvas and every visible layer at (x, y), top byte 0 (a document
// without layers: the canvas pixel with its top byte).
uint32_t get_composite_pixel(canvas* document, int16_t x, int16_t y);
// Five-point mean of get_composite_pixel (radius 16.16, as
// get_layer_color_pixel_avg).
uint32_t get_composite_pixel_avg(canvas* document, int16_t x, int16_t y, int32_t radius);
// The canvas and the layers below `layer` (text layers skipped); the point
// is first wrapped by the document's pattern.
uint32_t get_composite_pixel_below(canvas* document, const cruiser* layer, int16_t x, int16_t y);
// The layers alone over 0xFFFFFFFF, the point relative to the document's
// origin; 0xFFFFFF where no layer covers it.
uint32_t get_layers_composite_pixel(canvas* document, int16_t x, int16_t y);
// The members of a layer group at canvas point (x, y), each through its
// kernel, bottom first, over white; top byte 0. 0xFFFFFFFF (-1) for a group
// without members.
uint32_t get_group_composite_pixel(cruiser* group, int16_t x, int16_t y);
// The layer's colour pixel over the document's paper colour, top byte 0.
uint32_t get_layer_pixel_over_paper(canvas* document, picture* layer, int16_t x, int16_t y);

// Sub-pixel composites at a 16.16 point.
uint32_t get_composite_pixel_fixed(canvas* document, int32_t x, int32_t y);
uint32_t get_composite_below_fixed(canvas* document, const cruiser* layer, int32_t x, int32_t y);
// The colour a brush picks up from the layer at layer-local (x, y) with a
// 16.16 radius: the current channel's grey, the plane's pixel, the pixel
// over what lies below (pick-up), or the absorbance mean of five points
// (masked by the document's selection when the layer is the paint target).
uint32_t get_brush_source_color(picture* layer, int16_t selector, int16_t x, int16_t y,
                                int32_t radius);

// The pixel saved in the document's top undo entry at (x, y) clamped to the
// document; 0 when nothing is saved.
uint32_t get_saved_pixel(canvas* document, int16_t x, int16_t y);
// A bilinear sample of that saved plane at a 16.16 point, clamped (never
// wrapped) to the size of the picture the entry belongs to; 0 when nothing
// is saved or a tile cannot be read (`ok` false then).
uint32_t sample_undo_colour_bilinear(canvas* document, int32_t x, int32_t y, bool* ok = nullptr);

// Red, green, blue as 8.4 values.
void get_composite_rgb12_fixed(canvas* document, int32_t x, int32_t y, int32_t out[3]);
