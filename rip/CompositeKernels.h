// Row compositing kernels.
//
// Each kernel is kernel(destination, source, count): it draws `count` source
// pixels over the destination row in place, at the opacity held in the raster
// globals record (0xFFFF full, used as a fraction of 65536). Kernels are
// reached through the selection (rip/CompositeMethods.h); the names below are
// the `alpha` kernels of each row and the special kernels. Every kernel also
// has an explicit form (CompositeArgsKernel, rip/RIPGlobals.h) taking the
// opacity and dissolve state as arguments; the record form is a thin wrapper
// over it, so both give the same bytes.
//
// Integer kernels (every variant but onto_transparent) compute a weight w per
// pixel from the variant, a colour m from the method, and set the destination
// to d + (((w >> 1)(m - d) + 0x3FFF) >> 15) per colour channel. They never
// change the destination's top byte. Weights by variant (o opacity, Ts source
// top byte, Md destination top byte; unsigned 32-bit products, logical shift):
//
//   plain                    o
//   masked                   (Md x 257 x o) >> 16
//   inverse_masked           ((0xFFFF - Md x 257) x o) >> 16
//   alpha                    ((0xFFFF - Ts x 257) x o) >> 16
//   alpha_masked             (o x (255 - Ts) x Md) >> 16
//   alpha_inverse_masked     (o x (255 - Ts) x (255 - Md)) >> 16
//   coverage                 (Ts x 257 x o) >> 16
//   coverage_masked          (o x Ts x Md) >> 16
//   coverage_inverse_masked  (o x Ts x (255 - Md)) >> 16
//
// The full-opacity normal row uses the same products without the opacity.
// The onto_transparent kernels work in floating point on premultiplied
// values and write the result's transparency into the top byte.
#pragma once

#include "rip/CompositeMethods.h"

#include <cstdint>

void composite_none(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_normal(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_normal_opaque(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_dye_absorption(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_hls_color(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_invert(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_multiply(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_lighter_luminance(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_lightness_to_hue(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_dissolve(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_screen(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_overlay(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_soft_light(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_hard_light(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_darken(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_lighten(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_difference(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_hsv_hue(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_hsv_saturation(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_hsv_color(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_hsv_value(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_dye_blend(uint32_t* destination, const uint32_t* source, int16_t count);

// Mask view: the source's top byte drawn as a grey level (source colour
// ignored), mixed at the opacity, or copied at full opacity.
void composite_mask_grey(uint32_t* destination, const uint32_t* source, int16_t count);
void composite_mask_grey_opaque(uint32_t* destination, const uint32_t* source, int16_t count);

// The explicit forms of composite_none and the mask-view kernels.
void composite_none_args(uint32_t* destination, const uint32_t* source, int16_t count,
                         const CompositeArgs& args);
void composite_mask_grey_args(uint32_t* destination, const uint32_t* source, int16_t count,
                              const CompositeArgs& args);
void composite_mask_grey_opaque_args(uint32_t* destination, const uint32_t* source, int16_t count,
                                     const CompositeArgs& args);

// The kernel of a row and variant; never null. Rows with a vector form
// (rip/CompositeKernelsSimd.h) answer it.
CompositeKernel CompositeKernelFor(CompositeRow row, CompositeVariant variant);
// The scalar kernel of a row and variant, the reference the vector forms are
// held to byte for byte; never null.
CompositeKernel CompositeKernelScalar(CompositeRow row, CompositeVariant variant);
// The explicit forms of the two above; never null.
CompositeArgsKernel CompositeArgsKernelFor(CompositeRow row, CompositeVariant variant);
CompositeArgsKernel CompositeArgsKernelScalar(CompositeRow row, CompositeVariant variant);
// The vector row an explicit kernel of the table draws through, on the
// processor's form; null for any other kernel (scalar rows, dissolve,
// kernels from elsewhere).
CompositeRowFunction CompositeRowFunctionOf(CompositeArgsKernel kernel);

// The dissolve prologue: stores the draw counter and the (16-bit) seed.
// Layer compositing calls it with the row's x and y, so the i-th pixel of the
// following kernel call draws from ((x + i) << 16) + y.
void dissolve_seed(int32_t counter, int32_t seed);

// One dissolve draw: hashes ((counter & 0xFFFF) << 16) + seed, advances the
// counter and returns the low 16 bits of the hash.
uint32_t dissolve_draw();

// The 32-bit integer hash behind the draws (signed shifts, wrapping adds).
uint32_t dissolve_hash(uint32_t k);

// The dissolve state, for tests and for saving around a preview.
uint32_t DissolveCounter();
int16_t DissolveSeed();
