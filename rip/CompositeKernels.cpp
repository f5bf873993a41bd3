#include "rip/CompositeKernels.h"

#include "rip/ChannelBlend.h"
#include "rip/CompositeHelpers.h"
#include "rip/CompositeKernelsSimd.h"
#include "rip/PackedColour.h"
#include "rip/Pigments.h"
#include "rip/RIPGlobals.h"

#include <array>
#include <atomic>
#include <cmath>
#include <type_traits>
#include <utility>

namespace {

using V = CompositeVariant;
using R = CompositeRow;

constexpr uint32_t kKernelTop = 0xFF000000u;
constexpr uint32_t kKernelColour = 0x00FFFFFFu;

using channel_blend::channel;

inline uint32_t PackKernelColour(int32_t r, int32_t g, int32_t b) {
  return (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(g) << 8) |
         static_cast<uint32_t>(b);
}

// Each colour channel of d toward m by the 16-bit weight w, as the packed
// interpolation does it: d + (((w >> 1) (m - d) + 0x3FFF) >> 15), arithmetic
// shift, so w = 0xFFFF gives m and w = 0 gives d. d's top byte is kept.
inline uint32_t Mix(uint32_t d, uint32_t m, uint32_t w) {
  const int32_t f = static_cast<int32_t>(w >> 1);
  uint32_t out = d & kKernelTop;
  for (int sh = 0; sh <= 16; sh += 8) {
    const int32_t dc = channel(d, sh);
    const int32_t v = dc + ((f * (channel(m, sh) - dc) + 0x3FFF) >> 15);
    out |= static_cast<uint32_t>(v) << sh;
  }
  return out;
}

template <V v, bool full>
inline uint32_t Weight(uint32_t o, uint32_t ts, uint32_t md) {
  if constexpr (!full) {
    if constexpr (v == V::plain) return o;
    if constexpr (v == V::masked) return (md * 257u * o) >> 16;
    if constexpr (v == V::inverse_masked) return ((0xFFFFu - md * 257u) * o) >> 16;
    if constexpr (v == V::alpha) return ((0xFFFFu - ts * 257u) * o) >> 16;
    if constexpr (v == V::alpha_masked) return (o * (255u - ts) * md) >> 16;
    if constexpr (v == V::alpha_inverse_masked) return (o * (255u - ts) * (255u - md)) >> 16;
    if constexpr (v == V::coverage) return (ts * 257u * o) >> 16;
    if constexpr (v == V::coverage_masked) return (o * ts * md) >> 16;
    if constexpr (v == V::coverage_inverse_masked) return (o * ts * (255u - md)) >> 16;
  } else {
    (void)o;
    if constexpr (v == V::plain) return 0xFFFFu;
    if constexpr (v == V::masked) return md * 257u;
    if constexpr (v == V::inverse_masked) return 0xFFFFu - md * 257u;
    if constexpr (v == V::alpha) return 0xFFFFu - ts * 257u;
    if constexpr (v == V::alpha_masked) return (255u - ts) * md;
    if constexpr (v == V::alpha_inverse_masked) return (255u - ts) * (255u - md);
    if constexpr (v == V::coverage) return ts * 257u;
    if constexpr (v == V::coverage_masked) return ts * md;
    if constexpr (v == V::coverage_inverse_masked) return ts * (255u - md);
  }
  return 0;
}

using channel_blend::luminance;
using channel_blend::per_channel;

// The colour m of a method for destination d and source s (the unpremultiplied
// words), for the methods that mix toward a colour. The HLS and HSV words
// carry the destination's top byte through the conversion.
template <R row>
inline uint32_t MethodColour(uint32_t d, uint32_t s) {
  if constexpr (row == R::normal || row == R::dissolve || row == R::lighter_luminance) {
    return s;
  } else if constexpr (row == R::hls_color) {
    return hls_to_rgb((rgb_to_hls(s) & 0xFFFF0000u) | (rgb_to_hls(d) & 0x0000FFFFu));
  } else if constexpr (row == R::lightness_to_hue) {
    const uint32_t hs = rgb_to_hls(s);
    return hls_to_rgb((((hs >> 8) & 0xFFu) << 24) | (rgb_to_hls(d) & 0x00FFFFFFu));
  } else if constexpr (row == R::invert) {
    return ~d & kKernelColour;
  } else if constexpr (row == R::multiply) {
    return per_channel(d, s, channel_blend::multiply);
  } else if constexpr (row == R::screen) {
    return per_channel(d, s, channel_blend::screen);
  } else if constexpr (row == R::overlay) {
    return per_channel(d, s, channel_blend::overlay);
  } else if constexpr (row == R::soft_light) {
    return per_channel(d, s, channel_blend::soft_light);
  } else if constexpr (row == R::hard_light) {
    return per_channel(d, s, channel_blend::hard_light);
  } else if constexpr (row == R::darken) {
    return per_channel(d, s, channel_blend::darken);
  } else if constexpr (row == R::lighten) {
    return per_channel(d, s, channel_blend::lighten);
  } else if constexpr (row == R::hsv_hue) {
    return hsv_to_rgb((rgb_to_hsv(s) & 0xFF000000u) | (rgb_to_hsv(d) & 0x00FFFFFFu));
  } else if constexpr (row == R::hsv_saturation) {
    return hsv_to_rgb((rgb_to_hsv(d) & 0xFF00FFFFu) | (rgb_to_hsv(s) & 0x00FF0000u));
  } else if constexpr (row == R::hsv_color) {
    return hsv_to_rgb((rgb_to_hsv(s) & 0xFFFF0000u) | (rgb_to_hsv(d) & 0x0000FFFFu));
  } else if constexpr (row == R::hsv_value) {
    return hsv_to_rgb((rgb_to_hsv(d) & 0xFFFF00FFu) | (rgb_to_hsv(s) & 0x0000FF00u));
  } else {
    static_assert(row == R::normal, "no mixing colour for this row");
    return s;
  }
}

// ---- dissolve draws ---------------------------------------------------------

std::atomic<uint32_t> g_dissolve_counter{0};
std::atomic<int32_t> g_dissolve_seed{0};

inline uint32_t Asr(uint32_t k, int n) {
  return static_cast<uint32_t>(static_cast<int32_t>(k) >> n);
}

inline uint32_t Hash(uint32_t k) {
  k += ~(k << 15);
  k ^= Asr(k, 10);
  k += k << 3;
  k ^= Asr(k, 6);
  k += ~(k << 11);
  k ^= Asr(k, 16);
  return k;
}

inline uint32_t DrawAt(uint32_t counter, int32_t seed) {
  return Hash(((counter & 0xFFFFu) << 16) + static_cast<uint32_t>(seed)) & 0xFFFFu;
}

// ---- integer kernels --------------------------------------------------------

inline uint16_t Opacity() {
  return GetRIPGlobals()->opacity;
}

// Every kernel below is written in its explicit form (rip/RIPGlobals.h):
// the opacity and the dissolve state come in `a`, nothing process-wide is
// read. The entry points of the record form wrap them (ViaRecord).

template <R row, V v, bool full>
void IntegerKernel(uint32_t* dst, const uint32_t* src, int16_t count, const CompositeArgs& a) {
  if (count <= 0) return;
  const uint32_t o = a.opacity;
  const int n = count;

  if constexpr (row == R::dissolve) {
    uint32_t c = a.dissolve_counter;
    const int32_t seed = a.dissolve_seed;
    for (int i = 0; i < n; ++i) {
      const uint32_t d = dst[i], s = src[i];
      const uint32_t w = Weight<v, full>(o, s >> 24, d >> 24);
      const uint32_t r = DrawAt(c++, seed);  // drawn for every pixel
      if (r < w) dst[i] = (d & kKernelTop) | (s & kKernelColour);
    }
  } else if constexpr (row == R::dye_absorption || row == R::dye_blend) {
    const DyeTables t = GetDyeTables();
    if (t.absorption == nullptr || t.density == nullptr) return;
    for (int i = 0; i < n; ++i) {
      const uint32_t d = dst[i], s = src[i];
      const uint32_t w = Weight<v, full>(o, s >> 24, d >> 24);
      if constexpr (row == R::dye_absorption) {
        if (v == V::alpha && (s >> 24) == 255) continue;
        dst[i] = (d & kKernelTop) | dye_mix_with_tables(t.absorption, t.density, d, s, w, 16);
      } else {
        uint32_t c;
        if (w == 0)
          c = d & kKernelColour;
        else if (w == 0xFFFF)
          c = s & kKernelColour;
        else
          c = dye_blend_with_tables(t.absorption, t.density, d, s, w);
        dst[i] = (d & kKernelTop) | c;
      }
    }
  } else if constexpr (row == R::difference) {
    for (int i = 0; i < n; ++i) {
      const uint32_t d = dst[i], s = src[i];
      const int32_t w = static_cast<int32_t>(Weight<v, full>(o, s >> 24, d >> 24));
      auto ch = [w](int32_t a, int32_t b) {
        const int32_t x = a - ((w * b) >> 16);
        return x < 0 ? -x : x;
      };
      dst[i] = (d & kKernelTop) | PackKernelColour(ch(channel(d, 16), channel(s, 16)),
                                                   ch(channel(d, 8), channel(s, 8)),
                                                   ch(channel(d, 0), channel(s, 0)));
    }
  } else {
    for (int i = 0; i < n; ++i) {
      const uint32_t d = dst[i], s = src[i];
      const uint32_t ts = s >> 24;
      uint32_t w = Weight<v, full>(o, ts, d >> 24);
      if constexpr (row == R::normal && v == V::alpha && !full) {
        // An opaque source mixes by exactly the opacity.
        w = ts == 0 ? o : w;
      }
      if constexpr (row == R::lighter_luminance) {
        if (!(luminance(d) < luminance(s))) continue;
      }
      if constexpr (row == R::hsv_saturation && v != V::coverage_inverse_masked) {
        if ((rgb_to_hsv(s) & 0x00FF0000u) == 0) continue;
      }
      dst[i] = Mix(d, MethodColour<row>(d, s), w);
    }
  }
}

// ---- onto_transparent kernels -----------------------------------------------

struct Premul {
  float a, r, g, b;
};

inline Premul ToPremul(uint32_t p) {
  Premul x;
  pixel_to_premultiplied(p, &x.a, &x.r, &x.g, &x.b);
  return x;
}

// Rc per channel for the separable methods; B is the blended colour (0..1)
// for the methods that use one.
template <R row>
inline float Composite(float sc, float dc, float sa, float da, float bc) {
  if constexpr (row == R::normal || row == R::dissolve) {
    return sc + dc * (1.0f - sa);
  } else if constexpr (row == R::invert) {
    return sc * (1.0f - da) + sa * (da - dc) + dc * (1.0f - sa);
  } else if constexpr (row == R::multiply) {
    return sc * dc + sc * (1.0f - da) + dc * (1.0f - sa);
  } else if constexpr (row == R::screen) {
    return sc + dc - sc * dc;
  } else if constexpr (row == R::overlay || row == R::hard_light) {
    const bool low = row == R::overlay ? da > 2.0f * dc : sa > 2.0f * sc;
    if (low) return 2.0f * sc * dc + sc * (1.0f - da) + dc * (1.0f - sa);
    return sa * da - 2.0f * (da - dc) * (sa - sc) + sc * (1.0f - da) + dc * (1.0f - sa);
  } else if constexpr (row == R::soft_light) {
    const float m = da > 0.0f ? dc / da : 0.0f;
    const float rest = sc * (1.0f - da) + dc * (1.0f - sa);
    if (sa > 2.0f * sc) return dc * (sa - (1.0f - m) * (2.0f * sc - sa)) + rest;
    if (da >= 8.0f * dc)
      return dc * (sa - (1.0f - m) * (2.0f * sc - sa) * (3.0f - 8.0f * m)) + rest;
    const float root = static_cast<float>(std::sqrt(static_cast<double>(m)));
    return dc * sa + (root * da - dc) * (2.0f * sc - sa) + rest;
  } else if constexpr (row == R::darken) {
    if (dc * sa > sc * da) return sc + dc * (1.0f - sa);
    return sc * (1.0f - da) + dc;
  } else if constexpr (row == R::lighten) {
    if (sc * da > dc * sa) return sc + dc * (1.0f - sa);
    return sc * (1.0f - da) + dc;
  } else if constexpr (row == R::difference) {
    const float x = sc * da, y = dc * sa;
    return sc + dc - 2.0f * (x < y ? x : y);
  } else {
    // HLS colour, lightness to hue and the HSV methods.
    return bc * sa * da + sc * (1.0f - da) + dc * (1.0f - sa);
  }
}

template <R row>
constexpr bool UsesBlendColour() {
  return row == R::hls_color || row == R::lightness_to_hue || row == R::hsv_hue ||
         row == R::hsv_saturation || row == R::hsv_color || row == R::hsv_value;
}

inline uint32_t DyeAbsorptionOnto(const DyeTables& t, float k, uint32_t d, uint32_t s) {
  const float sa = (1.0f - static_cast<float>(s >> 24) * kInv255) * k;
  const float da = 1.0f - static_cast<float>(d >> 24) * kInv255;
  const float ra = sa + da - sa * da;
  if (!(ra > 0.0f)) {
    const uint32_t c = t.density[0];
    return kKernelTop | (c << 16) | (c << 8) | c;
  }
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    // Absorbances in table units: scaled by 1/1024 for the arithmetic and back.
    const float ad = static_cast<float>(t.absorption[channel(d, sh)]) / 1024.0f;
    const float as = static_cast<float>(t.absorption[channel(s, sh)]) / 1024.0f;
    const float x =
        ((ad * da + as * sa) * sa * da + ad * da * (1.0f - sa) + as * sa * (1.0f - da)) / ra;
    const int32_t index = static_cast<int32_t>(x * 1024.0f);
    out |= static_cast<uint32_t>(t.density[index < 0 ? 0 : index]) << sh;
  }
  const float top = 255.0f - 255.0f * ra;
  return ((top <= 0.0f ? 0u : static_cast<uint32_t>(top)) << 24) | out;
}

template <R row>
void OntoTransparentKernel(uint32_t* dst, const uint32_t* src, int16_t count,
                           const CompositeArgs& a) {
  if (count <= 0) return;
  const uint16_t o = a.opacity;
  const float k = static_cast<float>(o) / 65536.0f;
  const int n = count;

  if constexpr (row == R::dye_absorption || row == R::dye_blend) {
    const DyeTables t = GetDyeTables();
    if (t.absorption == nullptr || t.density == nullptr) return;
    for (int i = 0; i < n; ++i) {
      if constexpr (row == R::dye_absorption)
        dst[i] = DyeAbsorptionOnto(t, k, dst[i], src[i]);
      else
        dst[i] = dye_blend_float_with_tables(t.absorption, t.density, o, dst[i], src[i]);
    }
    return;
  } else {
    uint32_t c = 0;
    int32_t seed = 0;
    if constexpr (row == R::dissolve) {
      c = a.dissolve_counter;
      seed = a.dissolve_seed;
    }
    for (int i = 0; i < n; ++i) {
      const uint32_t d = dst[i], s = src[i];
      if constexpr (row == R::dissolve) {
        const uint32_t w = Weight<V::alpha, false>(o, s >> 24, d >> 24);
        if (!(DrawAt(c++, seed) <= w)) continue;
      }
      Premul sp = ToPremul(s);
      Premul dp = ToPremul(d);
      if constexpr (row == R::lighter_luminance) {
        // The brighter pixel goes on top (the destination on a tie), and the
        // top pixel is the one taken at the opacity.
        const bool source_on_top = luminance(s) > luminance(d);
        Premul& top = source_on_top ? sp : dp;
        const Premul& bottom = source_on_top ? dp : sp;
        scale_premultiplied(k, &top.a, &top.r, &top.g, &top.b);
        const float ra = top.a + bottom.a - top.a * bottom.a;
        dst[i] = premultiplied_to_pixel(ra, top.r + bottom.r * (1.0f - top.a),
                                        top.g + bottom.g * (1.0f - top.a),
                                        top.b + bottom.b * (1.0f - top.a));
      } else {
        scale_premultiplied(k, &sp.a, &sp.r, &sp.g, &sp.b);
        const float ra = sp.a + dp.a - sp.a * dp.a;
        float br = 0.0f, bg = 0.0f, bb = 0.0f;
        if constexpr (UsesBlendColour<row>()) {
          const uint32_t m = MethodColour<row>(d, s);
          br = static_cast<float>(channel(m, 16)) * kInv255;
          bg = static_cast<float>(channel(m, 8)) * kInv255;
          bb = static_cast<float>(channel(m, 0)) * kInv255;
        }
        dst[i] = premultiplied_to_pixel(ra, Composite<row>(sp.r, dp.r, sp.a, dp.a, br),
                                        Composite<row>(sp.g, dp.g, sp.a, dp.a, bg),
                                        Composite<row>(sp.b, dp.b, sp.a, dp.a, bb));
      }
    }
  }
}

// ---- vector kernels -------------------------------------------------------------

template <R row, V v>
void VectorKernel(uint32_t* dst, const uint32_t* src, int16_t count, const CompositeArgs& a) {
  composite_simd::CompositeRowVector(row, v, dst, src, count, a.opacity);
}

// The record form of an explicit kernel: the opacity from the record, and
// for dissolve rows the draws from the process-wide counter, which moves on
// by one a pixel as the prologue's next call expects.
template <CompositeArgsKernel K, bool dissolve>
void ViaRecord(uint32_t* dst, const uint32_t* src, int16_t count) {
  CompositeArgs a;
  a.opacity = Opacity();
  if constexpr (dissolve) {
    a.dissolve_counter = g_dissolve_counter.load(std::memory_order_relaxed);
    a.dissolve_seed = static_cast<int16_t>(g_dissolve_seed.load(std::memory_order_relaxed));
  }
  K(dst, src, count, a);
  if constexpr (dissolve) {
    if (count > 0) {
      g_dissolve_counter.store(a.dissolve_counter + static_cast<uint32_t>(count),
                               std::memory_order_relaxed);
    }
  }
}

// ---- the kernel tables --------------------------------------------------------

template <int rowIndex, int variantIndex, bool vector>
constexpr CompositeArgsKernel ArgsEntry() {
  constexpr R row = static_cast<R>(rowIndex);
  constexpr V v = static_cast<V>(variantIndex);
  constexpr bool full = row == R::normal_full_opacity;
  constexpr R base = full ? R::normal : row;
  // The full-opacity row has no kernel of its own onto a transparent
  // destination: it is the normal row's, the same function.
  if constexpr (v == V::onto_transparent && vector && composite_simd::HasVectorForm(base, v))
    return &VectorKernel<base, v>;
  else if constexpr (v == V::onto_transparent)
    return &OntoTransparentKernel<base>;
  else if constexpr (vector && composite_simd::HasVectorForm(row, v))
    return &VectorKernel<row, v>;
  else
    return &IntegerKernel<base, v, full>;
}

template <int rowIndex, int variantIndex, bool vector>
constexpr CompositeKernel Entry() {
  return &ViaRecord<ArgsEntry<rowIndex, variantIndex, vector>(),
                    static_cast<R>(rowIndex) == R::dissolve>;
}

template <typename K, bool vector, int rowIndex, int... vs>
constexpr std::array<K, kCompositeVariantCount> RowOf(std::integer_sequence<int, vs...>) {
  if constexpr (std::is_same_v<K, CompositeArgsKernel>)
    return {ArgsEntry<rowIndex, vs, vector>()...};
  else
    return {Entry<rowIndex, vs, vector>()...};
}

template <typename K>
using KernelGrid = std::array<std::array<K, kCompositeVariantCount>, kCompositeRowCount>;

template <typename K, bool vector, int... rs>
constexpr KernelGrid<K> Table(std::integer_sequence<int, rs...>) {
  return {RowOf<K, vector, rs>(std::make_integer_sequence<int, kCompositeVariantCount>())...};
}

constexpr KernelGrid<CompositeKernel> kScalarKernels =
    Table<CompositeKernel, false>(std::make_integer_sequence<int, kCompositeRowCount>());
constexpr KernelGrid<CompositeArgsKernel> kArgsKernels =
    Table<CompositeArgsKernel, true>(std::make_integer_sequence<int, kCompositeRowCount>());
constexpr KernelGrid<CompositeArgsKernel> kScalarArgsKernels =
    Table<CompositeArgsKernel, false>(std::make_integer_sequence<int, kCompositeRowCount>());

// The named `alpha` kernels stand in the table for their rows.
struct KernelTable {
  KernelGrid<CompositeKernel> k =
      Table<CompositeKernel, true>(std::make_integer_sequence<int, kCompositeRowCount>());
  KernelTable() {
    const std::pair<R, CompositeKernel> named[] = {
        {R::normal, composite_normal},
        {R::dye_absorption, composite_dye_absorption},
        {R::hls_color, composite_hls_color},
        {R::invert, composite_invert},
        {R::multiply, composite_multiply},
        {R::lighter_luminance, composite_lighter_luminance},
        {R::lightness_to_hue, composite_lightness_to_hue},
        {R::dissolve, composite_dissolve},
        {R::screen, composite_screen},
        {R::overlay, composite_overlay},
        {R::soft_light, composite_soft_light},
        {R::hard_light, composite_hard_light},
        {R::darken, composite_darken},
        {R::lighten, composite_lighten},
        {R::difference, composite_difference},
        {R::hsv_hue, composite_hsv_hue},
        {R::hsv_saturation, composite_hsv_saturation},
        {R::hsv_color, composite_hsv_color},
        {R::hsv_value, composite_hsv_value},
        {R::dye_blend, composite_dye_blend},
        {R::normal_full_opacity, composite_normal_opaque},
    };
    for (const auto& [row, kernel] : named)
      k[static_cast<size_t>(row)][static_cast<size_t>(V::alpha)] = kernel;
  }
};

const KernelTable& Kernels() {
  static const KernelTable table;
  return table;
}

}  // namespace

#define BW_NAMED_KERNEL(name, row, full)                                                          \
  void name(uint32_t* destination, const uint32_t* source, int16_t count) {                       \
    ViaRecord<&IntegerKernel<R::row, V::alpha, full>, R::row == R::dissolve>(destination, source, \
                                                                             count);              \
  }
#define BW_NAMED_VECTOR_KERNEL(name, row)                                          \
  void name(uint32_t* destination, const uint32_t* source, int16_t count) {        \
    ViaRecord<&VectorKernel<R::row, V::alpha>, false>(destination, source, count); \
  }

BW_NAMED_VECTOR_KERNEL(composite_normal, normal)
BW_NAMED_VECTOR_KERNEL(composite_normal_opaque, normal_full_opacity)
BW_NAMED_KERNEL(composite_dye_absorption, dye_absorption, false)
BW_NAMED_VECTOR_KERNEL(composite_hls_color, hls_color)
BW_NAMED_VECTOR_KERNEL(composite_invert, invert)
BW_NAMED_VECTOR_KERNEL(composite_multiply, multiply)
BW_NAMED_VECTOR_KERNEL(composite_lighter_luminance, lighter_luminance)
BW_NAMED_VECTOR_KERNEL(composite_lightness_to_hue, lightness_to_hue)
BW_NAMED_KERNEL(composite_dissolve, dissolve, false)
BW_NAMED_VECTOR_KERNEL(composite_screen, screen)
BW_NAMED_VECTOR_KERNEL(composite_overlay, overlay)
BW_NAMED_VECTOR_KERNEL(composite_soft_light, soft_light)
BW_NAMED_VECTOR_KERNEL(composite_hard_light, hard_light)
BW_NAMED_VECTOR_KERNEL(composite_darken, darken)
BW_NAMED_VECTOR_KERNEL(composite_lighten, lighten)
BW_NAMED_VECTOR_KERNEL(composite_difference, difference)
BW_NAMED_VECTOR_KERNEL(composite_hsv_hue, hsv_hue)
BW_NAMED_VECTOR_KERNEL(composite_hsv_saturation, hsv_saturation)
BW_NAMED_VECTOR_KERNEL(composite_hsv_color, hsv_color)
BW_NAMED_VECTOR_KERNEL(composite_hsv_value, hsv_value)
BW_NAMED_KERNEL(composite_dye_blend, dye_blend, false)

#undef BW_NAMED_KERNEL
#undef BW_NAMED_VECTOR_KERNEL

void composite_none(uint32_t* /*destination*/, const uint32_t* /*source*/, int16_t /*count*/) {}

void composite_mask_grey(uint32_t* dst, const uint32_t* src, int16_t count) {
  ViaRecord<composite_mask_grey_args, false>(dst, src, count);
}

void composite_mask_grey_opaque(uint32_t* dst, const uint32_t* src, int16_t count) {
  composite_mask_grey_opaque_args(dst, src, count, CompositeArgs{});
}

void composite_none_args(uint32_t* /*destination*/, const uint32_t* /*source*/, int16_t /*count*/,
                         const CompositeArgs& /*args*/) {}

void composite_mask_grey_args(uint32_t* dst, const uint32_t* src, int16_t count,
                              const CompositeArgs& a) {
  const uint32_t o = a.opacity;
  for (int i = 0; i < count; ++i) dst[i] = Mix(dst[i], (src[i] >> 24) * 0x010101u, o);
}

void composite_mask_grey_opaque_args(uint32_t* dst, const uint32_t* src, int16_t count,
                                     const CompositeArgs& /*args*/) {
  for (int i = 0; i < count; ++i) dst[i] = (dst[i] & kKernelTop) | ((src[i] >> 24) * 0x010101u);
}

namespace {

// The grid's kernel for the row and variant; `none` outside the grid.
template <typename K>
K KernelAt(const KernelGrid<K>& grid, CompositeRow row, CompositeVariant variant, K none) {
  const auto r = static_cast<size_t>(row);
  const auto v = static_cast<size_t>(variant);
  if (r >= static_cast<size_t>(kCompositeRowCount) ||
      v >= static_cast<size_t>(kCompositeVariantCount))
    return none;
  return grid[r][v];
}

}  // namespace

CompositeKernel CompositeKernelFor(CompositeRow row, CompositeVariant variant) {
  return KernelAt(Kernels().k, row, variant, composite_none);
}

CompositeKernel CompositeKernelScalar(CompositeRow row, CompositeVariant variant) {
  return KernelAt(kScalarKernels, row, variant, composite_none);
}

CompositeArgsKernel CompositeArgsKernelFor(CompositeRow row, CompositeVariant variant) {
  return KernelAt(kArgsKernels, row, variant, composite_none_args);
}

CompositeArgsKernel CompositeArgsKernelScalar(CompositeRow row, CompositeVariant variant) {
  return KernelAt(kScalarArgsKernels, row, variant, composite_none_args);
}

CompositeRowFunction CompositeRowFunctionOf(CompositeArgsKernel kernel) {
  for (int r = 0; r < kCompositeRowCount; ++r) {
    for (int v = 0; v < kCompositeVariantCount; ++v) {
      if (kArgsKernels[size_t(r)][size_t(v)] != kernel) continue;
      return composite_simd::CompositeRowFunctionFor(static_cast<R>(r), static_cast<V>(v));
    }
  }
  return nullptr;
}

void dissolve_seed(int32_t counter, int32_t seed) {
  g_dissolve_counter.store(static_cast<uint32_t>(counter), std::memory_order_relaxed);
  g_dissolve_seed.store(static_cast<int16_t>(seed), std::memory_order_relaxed);
}

uint32_t dissolve_draw() {
  const uint32_t c = g_dissolve_counter.load(std::memory_order_relaxed);
  g_dissolve_counter.store(c + 1, std::memory_order_relaxed);
  return DrawAt(c, g_dissolve_seed.load(std::memory_order_relaxed));
}

uint32_t dissolve_hash(uint32_t k) {
  return Hash(k);
}

uint32_t DissolveCounter() {
  return g_dissolve_counter.load(std::memory_order_relaxed);
}

int16_t DissolveSeed() {
  return static_cast<int16_t>(g_dissolve_seed.load(std::memory_order_relaxed));
}
