#include "rip/Renderer.h"

#include "platform/os/endian.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Renderer {

namespace {

struct PigmentTables {
  std::array<int16_t, 256> absorption;
  std::array<uint8_t, kDensityTableLength> density;
};

// Static storage, so all zero before it is built: the eight ninths of the
// density table past black keep that zero and their pages are never
// written.
PigmentTables g_pigment_tables;

// lround(256 10^(-a/1024) - 1) for a = 0, 1, ... until it reaches 0. The
// power is carried along by a multiply per entry instead of a pow call
// each: the product drifts from pow by far less than 1e-9 over the table
// (a relative error of about 2e-16 a step), so it rounds to the same whole
// number unless it lies within 1e-6 of a half, where pow itself decides.
void build_density_table(std::array<uint8_t, kDensityTableLength>& density) {
  const double step = std::pow(10.0, -1.0 / 1024.0);
  double power = 256.0;  // 256 10^(-a/1024)
  for (int a = 0; a < kDensityTableLength; ++a, power *= step) {
    // power - 1 rounded half up by truncation: it stays above 0.4 until the
    // loop ends, and lround rounds a positive half up too.
    const double up = power - 0.5;
    long v = long(up);
    const double above = up - double(v);
    if (above < 1e-6 || above > 1.0 - 1e-6)
      v = std::lround(256.0 * std::pow(10.0, -a / 1024.0) - 1.0);
    // 10^(-a/1024) falls with a (each step by about 0.2 %), so once an entry
    // rounds to 0 or below every later one does: they keep their 0.
    if (v <= 0) break;
    density[size_t(a)] = static_cast<uint8_t>(std::min(v, 255L));
  }
}

void build_pigment_tables(PigmentTables& t) {
  for (int c = 0; c < 256; ++c)
    t.absorption[size_t(c)] =
        static_cast<int16_t>(std::lround(1024.0 * std::log10(256.0 / (c + 1))));
  build_density_table(t.density);
  for (int c = 0; c < 256; ++c)
    t.density[size_t(t.absorption[size_t(c)])] = static_cast<uint8_t>(c);
}

const PigmentTables& Tables() {
  static const bool built = (build_pigment_tables(g_pigment_tables), true);
  (void)built;
  return g_pigment_tables;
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

// How much the fringe deepens a wet word's paint: the less the paper is
// soaked (a low top byte at a stroke's rim), the more pigment gathers there.
inline int32_t FringeDepth(uint32_t w, float fringe) {
  const double e = std::round(double(255 - int32_t(w >> 24)) * double(fringe));
  if (!(e > 0.0)) return 0;  // also NaN
  return e >= 255.0 ? 255 : int32_t(e);
}

// The paint colour of a wet word, deepened toward its own glaze laid twice
// by the fringe depth.
inline int32_t PaintChannel(uint32_t w, int shift, int32_t depth) {
  const int32_t c = Channel(w, shift);
  return c + Div255((Div255(c * c) - c) * depth);
}

inline bool CarriesPaint(uint32_t w) {
  return w != 0 && w != kNoWetPaint;
}

}  // namespace

void applyWetPaint(uint32_t* pixels, const uint32_t* wet, int32_t count, float fringe) {
  call_counts().wet_paint.fetch_add(1, std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    if (!CarriesPaint(wet[i])) continue;
    const int32_t depth = FringeDepth(wet[i], fringe);
    uint32_t v = pixels[i] & 0xFF000000u;
    for (int s = 0; s < 24; s += 8)
      v |= uint32_t(Div255(Channel(pixels[i], s) * PaintChannel(wet[i], s, depth))) << s;
    pixels[i] = v;
  }
}

void applyWetPaintLayer(uint32_t* pixels, const uint32_t* wet, int32_t count, float fringe) {
  call_counts().wet_paint_layer.fetch_add(1, std::memory_order_relaxed);
  for (int32_t i = 0; i < count; ++i) {
    if (!CarriesPaint(wet[i])) continue;
    const int32_t depth = FringeDepth(wet[i], fringe);
    const int32_t t = int32_t(pixels[i] >> 24);
    int32_t paint[3], weakest = 255;
    for (int k = 0; k < 3; ++k) {
      paint[k] = PaintChannel(wet[i], 8 * k, depth);
      weakest = std::min(weakest, paint[k]);
    }
    // The paint covers as much as its strongest channel is dense; the
    // colour is chosen so that over white paper the pixel looks like the
    // glaze over what the layer showed there before.
    const int32_t left = Div255(t * weakest);
    const int32_t opacity = 255 - left;
    uint32_t v = uint32_t(left) << 24;
    for (int k = 0; k < 3; ++k) {
      const int32_t c = Channel(pixels[i], 8 * k);
      const int32_t seen = c + Div255((255 - c) * t);
      const int32_t look = Div255(seen * paint[k]);
      const int32_t out = opacity == 0 ? 255 : 255 - ((255 - look) * 255 + opacity / 2) / opacity;
      v |= uint32_t(std::clamp(out, 0, 255)) << (8 * k);
    }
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
  if (!colour) {
    // Full weight everywhere: Scale(n, 255) is n, so the depth is added
    // (method 1) or taken where it is higher (2) or always (3).
    depth_full_weight(method, combined, depth, count);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const int32_t a = 255 - int32_t(colour[i] >> 24);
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

void depth_combine(int16_t method, uint32_t* combined, const uint32_t* depth,
                   const uint32_t* colour, int count) {
  call_counts().depth_combine.fetch_add(1, std::memory_order_relaxed);
  Combine(method, combined, depth, colour, count);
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

CEmap::~CEmap() = default;

CEmap::CEmap(const CEmap& other) {
  *this = other;
}

CEmap& CEmap::operator=(const CEmap& other) {
  if (this == &other) return *this;
  entry_count = other.entry_count;
  std::copy(other.kept, other.kept + 3, kept);
  light_count = other.light_count;
  std::copy(other.lights, other.lights + kMaxEmapLights, lights);
  exposure = other.exposure;
  kept_word = other.kept_word;
  amount = other.amount;
  picture = other.picture;
  shine = other.shine;
  reflection = other.reflection;
  lx_ = other.lx_;
  ly_ = other.ly_;
  lz_ = other.lz_;
  relief_ = other.relief_;
  packed_ = other.packed_;
  has_packed_ = other.has_packed_;
  table_ = other.table_;
  // The copy's entries are its own table, never the other map's.
  entries = table_.empty() ? nullptr : table_.data();
  return *this;
}

bool CEmap::rebuild_map() {
  return compute_map();
}

void CEmap::sample_reflection(int32_t, int32_t, int16_t rgb[3]) {
  rgb[0] = rgb[1] = rgb[2] = 0;
}

void CEmap::init_lightvec() {
  light_count = 0;
  std::fill(lights, lights + kMaxEmapLights, emap_light{});
  exposure = 1.0f;
  amount = 100;
  picture = 0;
  shine = 0;
  reflection = 0;
  relief_ = 1.0;
}

bool CEmap::add_light(float brightness, const float direction[3], const float colour[3],
                      int16_t concentration) {
  if (light_count < 0 || light_count >= kMaxEmapLights || direction == nullptr || colour == nullptr)
    return false;
  const double len =
      std::sqrt(double(direction[0]) * direction[0] + double(direction[1]) * direction[1] +
                double(direction[2]) * direction[2]);
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  emap_light& l = lights[light_count++];
  l.flag = 1;
  l.concentration = concentration;
  l.brightness = brightness;
  std::copy(direction, direction + 3, l.direction);
  std::copy(colour, colour + 3, l.colour);
  return true;
}

namespace {

double Finite(double v, double fallback) {
  return std::isfinite(v) ? v : fallback;
}

int16_t To412(double v) {
  return int16_t(std::clamp(std::lround(Finite(v, 0.0) * 4096.0), 0L, 32767L));
}

// A lit light as the table's entries take it.
struct EmapLit {
  double l[3], h[3], weight[3], q;
};

// What every row of a table is filled from.
struct EmapRows {
  CEmap* map;
  emap_entry* table;
  const std::vector<EmapLit>* lit;
  double e, shine_weight, reflection_weight;
  bool reflects;

  void Fill(int first, int end) const {
    for (int i = first; i < end; ++i) {
      for (int j = 0; j < kEmapSide; ++j) {
        double nx = (2.0 * j + 1.0) / kEmapSide - 1.0, ny = (2.0 * i + 1.0) / kEmapSide - 1.0;
        const double r2 = nx * nx + ny * ny;
        double nz = 0.0;
        if (r2 > 1.0) {
          const double r = std::sqrt(r2);
          nx /= r;
          ny /= r;
        } else {
          nz = std::sqrt(1.0 - r2);
        }
        double channel[3] = {0.0, 0.0, 0.0};
        for (const EmapLit& t : *lit) {
          const double lambert = std::max(0.0, nx * t.l[0] + ny * t.l[1] + nz * t.l[2]);
          const double spec = std::pow(std::max(0.0, nx * t.h[0] + ny * t.h[1] + nz * t.h[2]), t.q);
          for (int c = 0; c < 3; ++c) channel[c] += t.weight[c] * (lambert + shine_weight * spec);
        }
        int16_t reflected[3] = {0, 0, 0};
        if (reflects)
          map->sample_reflection(int32_t(std::lround((nx + 1.0) * 4096.0)),
                                 int32_t(std::lround((ny + 1.0) * 4096.0)), reflected);
        emap_entry& out = table[size_t(i * kEmapSide + j)];
        out.o[0] = To412(e * kEmapAmbient);
        for (int c = 0; c < 3; ++c)
          out.o[1 + c] = To412(e * channel[c] + reflection_weight * reflected[c] / 255.0);
      }
    }
  }
  static void Run(const void* user, int32_t first, int32_t end) {
    static_cast<const EmapRows*>(user)->Fill(std::max(first, 0), std::min(end, kEmapSide));
  }
};

}  // namespace

bool CEmap::compute_map() {
  return compute_map(nullptr);
}

bool CEmap::compute_map(row_sharer share) {
  if (light_count < 0 || light_count > kMaxEmapLights) return false;
  // The relief follows the amount here as it does when a packed record is
  // read: a map whose amount a played lighting command set had kept the
  // relief of its start, and the document saved with it lit its ridges
  // differently once opened again.
  relief_ = amount / 100.0;
  std::vector<EmapLit> lit;
  bool first = true;
  for (int k = 0; k < light_count; ++k) {
    const emap_light& s = lights[k];
    const double x = Finite(s.direction[0], 0.0), y = Finite(s.direction[1], 0.0),
                 z = Finite(s.direction[2], 0.0);
    const double len = std::sqrt(x * x + y * y + z * z);
    if (s.flag == 0 || !(len > 0.0)) continue;
    EmapLit t{};
    t.l[0] = x / len;
    t.l[1] = y / len;
    t.l[2] = z / len;
    const double hx = t.l[0], hy = t.l[1], hz = t.l[2] + 1.0;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    t.h[0] = hl > 0.0 ? hx / hl : 0.0;
    t.h[1] = hl > 0.0 ? hy / hl : 0.0;
    t.h[2] = hl > 0.0 ? hz / hl : 1.0;
    for (int c = 0; c < 3; ++c) t.weight[c] = Finite(s.brightness, 0.0) * Finite(s.colour[c], 0.0);
    t.q = std::max<int>(1, s.concentration);
    lit.push_back(t);
    if (first && z > 0.0) set_light(x, y, z);
    first = false;
  }
  const double e = std::clamp(Finite(exposure, 1.0), 0.0, 8.0);
  const double shine_weight = shine / 100.0, reflection_weight = reflection / 100.0;
  // Without a lit light or a reflection every entry is the shared term
  // alone (each channel's sum is 0): a new document's map, built at its
  // first impasto stroke, is filled at once instead of entry by entry.
  if (lit.empty() && reflection == 0) {
    table_.assign(kEmapEntryCount, emap_entry{{To412(e * kEmapAmbient), 0, 0, 0}});
    entries = table_.data();
    entry_count = int16_t(kEmapEntryCount);
    return true;
  }
  table_.assign(kEmapEntryCount, emap_entry{{0, 0, 0, 0}});
  const EmapRows rows{this,         table_.data(),     &lit,           e,
                      shine_weight, reflection_weight, reflection != 0};
  if (share != nullptr && reflection == 0)
    share(&EmapRows::Run, &rows);
  else
    rows.Fill(0, kEmapSide);
  entries = table_.data();
  entry_count = int16_t(kEmapEntryCount);
  return true;
}

void CEmap::get_emap(const emap_entry* entries, const int16_t normal[2], int16_t out[4]) {
  if (entries == nullptr || normal == nullptr) {
    std::fill(out, out + 4, int16_t{0});
    return;
  }
  auto index = [](int16_t n) { return std::clamp((int32_t(n) + 4096) >> 7, 0, kEmapSide - 1); };
  const emap_entry& e = entries[index(normal[1]) * kEmapSide + index(normal[0])];
  std::copy(e.o, e.o + 4, out);
}

void make_photvecent(float ambient, float diffuse, float shine, uint8_t out[kPhotvecentBytes]) {
  std::memset(out, 0, kPhotvecentBytes);
  std::memcpy(out, &ambient, 4);
  std::memcpy(out + 4, &diffuse, 4);
  std::memcpy(out + 8, &shine, 4);
  const int16_t a = int16_t(std::clamp(std::lround(Finite(ambient, 0.0) * 4096.0), 0L, 4096L));
  const int16_t d = int16_t(std::clamp(std::lround(Finite(diffuse, 0.0) * 4096.0), 0L, 4096L));
  std::memcpy(out + 24, &a, 2);
  std::memcpy(out + 26, &d, 2);
  out[44] = kPhotvecentVersion;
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

CEmap::XrenderLight CEmap::xrender_light(const int16_t normal[2], const uint16_t light[3]) const {
  const double gx = std::clamp<int>(normal[0], -2047, 2047) / 4096.0;
  const double gy = std::clamp<int>(normal[1], -2047, 2047) / 4096.0;
  const double len = std::sqrt(gx * gx + gy * gy + 1.0);
  const double nx = -gx / len, ny = -gy / len, nz = 1.0 / len;
  const double lambert = std::max(0.0, nx * lx_ + ny * ly_ + nz * lz_) / lz_;
  XrenderLight out;
  out.gain = (light[0] + light[1] * lambert) / 65535.0;
  // Without shine the highlight adds exactly 0, so it (most of the cost of
  // a pixel) is not computed.
  if (light[2] != 0) {
    double hx = lx_, hy = ly_, hz = lz_ + 1.0;
    const double hl = std::sqrt(hx * hx + hy * hy + hz * hz);
    hx /= hl;
    hy /= hl;
    hz /= hl;
    const double highlight = std::pow(std::max(0.0, nx * hx + ny * hy + nz * hz), 16.0);
    out.shine = 255.0 * light[2] / 65535.0 * highlight;
  }
  return out;
}

uint32_t CEmap::xrender_colour(const XrenderLight& lit, const uint16_t colour[3]) {
  uint32_t out = 0;
  for (int k = 0; k < 3; ++k) {
    // gain and shine are not negative, so below 256 rounding half away
    // from zero is: truncate, then up when the part cut off is at least a
    // half (x - t is exact there). Above (or not a number, from a light
    // almost level with the canvas) the channel is full.
    const double x = std::min<int>(colour[k], 4095) / 16.0 * lit.gain + lit.shine;
    int32_t t = 255;
    if (x < 256.0) {
      t = int32_t(x);
      if (x - double(t) >= 0.5) ++t;
      t = std::clamp(t, 0, 255);
    }
    out |= uint32_t(t) << (16 - 8 * k);
  }
  return out;
}

uint32_t CEmap::xrender_shade(const int16_t normal[2], const uint16_t light[3],
                              const uint16_t colour[3]) const {
  return xrender_colour(xrender_light(normal, light), colour);
}

uint32_t CEmap::xrender_shade(const int16_t normal[2], const uint8_t* photvecent,
                              const uint16_t colour[3]) const {
  uint16_t light[3] = {0, 0, 0};
  if (photvecent != nullptr) {
    float weights[3];
    std::memcpy(weights, photvecent, sizeof weights);
    int16_t fixed[2];
    std::memcpy(fixed, photvecent + 24, sizeof fixed);
    for (int k = 0; k < 3; ++k) {
      const double fallback = k < 2 ? fixed[k] / 4096.0 : 0.0;
      const double w = std::clamp(Finite(weights[k], fallback), 0.0, 1.0);
      light[k] = uint16_t(std::lround(w * 65535.0));
    }
  }
  return xrender_shade(normal, light, colour);
}

void CEmap::unpack_emap_impasto(const uint8_t* packed) {
  if (packed == nullptr) return;
  std::memcpy(packed_.data(), packed, packed_.size());
  has_packed_ = true;
  const int count = std::clamp<int>(int16_t(LoadLE16(packed + 4)), 0, 20);
  light_count = int16_t(count);
  for (int i = 0; i < kMaxEmapLights; ++i) {
    emap_light& l = lights[i];
    l = emap_light{};
    if (i >= count) continue;
    const uint8_t* r = packed + 6 + 32 * i;
    l.flag = int16_t(LoadLE16(r));
    l.concentration = int16_t(LoadLE16(r + 2));
    l.brightness = LoadLEFloat(r + 4);
    for (int k = 0; k < 3; ++k) {
      l.direction[k] = LoadLEFloat(r + 8 + 4 * k);
      l.colour[k] = LoadLEFloat(r + 20 + 4 * k);
    }
  }
  exposure = LoadLEFloat(packed + 646);
  amount = int16_t(LoadLE16(packed + 666));
  picture = int16_t(LoadLE16(packed + 668));
  shine = int16_t(LoadLE16(packed + 670));
  reflection = int16_t(LoadLE16(packed + 676));
  for (int i = 0; i < count; ++i) {
    const uint8_t* l = packed + 6 + 32 * i;
    if (LoadLE16(l) == 0) continue;
    set_light(LoadLEFloat(l + 8), LoadLEFloat(l + 12), LoadLEFloat(l + 16));
    break;
  }
  relief_ = int16_t(LoadLE16(packed + 666)) / 100.0;
}

void CEmap::write_emap_settings(uint8_t* packed, int slots) const {
  StoreLE16(packed + 4, uint16_t(light_count));
  for (int i = 0; i < std::clamp(slots, 0, kMaxEmapLights); ++i) {
    const emap_light& l = lights[i];
    uint8_t* r = packed + 6 + 32 * i;
    StoreLE16(r, uint16_t(l.flag));
    StoreLE16(r + 2, uint16_t(l.concentration));
    StoreLEFloat(r + 4, l.brightness);
    for (int k = 0; k < 3; ++k) {
      StoreLEFloat(r + 8 + 4 * k, l.direction[k]);
      StoreLEFloat(r + 20 + 4 * k, l.colour[k]);
    }
  }
  StoreLEFloat(packed + 646, exposure);
  StoreLE16(packed + 666, uint16_t(amount));
  StoreLE16(packed + 668, uint16_t(picture));
  StoreLE16(packed + 670, uint16_t(shine));
  StoreLE16(packed + 676, uint16_t(reflection));
}

void CEmap::pack_emap_impasto(uint8_t* packed) const {
  if (packed == nullptr) return;
  if (has_packed_) {
    // The record as it was read, with the settings the map holds written
    // over it: settings changed since then are what is packed.
    std::memcpy(packed, packed_.data(), packed_.size());
    write_emap_settings(packed, std::clamp<int>(light_count, 0, kMaxEmapLights));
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

void Impasto(const CEmap* map, uint32_t* colour, const uint32_t* cur, const uint32_t* prev,
             int count, bool skip_transparent) {
  const CEmap& m = map ? *map : DefaultMap();
  impasto_shade(m.light(), colour, cur, prev, count, skip_transparent);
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
