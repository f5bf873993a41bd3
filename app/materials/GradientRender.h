// The current gradient drawn as pixels: the geometry of one fill (how a
// pixel's position maps onto the ramp, by the gradient's type), the rows of
// packed colours it gives, the ramp strip of the gradient palette and the
// thumbnail of libraries and selectors.
//
// Everything per pixel is a lookup in the gradient's table: directions are
// 16-bit fractions of a turn (0x4000 a quarter, growing clockwise on the
// screen), linear positions 2.30 fractions of the ramp. Main thread only.
#pragma once

#include <cstdint>

#include "app/tools/ToolMaterialSeams.h"

// The direction of (dx, dy) as a fraction of a turn; 0 when its table
// cannot be had.
uint16_t turn_atan2(int16_t dy, int16_t dx);

// Fit the gradient to a fill by the options' type: to the rectangle's
// corners, to the runs of set bits of the region's mask, or to the covered
// pixels (top byte not 0xFF) of the target. A set-up must follow any change
// of the region, type, angle or spirality before rows are drawn again. The
// picture set-up answers false when its row buffer cannot be had.
void setup_gradient_geometry(const GradientFillRegion& region);
void setup_gradient_geometry_in_mask(const GradientFillRegion& region);
bool setup_gradient_geometry_in_picture(const GradientFillRegion& region);

// count colours of row y from column x, each an entry of the table as it
// is (built first when there is none; nothing is written without one).
void render_gradient_row(uint32_t* destination, int32_t x, int32_t y, int32_t count);

// The ramp from left to right in every row of a block of pixels.
void draw_gradient_strip(uint32_t* pixels, int32_t columns, int32_t rows);
// The whole gradient with its type, angle and spirality in a block of 64
// columns and 64 or 32 rows; another size is left untouched.
void render_gradient_thumbnail(uint32_t* pixels, int32_t columns, int32_t rows);

// The geometry back as at start (tests).
void reset_gradient_render_for_tests();
