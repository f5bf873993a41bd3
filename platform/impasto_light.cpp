// Impasto light factors; see platform/impasto_light.h. This file is compiled
// once per processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "platform/impasto_light.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "platform/impasto_light.h"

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

}  // namespace HWY_NAMESPACE
}  // namespace Renderer
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace Renderer {

HWY_EXPORT(ImpastoLightTarget);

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
