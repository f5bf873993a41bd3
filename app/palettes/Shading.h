// Soft shading of the older palettes' pixel buffers: the soft shadow (or
// glow) of a rectangle, emboss, pressed-edge bands and the two gradients
// that thumbs and pressed buttons are drawn with before the buffer reaches
// the window.
//
// The buffer is a block of 32-bit pixels (blue in bits 0-7, green 8-15, red
// 16-23) viewed through PixelBlockRef; `area` is the window rectangle it
// covers, its top-left corner being pixel (0, 0). Every operation clips to
// the area and to the buffer and writes nothing outside them; each pixel it
// writes gets 0 in bits 24-31.
//
// All arithmetic is integer fixed point over one falloff table of 512
// 12-bit factors (4096 = 1.0): 4096 x (1 - 3x^2 + 2x^3) for x = i / 512,
// built once on first use. A band of n pixels spans the whole table, pixel
// k (0 the innermost, next to full strength) taking entry
// (0x2000000 / (2n) + k x (0x2000000 / n) + 0x8000) >> 16. Strengths are
// 16.16 fractions (0x10000 full). Darkening scales each channel by f / 4096;
// lightening does the same to the inverted pixel and inverts it back.
//
// A band size of 0 or less, or an empty rectangle, draws nothing (a size
// of 0 would divide by zero). Nothing here allocates after the table.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "app/document/compositing/PixelBlocks.h"
#include "platform/toolbox/qd.h"

namespace bw::platform {
class Surface;
}

namespace palettes {

inline constexpr int32_t kFullStrength = 0x10000;
inline constexpr int32_t kFalloffEntries = 512;

// The 512 factors; built on first use and kept for the life of the process.
const uint16_t* falloff_table();
// The factor of pixel k of a band of n pixels (n >= 1).
uint16_t band_factor(int32_t k, int32_t n);

// The shadow settings of the older palettes: the offset a thumb's shadow
// falls by and the width of its soft band (3, 3 and 6 at start). The narrow
// slider's thumb and the mini button's pressed bands use them.
struct ShadowSettings {
  int16_t dh = 3;
  int16_t dv = 3;
  int16_t size = 6;
};
ShadowSettings& shadow_settings();
void reset_shading_for_tests();

// The buffer view of a surface (its whole pixels).
PixelBlockRef shade_buffer_of(bw::platform::Surface& surface);

// `rect` moved by (dh, dv) and grown by size / 2 on every side: what
// shade_soft_rect touches.
QDRect shadow_bounds(const QDRect& rect, int16_t dh, int16_t dv, int16_t size);
// The union of the shadow bounds by (dh, dv) and by (-dh, -dv).
QDRect emboss_bounds(const QDRect& rect, int16_t dh, int16_t dv, int16_t size);

// The soft shadow (or, lightening, the glow) of `rect` moved by (dh, dv):
// full strength from size / 2 inside its edges inwards, nothing size / 2
// outside, the corners' two falloffs multiplied.
// With `clip`, only its pixels change: an object drawn again over part of
// a palette shades only that part, whose pixels were drawn afresh.
void shade_soft_rect(const QDRect& rect, int16_t dh, int16_t dv, int16_t size, int32_t strength,
                     const PixelBlockRef& buffer, const QDRect& area, bool lighten,
                     const QDRect* clip = nullptr);
// Light on the (dh, dv) side, shadow on the other.
void emboss_soft_rect(const QDRect& rect, int16_t dh, int16_t dv, int16_t size, int32_t strength,
                      const PixelBlockRef& buffer, const QDRect& area);
// A band of `size` pixels along the top edge and one along the left edge,
// strongest at the edge (the pressed look); the corner square lies in both
// and is shaded twice.
void shade_edge_bands(const QDRect& rect, int16_t size, int32_t strength,
                      const PixelBlockRef& buffer, const QDRect& area, bool lighten,
                      const QDRect* clip = nullptr);
// Darkens from full strength at the top row (left column) to nothing at the
// bottom (right).
void shade_vertical_gradient(const QDRect& rect, int32_t strength, const PixelBlockRef& buffer,
                             const QDRect& area);
void shade_horizontal_gradient(const QDRect& rect, int32_t strength, const PixelBlockRef& buffer,
                               const QDRect& area);

}  // namespace palettes
