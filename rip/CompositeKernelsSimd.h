// Vector forms of the hot row kernels (rip/CompositeKernels.h).
//
// The rows below are written with Highway: one binary carries SSE4, AVX2 and
// AVX-512 forms and picks the widest the processor has on the first call.
// Every form gives the same bytes as the scalar kernel of the same row and
// variant, which stays in rip/CompositeKernels.cpp as the reference
// (CompositeKernelScalar) and is what the tests compare against. Rows
// handled: normal (and its full-opacity row), multiply, screen, overlay,
// soft light, hard light, darken, lighten, difference, lighter by luminance,
// invert, and the HLS and HSV rows (colour, lightness to hue, hue,
// saturation, value), each in every integer variant and onto a transparent
// destination, and the dye blend onto a transparent destination. The
// onto_transparent forms repeat the scalar kernel's single-precision
// operations in its order, lane by lane, so they round alike; only the
// clamps of the way back to a pixel are taken in another order where that
// is shown to give the same bytes (ToPixel). Dissolve, the dye absorption
// and the dye blend's integer variants stay scalar.
#pragma once

#include <cstdint>

#include "rip/CompositeMethods.h"

namespace composite_simd {

// Whether `row` and `variant` have a vector form here (for most of these
// rows every variant has one; the dye blend only onto a transparent
// destination, where its scalar form is slowest).
constexpr bool HasVectorForm(CompositeRow row, CompositeVariant variant) {
  switch (row) {
    case CompositeRow::normal:
    case CompositeRow::normal_full_opacity:
    case CompositeRow::invert:
    case CompositeRow::multiply:
    case CompositeRow::screen:
    case CompositeRow::darken:
    case CompositeRow::lighten:
    case CompositeRow::lighter_luminance:
    case CompositeRow::overlay:
    case CompositeRow::soft_light:
    case CompositeRow::hard_light:
    case CompositeRow::difference:
    case CompositeRow::hls_color:
    case CompositeRow::lightness_to_hue:
    case CompositeRow::hsv_hue:
    case CompositeRow::hsv_saturation:
    case CompositeRow::hsv_color:
    case CompositeRow::hsv_value:
      return true;
    case CompositeRow::dye_blend:
      return variant == CompositeVariant::onto_transparent;
    default:
      return false;
  }
}

// Draws `count` source pixels over the destination at `opacity`, as the
// scalar kernel of (row, variant) does; `row` normal_full_opacity ignores the
// opacity. Only for pairs with HasVectorForm.
void CompositeRowVector(CompositeRow row, CompositeVariant variant, uint32_t* dst,
                        const uint32_t* src, int count, uint32_t opacity);

// The row CompositeRowVector draws for (row, variant) on the form the
// processor runs now, to be called directly where one row is drawn many
// times (no dispatch on each call; the count must be at least 1); null for
// a pair without a vector form.
CompositeRowFunction CompositeRowFunctionFor(CompositeRow row, CompositeVariant variant);

}  // namespace composite_simd
