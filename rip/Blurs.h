// Blurs of whole pixel views in place, used by the text effects: a soft
// (binomial) blur and a motion (directional) blur along an angle. Both repeat
// the 1-2-1 filter at spacings 1, 2, 4, ..., so the cost grows with the
// logarithm of the radius, and run the last pass at a fractional strength so
// that the radius varies smoothly.
//
// Pass count: n = double_to_fixed(log2(radius in pixels)); n >> 16 full
// passes at spacings 1 << k, then a last pass at spacing 1 << (n >> 16)
// (truncated to 16 bits, the shift taken modulo 32, so 0 below one pixel)
// mixed into the view by (n & 0xFFFF) / 65536. Radius, length and angle are
// 16.16 (pixels and radians).
//
// The filter is out[i] = (in[i - s] + 2 in[i] + in[i + s]) >> 2 per channel;
// a neighbour outside the view counts as 0 for coverage and colours and as
// 255 for the transparency byte of 32-bit pixels (the outside is empty). The
// coverage flag of 16-bit pixels is filtered as a channel of 0 or 255 (the
// outside uncovered) and stays set where the result is at least half (127
// after the filter's truncation), so an isolated covered pixel stays covered.
//
// Both blurs use one scratch view of the same size for the whole blur; when
// it cannot be allocated, or the view has no memory, the view is left
// unchanged. Every operation exists for MaskPixel, Rgb555Pixel and ArgbPixel.
#pragma once

#include <cstdint>

#include "rip/PixelView.h"

// Binomial blur in place; a radius of 0 or less does nothing.
template <class P>
void pixel_view_blur(RasterBitmap* view, int32_t radius);
// One full pass: the view filtered vertically into the scratch, then the
// scratch horizontally back into the view.
template <class P>
void pixel_view_blur_pass(RasterBitmap* view, RasterBitmap* scratch, uint16_t spacing);
// The last pass: as a full pass, the result mixed into the view per channel as
// v + (((filtered - v) strength) >> 16).
template <class P>
void pixel_view_blur_last_pass(RasterBitmap* view, RasterBitmap* scratch, uint16_t spacing,
                               int32_t strength);

// Directional blur in place; a length of 0 or less does nothing. The passes
// alternate between the view and the scratch. When the result ends in the
// scratch, a view that owns memory of the scratch's layout takes over the
// scratch's buffer (its old one is released); any other view gets the result
// copied into its own memory, which stays the caller's.
template <class P>
void pixel_view_motion_blur(RasterBitmap* view, int32_t length, int32_t angle);
// One directional pass from source into dest at a step along the angle:
// per channel (s1 + s2 + 2c) >> 2 for 8-bit views, (c + mean) >> 1 for the
// others, c the centre and s1, s2 the samples a step forward and back.
template <class P>
void pixel_view_motion_pass(const RasterBitmap& source, RasterBitmap* dest, uint16_t step,
                            int32_t angle);
// The last directional pass: dest := v + (((filtered - v) strength) >> 16).
template <class P>
void pixel_view_motion_last_pass(const RasterBitmap& source, RasterBitmap* dest, uint16_t step,
                                 int32_t angle, int32_t strength);
// The two bilinear samples at (x + dx, y + dy) and (x - dx, y - dy) (dx, dy
// in 16.16), sharing one set of weights. 8-bit views: their sum (0 to 510),
// a sample whose base pixel is outside counting 0. Other views: the pixel of
// their per-channel means; a read outside takes the nearest pixel inside with
// transparency 255 (32-bit) or the flag clear (16-bit).
template <class P>
uint32_t pixel_view_motion_sample(const RasterBitmap& view, int32_t x, int32_t y, int32_t dx,
                                  int32_t dy);

// How far a binomial blur of that radius spreads, in pixels: 0 for radius 0,
// else ((radius + radius / 4) >> 16) + 1, as a 16-bit value.
int16_t blur_margin(int32_t radius);
// How far a directional blur spreads along x and y: 0 and 0 for length 0;
// else with L = length + (length >> 2), |fixed_mul(L, cos angle)| / 65536
// rounded down, plus 1 (and the same with sin angle).
void motion_blur_extent(int32_t length, int32_t angle, int32_t* dx, int32_t* dy);
