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
