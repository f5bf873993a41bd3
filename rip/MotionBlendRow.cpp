// Vector form of the directional blur's row blend; see rip/MotionBlendRow.h.
// This file is compiled once per processor target through Highway's
// foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rip/MotionBlendRow.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "rip/MotionBlendRow.h"

HWY_BEFORE_NAMESPACE();
namespace motion_blend {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// (d w) >> 16 plus base, in the order the scalar form takes.
template <class V>
HWY_INLINE V Lerp(V base, V other, V w) {
  return hn::Add(base, hn::ShiftRight<16>(hn::Mul(hn::Sub(other, base), w)));
}

void MotionBlendRowTarget(const int32_t* HWY_RESTRICT f0, const int32_t* HWY_RESTRICT f1,
                          const int32_t* HWY_RESTRICT b0, const int32_t* HWY_RESTRICT b1,
                          int32_t wx, int32_t wy, int64_t n, int32_t* HWY_RESTRICT sum) {
  const hn::ScalableTag<int32_t> d;
  const int64_t lanes = int64_t(hn::Lanes(d));
  const auto vwx = hn::Set(d, wx), vwy = hn::Set(d, wy);
  int64_t x = 0;
  for (; x + lanes <= n; x += lanes) {
    const auto a0 = hn::Add(hn::LoadU(d, f0 + x), hn::LoadU(d, b1 + x + 1));
    const auto a1 = hn::Add(hn::LoadU(d, f1 + x), hn::LoadU(d, b0 + x + 1));
    const auto c0 = hn::Add(hn::LoadU(d, f0 + x + 1), hn::LoadU(d, b1 + x));
    const auto c1 = hn::Add(hn::LoadU(d, f1 + x + 1), hn::LoadU(d, b0 + x));
    const auto left = Lerp(a0, a1, vwy);
    const auto right = Lerp(c0, c1, vwy);
    hn::StoreU(Lerp(left, right, vwx), d, sum + x);
  }
  if (x < n) motion_blend_row_scalar(f0 + x, f1 + x, b0 + x, b1 + x, wx, wy, n - x, sum + x);
}

}  // namespace HWY_NAMESPACE
}  // namespace motion_blend
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace motion_blend {

HWY_EXPORT(MotionBlendRowTarget);

void motion_blend_row_scalar(const int32_t* f0, const int32_t* f1, const int32_t* b0,
                             const int32_t* b1, int32_t wx, int32_t wy, int64_t n, int32_t* sum) {
  for (int64_t x = 0; x < n; ++x) {
    const int32_t a0 = f0[x] + b1[x + 1], a1 = f1[x] + b0[x + 1];
    const int32_t c0 = f0[x + 1] + b1[x], c1 = f1[x + 1] + b0[x];
    const int32_t left = a0 + (((a1 - a0) * wy) >> 16);
    const int32_t right = c0 + (((c1 - c0) * wy) >> 16);
    sum[x] = left + (((right - left) * wx) >> 16);
  }
}

void motion_blend_row(const int32_t* f0, const int32_t* f1, const int32_t* b0, const int32_t* b1,
                      int32_t wx, int32_t wy, int64_t n, int32_t* sum) {
  if (n <= 0) return;
  HWY_DYNAMIC_DISPATCH(MotionBlendRowTarget)(f0, f1, b0, b1, wx, wy, n, sum);
}

}  // namespace motion_blend
#endif  // HWY_ONCE
