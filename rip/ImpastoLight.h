// The light factor of impasto shading for a run of normal words (see
// CEmap::shade in rip/Renderer.h): with gx and gy the normal's signed
// 16-bit slopes over 256 times the relief and (lx, ly, lz) the unit light,
//
//   dot = -gx lx - gy ly + lz        facing = dot > 0
//   lit = dot / (sqrt(gx gx + gy gy + 1) lz)
//
// in double precision, in that order of operations. The vector form
// (Highway, run-time dispatch) gives bit-identical values to the scalar one,
// which stays as the reference the tests hold it to. `lit` is meaningful
// only where `facing` is 1.
#pragma once

#include <algorithm>
#include <cstdint>

namespace Renderer {

struct ImpastoLight {
  double relief = 1.0;
  double lx = 0.0, ly = 0.0, lz = 1.0;
};

void impasto_light(const ImpastoLight& light, const uint32_t* normals, int count, double* lit,
                   uint8_t* facing);
void impasto_light_scalar(const ImpastoLight& light, const uint32_t* normals, int count,
                          double* lit, uint8_t* facing);

// One normal, scalar.
inline bool impasto_light_one(const ImpastoLight& light, uint32_t normal, double* lit) {
  const double gx = int32_t(int16_t(uint16_t(normal & 0xFFFF))) / 256.0 * light.relief;
  const double gy = int32_t(int16_t(uint16_t(normal >> 16))) / 256.0 * light.relief;
  const double dot = -gx * light.lx - gy * light.ly + light.lz;
  if (!(dot > 0.0)) return false;
  *lit = dot / (__builtin_sqrt(gx * gx + gy * gy + 1.0) * light.lz);
  return true;
}

// Impasto shading of a run of colour pixels in place (the whole of what
// apply_impasto does to a row): pixel i's normal from depth words cur[i],
// its left neighbour (cur[i - 1]; cur[0] for the first) and the word above
// (prev[i]), each height the low 24 bits and slopes (h - neighbour) / 256
// truncated and held to 16 bits; v = cur[i] >> 24 the strength. A pixel
// with v = 0, a flat normal, or (with `skip_transparent`) a fully
// transparent colour is left as it is; otherwise each colour channel a moves
// toward the lit channel s by round((s - a) v / 255), where s = a lit + 0.5
// truncated and held to 255 facing the light, and 0 facing away. The top
// byte is kept. The vector form gives the same bytes as the scalar one.
void impasto_shade(const ImpastoLight& light, uint32_t* colour, const uint32_t* cur,
                   const uint32_t* prev, int count, bool skip_transparent);
void impasto_shade_scalar(const ImpastoLight& light, uint32_t* colour, const uint32_t* cur,
                          const uint32_t* prev, int count, bool skip_transparent);

// The shading visibility of a combined depth row under a layer's colour
// row: with vis the top byte of depth[i] and t that of colour[i], the top
// byte becomes max(vis, 255 - t) when the layer `raises` it (it has depth
// of its own), else min(vis, t); the height bits are kept. The vector form
// gives the same words as the scalar one.
void impasto_visibility(uint32_t* depth, const uint32_t* colour, int count, bool raises);
void impasto_visibility_scalar(uint32_t* depth, const uint32_t* colour, int count, bool raises);

// A layer's depth combined at full weight into a combined depth row (the
// depth combination of rip/Renderer.h without a colour row): with H the
// combined and h the layer's height, H + h - 0x080000 (method 1), the
// higher of the two (2) or h (3), held to 0 .. 0xFFFFFF, the top byte kept.
// The vector form gives the same words as the scalar one.
void depth_full_weight(int16_t method, uint32_t* combined, const uint32_t* depth, int count);
void depth_full_weight_scalar(int16_t method, uint32_t* combined, const uint32_t* depth, int count);

// The first j in [from, n) (n when none) where the depth gradient of a
// row leaves (gx, gy): with z the low 24 bits of a word, z(s[j - 1]) -
// z(s[j]) != gx or z(s[j]) - z(up[j]) != gy. s[from - 1] must be readable.
// The vector form gives the same index as the scalar one.
int32_t impasto_gradient_end(const uint32_t* s, const uint32_t* up, int32_t from, int32_t n,
                             int32_t gx, int32_t gy);
int32_t impasto_gradient_end_scalar(const uint32_t* s, const uint32_t* up, int32_t from, int32_t n,
                                    int32_t gx, int32_t gy);

namespace impasto_detail {

inline int32_t slope16(uint32_t a, uint32_t b) {
  return std::clamp((int32_t(a & 0xFFFFFFu) - int32_t(b & 0xFFFFFFu)) / 256, -32768, 32767);
}

// round(n / 255), halves away from zero.
inline int32_t div255_round(int32_t n) {
  return n >= 0 ? (n + 127) / 255 : -((-n + 127) / 255);
}

// One pixel of impasto_shade.
inline uint32_t shade_one(const ImpastoLight& light, uint32_t c, uint32_t depth, uint32_t left,
                          uint32_t up, bool skip_transparent) {
  const int32_t gx = slope16(depth, left), gy = slope16(depth, up);
  const uint32_t normal = (uint32_t(uint16_t(int16_t(gy))) << 16) | uint32_t(uint16_t(int16_t(gx)));
  const int32_t v = int32_t(depth >> 24);
  if (v == 0 || (skip_transparent && (c >> 24) == 0xFF) || normal == 0) return c;
  double lit = 0.0;
  const bool facing = impasto_light_one(light, normal, &lit);
  uint32_t r = c & 0xFF000000u;
  for (int sh = 0; sh < 24; sh += 8) {
    const int32_t a = int32_t((c >> sh) & 0xFF);
    int32_t s = 0;
    if (facing) {
      // lit > 0: rounding half up is adding 0.5 and truncating.
      const double x = a * lit + 0.5;
      s = x >= 255.0 ? 255 : int32_t(x);
    }
    r |= uint32_t(a + div255_round((s - a) * v)) << sh;
  }
  return r;
}

}  // namespace impasto_detail

}  // namespace Renderer
