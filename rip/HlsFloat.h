// Conversions between the packed pixel and the packed hue-lightness-saturation
// word in floating point. The word's layout and hue circle are those of the
// integer conversions (rip/PackedColour.h): hue in bits 24-31 as a fraction
// of a turn times 256 (blue 0, magenta 1/6, red 1/3, yellow 1/2, green 2/3,
// cyan 5/6), saturation in 16-23 and lightness in 8-15 (0 to 255 for 0 to 1),
// and a carried byte in 0-7. The blend modes that exchange hue, saturation and
// lightness use these, as do the colour wheel controls.
#pragma once

#include <cstdint>

// The pixel's byte 3 (transparency) goes to bits 0-7 of the word.
uint32_t rgb_to_hls_float(uint32_t pixel);
// rgb_to_hls_float of `count` pixels, in vector lanes; `out` may be `pixels`.
void rgb_to_hls_float_row(const uint32_t* pixels, uint32_t* out, int32_t count);
// Bits 0-7 of the word go to byte 3 of the pixel.
uint32_t hls_to_rgb_float(uint32_t hls);
// True when the four bytes at address, read as a packed pixel, equal value.
bool pixel_equals(const void* address, uint32_t value);
