// Relocatable pixel blocks for the interface's image work: a rectangle header
// {0, 0, height, width} followed by the pixels (layout and operations in
// app/document/PixelBlocks.h).
#pragma once

#include <cstdint>

#include "platform/memory.h"

// A block of height x width 32-bit pixels (uncleared); null when memory is
// short or a side is negative.
bw::platform::Handle new_pixel_handle(int16_t height, int16_t width);
// The same with one byte a pixel.
bw::platform::Handle new_byte_handle(int16_t height, int16_t width);

// Moves the colour channels of the rectangle {top, left, bottom, right} of a
// 32-bit block toward `colour` (0xRRGGBB) by `weight` (16.16, held to 0..1):
// the blend of blend_pixel_rect with a source of that one colour. Nothing
// for a rectangle that does not lie inside the block.
void blend_color_into_pixel_handle(bw::platform::Handle pixels, const int16_t rect[4],
                                   uint32_t colour, int32_t weight);
