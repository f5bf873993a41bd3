// Impasto light factors; see rip/ImpastoLight.h. This file is compiled
// once per processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rip/ImpastoLight.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cmath>
#include <type_traits>

#include "rip/ImpastoLight.h"

HWY_BEFORE_NAMESPACE();
namespace Renderer {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

void ImpastoLightTarget(const ImpastoLight& light, const uint32_t* normals, int count, double* lit,
                        uint8_t* facing) {
  const hn::ScalableTag<double> df;
  const hn::Rebind<int32_t, decltype(df)> di;  // as many 32-bit lanes as doubles
  const size_t N = hn::Lanes(df);
  const auto k256 = hn::Set(df, 256.0);
  const auto relief = hn::Set(df, light.relief);
  const auto lx = hn::Set(df, light.lx), ly = hn::Set(df, light.ly), lz = hn::Set(df, light.lz);
  const auto one = hn::Set(df, 1.0);
  const auto zero = hn::Zero(df);
  int i = 0;
  for (; i + int(N) <= count; i += int(N)) {
    const auto n = hn::BitCast(di, hn::LoadU(hn::RebindToUnsigned<decltype(di)>(), normals + i));
    // The low and high 16 bits, sign-extended.
    const auto sx = hn::ShiftRight<16>(hn::ShiftLeft<16>(n));
    const auto sy = hn::ShiftRight<16>(n);
    const auto gx = hn::Mul(hn::Div(hn::PromoteTo(df, sx), k256), relief);
    const auto gy = hn::Mul(hn::Div(hn::PromoteTo(df, sy), k256), relief);
    const auto dot = hn::Add(hn::Sub(hn::Mul(hn::Neg(gx), lx), hn::Mul(gy, ly)), lz);
    const auto len = hn::Sqrt(hn::Add(hn::Add(hn::Mul(gx, gx), hn::Mul(gy, gy)), one));
    hn::StoreU(hn::Div(dot, hn::Mul(len, lz)), df, lit + i);
    // Few lanes: the mask is written out lane by lane.
    alignas(64) double d[HWY_MAX_BYTES / sizeof(double)];
    hn::Store(hn::IfThenElseZero(hn::Gt(dot, zero), one), df, d);
    for (size_t l = 0; l < N; ++l) facing[i + int(l)] = d[l] != 0.0;
  }
  for (; i < count; ++i) facing[i] = impasto_light_one(light, normals[i], lit + i);
}

// What both shade kernels read of N pixels from i: the colour, the slopes to the left and upper
// neighbours ((h - neighbour) / 256 truncated toward zero, held to 16 bits), the visibility byte
// and which pixels stay as they are (no visibility, a level surface, or transparent when those are
// skipped).
template <class DU, class DI>
struct ShadeLanes {
  hn::Vec<DU> c;
  hn::Vec<DI> gx, gy, v;
  hn::Mask<DI> keep;
};

template <class DU, class DI>
HWY_INLINE ShadeLanes<DU, DI> LoadShadeLanes(DU du, DI di, const uint32_t* colour,
                                             const uint32_t* cur, const uint32_t* prev, int i,
                                             bool skip_transparent) {
  const auto heights = hn::Set(du, 0xFFFFFFu);
  const auto lo16 = hn::Set(di, -32768), hi16 = hn::Set(di, 32767);
  auto slope = [&](hn::Vec<DU> h, hn::Vec<DU> n) {
    const auto x =
        hn::Sub(hn::BitCast(di, hn::And(h, heights)), hn::BitCast(di, hn::And(n, heights)));
    const auto t = hn::ShiftRight<8>(hn::Add(x, hn::And(hn::ShiftRight<31>(x), hn::Set(di, 255))));
    return hn::Min(hn::Max(t, lo16), hi16);
  };
  ShadeLanes<DU, DI> s;
  const auto d = hn::LoadU(du, cur + i);
  s.gx = slope(d, hn::LoadU(du, cur + i - 1));
  s.gy = slope(d, hn::LoadU(du, prev + i));
  s.c = hn::LoadU(du, colour + i);
  s.v = hn::BitCast(di, hn::ShiftRight<24>(d));
  s.keep = hn::Or(hn::Eq(s.v, hn::Zero(di)),
                  hn::And(hn::Eq(s.gx, hn::Zero(di)), hn::Eq(s.gy, hn::Zero(di))));
  if (skip_transparent)
    s.keep =
        hn::Or(s.keep, hn::RebindMask(di, hn::Eq(hn::ShiftRight<24>(s.c), hn::Set(du, 0xFFu))));
  return s;
}

// The light factor of slopes gx, gy (whole numbers, as real lanes), in the
// operations and order of impasto_light_one in the lanes' precision; a slope
// over 256 is exact in either precision, so it is a product here. The pixels
// with dot > 0 face the light.
template <class V>
struct LightFactor {
  V dot, lit;
};

template <class DF>
HWY_INLINE LightFactor<hn::Vec<DF>> LightOf(DF df, hn::Vec<DF> gx, hn::Vec<DF> gy,
                                            const ImpastoLight& light) {
  using T = hn::TFromD<DF>;
  const auto relief = hn::Set(df, T(light.relief)), by256 = hn::Set(df, T(1.0 / 256.0));
  const auto lx = hn::Set(df, T(light.lx)), ly = hn::Set(df, T(light.ly));
  const auto lz = hn::Set(df, T(light.lz)), one = hn::Set(df, T(1.0));
  const auto g1 = hn::Mul(hn::Mul(gx, by256), relief);
  const auto g2 = hn::Mul(hn::Mul(gy, by256), relief);
  LightFactor<hn::Vec<DF>> f;
  f.dot = hn::Add(hn::Sub(hn::Mul(hn::Neg(g1), lx), hn::Mul(g2, ly)), lz);
  const auto len = hn::Sqrt(hn::Add(hn::Add(hn::Mul(g1, g1), hn::Mul(g2, g2)), one));
  f.lit = hn::Div(f.dot, hn::Mul(len, lz));
  return f;
}

// impasto_shade from pixel `from` on (from >= 1: the left neighbour is
// always cur[i - 1]), one double lane per pixel.
void ImpastoShadeTarget(const ImpastoLight& light, uint32_t* colour, const uint32_t* cur,
                        const uint32_t* prev, int from, int count, bool skip_transparent) {
  const hn::ScalableTag<double> df;
  const hn::Rebind<int32_t, decltype(df)> di;
  const hn::Rebind<uint32_t, decltype(df)> du;
  const size_t N = hn::Lanes(df);
  const auto one = hn::Set(df, 1.0), half = hn::Set(df, 0.5);
  const auto k255d = hn::Set(df, 255.0);
  const auto byte = hn::Set(du, 0xFFu);
  const auto top = hn::Set(du, 0xFF000000u);
  int i = from;
  for (; i + int(N) <= count; i += int(N)) {
    const auto lanes = LoadShadeLanes(du, di, colour, cur, prev, i, skip_transparent);
    if (hn::AllTrue(di, lanes.keep)) continue;
    const auto &gx = lanes.gx, &gy = lanes.gy, &v = lanes.v;
    const auto& c = lanes.c;
    const auto& keep = lanes.keep;
    const auto light_factor = LightOf(df, hn::PromoteTo(df, gx), hn::PromoteTo(df, gy), light);
    const auto &dot = light_factor.dot, &lit = light_factor.lit;
    const auto facing =
        hn::Ne(hn::DemoteTo(di, hn::IfThenElseZero(hn::Gt(dot, hn::Zero(df)), one)), hn::Zero(di));
    auto out = hn::And(c, top);
    auto channel = [&](auto shift_tag) {
      constexpr int kShift = decltype(shift_tag)::value;
      const auto a = hn::BitCast(di, hn::And(hn::ShiftRight<kShift>(c), byte));
      const auto x = hn::Min(hn::Add(hn::Mul(hn::PromoteTo(df, a), lit), half), k255d);
      const auto s = hn::IfThenElseZero(facing, hn::DemoteTo(di, x));
      // round((s - a) v / 255), halves away from zero; |n| + 127 < 2^16.
      const auto n = hn::Mul(hn::Sub(s, a), v);
      const auto m = hn::BitCast(du, hn::Add(hn::Abs(n), hn::Set(di, 127)));
      const auto q = hn::BitCast(di, hn::ShiftRight<23>(hn::Mul(m, hn::Set(du, 0x8081u))));
      const auto moved = hn::Add(a, hn::IfThenElse(hn::Lt(n, hn::Zero(di)), hn::Neg(q), q));
      out = hn::Or(out, hn::ShiftLeft<kShift>(hn::BitCast(du, moved)));
    };
    channel(std::integral_constant<int, 0>());
    channel(std::integral_constant<int, 8>());
    channel(std::integral_constant<int, 16>());
    hn::StoreU(hn::IfThenElse(hn::RebindMask(du, keep), c, out), du, colour + i);
  }
  for (; i < count; ++i) {
    colour[i] =
        impasto_detail::shade_one(light, colour[i], cur[i], cur[i - 1], prev[i], skip_transparent);
  }
}

// impasto_shade from pixel `from` on with the light factor in single
// precision, one float lane per pixel. A lit channel is s(x) =
// clamp(floor(x), 0, 255) of x = a lit + 0.5 (see FloatShadeMargin for why
// that is the scalar form's channel, facing or not); s is monotonic, so
// where s(x' - margin) = s(x' + margin) for the float x' it is s of the
// double x, which lies within the margin. A pixel with a channel where the
// two differ is shaded again by the scalar form.
void ImpastoShadeFloatTarget(const ImpastoLight& light, float margin, uint32_t* colour,
                             const uint32_t* cur, const uint32_t* prev, int from, int count,
                             bool skip_transparent) {
  const hn::ScalableTag<float> df;
  const hn::RebindToSigned<decltype(df)> di;
  const hn::RebindToUnsigned<decltype(df)> du;
  const size_t N = hn::Lanes(df);
  const auto half = hn::Set(df, 0.5f), e = hn::Set(df, margin);
  const auto zerof = hn::Zero(df), k255f = hn::Set(df, 255.0f);
  const auto byte = hn::Set(du, 0xFFu);
  const auto top = hn::Set(du, 0xFF000000u);
  const auto by255 = hn::Set(df, 1.0f / 255.0f);
  alignas(64) uint32_t kept[HWY_MAX_BYTES / sizeof(uint32_t)];
  uint8_t redo_bits[(HWY_MAX_BYTES / sizeof(uint32_t) + 7) / 8];
  int i = from;
  for (; i + int(N) <= count; i += int(N)) {
    const auto lanes = LoadShadeLanes(du, di, colour, cur, prev, i, skip_transparent);
    if (hn::AllTrue(di, lanes.keep)) continue;
    const auto &gx = lanes.gx, &gy = lanes.gy, &v = lanes.v;
    const auto& c = lanes.c;
    const auto& keep = lanes.keep;
    const auto lit = LightOf(df, hn::ConvertTo(df, gx), hn::ConvertTo(df, gy), light).lit;
    const auto vf = hn::ConvertTo(df, v);
    auto out = hn::And(c, top);
    auto unsure = hn::Ne(zerof, zerof);
    auto channel = [&](auto shift_tag) {
      constexpr int kShift = decltype(shift_tag)::value;
      const auto a = hn::ConvertTo(df, hn::BitCast(di, hn::And(hn::ShiftRight<kShift>(c), byte)));
      const auto x = hn::Add(hn::Mul(a, lit), half);
      // Unclamped ends that agree clamp alike; ends that differ only past
      // 0 or 255 are rare and merely shaded again.
      const auto low = hn::Floor(hn::Sub(x, e));
      unsure = hn::Or(unsure, hn::Ne(low, hn::Floor(hn::Add(x, e))));
      const auto s = hn::Min(hn::Max(low, zerof), k255f);
      // round((s - a) v / 255): the product is an integer of at most 65025
      // in size, exact in float; n / 255 is never a half (255 is odd) and
      // lies at least 1/510 from one, while the float quotient is within
      // 3.1e-5 of it, so rounding to nearest gives the rounding of n / 255.
      const auto q = hn::Round(hn::Mul(hn::Mul(hn::Sub(s, a), vf), by255));
      const auto moved = hn::ConvertTo(di, hn::Add(a, q));
      out = hn::Or(out, hn::ShiftLeft<kShift>(hn::BitCast(du, moved)));
    };
    channel(std::integral_constant<int, 0>());
    channel(std::integral_constant<int, 8>());
    channel(std::integral_constant<int, 16>());
    const auto redo = hn::AndNot(keep, hn::RebindMask(di, unsure));
    const bool any_redo = !hn::AllFalse(di, redo);
    if (any_redo) hn::Store(c, du, kept);
    hn::StoreU(hn::IfThenElse(hn::RebindMask(du, keep), c, out), du, colour + i);
    if (any_redo) {
      hn::StoreMaskBits(di, redo, redo_bits);
      for (size_t l = 0; l < N; ++l) {
        if (!((redo_bits[l / 8] >> (l % 8)) & 1)) continue;
        const int k = i + int(l);
        colour[k] = impasto_detail::shade_one(light, kept[l], cur[k], cur[k - 1], prev[k],
                                              skip_transparent);
      }
    }
  }
  for (; i < count; ++i) {
    colour[i] =
        impasto_detail::shade_one(light, colour[i], cur[i], cur[i - 1], prev[i], skip_transparent);
  }
}

void ImpastoVisibilityTarget(uint32_t* depth, const uint32_t* colour, int count, bool raises) {
  const hn::ScalableTag<uint32_t> du;
  const size_t N = hn::Lanes(du);
  const auto heights = hn::Set(du, 0xFFFFFFu), full = hn::Set(du, 255u);
  int i = 0;
  for (; i + int(N) <= count; i += int(N)) {
    const auto d = hn::LoadU(du, depth + i);
    const auto vis = hn::ShiftRight<24>(d), t = hn::ShiftRight<24>(hn::LoadU(du, colour + i));
    const auto nv = raises ? hn::Max(vis, hn::Sub(full, t)) : hn::Min(vis, t);
    hn::StoreU(hn::Or(hn::And(d, heights), hn::ShiftLeft<24>(nv)), du, depth + i);
  }
  impasto_visibility_scalar(depth + i, colour + i, count - i, raises);
}

void DepthFullWeightTarget(int16_t method, uint32_t* combined, const uint32_t* depth, int count) {
  const hn::ScalableTag<uint32_t> du;
  const hn::RebindToSigned<decltype(du)> di;
  const size_t N = hn::Lanes(du);
  const auto heights = hn::Set(du, 0xFFFFFFu), top = hn::Set(du, 0xFF000000u);
  const auto neutral = hn::Set(di, 0x080000), lowest = hn::Zero(di);
  const auto highest = hn::Set(di, 0xFFFFFF);
  int i = 0;
  for (; i + int(N) <= count; i += int(N)) {
    const auto c = hn::LoadU(du, combined + i);
    const auto H = hn::BitCast(di, hn::And(c, heights));
    const auto h = hn::BitCast(di, hn::And(hn::LoadU(du, depth + i), heights));
    const auto nh =
        method == 1 ? hn::Sub(hn::Add(H, h), neutral) : (method == 2 ? hn::Max(H, h) : h);
    const auto held = hn::Min(hn::Max(nh, lowest), highest);
    hn::StoreU(hn::Or(hn::And(c, top), hn::BitCast(du, held)), du, combined + i);
  }
  depth_full_weight_scalar(method, combined + i, depth + i, count - i);
}

int32_t ImpastoGradientEndTarget(const uint32_t* s, const uint32_t* up, int32_t from, int32_t n,
                                 int32_t gx, int32_t gy) {
  const hn::ScalableTag<uint32_t> du;
  const int32_t N = int32_t(hn::Lanes(du));
  const auto heights = hn::Set(du, 0xFFFFFFu);
  // Differences of 24-bit heights compare the same wrapped to 32 bits.
  const auto across = hn::Set(du, uint32_t(gx)), down = hn::Set(du, uint32_t(gy));
  int32_t j = from;
  for (; j + N <= n; j += N) {
    const auto z = hn::And(hn::LoadU(du, s + j), heights);
    const auto left = hn::And(hn::LoadU(du, s + j - 1), heights);
    const auto above = hn::And(hn::LoadU(du, up + j), heights);
    const auto leaves = hn::Or(hn::Ne(hn::Sub(left, z), across), hn::Ne(hn::Sub(z, above), down));
    if (!hn::AllFalse(du, leaves)) return j + int32_t(hn::FindFirstTrue(du, leaves));
  }
  return impasto_gradient_end_scalar(s, up, j, n, gx, gy);
}

}  // namespace HWY_NAMESPACE
}  // namespace Renderer
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Renderer {

HWY_EXPORT(ImpastoLightTarget);
HWY_EXPORT(ImpastoShadeTarget);
HWY_EXPORT(ImpastoShadeFloatTarget);
HWY_EXPORT(ImpastoVisibilityTarget);
HWY_EXPORT(DepthFullWeightTarget);
HWY_EXPORT(ImpastoGradientEndTarget);

namespace {

// How far a channel's x = a lit + 0.5 (a <= 255) computed in float can lie
// from the same x computed in double by the scalar form, for the light
// `light`; 0 when the light is not one the bound below covers (the double
// kernel shades it).
//
// The channel. Facing the light (dot > 0, so lit > 0 and x >= 0.5) the
// scalar form takes x >= 255 ? 255 : int(x), which is s(x) = clamp(floor(x),
// 0, 255); facing away it takes 0, and there lit <= 0, so x <= 0.5 and s(x)
// is 0 too. So every channel is s(x) of the double x, and s is monotonic.
//
// The bound. With u the unit roundoff of a format (2^-24 float, 2^-53
// double), g = (gx, gy) the exact slopes (integer / 256 x relief), len =
// sqrt(gx^2 + gy^2 + 1), L = |(lx, ly, lz)| and lit = dot / (len lz) the
// exact factor, each form rounds every operation once (no fused multiply-
// add; the float form also rounds relief, lx, ly, lz on the way in):
//   - dot, two products of rounded values and two sums: every term of
//     -gx lx - gy ly + lz off by at most 6u relatively, so |dot' - dot| <=
//     6u (|gx lx| + |gy ly| + lz) <= 6u len L (Cauchy-Schwarz);
//   - len: squares and sums of positive terms, then the root: 8u;
//     len lz: 10u; the quotient: lit' = (dot + d) / (len lz) (1 + h) with
//     |h| <= 12u (first order; the second-order terms are far below the
//     slack left below);
//   - since |dot| <= len L, |lit| <= L / lz, and |lit' - lit| <= 18u L / lz;
//   - x = a lit + 0.5: a product and a sum, each rounded once more, so for
//     |x| <= 513, |x' - x| <= 255 x 18u L / lz + 255u L / lz + 2 x 513u,
//     which is below (5400 L / lz + 1100) u.
// Both forms are within that of the exact x, so |x_float - x_double| <=
// (5400 L / lz + 1100)(2^-24 + 2^-53). A float x beyond 512 means an exact x
// far above 256 in both forms: s is 255 both ways. Underflow (a relief or a
// light part below 2^-126) adds absolute errors near 2^-149, lost in the
// slack; the light factor stays finite because lz is at least L / 64 and
// the relief is held below 2^40, far from float's range. The margin is then
// at most about 0.02, so a lit channel falls within it of a step rarely
// (about 2 margins in 1), and those pixels are shaded again by the scalar
// form.
float FloatShadeMargin(const ImpastoLight& light) {
  const double l = std::sqrt(light.lx * light.lx + light.ly * light.ly + light.lz * light.lz);
  if (!(l / light.lz <= 64.0) || !(std::fabs(light.relief) <= 1099511627776.0)) return 0.0f;
  const double margin = (5400.0 * l / light.lz + 1100.0) * (0x1p-24 + 0x1p-53);
  // Rounded up on the way to float, and a little more for the root and
  // quotient of l / lz above.
  return std::nextafter(float(margin * 1.001), 1.0f);
}

}  // namespace

void impasto_shade(const ImpastoLight& light, uint32_t* colour, const uint32_t* cur,
                   const uint32_t* prev, int count, bool skip_transparent) {
  if (count <= 0) return;
  colour[0] =
      impasto_detail::shade_one(light, colour[0], cur[0], cur[0], prev[0], skip_transparent);
  // A light nearly level with the canvas could make the factor overflow;
  // such a light is shaded by the scalar form alone.
  if (!(light.lz >= 1e-6) || !(light.lz <= 1.0)) {
    for (int i = 1; i < count; ++i) {
      colour[i] = impasto_detail::shade_one(light, colour[i], cur[i], cur[i - 1], prev[i],
                                            skip_transparent);
    }
    return;
  }
  const float margin = FloatShadeMargin(light);
  if (margin > 0.0f) {
    HWY_DYNAMIC_DISPATCH(ImpastoShadeFloatTarget)
    (light, margin, colour, cur, prev, 1, count, skip_transparent);
    return;
  }
  HWY_DYNAMIC_DISPATCH(ImpastoShadeTarget)(light, colour, cur, prev, 1, count, skip_transparent);
}

void impasto_shade_scalar(const ImpastoLight& light, uint32_t* colour, const uint32_t* cur,
                          const uint32_t* prev, int count, bool skip_transparent) {
  for (int i = 0; i < count; ++i) {
    colour[i] = impasto_detail::shade_one(light, colour[i], cur[i], i > 0 ? cur[i - 1] : cur[i],
                                          prev[i], skip_transparent);
  }
}

void impasto_visibility(uint32_t* depth, const uint32_t* colour, int count, bool raises) {
  if (count <= 0) return;
  HWY_DYNAMIC_DISPATCH(ImpastoVisibilityTarget)(depth, colour, count, raises);
}

void impasto_visibility_scalar(uint32_t* depth, const uint32_t* colour, int count, bool raises) {
  for (int i = 0; i < count; ++i) {
    const uint32_t vis = depth[i] >> 24, t = colour[i] >> 24;
    const uint32_t nv = raises ? std::max(vis, 255 - t) : std::min(vis, t);
    depth[i] = (depth[i] & 0xFFFFFFu) | (nv << 24);
  }
}

void depth_full_weight(int16_t method, uint32_t* combined, const uint32_t* depth, int count) {
  if (count <= 0 || method < 1 || method > 3) return;
  HWY_DYNAMIC_DISPATCH(DepthFullWeightTarget)(method, combined, depth, count);
}

void depth_full_weight_scalar(int16_t method, uint32_t* combined, const uint32_t* depth,
                              int count) {
  if (method < 1 || method > 3) return;
  for (int i = 0; i < count; ++i) {
    const int32_t H = int32_t(combined[i] & 0xFFFFFFu), h = int32_t(depth[i] & 0xFFFFFFu);
    const int32_t nh = method == 1 ? H + h - 0x080000 : (method == 2 ? std::max(H, h) : h);
    combined[i] = (combined[i] & 0xFF000000u) | uint32_t(std::clamp(nh, 0, 0xFFFFFF));
  }
}

int32_t impasto_gradient_end(const uint32_t* s, const uint32_t* up, int32_t from, int32_t n,
                             int32_t gx, int32_t gy) {
  if (from >= n) return n;
  return HWY_DYNAMIC_DISPATCH(ImpastoGradientEndTarget)(s, up, from, n, gx, gy);
}

int32_t impasto_gradient_end_scalar(const uint32_t* s, const uint32_t* up, int32_t from, int32_t n,
                                    int32_t gx, int32_t gy) {
  for (int32_t j = from; j < n; ++j) {
    const int32_t z = int32_t(s[j] & 0xFFFFFFu);
    if (int32_t(s[j - 1] & 0xFFFFFFu) - z != gx || z - int32_t(up[j] & 0xFFFFFFu) != gy) return j;
  }
  return std::max(from, n);
}

void impasto_light(const ImpastoLight& light, const uint32_t* normals, int count, double* lit,
                   uint8_t* facing) {
  if (count <= 0) return;
  HWY_DYNAMIC_DISPATCH(ImpastoLightTarget)(light, normals, count, lit, facing);
}

void impasto_light_scalar(const ImpastoLight& light, const uint32_t* normals, int count,
                          double* lit, uint8_t* facing) {
  for (int i = 0; i < count; ++i) facing[i] = impasto_light_one(light, normals[i], lit + i);
}

}  // namespace Renderer
#endif  // HWY_ONCE
