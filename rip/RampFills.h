// Ramp fills: a 32-bit or 16-bit pixel view tinted toward one colour with a
// strength that varies along one axis, full at one edge and fading toward
// the opposite one, shaped by a curve. The text effects use them as fades;
// the windowed form paints only the part of a larger ramp that a view
// covers, so a ramp can be produced piece by piece.
//
// Direction: 0 full at the top, fading downward; 1 full at the left, fading
// rightward; 2 full at the bottom, fading upward; 3 full at the right,
// fading leftward; any other value does nothing.
// Curve kind for a position u in (0, 1]: 1 smooth u^2 (3 - 2u), 2 ease-in u^2,
// 3 ease-out 2u - u^2, anything else linear u.
// Strength at u: (opacity_start + u (opacity_end - opacity_start)) curve(u),
// turned into a 12-bit weight w = trunc(strength 4096) once per row or
// column; each colour channel c becomes c + ((w (colour_c - c)) >> 12),
// keeping the channel's width. The transparency byte of 32-bit pixels and the
// flag of 16-bit pixels are never changed.
#pragma once

#include <cstdint>

#include "rip/GeometryTypes.h"
#include "rip/PixelView.h"

double ramp_curve(int16_t kind, double u);

// The whole view: direction 0 gives row y the position u = 1 - y / height,
// direction 2 u = (y + 1) / height (columns and width for 1 and 3), the
// positions advancing row by row by repeated addition.
void argb_view_ramp(RasterBitmap* view, uint32_t colour, int16_t direction, double opacity_start,
                    double opacity_end, int16_t curve);
void rgb555_view_ramp(RasterBitmap* view, Rgb555Pixel colour, int16_t direction,
                      double opacity_start, double opacity_end, int16_t curve);

// The part area of a ramp spanning the rectangle extent, painted into a view
// of area's size (its first row and column are area's top-left corner). An
// empty extent paints nothing; rows and columns beyond the view are skipped.
void argb_view_ramp_window(RasterBitmap* view, uint32_t colour, int16_t direction,
                           double opacity_start, double opacity_end, int16_t curve,
                           const IntRect& area, const IntRect& extent);
void rgb555_view_ramp_window(RasterBitmap* view, Rgb555Pixel colour, int16_t direction,
                             double opacity_start, double opacity_end, int16_t curve,
                             const IntRect& area, const IntRect& extent);
