// Per-channel colour formulas shared by the layer compositing kernels and the
// blend-mode row kernels. Channels are 0..255; the divisions truncate and the
// constants (511, 510) are part of the results the documents depend on.
#pragma once

#include <cstdint>

namespace channel_blend {

inline int32_t channel(uint32_t p, int shift) {
  return static_cast<int32_t>((p >> shift) & 0xFFu);
}

// Weighted luminance 30/59/11 of a packed pixel's colour bytes.
inline int32_t luminance(uint32_t p) {
  return 30 * channel(p, 16) + 59 * channel(p, 8) + 11 * channel(p, 0);
}

// f applied to each colour byte of d and s; the top byte of the result is 0.
template <class F>
inline uint32_t per_channel(uint32_t d, uint32_t s, F f) {
  return (static_cast<uint32_t>(f(channel(d, 16), channel(s, 16))) << 16) |
         (static_cast<uint32_t>(f(channel(d, 8), channel(s, 8))) << 8) |
         static_cast<uint32_t>(f(channel(d, 0), channel(s, 0)));
}

// a is the destination channel, b the source channel.
inline int32_t multiply(int32_t a, int32_t b) {
  return (a * b) >> 8;
}
inline int32_t screen(int32_t a, int32_t b) {
  return 255 - ((255 - a) * (255 - b)) / 255;
}
inline int32_t overlay(int32_t a, int32_t b) {
  return a < 128 ? (2 * a * b) / 255 : 255 - ((255 - b) * (511 - 2 * a)) / 255;
}
inline int32_t soft_light(int32_t a, int32_t b) {
  return b < 128 ? a - (a * (128 - b)) / 510 : a + ((b - 128) * (255 - a)) / 510;
}
inline int32_t hard_light(int32_t a, int32_t b) {
  return b < 128 ? (2 * a * b) / 255 : 255 - ((511 - 2 * b) * (255 - a)) / 255;
}
inline int32_t darken(int32_t a, int32_t b) {
  return a < b ? a : b;
}
inline int32_t lighten(int32_t a, int32_t b) {
  return a > b ? a : b;
}

}  // namespace channel_blend
