// The eighteen coverage kernels: one colour (or a row of colours) composited
// into a row of 32-bit pixels through a coverage row, at an opacity, with
// the blend that a kernel index names. The text renderer and the placed
// outline rasteriser draw through these, choosing the index once from a
// layer's composite method (text_composite_kernel).
//
// Index  blend                  Index  blend
//   0    normal                   9    soft light
//   1    HLS colour              10    hard light
//   2    invert                  11    darken
//   3    lighter by luminance    12    lighten
//   4    lightness to hue        13    difference
//   5    dissolve                14    HSV hue
//   6    multiply                15    HSV saturation
//   7    screen                  16    HSV colour
//   8    overlay                 17    HSV value
//
// Opacities are 16.16 (0x10000 full; more counts as full); 0 or less draws
// nothing, and so does an index outside 0-17. Coverage is 16.16 per pixel
// (0x10000 = covered, values outside 0-0x10000 are clamped) or one byte per
// pixel (255 = covered). The pixels' top bytes are never changed. (x, y) is
// the position of the row's first pixel, from which the dissolve kernel
// draws its pattern, so a dissolve repeats wherever it is drawn in pieces.
#pragma once

#include <cstdint>

inline constexpr int16_t kCoverageKernelCount = 18;

// The kernel index (0-17) of a composite method (rip/CompositeMethods.h).
// Methods without a blend of their own (7, 8, 10, 16, 20, and every value
// outside 0-25) draw normally; the dye methods 1 and 25 draw as multiply.
int16_t text_composite_kernel(int16_t method);

void composite_colour_coverage(int16_t kernel, int32_t opacity, uint32_t* pixels, uint32_t colour,
                               const int32_t* coverage, int32_t count, int32_t x = 0,
                               int32_t y = 0);
// A colour per pixel, each composited through its coverage.
void composite_colours_coverage(int16_t kernel, int32_t opacity, uint32_t* pixels,
                                const uint32_t* colours, const int32_t* coverage, int32_t count,
                                int32_t x = 0, int32_t y = 0);
void composite_colour_byte_coverage(uint32_t* pixels, uint32_t colour, const uint8_t* coverage,
                                    int32_t count, int32_t opacity, int16_t kernel, int32_t x = 0,
                                    int32_t y = 0);
// A colour per pixel, each weighted by its coverage byte (255 = covered).
void composite_colour_array_coverage(uint32_t* pixels, const uint32_t* colours,
                                     const uint8_t* coverage, int32_t count, int32_t opacity,
                                     int16_t kernel, int32_t x = 0, int32_t y = 0);
// Every pixel at the same weight, the opacity.
void composite_colour_uniform(int16_t kernel, int32_t opacity, uint32_t* pixels, uint32_t colour,
                              int32_t count, int32_t x = 0, int32_t y = 0);
