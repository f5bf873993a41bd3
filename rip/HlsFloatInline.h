// The HLS conversions of rip/HlsFloat.h inline, for row kernels that run
// them on every pixel (the blend modes): inlined, the parts of a conversion
// whose channels a mode masks off are not computed at all.
//
// The conversions were first written in double precision with a branch per
// case; the blend modes run them two or three times a pixel, on colours in
// no order, so the branches missed and the divisions dominated. They are now
// computed from the integer channels, with the cases picked by mask, and
// every colour and every word gives the same answer as the double form (the
// tests go through all 2^24 of each):
// - lightness l * 255 is (max + min) / 2, a half where the sum is odd, and
//   rounds up there;
// - saturation s * 255 is 255 (max - min) / D, with D the smaller of
//   max + min and 510 - max - min; a division in single precision is exact
//   at the halves it can land on and far from them elsewhere;
// - hue h * 256 is 128 n / (3 (max - min)), n a whole number, which is
//   never a half and always at least 1 / 1530 away from one, so a division
//   and one rounding in single precision land on the same side.
// Back, the work is the double form's own arithmetic in its own order, with
// the sixth of the circle, its factor, its term and its channel order read
// from a table by hue.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>

namespace hls_float {

struct HueRow {
  double x;            // the term the sixth multiplies its factor by
  double six;          // 6 where the factor is 6 d, else 1 (1 d is d exactly)
  double cap;          // 1 where the varying channel is held to 1, else infinity
  uint8_t shift_vary;  // where the varying, the p and the q channel go
  uint8_t shift_p;
  uint8_t shift_q;
};

struct Tables {
  double unit[256];  // k / 255
  HueRow hue[256];
};

constexpr Tables MakeTables() {
  Tables t{};
  constexpr double kOpen = std::numeric_limits<double>::infinity();
  for (int k = 0; k < 256; ++k) {
    t.unit[k] = static_cast<double>(k) / 255.0;
    const double h = static_cast<double>(k) / 256.0;
    HueRow& row = t.hue[k];
    // Red at 16, green 8, blue 0: the sixths of the double form in its order.
    if (h < 0.1666666667) {
      row = {h, 6.0, 1.0, 16, 8, 0};
    } else if (h < 0.3333333333) {
      row = {2.0 - 6.0 * h, 1.0, 1.0, 0, 8, 16};
    } else if (h < 0.5) {
      row = {h - 1.0 / 3.0, 6.0, kOpen, 8, 0, 16};
    } else if (h < 0.6666666667) {
      row = {4.0 - 6.0 * h, 1.0, 1.0, 16, 0, 8};
    } else if (h < 0.8333333333) {
      row = {6.0 * h - 4.0, 1.0, 1.0, 0, 16, 8};
    } else {
      row = {1.0 - h, 6.0, 1.0, 8, 16, 0};
    }
  }
  return t;
}

inline constexpr Tables kTables = MakeTables();

// v rounded half away from zero in single precision, low eight bits: what
// round_float_to_short gives for the values met here (all well inside the
// 16-bit range).
inline uint32_t rounded_byte(double v) {
  const float f = static_cast<float>(v);
  const float r = f < 0.0f ? f - 0.5f : f + 0.5f;
  return static_cast<uint32_t>(static_cast<int32_t>(r)) & 0xFFu;
}

// Without a branch, so that a loop of them runs in vector lanes.
inline uint32_t rgb_to_hls(uint32_t pixel) {
  const int32_t r = static_cast<int32_t>((pixel >> 16) & 0xFFu);
  const int32_t g = static_cast<int32_t>((pixel >> 8) & 0xFFu);
  const int32_t b = static_cast<int32_t>(pixel & 0xFFu);
  const int32_t max = std::max(std::max(r, g), b);
  const int32_t min = std::min(std::min(r, g), b);
  const int32_t delta = max - min;
  const int32_t sum = max + min;
  const uint32_t lightness = static_cast<uint32_t>(sum + 1) >> 1;
  // A grey (delta 0) comes out with hue and saturation 0 by itself; the
  // divisors are only kept from 0 for it.
  const int32_t d = std::max(std::min(sum, 510 - sum), 1);
  const float s = static_cast<float>(255 * delta) / static_cast<float>(d);
  const auto saturation = static_cast<uint32_t>(static_cast<int32_t>(s + 0.5f));
  // The first channel equal to the largest, in red, green, blue order, names
  // the hue's case. A whole turn (6 delta) is added so that the hue is never
  // negative: its low eight bits are the same.
  const int32_t red_case = -static_cast<int32_t>(r == max);
  const int32_t green_case = -static_cast<int32_t>(g == max) & ~red_case;
  const int32_t n = ((2 * delta + g - b) & red_case) | ((4 * delta + b - r) & green_case) |
                    ((r - g) & ~(red_case | green_case));
  const float v =
      static_cast<float>(128 * (n + 6 * delta)) / static_cast<float>(3 * std::max(delta, 1));
  const uint32_t hue = static_cast<uint32_t>(static_cast<int32_t>(v + 0.5f)) & 0xFFu;
  return (hue << 24) | (saturation << 16) | (lightness << 8) | (pixel >> 24);
}

inline uint32_t hls_to_rgb(uint32_t hls) {
  const double s = kTables.unit[(hls >> 16) & 0xFFu];
  const double l = kTables.unit[(hls >> 8) & 0xFFu];
  // Both of the double form's q, then the one it takes (l <= 0.5 is a
  // lightness byte up to 127) by mask.
  const double dark = l * (1.0 + s);
  const double light = l + s - l * s;
  const uint64_t take_dark = uint64_t{0} - static_cast<uint64_t>(((hls >> 8) & 0xFFu) <= 127u);
  const double q = std::bit_cast<double>((std::bit_cast<uint64_t>(dark) & take_dark) |
                                         (std::bit_cast<uint64_t>(light) & ~take_dark));
  const double p = 2.0 * l - q;
  const double d = q - p;
  const HueRow& row = kTables.hue[hls >> 24];
  const double vary = std::min(p + (row.six * d) * row.x, row.cap);
  return (rounded_byte(vary * 255.0) << row.shift_vary) |
         (rounded_byte(std::min(p, 1.0) * 255.0) << row.shift_p) |
         (rounded_byte(std::min(q, 1.0) * 255.0) << row.shift_q) | ((hls & 0xFFu) << 24);
}

}  // namespace hls_float
