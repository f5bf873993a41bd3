// Zoom Blur's sample sums; see ZoomSamples.h. This file is compiled once per
// processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "app/effects/image/ZoomSamples.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <limits>

#include "app/effects/image/ZoomSamples.h"

HWY_BEFORE_NAMESPACE();
namespace fximage::zoom_samples {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DI = hn::ScalableTag<int32_t>;
using VI = hn::Vec<DI>;

// The channel at `shift` of gathered words, whole.
template <int Shift>
HWY_INLINE VI Channel(VI v) {
  const DI d;
  return hn::And(hn::ShiftRight<Shift>(v), hn::Set(d, 0xFF));
}

template <bool Round, int Shift>
HWY_INLINE VI Lerp(VI t0, VI t1, VI b0, VI b1, VI wx, VI wy) {
  const DI d;
  const VI h = hn::Set(d, Round ? 1024 : 0), hh = hn::Set(d, Round ? 16384 : 0);
  const VI ct0 = Channel<Shift>(t0), ct1 = Channel<Shift>(t1);
  const VI l =
      hn::Add(hn::ShiftLeft<4>(ct0),
              hn::ShiftRight<11>(hn::Add(hn::Mul(hn::Sub(Channel<Shift>(b0), ct0), wy), h)));
  const VI r =
      hn::Add(hn::ShiftLeft<4>(ct1),
              hn::ShiftRight<11>(hn::Add(hn::Mul(hn::Sub(Channel<Shift>(b1), ct1), wy), h)));
  return hn::Add(l, hn::ShiftRight<15>(hn::Add(hn::Mul(hn::Sub(r, l), wx), hh)));
}

// Positions and steps as 32-bit words: every position of the segment fits,
// so the wrapping sums of the lanes are the positions themselves.
template <Kind K>
HWY_INLINE void SumsOf(const Plane& plane, uint32_t x0, uint32_t y0, uint32_t sx, uint32_t sy,
                       int32_t n, Sums* out) {
  const DI d;
  const hn::RebindToUnsigned<DI> du;
  const auto N = int32_t(hn::Lanes(d));
  const auto* base = reinterpret_cast<const int32_t*>(plane.pixels);
  const VI zero = hn::Zero(d);
  const VI max_x = hn::Set(d, int32_t(int64_t(plane.width) * 65536 - 0x10001));
  const VI max_y = hn::Set(d, int32_t(int64_t(plane.height) * 65536 - 0x10001));
  const VI last_x = hn::Set(d, plane.width - 1), last_y = hn::Set(d, plane.height - 1);
  const VI width = hn::Set(d, plane.width), one = hn::Set(d, 1), low = hn::Set(d, 0xFFFF);
  const auto lanes = hn::Iota(du, 0);
  auto px = hn::Add(hn::Set(du, x0), hn::Mul(lanes, hn::Set(du, sx)));
  auto py = hn::Add(hn::Set(du, y0), hn::Mul(lanes, hn::Set(du, sy)));
  const auto step_x = hn::Set(du, sx * uint32_t(N)), step_y = hn::Set(du, sy * uint32_t(N));
  VI ar = zero, ag = zero, ab = zero, at = zero;
  for (int32_t k = 0; k < n; k += N) {
    const VI x = hn::Max(hn::Min(hn::BitCast(d, px), max_x), zero);
    const VI y = hn::Max(hn::Min(hn::BitCast(d, py), max_y), zero);
    px = hn::Add(px, step_x);
    py = hn::Add(py, step_y);
    const VI X = hn::ShiftRight<16>(x), Y = hn::ShiftRight<16>(y);
    const VI X1 = hn::Min(hn::Add(X, one), last_x), Y1 = hn::Min(hn::Add(Y, one), last_y);
    const VI wx = hn::ShiftRight<1>(hn::And(x, low)), wy = hn::ShiftRight<1>(hn::And(y, low));
    const VI top = hn::Mul(Y, width), bottom = hn::Mul(Y1, width);
    const VI t0 = hn::GatherIndex(d, base, hn::Add(top, X));
    const VI t1 = hn::GatherIndex(d, base, hn::Add(top, X1));
    const VI b0 = hn::GatherIndex(d, base, hn::Add(bottom, X));
    const VI b1 = hn::GatherIndex(d, base, hn::Add(bottom, X1));
    const auto live = hn::FirstN(d, size_t(n - k));
    if constexpr (K == Kind::kColour) {
      ar = hn::Add(ar, hn::IfThenElseZero(live, Lerp<false, 16>(t0, t1, b0, b1, wx, wy)));
      ag = hn::Add(ag, hn::IfThenElseZero(live, Lerp<false, 8>(t0, t1, b0, b1, wx, wy)));
      ab = hn::Add(ab, hn::IfThenElseZero(live, Lerp<false, 0>(t0, t1, b0, b1, wx, wy)));
    } else if constexpr (K == Kind::kTransparency) {
      at = hn::Add(at, hn::IfThenElseZero(live, Lerp<true, 24>(t0, t1, b0, b1, wx, wy)));
    } else {
      const VI t = Lerp<true, 24>(t0, t1, b0, b1, wx, wy);
      const VI weight =
          hn::IfThenElseZero(live, K == Kind::kOpacity ? t : hn::Sub(hn::Set(d, 4080), t));
      const VI half = hn::Set(d, 2048);
      const auto weigh = [&](VI c) {
        return hn::ShiftRight<12>(hn::Add(hn::Mul(c, weight), half));
      };
      // A lane out of the segment weighs 0 and adds (0 + 2048) >> 12 = 0.
      ar = hn::Add(ar, weigh(Lerp<true, 16>(t0, t1, b0, b1, wx, wy)));
      ag = hn::Add(ag, weigh(Lerp<true, 8>(t0, t1, b0, b1, wx, wy)));
      ab = hn::Add(ab, weigh(Lerp<true, 0>(t0, t1, b0, b1, wx, wy)));
      at = hn::Add(at, weight);
    }
  }
  // Each lane's sum is below 120 x 4080, far inside 32 bits.
  out->r = hn::GetLane(hn::SumOfLanes(d, ar));
  out->g = hn::GetLane(hn::SumOfLanes(d, ag));
  out->b = hn::GetLane(hn::SumOfLanes(d, ab));
  out->t = hn::GetLane(hn::SumOfLanes(d, at));
}

void ZoomSumsTarget(const Plane& plane, Kind kind, uint32_t x0, uint32_t y0, uint32_t sx,
                    uint32_t sy, int32_t n, Sums* out) {
  switch (kind) {
    case Kind::kColour:
      return SumsOf<Kind::kColour>(plane, x0, y0, sx, sy, n, out);
    case Kind::kTransparency:
      return SumsOf<Kind::kTransparency>(plane, x0, y0, sx, sy, n, out);
    case Kind::kOpacity:
      return SumsOf<Kind::kOpacity>(plane, x0, y0, sx, sy, n, out);
    case Kind::kClearness:
      return SumsOf<Kind::kClearness>(plane, x0, y0, sx, sy, n, out);
  }
}

}  // namespace HWY_NAMESPACE
}  // namespace fximage::zoom_samples
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace fximage::zoom_samples {

HWY_EXPORT(ZoomSumsTarget);

namespace {

Sample sample_at(const Plane& plane, int64_t x, int64_t y, bool round) {
  const int64_t max_x = int64_t(plane.width) * 65536 - 0x10001;
  const int64_t max_y = int64_t(plane.height) * 65536 - 0x10001;
  const int64_t sx = std::max<int64_t>(std::min(x, max_x), 0);
  const int64_t sy = std::max<int64_t>(std::min(y, max_y), 0);
  const auto X = int32_t(sx >> 16), Y = int32_t(sy >> 16);
  const int32_t X1 = std::min(X + 1, plane.width - 1), Y1 = std::min(Y + 1, plane.height - 1);
  const auto wx = int32_t((uint32_t(sx) & 0xFFFF) >> 1);
  const auto wy = int32_t((uint32_t(sy) & 0xFFFF) >> 1);
  const uint32_t* top = plane.pixels + size_t(Y) * size_t(plane.width);
  const uint32_t* bottom = plane.pixels + size_t(Y1) * size_t(plane.width);
  const uint32_t t0 = top[X], t1 = top[X1], b0 = bottom[X], b1 = bottom[X1];
  const auto lerp = [&](int s) {
    const auto ch = [s](uint32_t v) { return int32_t((v >> s) & 0xFF); };
    const int32_t h = round ? 1024 : 0, hh = round ? 16384 : 0;
    const int32_t l = ch(t0) * 16 + (((ch(b0) - ch(t0)) * wy + h) >> 11);
    const int32_t r = ch(t1) * 16 + (((ch(b1) - ch(t1)) * wy + h) >> 11);
    return l + (((r - l) * wx + hh) >> 15);
  };
  return Sample{lerp(16), lerp(8), lerp(0), round ? lerp(24) : 0};
}

bool fits(int64_t v) {
  return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

}  // namespace

Sums zoom_sums_scalar(const Plane& plane, Kind kind, const Segment& s) {
  return sum_segment(
      kind, s, [&](int64_t x, int64_t y, bool round) { return sample_at(plane, x, y, round); });
}

Sums zoom_sums(const Plane& plane, Kind kind, const Segment& s) {
  if (s.n <= 0) return Sums{};
  // A segment far outside the picture (a far centre) keeps the 64-bit form.
  const int64_t ex = s.x + (s.n - 1) * s.sx, ey = s.y + (s.n - 1) * s.sy;
  if (!fits(s.x) || !fits(s.y) || !fits(ex) || !fits(ey)) return zoom_sums_scalar(plane, kind, s);
  Sums out;
  HWY_DYNAMIC_DISPATCH(ZoomSumsTarget)
  (plane, kind, uint32_t(s.x), uint32_t(s.y), uint32_t(uint64_t(s.sx)), uint32_t(uint64_t(s.sy)),
   s.n, &out);
  return out;
}

}  // namespace fximage::zoom_samples
#endif  // HWY_ONCE
