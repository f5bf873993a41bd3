// Colour arithmetic on packed 32-bit pixels (blue bits 0-7, green 8-15, red
// 16-23, a fourth byte in 24-31): interpolation with 15-bit fractions,
// extrapolation, the integer HLS model in two precisions, and the white-amount
// form of a colour. Every routine works on the three colour channels unless it
// says otherwise.
#pragma once

#include <cstdint>

#include "rip/PackedDensity.h"

// --- Interpolation ---------------------------------------------------------
// t is a 16-bit fraction (t / 65536); the interpolation uses f = t >> 1 and
// per channel a + ((b - a) * f + 0x3FFF) >> 15 with an arithmetic shift, so a
// half rounds down. Bits 24-31 of the result are 0.

uint32_t lerp_rgb(uint32_t a, uint32_t b, uint16_t t);
// The same operation under the name the compositing kernels use.
uint32_t blend_rgb(uint32_t a, uint32_t b, uint16_t t);
// The same formula on all four bytes.
uint32_t lerp_argb(uint32_t a, uint32_t b, uint16_t t);
// lerp_rgb with a float fraction x in 0..1; x >= 1 gives b exactly.
uint32_t lerp_rgb_float(uint32_t a, uint32_t b, float x);
// Moves a away from b: a - ((b - a) * f >> 15) per channel, clamped to 0..255.
uint32_t extrapolate_rgb(uint32_t a, uint32_t b, uint16_t t);

// --- HLS -------------------------------------------------------------------

// Packed HLS word: hue bits 24-31 (256 steps from blue: magenta 42, red 85,
// yellow 128, green 170, cyan 213), saturation 16-23, lightness 8-15, and the
// source pixel's fourth byte in 0-7.
uint32_t rgb_to_hls(uint32_t pixel);
// Back to a pixel; bits 0-7 of the word return to bits 24-31.
uint32_t hls_to_rgb(uint32_t word);

// The same model on a 0-4095 scale; hue 0 blue, 1365 red, 2731 green.
struct hls_record {
  int16_t hue;
  int16_t saturation;
  int16_t lightness;
};

void rgb_to_hls_record(uint32_t pixel, hls_record* record);
uint32_t hls_record_to_rgb(const hls_record* record);  // bits 24-31 are 0

// --- White amounts ---------------------------------------------------------
// A white-amount word holds an amount of white w (0-255) in bits 24-31 and a
// pure colour c in the channels; it shows 255 - (255 - c) * (255 - w) / 255
// per channel. Unpacked it is w, r, g, b with r, g, b the shown colour.

namespace packed_colour_detail {

// 0x7F8000 / (255 - w) for w 0..254: the stretch of EncodeWhite, looked up
// because the merges pack a word per painted pixel and the division was most
// of their cost.
struct StretchTable {
  int32_t q[255];
  constexpr StretchTable() : q() {
    for (int w = 0; w < 255; ++w) q[w] = 0x7F8000 / (255 - w);
  }
};
inline constexpr StretchTable kStretch{};

inline uint32_t PackChannels(int32_t r, int32_t g, int32_t b) {
  return (uint32_t(r & 0xFF) << 16) | (uint32_t(g & 0xFF) << 8) | uint32_t(b & 0xFF);
}

// Re-encodes a shown colour with white w (1..254) as a white-amount word:
// the white is capped at the smallest channel, then the channels are
// stretched from w..255 to 0..255.
inline uint32_t EncodeWhite(int32_t w, int32_t r, int32_t g, int32_t b) {
  w = w < r ? w : r;
  w = w < g ? w : g;
  w = w < b ? w : b;
  // A white past 254 on a white colour (a merge's remaining white read as
  // unsigned after a full coverage) leaves nothing to stretch: the pixel is
  // white, as a word of white 255 stores it, not a division by zero.
  if (w >= 255) return (255u << 24) | PackChannels(r, g, b);
  // Values below 0 (callers that do not clamp) take the division.
  const int32_t q = w >= 0 && w < 255 ? kStretch.q[w] : 0x7F8000 / (255 - w);
  auto stretch = [w, q](int32_t c) { return ((c - w) * q + 0x4000) >> 15; };
  return (uint32_t(w) << 24) | PackChannels(stretch(r), stretch(g), stretch(b));
}

// The colour a white-amount channel shows.
inline int32_t ShownChannel(int32_t c, int32_t w) {
  const int32_t e = (255 - w) * 257;
  return 255 - (((255 - c) * e + 0x8000) >> 16);
}

// White left after covering white w (0..255) with coverage k (1..255); the
// formula alone gives 255 - k for k or w of 255, and 0 for w of 0.
inline int32_t RemainingWhite(int32_t w, int32_t k) {
  return 255 - k - (((255 - k) * (255 - w) * 257 + 0x8000) >> 16);
}

}  // namespace packed_colour_detail

// The word for a shown colour (r, g, b) with the requested white w; the white
// is capped at the smallest channel. w = 0 or 255 stores the channels as given.
inline uint32_t color_white_amount_word(int32_t w, int32_t r, int32_t g, int32_t b) {
  using namespace packed_colour_detail;
  if (w == 0 || w == 255) return (uint32_t(w) << 24) | PackChannels(r, g, b);
  return EncodeWhite(w, r, g, b);
}
// The same, also stored into *out.
uint32_t pack_color_white_amount(uint32_t* out, int32_t w, int32_t r, int32_t g, int32_t b);

// Writes w and the shown colour; false when the word's white is 0 (the
// channels are then copied unchanged), true otherwise.
inline bool unpack_color_white_amount(uint32_t word, uint16_t* w, uint16_t* r, uint16_t* g,
                                      uint16_t* b) {
  using namespace packed_colour_detail;
  const int32_t white = int32_t(word >> 24);
  const int32_t red = int32_t((word >> 16) & 0xFF), green = int32_t((word >> 8) & 0xFF),
                blue = int32_t(word & 0xFF);
  *w = uint16_t(white);
  if (white == 0) {
    *r = uint16_t(red);
    *g = uint16_t(green);
    *b = uint16_t(blue);
    return false;
  }
  *r = uint16_t(ShownChannel(red, white));
  *g = uint16_t(ShownChannel(green, white));
  *b = uint16_t(ShownChannel(blue, white));
  return true;
}

// Coverage 0-255. False and nothing written for coverage 0; otherwise unpacks
// and, when the word's white is not 0, replaces w by the white that remains
// after covering (w * (255 - coverage) / 255 rounded). Returns true.
inline bool add_color_white_amount(uint32_t word, int32_t coverage, uint16_t* w, uint16_t* r,
                                   uint16_t* g, uint16_t* b) {
  if (coverage == 0) return false;
  if (unpack_color_white_amount(word, w, r, g, b))
    *w = uint16_t(packed_colour_detail::RemainingWhite(*w, coverage));
  return true;
}

// Paints the plain colour paint (bits 24-31 ignored) onto the white-amount
// word pixel with a 16-bit coverage, giving a white-amount word. Inline
// because the ink brushes call it for every pixel they colour.
inline uint32_t blend_pixel_with_coverage(uint32_t paint, uint32_t pixel, uint16_t coverage) {
  using namespace packed_colour_detail;
  const int32_t c = coverage;
  const int32_t k = (c - (c >> 8)) >> 8;
  const int32_t w = int32_t(pixel >> 24);
  if (w == 255) return (paint & 0x00FFFFFFu) | (uint32_t(255 - k) << 24);

  int32_t vr = int32_t((pixel >> 16) & 0xFF);
  int32_t vg = int32_t((pixel >> 8) & 0xFF);
  int32_t vb = int32_t(pixel & 0xFF);
  if (w != 0) {
    vr = ShownChannel(vr, w);
    vg = ShownChannel(vg, w);
    vb = ShownChannel(vb, w);
  }
  const int32_t w2 = w == 0 ? 0 : 255 - k - (((255 - k) * (255 - w) * 257 + 0x8000) >> 16);
  // Products reach 255 * 65535 and are floored by an arithmetic shift.
  auto mix = [c](int32_t v, int32_t p) { return v + (((p - v) * c + 0x8000) >> 16); };
  const int32_t nr = mix(vr, int32_t((paint >> 16) & 0xFF));
  const int32_t ng = mix(vg, int32_t((paint >> 8) & 0xFF));
  const int32_t nb = mix(vb, int32_t(paint & 0xFF));

  uint32_t result = (w2 != 0 && w2 != 255) ? EncodeWhite(w2, nr, ng, nb)
                                           : (uint32_t(w2 & 0xFF) << 24) | PackChannels(nr, ng, nb);
  if ((paint & 0x00FFFFFFu) == (pixel & 0x00FFFFFFu))
    result = (result & 0xFF000000u) | (pixel & 0x00FFFFFFu);
  return result;
}

// --- Packed 10-bit densities -------------------------------------------------
// Three densities of 0..1023 in one word: red in bits 20-29, green 10-19,
// blue 0-9, bits 30-31 zero (the pigment planes of watercolour layers).

inline int32_t packed10_red(const uint32_t* word) {
  return int32_t((*word >> 20) & 0x3FF);
}
inline int32_t packed10_green(const uint32_t* word) {
  return int32_t((*word >> 10) & 0x3FF);
}
inline int32_t packed10_blue(const uint32_t* word) {
  return int32_t(*word & 0x3FF);
}
// The word of three densities: pack_10bit_triple (rip/PackedDensity.h).
