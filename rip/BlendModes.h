// Blend-mode row kernels: paint a row of pixels or one colour onto a
// destination row through a coverage (rendered glyphs, shape outlines,
// masks), at a 16.16 opacity (0x10000 = 1.0), in one of eighteen blend modes;
// and the behind kernels, which put paint underneath a destination that
// carries transparency.
//
// Each blend-mode kernel computes a 16.16 weight w per pixel from the opacity
// o and the coverage, a colour m from the mode, and stores
// mix_pixel_weighted(d, m, w). The mode colours are those of the layer
// compositing methods (rip/CompositeKernels.h), except that the two HLS modes
// use the floating-point conversions (rip/HlsFloat.h) and that the mix here
// rounds with 0x4000, limits each channel and takes the top byte of m at a
// full weight.
//
// Blend modes (composite method in brackets):
//    0 normal (0)                  9 soft light (14)
//    1 HLS colour (2)             10 hard light (15)
//    2 invert (3)                 11 darken (17)
//    3 lighter by luminance (5)   12 lighten (18)
//    4 lightness to hue (6)       13 difference (19)
//    5 dissolve (9)               14 HSV hue (21)
//    6 multiply (11)              15 HSV saturation (22)
//    7 screen (12)                16 HSV colour (23)
//    8 overlay (13)               17 HSV value (24)
// A mode outside 0..17, an opacity of 0 or less, or a count of 0 or less
// leaves the row unchanged. The dissolve mode advances the process-wide
// generator B (rip/Random.h) once per pixel.
//
// Weights (arithmetic shifts; 16.16):
//   coverage values v      ((v >> 1) (o >> 3)) >> 12
//   coverage bytes b       (((b * 257) >> 1) (o >> 3)) >> 12
//   transparency bytes t   (((0xFFFF - t * 257) >> 1) (o >> 3)) >> 12
//   fill                   o
// so full coverage at o = 0x10000 gives 0x10000 for v = 0x10000 but 65,534
// for b = 255 or t = 0. In normal mode at o = 0x10000 the kernels take the
// shortcuts their comments give.
#pragma once

#include <algorithm>
#include <cstdint>

inline constexpr int16_t kBlendModeCount = 18;

// w >= 0x10000: c whole (top byte included); w <= 0: d; otherwise each colour
// channel d + (((c - d) (w >> 1) + 0x4000) >> 15) limited to 0..255, with d's
// top byte.
uint32_t mix_pixel_weighted(uint32_t d, uint32_t c, int32_t w);

// The weights above for an opacity o, limited to the 32-bit range; the 16-bit
// row blenders (rip/MaskPaint.h) weigh the same way.
inline int32_t limit_weight(int64_t w) {
  return static_cast<int32_t>(std::clamp<int64_t>(w, INT32_MIN, INT32_MAX));
}
inline int32_t coverage_weight(int32_t v, int32_t o) {
  return limit_weight((int64_t{v >> 1} * (o >> 3)) >> 12);
}
inline int32_t byte_weight(uint32_t b, int32_t o) {
  return limit_weight((int64_t{static_cast<int32_t>((b * 257u) >> 1)} * (o >> 3)) >> 12);
}
inline int32_t transparency_weight(uint32_t t, int32_t o) {
  return limit_weight((int64_t{static_cast<int32_t>((0xFFFFu - t * 257u) >> 1)} * (o >> 3)) >> 12);
}

// Source pixels through 16.16 coverage values. Normal mode at full opacity:
// v >= 0x10000 copies the source pixel, 0 < v < 0x10000 mixes by v.
void argb_row_blend_coverage(int16_t mode, int32_t opacity, uint32_t* dest, const uint32_t* source,
                             const int32_t* coverage, int16_t count);
// Source pixels through coverage bytes. Normal mode at full opacity: 255
// copies the source pixel, others mix by b * 257.
void argb_row_blend_masked(int16_t mode, int32_t opacity, uint32_t* dest, const uint32_t* source,
                           const uint8_t* coverage, int16_t count);
// Source pixels through their own transparency. Normal mode at full opacity:
// t = 0 copies the source pixel, others mix by 0xFFFF - t * 257.
void argb_row_blend(int16_t mode, int32_t opacity, uint32_t* dest, const uint32_t* source,
                    int16_t count);
// One colour through the transparency bytes of a row of pixels.
void argb_row_paint_by_alpha(int16_t mode, int32_t opacity, uint32_t* dest, const uint32_t* pixels,
                             int16_t count, uint32_t colour);
// One colour through 16.16 coverage values. Normal mode at full opacity moves
// each channel c toward the colour's k by ((k - c)(v >> 1)) >> 15 without a
// rounding term (c - ((c (v >> 1)) >> 15) for the colour 0), keeping the top
// byte; v >= 0x10000 stores the colour.
void argb_row_paint_coverage(int16_t mode, int32_t opacity, uint32_t* dest, uint32_t colour,
                             const int32_t* coverage, int16_t count);
// One colour through coverage bytes. Normal mode at full opacity: 255 stores
// the colour's channels and keeps the destination's top byte.
void argb_row_paint_masked(int16_t mode, int32_t opacity, uint32_t* dest, uint32_t colour,
                           const uint8_t* coverage, int16_t count);
// One colour through transparency bytes (0 full, 255 none).
void argb_row_paint_inverse_masked(int16_t mode, int32_t opacity, uint32_t* dest, uint32_t colour,
                                   const uint8_t* transparency, int16_t count);
// One colour at weight o over every pixel; normal mode at full opacity stores
// the colour whole.
void argb_row_fill(int16_t mode, int32_t opacity, uint32_t* dest, uint32_t colour, int16_t count);

// Normal mode only: argb_row_paint_coverage limited to the pixels i whose
// pattern byte pattern[(phase + i) mod period] is not zero (phase + i and
// period as unsigned 16-bit numbers). A period of 0 paints nothing.
void argb_row_paint_coverage_stippled(int32_t opacity, uint32_t* dest, uint32_t colour,
                                      const int32_t* coverage, int16_t count,
                                      const uint8_t* pattern, uint16_t period, uint16_t phase);

// Behind kernels: the paint goes under the destination's paint, and the
// destination's top byte (its transparency) is updated. Source alpha as:
//   behind_masked, paint_behind_masked   (b * o) >> 16
//   behind                               ((255 - Ts) * o) >> 16
//   fill_behind                          (255 * o) >> 16
// limited to 0..255. An opaque destination (top byte 0) or as = 0 is left
// alone; an empty one (255) takes the source colour with top byte 255 - as;
// otherwise the colours are mixed toward the source by the share of the new
// paint in the union alpha and the top byte becomes 255 - union alpha.
void argb_row_behind_masked(int32_t opacity, uint32_t* dest, const uint32_t* source,
                            const uint8_t* coverage, int16_t count);
void argb_row_behind(int32_t opacity, uint32_t* dest, const uint32_t* source, int16_t count);
void argb_row_paint_behind_masked(int32_t opacity, uint32_t* dest, uint32_t colour,
                                  const uint8_t* coverage, int16_t count);
void argb_row_fill_behind(int32_t opacity, uint32_t* dest, uint32_t colour, int16_t count);
