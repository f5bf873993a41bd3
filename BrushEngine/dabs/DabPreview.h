// Images for the brush ghost, rendered on request apart from the pen table:
// a single dab of the current variant made with the pen renderers for one
// pen, and grey anti-aliased outlines of the dab's footprint at the ghost's
// scale. Both are written centred into a caller's buffer of 32-bit pixels.
// Nothing here changes the pen table.
//
// An outline is the set of offsets whose length after the outline's inverse
// map (rotation, then division by the squeezes or of the vertical component
// by the thinness) equals the radius; its edge is ramped across half a pixel
// measured after the map. Main thread only.
#pragma once

#include <cstdint>

#include "platform/os/memory.h"

struct brush_variant;

// The inverse 2 x 2 map of an outline (row-major, real numbers).
struct outline_map {
  double m[4] = {1.0, 0.0, 0.0, 1.0};
};

// Rotation by `angle` (radians), then the x and y components divided by the
// squeezes (each at least 0.01).
outline_map outline_map_for_squeeze(double angle, double x_squeeze, double y_squeeze);
// Rotation by `angle`, then the vertical component divided by the thinness
// (at least 0.01).
outline_map outline_map_for_thinness(double angle, double thinness);

// A squeeze raised so that a pen of radius `radius` pixels stays at least one
// pixel thick: 1 / radius + 1 / 65536 whenever squeeze x radius < 1.
double squeeze_at_one_pixel(double squeeze, double radius);

// One outline, or with a squeeze below 1.0 the minimum- and maximum-squeeze
// outlines (ring or nested form), of the current variant at scale `scale`
// (16.16). Pixels beyond the outermost outline are not written.
void render_brush_outline(uint32_t* pixels, int32_t rows, int32_t columns, int32_t row_bytes,
                          int32_t scale);
// The minimum-radius and radius outlines of the current variant.
void render_brush_outline_rings(uint32_t* pixels, int32_t rows, int32_t columns, int32_t row_bytes,
                                int32_t scale);

// The same on a given variant (the two above use the host's current one).
void render_variant_outline(const brush_variant& v, uint32_t* pixels, int32_t rows, int32_t columns,
                            int32_t row_bytes, int32_t scale);
void render_variant_outline_rings(const brush_variant& v, uint32_t* pixels, int32_t rows,
                                  int32_t columns, int32_t row_bytes, int32_t scale);

// The single-dab preview: the current variant's dab of radius `radius`
// (16.16) at angle `angle` (16.16 radians), one phase-0 image, written centred
// into the buffer; each pixel of the image becomes the complement of
// coverage x 0x01010101 (white background, black dab, top byte 255 -
// coverage), clipped to the buffer; the rest of the buffer is not written.
// `captured` is the host's captured dab handle, or null. A squeezed dab
// leaves its inverse matrix in ghost_inverse_matrix.
void render_dab_preview(bw::platform::Handle captured, int32_t radius, int32_t angle,
                        uint32_t* pixels, int32_t rows, int32_t columns, int32_t row_bytes);
// The same for a given variant.
void render_variant_dab_preview(const brush_variant& v, bw::platform::Handle captured,
                                int32_t radius, int32_t angle, uint32_t* pixels, int32_t rows,
                                int32_t columns, int32_t row_bytes);
