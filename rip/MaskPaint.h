// Painting through masks: a source view or one colour is painted into a
// destination view through an 8-bit coverage mask (rendered glyphs, for
// example) at a 16.16 opacity (0x10000 = 1.0), with the blend-mode and behind
// kernels (rip/BlendModes.h) or with the over rule below, which keeps track
// of the destination's own transparency. For 16-bit 1-5-5-5 views the same
// jobs are done by the row blenders here, which know two modes: 0 normal and
// 6 multiply (any other mode leaves the row unchanged).
//
// View drivers walk the rows of the view named first, with that view's width
// as the row length, stepping every view by its own stride; the loop is
// limited to the size of the smallest view taking part.
#pragma once

#include <cstdint>

#include "rip/PixelView.h"

// --- 32-bit view drivers (one blend-mode kernel per row) ------------------------

// argb_row_paint_masked(mode, opacity, dest row, colour, mask row, count).
void mask_view_paint_mode(const RasterBitmap& mask, RasterBitmap* dest, uint32_t colour,
                          int16_t mode, int32_t opacity);
// argb_row_paint_behind_masked(opacity, dest row, colour, mask row, count).
void mask_view_paint_behind(const RasterBitmap& mask, RasterBitmap* dest, uint32_t colour,
                            int32_t opacity);
// argb_row_blend_masked(mode, opacity, dest row, source row, mask row, count).
void argb_view_blend_masked(const RasterBitmap& source, const RasterBitmap& mask,
                            RasterBitmap* dest, int16_t mode, int32_t opacity);
// argb_row_blend: the source's own transparency is the coverage.
void argb_view_blend(const RasterBitmap& source, RasterBitmap* dest, int16_t mode, int32_t opacity);
// argb_row_paint_by_alpha: the colour through the transparency byte of the
// coverage view's pixels.
void argb_view_paint_by_alpha(const RasterBitmap& coverage, RasterBitmap* dest, int16_t mode,
                              int32_t opacity, uint32_t colour);
void argb_view_behind_masked(const RasterBitmap& source, const RasterBitmap& mask,
                             RasterBitmap* dest, int32_t opacity);
void argb_view_behind(const RasterBitmap& source, RasterBitmap* dest, int32_t opacity);
void argb_view_fill_behind(RasterBitmap* view, uint32_t colour, int32_t opacity);

// --- 16-bit view drivers --------------------------------------------------------------

void rgb555_view_blend_masked(const RasterBitmap& source, const RasterBitmap& mask,
                              RasterBitmap* dest, int16_t mode, int32_t opacity);
// rgb555_row_blend_flagged: the source's flag is the coverage.
void rgb555_view_blend(const RasterBitmap& source, RasterBitmap* dest, int16_t mode,
                       int32_t opacity);
// rgb555_row_paint_flagged: the colour where the coverage view's flag is set.
void rgb555_view_paint_flagged(const RasterBitmap& coverage, RasterBitmap* dest, int16_t mode,
                               int32_t opacity, Rgb555Pixel colour);

// --- The over rule ---------------------------------------------------------------------
// Per pixel with mask byte m: e = (opacity m + 0x8000) >> 16 (0..255).
//   e = 0: unchanged.
//   32-bit: e = 255 or an empty destination (top byte 255) takes the source
//   (or colour) with top byte 255 - e; otherwise, with b the destination's
//   transparency, the new alpha a' = e + ((255 - b)(255 - e) 257) / 65536
//   (255 when b = 0) and the colours move toward the source by e / a' (e 257
//   when b = 0), rounded; top byte 255 - a'.
//   16-bit: e = 255 takes the source with the flag set; a covered destination
//   moves toward the source by e 257 / 65536 and stays covered; an uncovered
//   one takes the source, covered when e >= 128.
// The source forms walk the destination's rows, the colour forms the mask's.
void argb_view_paint_masked(RasterBitmap* dest, const RasterBitmap& source,
                            const RasterBitmap& mask, int32_t opacity);
void argb_view_paint_colour_masked(RasterBitmap* dest, const RasterBitmap& mask, int32_t opacity,
                                   uint32_t colour);
void rgb555_view_paint_masked(RasterBitmap* dest, const RasterBitmap& source,
                              const RasterBitmap& mask, int32_t opacity);
void rgb555_view_paint_colour_masked(RasterBitmap* dest, const RasterBitmap& mask, int32_t opacity,
                                     Rgb555Pixel colour);

// --- 16-bit row blenders ----------------------------------------------------------------

inline constexpr int16_t kRgb555Normal = 0;
inline constexpr int16_t kRgb555Multiply = 6;

// weight >= 0x10000: s (all bits); weight <= 0: d; otherwise each channel
// d + (((s - d)(weight >> 1) + 0x4000) >> 15), d's flag kept.
Rgb555Pixel rgb555_blend(Rgb555Pixel d, Rgb555Pixel s, int32_t weight);

// Weights. At opacity exactly 0x10000 in normal mode: a 16.16 coverage mixes
// by itself (<= 0 leaves, >= 0x10000 copies), a mask byte by m 257 (0 leaves,
// 255 copies), a set flag copies and a clear one leaves. Otherwise, and
// always in multiply: ((coverage >> 1)(opacity >> 3)) >> 12, (((m 257) >> 1)
// (opacity >> 3)) >> 12, or the opacity itself for flags and for the fill;
// pixels with a mask byte 0 or a clear flag are skipped. Multiply mixes
// toward the product pixel (d_c s_c) >> 5, which has the source's flag.
void rgb555_row_blend_coverage(int16_t mode, int32_t opacity, Rgb555Pixel* dest,
                               const Rgb555Pixel* source, const int32_t* coverage, int16_t count);
void rgb555_row_blend_masked(int16_t mode, int32_t opacity, Rgb555Pixel* dest,
                             const Rgb555Pixel* source, const uint8_t* mask, int16_t count);
void rgb555_row_blend_flagged(int16_t mode, int32_t opacity, Rgb555Pixel* dest,
                              const Rgb555Pixel* source, int16_t count);
void rgb555_row_paint_flagged(int16_t mode, int32_t opacity, Rgb555Pixel* dest,
                              const Rgb555Pixel* coverage, int16_t count, Rgb555Pixel colour);
// Normal mode at full opacity moves each channel toward the colour by
// ((k - c)(v >> 1)) >> 15 without rounding (c - ((c (v >> 1)) >> 15) for the
// colour 0), keeping the flag.
void rgb555_row_paint_coverage(int16_t mode, int32_t opacity, Rgb555Pixel* dest, Rgb555Pixel colour,
                               const int32_t* coverage, int16_t count);
// Normal mode at full opacity: 255 stores the colour's channels and keeps the
// destination's flag.
void rgb555_row_paint_masked(int16_t mode, int32_t opacity, Rgb555Pixel* dest, Rgb555Pixel colour,
                             const uint8_t* mask, int16_t count);
// Coverage 255 - m. Normal mode at full opacity: m = 0 stores the colour
// whole (its flag too).
void rgb555_row_paint_inverse_masked(int16_t mode, int32_t opacity, Rgb555Pixel* dest,
                                     Rgb555Pixel colour, const uint8_t* mask, int16_t count);
// Normal mode at full opacity stores the colour into every pixel.
void rgb555_row_fill(int16_t mode, int32_t opacity, Rgb555Pixel* dest, Rgb555Pixel colour,
                     int16_t count);
