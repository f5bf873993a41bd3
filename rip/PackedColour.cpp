#include "rip/PackedColour.h"

#include <algorithm>

namespace {

using packed_colour_detail::EncodeWhite;
using packed_colour_detail::PackChannels;
using packed_colour_detail::ShownChannel;

int32_t Red(uint32_t p) {
  return int32_t((p >> 16) & 0xFF);
}
int32_t Green(uint32_t p) {
  return int32_t((p >> 8) & 0xFF);
}
int32_t Blue(uint32_t p) {
  return int32_t(p & 0xFF);
}

// One channel of the interpolation with a 15-bit fraction; >> on a negative
// value is an arithmetic shift (rounding toward minus infinity).
int32_t LerpChannel(int32_t a, int32_t b, int32_t f) {
  return a + (((b - a) * f + 0x3FFF) >> 15);
}

uint32_t LerpRgbFraction(uint32_t a, uint32_t b, int32_t f) {
  return PackChannels(LerpChannel(Red(a), Red(b), f), LerpChannel(Green(a), Green(b), f),
                      LerpChannel(Blue(a), Blue(b), f));
}

}  // namespace

// --- Interpolation ---------------------------------------------------------

uint32_t lerp_rgb(uint32_t a, uint32_t b, uint16_t t) {
  return LerpRgbFraction(a, b, t >> 1);
}

uint32_t blend_rgb(uint32_t a, uint32_t b, uint16_t t) {
  return lerp_rgb(a, b, t);
}

uint32_t lerp_argb(uint32_t a, uint32_t b, uint16_t t) {
  const int32_t f = t >> 1;
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int32_t c = LerpChannel(int32_t((a >> shift) & 0xFF), int32_t((b >> shift) & 0xFF), f);
    out |= uint32_t(c & 0xFF) << shift;
  }
  return out;
}

uint32_t lerp_rgb_float(uint32_t a, uint32_t b, float x) {
  int32_t f = 0x7FFF;
  if (!(x >= 1.0f)) {
    const double scaled = double(x) * 65536.0 + 0.5;
    // Only the low 16 bits of the truncation matter; wrap rather than overflow.
    const int64_t n = (scaled > -9.2e18 && scaled < 9.2e18) ? int64_t(scaled) : 0;
    f = int32_t(uint16_t(uint64_t(n)) >> 1);
  }
  return LerpRgbFraction(a, b, f);
}

uint32_t extrapolate_rgb(uint32_t a, uint32_t b, uint16_t t) {
  const int32_t f = t >> 1;
  auto channel = [f](int32_t ca, int32_t cb) {
    return std::clamp(ca - (((cb - ca) * f) >> 15), 0, 255);
  };
  return PackChannels(channel(Red(a), Red(b)), channel(Green(a), Green(b)),
                      channel(Blue(a), Blue(b)));
}

// --- HLS -------------------------------------------------------------------

uint32_t rgb_to_hls(uint32_t p) {
  const int32_t r = Red(p), g = Green(p), b = Blue(p);
  const int32_t mx = std::max({r, g, b});
  const int32_t mn = std::min({r, g, b});
  const int32_t sum = mn + mx;
  const int32_t d = mx - mn;
  const int32_t l = (sum + 1) >> 1;
  int32_t s = 0;
  int32_t h = 0;
  if (d != 0) {
    const int32_t den = l > 128 ? 511 - sum : sum;
    s = std::min(255, (d * 256) / den);
    if (r == mx)
      h = ((g - b) * 256 + d * 512) / (6 * d);
    else if (g == mx)
      h = ((b - r) * 256 + d * 1024) / (6 * d);
    else
      h = ((r - g) * 256) / (6 * d);
  }
  return (uint32_t(h & 0xFF) << 24) | (uint32_t(s) << 16) | (uint32_t(l) << 8) | (p >> 24);
}

uint32_t hls_to_rgb(uint32_t word) {
  const int32_t h = int32_t(word >> 24);
  const int32_t s = int32_t((word >> 16) & 0xFF);
  const int32_t l = int32_t((word >> 8) & 0xFF);
  int32_t m2 = l <= 128 ? (l * (s + 256)) >> 8 : l + s - ((l * s) >> 8);
  int32_t m1 = 2 * l - m2;
  const int32_t d = m2 - m1;
  m2 = std::min(m2, 255);
  m1 = std::min(m1, 255);
  const int32_t g6 = (6 * d * h) / 255;
  int32_t r, g, b;
  if (h <= 42) {
    r = std::min(255, m1 + g6), g = m1, b = m2;
  } else if (h <= 84) {
    r = m2, g = m1, b = std::min(255, m1 + 2 * d - g6);
  } else if (h <= 127) {
    // This sector's ramp divides by 256 and is not clamped.
    r = m2, g = m1 + (((h - 85) * 6 * d) >> 8), b = m1;
  } else if (h <= 170) {
    r = std::min(255, m1 + 4 * d - g6), g = m2, b = m1;
  } else if (h <= 212) {
    r = m1, g = m2, b = std::min(255, m1 + g6 - 4 * d);
  } else {
    r = m1, g = std::min(255, m1 + 6 * d - g6), b = m2;
  }
  return ((word & 0xFF) << 24) | PackChannels(r, g, b);
}

void rgb_to_hls_record(uint32_t p, hls_record* record) {
  const int32_t r = Red(p), g = Green(p), b = Blue(p);
  const int32_t mx = std::max({r, g, b});
  const int32_t mn = std::min({r, g, b});
  const int32_t sum = mn + mx;
  const int32_t d = mx - mn;
  record->lightness = int16_t((sum * 4095 + 255) / 510);
  if (d == 0) {
    record->saturation = 0;
    record->hue = 0;
    return;
  }
  const int32_t den = sum > 255 ? 510 - sum : sum;
  record->saturation = int16_t(std::min(4095, (d << 12) / den));
  int32_t h;
  if (r == mx)
    h = ((g - b) * 4096) / (6 * d) + 1365;
  else if (g == mx)
    h = ((b - r) * 4096) / (6 * d) - 1365;
  else
    h = ((r - g) * 4096) / (6 * d);
  record->hue = int16_t(h & 0xFFF);
}

uint32_t hls_record_to_rgb(const hls_record* record) {
  const int32_t h = record->hue;
  const int32_t s = record->saturation;
  const int32_t l = record->lightness;
  int32_t m2 = l <= 2048 ? ((s + 4096) * l) >> 12 : s + l - ((s * l) >> 12);
  int32_t m1 = 2 * l - m2;
  const int32_t k = 6 * (m2 - m1);
  m2 = std::min(m2, 4095);
  m1 = std::min(m1, 4095);
  int32_t r, g, b;
  if (h <= 682) {
    r = m1 + ((h * k) >> 12), g = m1, b = m2;
  } else if (h <= 1364) {
    r = m2, g = m1, b = m1 + (((1365 - h) * k) >> 12);
  } else if (h <= 2047) {
    r = m2, g = m1 + (((h - 1365) * k) >> 12), b = m1;
  } else if (h <= 2730) {
    r = m1 + (((2731 - h) * k) >> 12), g = m2, b = m1;
  } else if (h <= 3412) {
    r = m1, g = m2, b = m1 + (((h - 2731) * k) >> 12);
  } else {
    r = m1, g = m1 + (((4095 - h) * k) >> 12), b = m2;
  }
  return PackChannels(r >> 4, g >> 4, b >> 4);
}

// --- White amounts ---------------------------------------------------------

uint32_t pack_color_white_amount(uint32_t* out, int32_t w, int32_t r, int32_t g, int32_t b) {
  *out = color_white_amount_word(w, r, g, b);
  return *out;
}
