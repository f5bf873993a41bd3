#include "platform/renderer.h"

#include "platform/endian.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Renderer {

namespace {

struct PigmentTables {
  std::array<int16_t, 256> absorption{};
  std::array<uint8_t, kDensityTableLength> density{};

  PigmentTables() {
    for (int c = 0; c < 256; ++c)
      absorption[c] = static_cast<int16_t>(std::lround(1024.0 * std::log10(256.0 / (c + 1))));
    for (int a = 0; a < kDensityTableLength; ++a) {
      const long v = std::lround(256.0 * std::pow(10.0, -a / 1024.0) - 1.0);
      density[a] = static_cast<uint8_t>(std::clamp(v, 0L, 255L));
    }
    for (int c = 0; c < 256; ++c) density[absorption[c]] = static_cast<uint8_t>(c);
  }
};

const PigmentTables& Tables() {
  static const PigmentTables tables;
  return tables;
}

}  // namespace

const int16_t* getAbsorptionTable() {
  return Tables().absorption.data();
}

const uint8_t* getDensityTable() {
  return Tables().density.data();
}

// --- Wet paint ---------------------------------------------------------------

namespace {

inline int32_t Channel(uint32_t v, int shift) {
  return int32_t((v >> shift) & 0xFF);
}

// round(n / 255) for n of either sign.
inline int32_t Div255(int32_t n) {
  return n >= 0 ? (n + 127) / 255 : -((-n + 127) / 255);
}

// The mix weight of a wet word, 0 when it carries no paint.
inline int32_t WetWeight(uint32_t w, float fringe) {
  if (w == 0 || (w >> 24) == 0xFF) return 0;
  const double t = std::round(double(255 - int32_t(w >> 24)) * double(fringe));
  if (!(t > 0.0)) return 0;  // also NaN
  return t >= 255.0 ? 255 : int32_t(t);
}

inline uint32_t MixRGB(uint32_t p, uint32_t w, int32_t t) {
  uint32_t r = p & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    const int32_t c = Channel(p, s);
    r |= uint32_t(c + Div255((Channel(w, s) - c) * t)) << s;
  }
  return r;
}

}  // namespace

void applyWetPaint(uint32_t* pixels, const uint32_t* wet, int32_t count, float fringe) {
  call_counts().wet_paint.fetch_add(1, std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t t = WetWeight(wet[i], fringe);
    if (t) pixels[i] = MixRGB(pixels[i], wet[i], t);
  }
}

void applyWetPaintLayer(uint32_t* pixels, const uint32_t* wet, int32_t count, float fringe) {
  call_counts().wet_paint_layer.fetch_add(1, std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t t = WetWeight(wet[i], fringe);
    if (!t) continue;
    uint32_t v = MixRGB(pixels[i], wet[i], t) & 0xFFFFFFu;
    const int32_t tr = int32_t(pixels[i] >> 24);
    v |= uint32_t(tr - Div255(tr * t)) << 24;
    pixels[i] = v;
  }
}

// --- Depth rows ----------------------------------------------------------------

namespace {

int16_t g_depth_method = 0;

inline int32_t Height(uint32_t d) {
  return int32_t(d & 0xFFFFFFu);
}

inline uint32_t WithHeight(uint32_t d, int64_t h) {
  h = std::clamp<int64_t>(h, 0, 0xFFFFFF);
  return (d & 0xFF000000u) | uint32_t(h);
}

// round(n a / 255) in 64 bits.
inline int64_t Scale(int64_t n, int32_t a) {
  const int64_t m = n * a;
  return m >= 0 ? (m + 127) / 255 : -((-m + 127) / 255);
}

void Combine(int16_t method, uint32_t* combined, const uint32_t* depth, const uint32_t* colour,
             int count) {
  if (method < 1 || method > 3) return;
  for (int i = 0; i < count; ++i) {
    const int32_t a = colour ? 255 - int32_t(colour[i] >> 24) : 255;
    if (a <= 0) continue;
    const int64_t H = Height(combined[i]), h = Height(depth[i]);
    int64_t nh = H;
    switch (method) {
      case 1:
        nh = H + Scale(h - kNeutralHeight, a);
        break;
      case 2:
        if (h > H) nh = H + Scale(h - H, a);
        break;
      default:
        nh = H + Scale(h - H, a);
        break;
    }
    combined[i] = WithHeight(combined[i], nh);
  }
}

}  // namespace

void depth_combine_setup(int16_t method) {
  g_depth_method = method;
}

void call_depth_combine_proc(uint32_t* combined, const uint32_t* depth, const uint32_t* colour,
                             int32_t /*parameter*/, int count) {
  call_counts().depth_combine.fetch_add(1, std::memory_order_relaxed);
  Combine(g_depth_method, combined, depth, colour, count);
}

void depth_composite_add(uint32_t* combined, const uint32_t* depth, const uint32_t* colour,
                         int32_t /*parameter*/, int count) {
  call_counts().depth_add.fetch_add(1, std::memory_order_relaxed);
  Combine(1, combined, depth, colour, count);
}

// --- Impasto lighting -------------------------------------------------------------

namespace {

inline int32_t Slope16(int32_t a, int32_t b) {
  // Height difference in 1/256 pixel, clamped to 16 bits.
  return std::clamp((a - b) / 256, -32768, 32767);
}

inline int32_t Signed16(uint32_t v) {
  return int32_t(int16_t(uint16_t(v & 0xFFFF)));
}

}  // namespace

uint32_t impasto_normal(uint32_t depth, uint32_t left, uint32_t up) {
  const int32_t gx = Slope16(Height(depth), Height(left));
  const int32_t gy = Slope16(Height(depth), Height(up));
  return (uint32_t(uint16_t(int16_t(gy))) << 16) | uint32_t(uint16_t(int16_t(gx)));
}

CEmap::CEmap() {
  set_light(-1.0, -1.0, 2.0);
}

void CEmap::set_light(double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  if (!(len > 0.0) || !(z > 0.0)) return;
  lx_ = x / len;
  ly_ = y / len;
  lz_ = z / len;
}

namespace {

// A colour lit by the factor of a normal that faces the light.
uint32_t LitColour(uint32_t colour, double lit) {
  uint32_t r = colour & 0xFF000000u;
  for (int s = 0; s < 24; s += 8) {
    // lit > 0: rounding half up is adding 0.5 and truncating.
    const double c = Channel(colour, s) * lit + 0.5;
    r |= uint32_t(c >= 255.0 ? 255 : int32_t(c)) << s;
  }
  return r;
}

}  // namespace

uint32_t CEmap::shade(uint32_t colour, uint32_t normal) const {
  if (normal == 0) return colour;  // flat
  double lit = 0.0;
  if (!impasto_light_one(light(), normal, &lit)) return colour & 0xFF000000u;  // facing away
  return LitColour(colour, lit);
}

using bw::platform::LoadLE16;
using bw::platform::LoadLEFloat;
using bw::platform::StoreLE16;
using bw::platform::StoreLEFloat;

uint32_t CEmap::xrender_shade(const int16_t normal[2], const uint16_t light[3],
                              const uint16_t colour[3]) const {
  const double gx = std::clamp<int>(normal[0], -2047, 2047) / 4096.0;
  const double gy = std::clamp<int>(normal[1], -2047, 2047) / 4096.0;
  const double len = std::sqrt(gx * gx + gy * gy + 1.0);
  const double nx = -gx / len, ny = -gy / len, nz = 1.0 / len;
  const double lambert = std::max(0.0, nx * lx_ + ny * ly_ + nz * lz_) / lz_;
  double hx = lx_, hy = ly_, hz = lz_ + 1.0;
  const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
  hx /= hl;
  hy /= hl;
  hz /= hl;
  const double highlight = std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), 16.0);
  const double gain = (light[0] + light[1] * lambert) / 65535.0;
  const double shine = 255.0 * light[2] / 65535.0 * highlight;
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    const double c = std::round(std::min<int>(colour[k], 4095) / 16.0 * gain + shine);
    out |= uint32_t(std::clamp(c, 0.0, 255.0)) << (16 - 8 * k);
  }
  return out;
}

void CEmap::unpack_emap_impasto(const uint8_t* packed) {
  if (packed == nullptr) return;
  std::memcpy(packed_.data(), packed, packed_.size());
  has_packed_ = true;
  const int count = std::clamp<int>(int16_t(LoadLE16(packed + 4)), 0, 20);
  for (int i = 0; i < count; ++i) {
    const uint8_t* l = packed + 6 + 32 * i;
    if (LoadLE16(l) == 0) continue;
    set_light(LoadLEFloat(l + 8), LoadLEFloat(l + 12), LoadLEFloat(l + 16));
    break;
  }
  relief_ = int16_t(LoadLE16(packed + 666)) / 100.0;
}

void CEmap::pack_emap_impasto(uint8_t* packed) const {
  if (packed == nullptr) return;
  if (has_packed_) {
    std::memcpy(packed, packed_.data(), packed_.size());
    return;
  }
  // A map never given settings: one light along its direction, its relief.
  std::memset(packed, 0, kPackedImpastoBytes);
  StoreLE16(packed + 4, 1);
  uint8_t* l = packed + 6;
  StoreLE16(l, 1);
  StoreLEFloat(l + 4, 1.0f);
  StoreLEFloat(l + 8, float(lx_));
  StoreLEFloat(l + 12, float(ly_));
  StoreLEFloat(l + 16, float(lz_));
  for (int k = 0; k < 3; ++k) StoreLEFloat(l + 20 + 4 * k, 1.0f);
  StoreLE16(packed + 666, uint16_t(int16_t(std::lround(relief_ * 100.0))));
}

void CEmap::compute_normals(const uint32_t* cur, const uint32_t* before, uint32_t* normal,
                            uint32_t previous, int16_t n) const {
  for (int k = 0; k < n; ++k)
    normal[k] = impasto_normal(cur[k], k == 0 ? *before : cur[k - 1], previous);
}

void CEmap::render_shaded(const uint32_t* colour, const uint32_t* normal, uint32_t* out,
                          int16_t n) const {
  for (int k = 0; k < n; ++k) {
    const uint32_t c = colour[k], nv = normal[k];
    out[k] = shade(c, nv);
  }
}

namespace {

const CEmap& DefaultMap() {
  static const CEmap map;
  return map;
}

// In runs of up to kImpastoRun pixels: the normals first, then their light
// factors as one vector call, then the pixels.
constexpr int kImpastoRun = 256;

void Impasto(const CEmap* map, uint32_t* colour, const uint32_t* cur, const uint32_t* prev,
             int count, bool skip_transparent) {
  const CEmap& m = map ? *map : DefaultMap();
  const ImpastoLight light = m.light();
  uint32_t normal[kImpastoRun];
  double lit[kImpastoRun];
  uint8_t facing[kImpastoRun];
  for (int i0 = 0; i0 < count; i0 += kImpastoRun) {
    const int n = std::min(kImpastoRun, count - i0);
    for (int k = 0; k < n; ++k) {
      const int i = i0 + k;
      normal[k] = impasto_normal(cur[i], i > 0 ? cur[i - 1] : cur[i], prev[i]);
    }
    impasto_light(light, normal, n, lit, facing);
    for (int k = 0; k < n; ++k) {
      const int i = i0 + k;
      const int32_t v = int32_t(cur[i] >> 24);
      if (v == 0) continue;
      const uint32_t c = colour[i];
      if (skip_transparent && (c >> 24) == 0xFF) continue;
      if (normal[k] == 0) continue;
      const uint32_t s = facing[k] ? LitColour(c, lit[k]) : (c & 0xFF000000u);
      if (v == 255) {
        colour[i] = s;
      } else {
        uint32_t r = c & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
          const int32_t a = Channel(c, sh);
          r |= uint32_t(a + Div255((Channel(s, sh) - a) * v)) << sh;
        }
        colour[i] = r;
      }
    }
  }
}

}  // namespace

void apply_impasto(CEmap* map, uint32_t* colour, const uint32_t* cur, const uint32_t* prev,
                   int count) {
  call_counts().impasto.fetch_add(1, std::memory_order_relaxed);
  Impasto(map, colour, cur, prev, count, false);
}

void apply_impasto_alpha(CEmap* map, uint32_t* colour, const uint32_t* cur, const uint32_t* prev,
                         int count, bool canvas) {
  call_counts().impasto_alpha.fetch_add(1, std::memory_order_relaxed);
  Impasto(map, colour, cur, prev, count, !canvas);
}

CallCounts& call_counts() {
  static CallCounts counts;
  return counts;
}

void reset_call_counts_for_tests() {
  CallCounts& c = call_counts();
  c.wet_paint = 0;
  c.wet_paint_layer = 0;
  c.depth_combine = 0;
  c.depth_add = 0;
  c.impasto = 0;
  c.impasto_alpha = 0;
}

}  // namespace Renderer
