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

// (d w) >> 16 plus base in 16-bit lanes, for a weight given as `low` (the
// weight, or the weight less 65536 from 32768 up) and `whole` (all ones from
// 32768 up: d is then added whole).
template <class V>
HWY_INLINE V Lerp16(V base, V other, V low, V whole) {
  const V d = hn::Sub(other, base);
  return hn::Add(hn::Add(base, hn::And(d, whole)), hn::MulHigh(d, low));
}

template <class D>
HWY_INLINE void WeightLanes(D d, int32_t w, hn::Vec<D>* low, hn::Vec<D>* whole) {
  const bool high = w >= 32768;
  *low = hn::Set(d, static_cast<int16_t>(high ? w - 65536 : w));
  *whole = hn::Set(d, static_cast<int16_t>(high ? -1 : 0));
}

template <bool kOneByte, bool kMix>
void PassRow(const uint8_t* HWY_RESTRICT f0, const uint8_t* HWY_RESTRICT f1,
             const uint8_t* HWY_RESTRICT b0, const uint8_t* HWY_RESTRICT b1,
             const uint8_t* HWY_RESTRICT centre, uint8_t* HWY_RESTRICT out, int64_t n, int32_t next,
             int32_t wx, int32_t wy, int32_t strength, int64_t* done) {
  const hn::ScalableTag<int16_t> d16;
  const hn::Rebind<uint8_t, decltype(d16)> d8;
  const int64_t lanes = int64_t(hn::Lanes(d16));
  hn::Vec<decltype(d16)> wx_low, wx_whole, wy_low, wy_whole, s_low, s_whole;
  WeightLanes(d16, wx, &wx_low, &wx_whole);
  WeightLanes(d16, wy, &wy_low, &wy_whole);
  WeightLanes(d16, kMix ? strength : 0, &s_low, &s_whole);
  int64_t i = 0;
  for (; i + lanes <= n; i += lanes) {
    auto at = [&](const uint8_t* p) { return hn::PromoteTo(d16, hn::LoadU(d8, p + i)); };
    const auto a0 = hn::Add(at(f0), at(b1 + next));
    const auto a1 = hn::Add(at(f1), at(b0 + next));
    const auto c0 = hn::Add(at(f0 + next), at(b1));
    const auto c1 = hn::Add(at(f1 + next), at(b0));
    const auto left = Lerp16(a0, a1, wy_low, wy_whole);
    const auto right = Lerp16(c0, c1, wy_low, wy_whole);
    const auto sum = Lerp16(left, right, wx_low, wx_whole);
    const auto c = at(centre);
    auto v = kOneByte ? hn::ShiftRight<2>(hn::Add(sum, hn::Add(c, c)))
                      : hn::ShiftRight<1>(hn::Add(c, hn::ShiftRight<1>(sum)));
    if (kMix) v = Lerp16(c, v, s_low, s_whole);
    hn::StoreU(hn::DemoteTo(d8, v), d8, out + i);
  }
  *done = i;
}

void MotionPassRowTarget(const uint8_t* HWY_RESTRICT f0, const uint8_t* HWY_RESTRICT f1,
                         const uint8_t* HWY_RESTRICT b0, const uint8_t* HWY_RESTRICT b1,
                         const uint8_t* HWY_RESTRICT centre, uint8_t* HWY_RESTRICT out, int64_t n,
                         int32_t pixel_bytes, int32_t wx, int32_t wy, int32_t strength) {
  int64_t done = 0;
  const bool one = pixel_bytes == 1, mix = strength >= 0;
  if (one && mix) {
    PassRow<true, true>(f0, f1, b0, b1, centre, out, n, pixel_bytes, wx, wy, strength, &done);
  } else if (one) {
    PassRow<true, false>(f0, f1, b0, b1, centre, out, n, pixel_bytes, wx, wy, strength, &done);
  } else if (mix) {
    PassRow<false, true>(f0, f1, b0, b1, centre, out, n, pixel_bytes, wx, wy, strength, &done);
  } else {
    PassRow<false, false>(f0, f1, b0, b1, centre, out, n, pixel_bytes, wx, wy, strength, &done);
  }
  if (done < n) {
    motion_pass_row_scalar(f0 + done, f1 + done, b0 + done, b1 + done, centre + done, out + done,
                           n - done, pixel_bytes, wx, wy, strength);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace motion_blend
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace motion_blend {

HWY_EXPORT(MotionBlendRowTarget);
HWY_EXPORT(MotionPassRowTarget);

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

void motion_pass_row_scalar(const uint8_t* f0, const uint8_t* f1, const uint8_t* b0,
                            const uint8_t* b1, const uint8_t* centre, uint8_t* out, int64_t n,
                            int32_t pixel_bytes, int32_t wx, int32_t wy, int32_t strength) {
  const int32_t s = pixel_bytes;
  for (int64_t i = 0; i < n; ++i) {
    const int32_t a0 = f0[i] + b1[i + s], a1 = f1[i] + b0[i + s];
    const int32_t c0 = f0[i + s] + b1[i], c1 = f1[i + s] + b0[i];
    const int32_t left = a0 + (((a1 - a0) * wy) >> 16);
    const int32_t right = c0 + (((c1 - c0) * wy) >> 16);
    const int32_t sum = left + (((right - left) * wx) >> 16);
    const int32_t c = centre[i];
    int32_t v = s == 1 ? (sum + 2 * c) >> 2 : (c + (sum >> 1)) >> 1;
    if (strength >= 0) v = c + (((v - c) * strength) >> 16);
    out[i] = static_cast<uint8_t>(v);
  }
}

void motion_pass_row(const uint8_t* f0, const uint8_t* f1, const uint8_t* b0, const uint8_t* b1,
                     const uint8_t* centre, uint8_t* out, int64_t n, int32_t pixel_bytes,
                     int32_t wx, int32_t wy, int32_t strength) {
  if (n <= 0) return;
  HWY_DYNAMIC_DISPATCH(MotionPassRowTarget)
  (f0, f1, b0, b1, centre, out, n, pixel_bytes, wx, wy, strength);
}

}  // namespace motion_blend
#endif  // HWY_ONCE
