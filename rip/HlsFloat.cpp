#include "rip/HlsFloat.h"

#include "rip/FixedMath.h"

#include <algorithm>
#include <cstring>

namespace {

// v rounded half away from zero in single precision, low eight bits.
inline uint32_t RoundedByte(double v) {
  return static_cast<uint32_t>(static_cast<uint16_t>(round_float_to_short(static_cast<float>(v)))) &
         0xFFu;
}

}  // namespace

uint32_t rgb_to_hls_float(uint32_t pixel) {
  const double r = static_cast<double>((pixel >> 16) & 0xFFu) / 255.0;
  const double g = static_cast<double>((pixel >> 8) & 0xFFu) / 255.0;
  const double b = static_cast<double>(pixel & 0xFFu) / 255.0;
  double max = r > g ? r : g;
  double min = r > g ? g : r;
  if (b > max) max = b;
  if (b < min) min = b;
  const double l = (max + min) / 2.0;
  const double delta = max - min;
  double h = 0.0;
  double s = 0.0;
  if (delta != 0.0) {
    s = l <= 0.5 ? delta / (max + min) : delta / (2.0 - max - min);
    if (s > 1.0) s = 1.0;
    if (r == max) {
      h = (g - b + 2.0 * delta) / (6.0 * delta);
    } else if (g == max) {
      h = (4.0 * delta - r + b) / (6.0 * delta);
    } else {
      h = (r - g) / (6.0 * delta);
    }
  }
  return (RoundedByte(h * 256.0) << 24) | (RoundedByte(s * 255.0) << 16) |
         (RoundedByte(l * 255.0) << 8) | (pixel >> 24);
}

uint32_t hls_to_rgb_float(uint32_t hls) {
  const double h = static_cast<double>(hls >> 24) / 256.0;
  const double s = static_cast<double>((hls >> 16) & 0xFFu) / 255.0;
  const double l = static_cast<double>((hls >> 8) & 0xFFu) / 255.0;
  const double q = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
  const double p = 2.0 * l - q;
  const double d = q - p;
  const double P = std::min(p, 1.0);
  const double Q = std::min(q, 1.0);
  double red, green, blue;
  if (h < 0.1666666667) {
    red = std::min(p + 6.0 * d * h, 1.0);
    green = P;
    blue = Q;
  } else if (h < 0.3333333333) {
    red = Q;
    green = P;
    blue = std::min(p + d * (2.0 - 6.0 * h), 1.0);
  } else if (h < 0.5) {
    red = Q;
    green = p + 6.0 * d * (h - 1.0 / 3.0);
    blue = P;
  } else if (h < 0.6666666667) {
    red = std::min(p + d * (4.0 - 6.0 * h), 1.0);
    green = Q;
    blue = P;
  } else if (h < 0.8333333333) {
    red = P;
    green = Q;
    blue = std::min(p + d * (6.0 * h - 4.0), 1.0);
  } else {
    red = P;
    green = std::min(p + 6.0 * d * (1.0 - h), 1.0);
    blue = Q;
  }
  return (RoundedByte(red * 255.0) << 16) | (RoundedByte(green * 255.0) << 8) |
         RoundedByte(blue * 255.0) | ((hls & 0xFFu) << 24);
}

bool pixel_equals(const void* address, uint32_t value) {
  uint32_t p;
  std::memcpy(&p, address, sizeof p);
  return p == value;
}
