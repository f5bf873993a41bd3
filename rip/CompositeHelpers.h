// Pixel-level helpers of the compositing kernels: packed HSV, the dye blends,
// premultiplied floating-point pixels and two small pixel utilities.
//
// Pixels are 32-bit words: blue bits 0-7, green 8-15, red 16-23, top byte
// 24-31 (transparency, coverage or mask by context).
#pragma once

#include <algorithm>
#include <cstdint>

// 1/255 as the kernels use it.
inline constexpr float kInv255 = 0.003921569f;

// Packed HSV word: hue bits 24-31 (blue 0, magenta 43, red 85, yellow 127,
// green 171, cyan 213), saturation 16-23, value 8-15, and the source pixel's
// top byte in 0-7.
uint32_t rgb_to_hsv(uint32_t pixel);
// Back to a pixel whose top byte is bits 0-7 of the word.
uint32_t hsv_to_rgb(uint32_t word);

// d blended toward s as a dye at 16-bit weight w (top byte 0): the colour
// moves toward s by about w^2 and s's absorbance is added by about w(1-w).
// w = 0 and w = 0xFFFF give d's and s's colour exactly without the tables;
// otherwise the raster library's dye tables are used (without them d's colour
// comes back).
uint32_t dye_blend(uint32_t d, uint32_t s, uint32_t w);

// The colour part of dye_blend for 0 < w < 0xFFFF with explicit tables
// (absorption a, density dn): per channel c = d + (((s - d) x h) >> 16), then
// dn[a[c] + ((a[s] x k) >> 16)], with g = w >> 1, h = (g x g) >> 14 and
// k = (g x ((0xFFFF - w) >> 1)) >> 14.
inline uint32_t dye_blend_with_tables(const int16_t* a, const uint8_t* dn, uint32_t d, uint32_t s,
                                      uint32_t w) {
  const int32_t g = static_cast<int32_t>(w >> 1);
  const int32_t h = (g * g) >> 14;
  const int32_t k = (g * static_cast<int32_t>((0xFFFFu - w) >> 1)) >> 14;
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    const int32_t dc = static_cast<int32_t>((d >> sh) & 0xFFu);
    const int32_t sc = static_cast<int32_t>((s >> sh) & 0xFFu);
    const int32_t c = dc + (((sc - dc) * h) >> 16);
    out |= static_cast<uint32_t>(dn[a[c] + ((a[sc] * k) >> 16)]) << sh;
  }
  return out;
}

// dye_blend_float with explicit tables and opacity (0xFFFF full).
uint32_t dye_blend_float_with_tables(const int16_t* a, const uint8_t* dn, uint16_t opacity,
                                     uint32_t d, uint32_t s);

// The dye blend of a source with transparency over a destination with
// transparency at the current compositing opacity; writes the result's
// transparency. Without dye tables the destination comes back unchanged.
uint32_t dye_blend_float(uint32_t d, uint32_t s);

inline float clamp_unit(float x) {
  return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

// alpha = 1 - T/255, channel = byte/255 x alpha.
inline void pixel_to_premultiplied(uint32_t p, float* a, float* r, float* g, float* b) {
  const float alpha = 1.0f - static_cast<float>(p >> 24) * kInv255;
  *a = alpha;
  *r = static_cast<float>((p >> 16) & 0xFFu) * kInv255 * alpha;
  *g = static_cast<float>((p >> 8) & 0xFFu) * kInv255 * alpha;
  *b = static_cast<float>(p & 0xFFu) * kInv255 * alpha;
}

// Channels clamped to 0..1, divided by alpha and limited to 255; top byte
// trunc(255 - 255 a). Alpha 0 gives a fully transparent pixel of colour 0.
inline uint32_t premultiplied_to_pixel(float a, float r, float g, float b) {
  if (!(a > 0.0f)) return 0xFF000000u;
  const float k = 255.0f / a;
  auto channel = [k](float v) {
    const float x = clamp_unit(v) * k;
    return x >= 255.0f ? 255u : static_cast<uint32_t>(x);
  };
  const float top = 255.0f - a * 255.0f;
  const uint32_t t = top <= 0.0f ? 0u : static_cast<uint32_t>(top);
  return (t << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

inline void scale_premultiplied(float k, float* a, float* r, float* g, float* b) {
  *a *= k;
  *r *= k;
  *g *= k;
  *b *= k;
}

// The top byte, red, green and blue as 16-bit values.
inline void split_pixel_bytes(uint32_t p, uint16_t* top, uint16_t* r, uint16_t* g, uint16_t* b) {
  *top = static_cast<uint16_t>(p >> 24);
  *r = static_cast<uint16_t>((p >> 16) & 0xFFu);
  *g = static_cast<uint16_t>((p >> 8) & 0xFFu);
  *b = static_cast<uint16_t>(p & 0xFFu);
}

// The grey of the pixel's luma, trunc(0.299 R + 0.587 G + 0.114 B); top byte 0.
uint32_t grey_of_luma(uint32_t p);

// a mixed toward b by x: x >= 1 gives b and x <= 0 gives a (whole words);
// otherwise the colour channels by a 15-bit fraction with rounding 0x4000,
// limited to 0..255, and a's top byte.
uint32_t lerp_rgb_float_clamped(uint32_t a, uint32_t b, float x);
