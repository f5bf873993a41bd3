// The resampler's vertical passes; see ResampleKernels.h. This file is
// compiled once per processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "app/effects/image/ResampleKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

#include "app/effects/image/ResampleKernels.h"

HWY_BEFORE_NAMESPACE();
namespace fximage::resample_kernels {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DU = hn::ScalableTag<uint32_t>;
using DI = hn::RebindToSigned<DU>;
using D16 = hn::Rebind<int16_t, DI>;
using VU = hn::Vec<DU>;
using VI = hn::Vec<DI>;

void BilinearRowsTarget(const uint32_t* upper, const uint32_t* lower, int32_t fy,
                        const LaneShape& shape, int32_t x0, int32_t x1, uint32_t* out) {
  const DU du;
  const DI di;
  const auto n = int32_t(hn::Lanes(du));
  const VU mask = hn::Set(du, shape.mask);
  const VI f = hn::Set(di, fy);
  int32_t x = x0;
  // Lane differences are below 2^10 and fy below 2^16: the products stay
  // within 32 bits.
  for (; x + n <= x1; x += n) {
    const VU u = hn::LoadU(du, upper + x), d = hn::LoadU(du, lower + x);
    VU word = hn::Zero(du);
    for (int l = 0; l < shape.lanes; ++l) {
      const int s = shape.shifts[l];
      const VI a = hn::BitCast(di, hn::And(hn::ShiftRightSame(u, s), mask));
      const VI b = hn::BitCast(di, hn::And(hn::ShiftRightSame(d, s), mask));
      const VI v = hn::Add(a, hn::ShiftRight<16>(hn::Mul(hn::Sub(b, a), f)));
      word = hn::Or(word, hn::ShiftLeftSame(hn::BitCast(du, v), s));
    }
    hn::StoreU(word, du, out + x);
  }
  bilinear_rows_scalar(upper, lower, fy, shape, x, x1, out);
}

void CubicRowsTarget(const CubicRows& rows, const int16_t* weights, const LaneShape& shape,
                     int32_t x0, int32_t x1, uint32_t* out) {
  const DU du;
  const DI di;
  const D16 d16;
  const auto n = int32_t(hn::Lanes(di));
  const VI w0 = hn::Set(di, weights[0]), w1 = hn::Set(di, weights[1]);
  const VI w2 = hn::Set(di, weights[2]), w3 = hn::Set(di, weights[3]);
  const VI half = hn::Set(di, 131072), zero = hn::Zero(di);
  const VI top = hn::Set(di, int32_t(shape.mask));
  int32_t x = x0;
  for (; x + n <= x1; x += n) {
    VU word = hn::Zero(du);
    for (int l = 0; l < shape.lanes; ++l) {
      const int16_t* const* r = rows.rings[l];
      const auto tap = [&](int k) { return hn::PromoteTo(di, hn::LoadU(d16, r[k] + x)); };
      // Whole numbers well within 32 bits (see the scalar form): the
      // order of the sums cannot change them.
      const VI sum = hn::Add(hn::Add(hn::Mul(w0, tap(0)), hn::Mul(w1, tap(1))),
                             hn::Add(hn::Mul(w2, tap(2)), hn::Mul(w3, tap(3))));
      const VI v = hn::Min(hn::Max(hn::ShiftRight<18>(hn::Add(sum, half)), zero), top);
      word = hn::Or(word, hn::ShiftLeftSame(hn::BitCast(du, v), shape.shifts[l]));
    }
    hn::StoreU(word, du, out + x);
  }
  cubic_rows_scalar(rows, weights, shape, x, x1, out);
}

void CubicAcrossTarget(const CubicAcross& pass, const LaneShape& shape, int32_t x0, int32_t x1) {
  const DU du;
  const DI di;
  const D16 d16;
  const auto n = int32_t(hn::Lanes(di));
  const VU mask = hn::Set(du, shape.mask);
  const auto* words = reinterpret_cast<const int32_t*>(pass.src);
  int32_t x = x0;
  for (; x + n <= x1; x += n) {
    const VI tap = hn::LoadU(di, pass.taps + x);
    VU g[4];
    VI w[4];
    for (int k = 0; k < 4; ++k) {
      g[k] = hn::BitCast(du, hn::GatherIndex(di, words, hn::Add(tap, hn::Set(di, k))));
      w[k] = hn::PromoteTo(di, hn::LoadU(d16, pass.weights[k] + x));
    }
    for (int l = 0; l < shape.lanes; ++l) {
      const int s = shape.shifts[l];
      const auto lane = [&](int k) {
        return hn::Mul(w[k], hn::BitCast(di, hn::And(hn::ShiftRightSame(g[k], s), mask)));
      };
      // Whole numbers within 24 bits: the order of the sums cannot change
      // them, and the filtered value fits 16 bits, so the narrowing keeps it.
      const VI sum = hn::Add(hn::Add(lane(0), lane(1)), hn::Add(lane(2), lane(3)));
      hn::StoreU(hn::DemoteTo(d16, hn::ShiftRight<8>(sum)), d16, pass.h[l] + x);
    }
  }
  cubic_across_scalar(pass, shape, x, x1);
}

void BoxAcrossBytesTarget(const BoxAcross& pass, const LaneShape& shape, int32_t x0, int32_t x1) {
  const DU du;
  const DI di;
  const auto n = int32_t(hn::Lanes(di));
  const auto* words = reinterpret_cast<const int32_t*>(pass.src);
  const VU ff = hn::Set(du, 0xFF), pairs = hn::Set(du, 0x00FF00FFu), low = hn::Set(du, 0xFFFF);
  const VU half = hn::Set(du, 0x8000), inverse = hn::Set(du, uint32_t(pass.inverse));
  const VI one = hn::Set(di, 1), last = hn::Set(di, pass.sc);
  int32_t x = x0;
  for (; x + n <= x1; x += n) {
    const VI first = hn::LoadU(di, pass.spans[0] + x), stop = hn::LoadU(di, pass.spans[1] + x);
    const VU head = hn::BitCast(du, hn::LoadU(di, pass.spans[2] + x));
    const VU tail = hn::BitCast(du, hn::LoadU(di, pass.spans[3] + x));
    const auto single = hn::Not(hn::Lt(first, stop));
    const VU g_first = hn::BitCast(du, hn::GatherIndex(di, words, hn::Min(first, last)));
    const VU g_stop = hn::BitCast(du, hn::GatherIndex(di, words, hn::Min(stop, last)));
    // Two lanes at a time in 16-bit fields: each holds 255 bytes.
    const int32_t longest = hn::GetLane(hn::MaxOfLanes(di, hn::Sub(stop, first)));
    VU even = hn::Zero(du), odd = hn::Zero(du);
    VI at = hn::Add(first, one);
    for (int32_t i = 1; i < longest; ++i, at = hn::Add(at, one)) {
      const auto inside = hn::Lt(at, stop);
      const VU g =
          hn::IfThenElseZero(hn::RebindMask(du, inside),
                             hn::BitCast(du, hn::GatherIndex(di, words, hn::Min(at, last))));
      even = hn::Add(even, hn::And(g, pairs));
      odd = hn::Add(odd, hn::And(hn::ShiftRight<8>(g), pairs));
    }
    for (int l = 0; l < shape.lanes; ++l) {
      const int s = shape.shifts[l];
      const VU fields = s == 0 || s == 16 ? even : odd;
      const VU inner = s < 16 ? hn::And(fields, low) : hn::ShiftRight<16>(fields);
      const VU a = hn::And(hn::ShiftRightSame(g_first, s), ff);
      const VU b = hn::And(hn::ShiftRightSame(g_stop, s), ff);
      const VU q = hn::Add(
          inner, hn::ShiftRight<16>(hn::Add(hn::Add(hn::Mul(head, a), hn::Mul(tail, b)), half)));
      const VU mean = hn::ShiftRight<16>(hn::Add(hn::Mul(q, inverse), half));
      const VU v = hn::IfThenElse(hn::RebindMask(du, single), a, mean);
      hn::StoreU(hn::BitCast(di, v), di, pass.out[l] + x);
    }
  }
  box_across_bytes_scalar(pass, shape, x, x1);
}

}  // namespace HWY_NAMESPACE
}  // namespace fximage::resample_kernels
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace fximage::resample_kernels {

HWY_EXPORT(BilinearRowsTarget);
HWY_EXPORT(CubicRowsTarget);
HWY_EXPORT(CubicAcrossTarget);
HWY_EXPORT(BoxAcrossBytesTarget);

void bilinear_rows_scalar(const uint32_t* upper, const uint32_t* lower, int32_t fy,
                          const LaneShape& shape, int32_t x0, int32_t x1, uint32_t* out) {
  for (int32_t x = x0; x < x1; ++x) {
    uint32_t word = 0;
    for (int l = 0; l < shape.lanes; ++l) {
      const int s = shape.shifts[l];
      const auto a = int32_t((upper[x] >> s) & shape.mask);
      const auto b = int32_t((lower[x] >> s) & shape.mask);
      word |= uint32_t(a + (((b - a) * fy) >> 16)) << s;
    }
    out[x] = word;
  }
}

void bilinear_rows(const uint32_t* upper, const uint32_t* lower, int32_t fy, const LaneShape& shape,
                   int32_t x0, int32_t x1, uint32_t* out) {
  if (x1 <= x0) return;
  HWY_DYNAMIC_DISPATCH(BilinearRowsTarget)(upper, lower, fy, shape, x0, x1, out);
}

void cubic_rows_scalar(const CubicRows& rows, const int16_t* weights, const LaneShape& shape,
                       int32_t x0, int32_t x1, uint32_t* out) {
  for (int32_t x = x0; x < x1; ++x) {
    uint32_t word = 0;
    for (int l = 0; l < shape.lanes; ++l) {
      const int16_t* const* r = rows.rings[l];
      // Within 32 bits: the weights' magnitudes sum to at most 9216 and a
      // filtered byte is at most about 9180 either way.
      const int32_t v = (weights[0] * r[0][x] + weights[1] * r[1][x] + weights[2] * r[2][x] +
                         weights[3] * r[3][x] + 131072) >>
                        18;
      word |= uint32_t(std::clamp<int32_t>(v, 0, int32_t(shape.mask))) << shape.shifts[l];
    }
    out[x] = word;
  }
}

void cubic_rows(const CubicRows& rows, const int16_t* weights, const LaneShape& shape, int32_t x0,
                int32_t x1, uint32_t* out) {
  if (x1 <= x0) return;
  HWY_DYNAMIC_DISPATCH(CubicRowsTarget)(rows, weights, shape, x0, x1, out);
}

void cubic_across_scalar(const CubicAcross& pass, const LaneShape& shape, int32_t x0, int32_t x1) {
  for (int32_t x = x0; x < x1; ++x) {
    const uint32_t* t = pass.src + pass.taps[x];
    const int32_t w0 = pass.weights[0][x], w1 = pass.weights[1][x];
    const int32_t w2 = pass.weights[2][x], w3 = pass.weights[3][x];
    for (int l = 0; l < shape.lanes; ++l) {
      const int s = shape.shifts[l];
      const auto g = [&](int k) { return int32_t((t[k] >> s) & shape.mask); };
      pass.h[l][x] = int16_t((w0 * g(0) + w1 * g(1) + w2 * g(2) + w3 * g(3)) >> 8);
    }
  }
}

void cubic_across(const CubicAcross& pass, const LaneShape& shape, int32_t x0, int32_t x1) {
  if (x1 <= x0) return;
  HWY_DYNAMIC_DISPATCH(CubicAcrossTarget)(pass, shape, x0, x1);
}

void box_across_bytes_scalar(const BoxAcross& pass, const LaneShape& shape, int32_t x0,
                             int32_t x1) {
  for (int32_t x = x0; x < x1; ++x) {
    const int32_t first = pass.spans[0][x], stop = pass.spans[1][x];
    for (int l = 0; l < shape.lanes; ++l) {
      const int s = shape.shifts[l];
      const auto g = [&](int32_t i) { return int64_t((pass.src[i] >> s) & 0xFF); };
      if (first >= stop) {
        pass.out[l][x] = int32_t(g(std::min(first, pass.sc)));
        continue;
      }
      int64_t inner = 0;
      for (int32_t i = first + 1; i < stop; ++i) inner += g(i);
      const int64_t q =
          inner + ((pass.spans[2][x] * g(first) + pass.spans[3][x] * g(stop) + 0x8000) >> 16);
      pass.out[l][x] = int32_t((q * pass.inverse + 0x8000) >> 16);
    }
  }
}

void box_across_bytes(const BoxAcross& pass, const LaneShape& shape, int32_t x0, int32_t x1) {
  if (x1 <= x0) return;
  HWY_DYNAMIC_DISPATCH(BoxAcrossBytesTarget)(pass, shape, x0, x1);
}

}  // namespace fximage::resample_kernels
#endif  // HWY_ONCE
