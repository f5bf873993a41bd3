// Whole-view operations on pixel views (rip/PixelView.h): fills, copies
// (also between overlapping views), runs of pixels read with tiling or
// mirroring, single pixels and interpolated samples, coverage conversions
// between the three pixel kinds, and a few colour adjustments.
//
// Rows are walked with each view's own stride from row 0, so top-down and
// bottom-up views behave alike. Where two views take part, the loop covers
// the size of the view the operation names, limited to the size of the
// other view so that a smaller partner is never written or read past its
// end. Views without memory are left alone; reads from them give 0.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"
#include "rip/PixelView.h"

// Kinds: P is MaskPixel, Rgb555Pixel or ArgbPixel unless a comment says
// otherwise.

// Every pixel := value.
template <class P>
void pixel_view_fill(RasterBitmap* view, P value);

// Copies source.height rows of source.width pixels into dest. Views sharing
// memory are copied in an order that reads every source pixel before it is
// overwritten, so the result equals a copy through separate memory.
template <class P>
void pixel_view_copy(const RasterBitmap& source, RasterBitmap* dest);

// True when the two views have the same stride and their memory ranges meet.
template <class P>
bool pixel_view_overlaps(const RasterBitmap& a, const RasterBitmap& b);

// out[k] := pixel(row mod height, (column + k) mod width), k = 0 .. count - 1,
// the remainders made non-negative. A view without pixels gives zeros.
template <class P>
void pixel_view_read_tiled(const RasterBitmap& view, int16_t row, int16_t column, int16_t count,
                           P* out);

// As tiled, but every other tile is mirrored: odd tiles (counting from the
// tile holding row 0 and column 0) run backwards, so row -1 reads row 0 and
// column -1 reads column 0. P is Rgb555Pixel or ArgbPixel.
template <class P>
void pixel_view_read_mirrored(const RasterBitmap& view, int16_t row, int16_t column, int16_t count,
                              P* out);

// The pixel at (floor x, floor y); 0 outside the view.
template <class P>
P pixel_view_pixel_at(const RasterBitmap& view, float x, float y);
// The pixel at (x, y); 0 outside the view.
template <class P>
P pixel_view_pixel(const RasterBitmap& view, int16_t x, int16_t y);

// Bilinear sample; 0 outside the view. The 8-bit kind repeats the last
// column and row (16.16 fractions, truncating); the 16- and 32-bit kinds wrap
// around to column 0 and row 0 (15-bit fractions, rounding each step, every
// byte or 5-bit channel and the flag).
template <class P>
P pixel_view_sample(const RasterBitmap& view, float x, float y);

// Bilinear sample of a 32-bit view at a 16.16 point with 8-bit fractions;
// positions beyond the view repeat its edge pixels.
uint32_t argb_view_sample_fixed(const RasterBitmap& view, LongPoint point);
// The same with 2-bit fractions on pixels quartered per channel (results at
// most 252 per channel).
uint32_t argb_view_sample_fixed_coarse(const RasterBitmap& view, LongPoint point);

// dest := s + d (255 - s) / 255 for every source pixel s != 0 (the union of
// two coverages). Size from the source.
void mask_view_union(RasterBitmap* dest, const RasterBitmap& source);
// Transparency byte of dest := 255 - mask; colours kept. Size from the mask.
void mask_view_to_transparency(const RasterBitmap& mask, RasterBitmap* dest);
// mask := 255 - transparency. Size from the source.
void argb_view_to_mask(const RasterBitmap& source, RasterBitmap* mask);
// mask := 255 where the flag is set, else 0. Size from the source.
void rgb555_view_to_mask(const RasterBitmap& source, RasterBitmap* mask);

// Colours inverted, transparency kept.
void argb_view_invert(RasterBitmap* view);
// Transparency byte of every pixel := t.
void argb_view_set_transparency(RasterBitmap* view, uint8_t t);
// Every pixel := tint_rgb(clamp(weight, 0, 0xFFFF), pixel, colour).
void argb_view_tint(RasterBitmap* view, uint32_t colour, int32_t weight);
// Every pixel := tint_rgb555(pixel, colour, clamp(weight, 0, 0xFFFF)).
void rgb555_view_tint(RasterBitmap* view, Rgb555Pixel colour, int32_t weight);
// Flag of every pixel := bit 0 of f.
void rgb555_view_set_flag(RasterBitmap* view, uint32_t f);

// Each colour channel of pixel moved toward colour by weight (0..0xFFFF):
// c + ((colour_c - c) (weight >> 1) + 0x4000) >> 15. Transparency 0 (opaque).
uint32_t tint_rgb(uint32_t weight, uint32_t pixel, uint32_t colour);
// The same on the 5-bit channels; the flag of the result is 0.
Rgb555Pixel tint_rgb555(Rgb555Pixel pixel, Rgb555Pixel colour, uint32_t weight);
