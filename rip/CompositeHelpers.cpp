#include "rip/CompositeHelpers.h"

#include "rip/CompositeMethods.h"
#include "rip/RIPGlobals.h"

namespace {

constexpr uint32_t Ch(uint32_t p, int shift) {
  return (p >> shift) & 0xFFu;
}

}  // namespace

uint32_t rgb_to_hsv(uint32_t p) {
  const int32_t r = static_cast<int32_t>(Ch(p, 16));
  const int32_t g = static_cast<int32_t>(Ch(p, 8));
  const int32_t b = static_cast<int32_t>(Ch(p, 0));
  const int32_t max = std::max({r, g, b});
  const int32_t min = std::min({r, g, b});
  const int32_t d = max - min;
  int32_t s = 0;
  int32_t h = 0;
  if (d != 0) {
    s = (d * 255) / max;
    if (s != 0) {
      if (r == max)
        h = ((g - b) * 256) / (6 * d) + 85;
      else if (g == max)
        h = ((b - r) * 256) / (6 * d) + 171;
      else
        h = ((r - g) * 256) / (6 * d);
    }
  }
  return (static_cast<uint32_t>(h & 0xFF) << 24) | (static_cast<uint32_t>(s) << 16) |
         (static_cast<uint32_t>(max) << 8) | (p >> 24);
}

uint32_t hsv_to_rgb(uint32_t word) {
  const int32_t h = static_cast<int32_t>(word >> 24);
  const int32_t s = static_cast<int32_t>(Ch(word, 16));
  const int32_t v = static_cast<int32_t>(Ch(word, 8));
  const int32_t c = (s * v) / 255;
  const int32_t m = v - c;
  const int32_t k = 6 * c;
  int32_t r, g, b;
  if (h <= 42) {
    r = m + ((k * h) >> 8), g = m, b = v;
  } else if (h <= 84) {
    r = v, g = m, b = m + ((k * (85 - h)) >> 8);
  } else if (h <= 127) {
    r = v, g = m + ((k * (h - 85)) >> 8), b = m;
  } else if (h <= 170) {
    r = m + ((k * (170 - h)) >> 8), g = v, b = m;
  } else if (h <= 212) {
    r = m, g = v, b = m + ((k * (h - 171)) >> 8);
  } else {
    r = m, g = m + ((k * (255 - h)) >> 8), b = v;
  }
  return ((word & 0xFFu) << 24) | (static_cast<uint32_t>(r) << 16) |
         (static_cast<uint32_t>(g) << 8) | static_cast<uint32_t>(b);
}

uint32_t dye_blend(uint32_t d, uint32_t s, uint32_t w) {
  w &= 0xFFFFu;
  if (w == 0) return d & 0x00FFFFFFu;
  if (w == 0xFFFF) return s & 0x00FFFFFFu;
  const DyeTables tables = GetDyeTables();
  if (tables.absorption == nullptr || tables.density == nullptr) return d & 0x00FFFFFFu;
  return dye_blend_with_tables(tables.absorption, tables.density, d, s, w);
}

uint32_t dye_blend_float(uint32_t d, uint32_t s) {
  const DyeTables tables = GetDyeTables();
  if (tables.absorption == nullptr || tables.density == nullptr) return d;
  return dye_blend_float_with_tables(tables.absorption, tables.density,
                                     GetCompositeOpacity(GetRIPGlobals()), d, s);
}

uint32_t dye_blend_float_with_tables(const int16_t* a, const uint8_t* dn, uint16_t opacity,
                                     uint32_t d, uint32_t s) {
  const float as =
      (1.0f - static_cast<float>(s >> 24) * kInv255) * (static_cast<float>(opacity) / 65536.0f);
  const float ad = 1.0f - static_cast<float>(d >> 24) * kInv255;
  const float as2 = as * as;
  const float t = ad + as2 - as2 * ad;
  const float m = as - as2;
  const float alpha = t + m - t * m;
  if (!(alpha > 0.0f) || !(t > 0.0f)) {
    const uint32_t c = dn[0];
    return 0xFF000000u | (c << 16) | (c << 8) | c;
  }
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    const float sc = static_cast<float>(Ch(s, sh));
    const float dc = static_cast<float>(Ch(d, sh));
    const float mixed = (sc * kInv255 * as2 + dc * kInv255 * ad * (1.0f - as2)) * 255.0f / t;
    const int32_t u = std::clamp(static_cast<int32_t>(mixed), 0, 255);
    // Absorbances in table units: scaled by 1/1024 for the arithmetic and back.
    const float a1 = static_cast<float>(a[u]) / 1024.0f;
    const float a2 = static_cast<float>(a[Ch(s, sh)]) / 1024.0f;
    const float x = ((a1 * t + a2 * m) * t * m + a1 * t * (1.0f - m) + a2 * m * (1.0f - t)) / alpha;
    const int32_t index = std::max(0, static_cast<int32_t>(x * 1024.0f));
    out |= static_cast<uint32_t>(dn[index]) << sh;
  }
  const float top = 255.0f - 255.0f * alpha;
  const uint32_t tb = top <= 0.0f ? 0u : static_cast<uint32_t>(top);
  return (tb << 24) | out;
}

uint32_t grey_of_luma(uint32_t p) {
  const double y = 0.299 * Ch(p, 16) + 0.587 * Ch(p, 8) + 0.114 * Ch(p, 0);
  const uint32_t v = std::min(255u, static_cast<uint32_t>(y));
  return (v << 16) | (v << 8) | v;
}

uint32_t lerp_rgb_float_clamped(uint32_t a, uint32_t b, float x) {
  if (x >= 1.0f) return b;
  if (!(x > 0.0f)) return a;
  // Just below 1 the rounded fraction reaches 32768, which as a signed 16-bit
  // number would turn the mix around; keep it at the largest fraction.
  const int32_t f =
      std::min<int32_t>(static_cast<int32_t>(static_cast<double>(x) * 65536.0 + 0.5) >> 1, 0x7FFF);
  uint32_t out = a & 0xFF000000u;
  for (int sh = 0; sh <= 16; sh += 8) {
    const int32_t ac = static_cast<int32_t>(Ch(a, sh));
    const int32_t bc = static_cast<int32_t>(Ch(b, sh));
    const int32_t v = std::clamp(ac + (((bc - ac) * f + 0x4000) >> 15), 0, 255);
    out |= static_cast<uint32_t>(v) << sh;
  }
  return out;
}
