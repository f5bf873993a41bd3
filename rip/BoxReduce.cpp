// Box reduction rows; see rip/BoxReduce.h. This file is compiled once per
// processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rip/BoxReduce.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "rip/BoxReduce.h"

HWY_BEFORE_NAMESPACE();
namespace box_reduce {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DU = hn::ScalableTag<uint32_t>;
using DI = hn::RebindToSigned<DU>;
using DF = hn::Rebind<float, DU>;
using VU = hn::Vec<DU>;

// num / den truncated, for num < 2^24, 1 <= den and a quotient below 2^8
// (every division here: a mean of bytes). The float quotient is within one
// of the true one; one correction step makes it exact, and the products of
// the check stay below 2^25.
HWY_INLINE VU DivideExact(DU du, VU num, VU den) {
  const DI di;
  const DF df;
  // Every value is below 2^25: signed lanes compare them.
  const auto n = hn::BitCast(di, num);
  const auto d = hn::BitCast(di, den);
  auto q = hn::ConvertTo(di, hn::Div(hn::ConvertTo(df, n), hn::ConvertTo(df, d)));  // truncates
  const auto one = hn::Set(di, 1);
  // q + 1 when (q + 1) den <= num; q - 1 when q den > num.
  q = hn::IfThenElse(hn::Gt(hn::Mul(hn::Add(q, one), d), n), q, hn::Add(q, one));
  q = hn::IfThenElse(hn::Gt(hn::Mul(q, d), n), hn::Sub(q, one), q);
  return hn::BitCast(du, q);
}

void ReduceRowTarget(const uint32_t* const* rows, int32_t n, int32_t x0, int32_t count,
                     bool ignore_transparency, uint32_t* out) {
  const DU du;
  const DI di;
  const size_t N = hn::Lanes(du);
  const VU ff = hn::Set(du, 0xFF);
  const VU cells = hn::Set(du, uint32_t(n * n));
  const VU half_cells = hn::Set(du, uint32_t(n * n / 2));
  // Lane l reads columns x0 + (i + l) n + k.
  const auto lane_step = hn::Mul(hn::Iota(di, 0), hn::Set(di, n));
  int32_t i = 0;
  for (;; i += int32_t(N)) {
    if (i + int32_t(N) > count) {
      // The last vector ends at the last output (writing some twice, with
      // the same bytes); a row shorter than a vector goes pixel by pixel.
      if (i == count || count < int32_t(N)) break;
      i = count - int32_t(N);
    }
    VU sw = hn::Zero(du), sr = sw, sg = sw, sb = sw, st = sw;
    const auto base = hn::Add(lane_step, hn::Set(di, x0 + i * n));
    auto add = [&](VU p) {
      const VU t = hn::ShiftRight<24>(p);
      const VU w = ignore_transparency ? ff : hn::Sub(ff, t);
      sw = hn::Add(sw, w);
      sr = hn::Add(sr, hn::Mul(w, hn::And(hn::ShiftRight<16>(p), ff)));
      sg = hn::Add(sg, hn::Mul(w, hn::And(hn::ShiftRight<8>(p), ff)));
      sb = hn::Add(sb, hn::Mul(w, hn::And(p, ff)));
      st = hn::Add(st, t);
    };
#if HWY_TARGET != HWY_SCALAR
    if (n == 2) {
      // 2 x 2 blocks (half size, the common case): two loads a row, split
      // into the even and odd columns.
      for (int32_t j = 0; j < 2; ++j) {
        const uint32_t* from = rows[j] + x0 + i * 2;
        const VU lo = hn::LoadU(du, from), hi = hn::LoadU(du, from + N);
        add(hn::ConcatEven(du, hi, lo));
        add(hn::ConcatOdd(du, hi, lo));
      }
    } else
#endif
    {
      for (int32_t j = 0; j < n; ++j)
        for (int32_t k = 0; k < n; ++k)
          add(hn::GatherIndex(du, rows[j], hn::Add(base, hn::Set(di, k))));
    }
    const auto empty = hn::Eq(sw, hn::Zero(du));
    const VU den = hn::IfThenElse(empty, hn::Set(du, 1), sw);
    const VU h = hn::ShiftRight<1>(sw);
    const VU a = DivideExact(du, hn::Add(st, half_cells), cells);
    const VU r = DivideExact(du, hn::Add(sr, h), den);
    const VU g = DivideExact(du, hn::Add(sg, h), den);
    const VU b = DivideExact(du, hn::Add(sb, h), den);
    const VU px =
        hn::Or(hn::Or(hn::ShiftLeft<24>(a), hn::ShiftLeft<16>(r)), hn::Or(hn::ShiftLeft<8>(g), b));
    hn::StoreU(hn::IfThenElse(empty, hn::Set(du, 0xFFFFFFFFu), px), du, out + i);
    if (i + int32_t(N) == count) return;
  }
  for (; i < count; ++i) out[i] = reduce_block(rows, n, x0 + i * n, ignore_transparency);
}

}  // namespace HWY_NAMESPACE
}  // namespace box_reduce
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace box_reduce {

HWY_EXPORT(ReduceRowTarget);

uint32_t reduce_block(const uint32_t* const* rows, int32_t n, int32_t x, bool ignore_transparency) {
  uint32_t sum_w = 0, sum_r = 0, sum_g = 0, sum_b = 0, sum_t = 0;
  for (int32_t j = 0; j < n; ++j) {
    const uint32_t* row = rows[j] + x;
    for (int32_t k = 0; k < n; ++k) {
      const uint32_t p = row[k];
      const uint32_t t = p >> 24;
      const uint32_t w = ignore_transparency ? 255u : 255u - t;
      sum_w += w;
      sum_r += w * ((p >> 16) & 0xFF);
      sum_g += w * ((p >> 8) & 0xFF);
      sum_b += w * (p & 0xFF);
      sum_t += t;
    }
  }
  if (sum_w == 0) return 0xFFFFFFFFu;
  const uint32_t cells = uint32_t(n * n);
  const uint32_t h = sum_w / 2;
  return (((sum_t + cells / 2) / cells) << 24) | (((sum_r + h) / sum_w) << 16) |
         (((sum_g + h) / sum_w) << 8) | ((sum_b + h) / sum_w);
}

void reduce_row_scalar(const uint32_t* const* rows, int32_t n, int32_t x0, int32_t count,
                       bool ignore_transparency, uint32_t* out) {
  for (int32_t i = 0; i < count; ++i)
    out[i] = reduce_block(rows, n, x0 + i * n, ignore_transparency);
}

void reduce_row(const uint32_t* const* rows, int32_t n, int32_t x0, int32_t count,
                bool ignore_transparency, uint32_t* out) {
  if (count <= 0) return;
  HWY_DYNAMIC_DISPATCH(ReduceRowTarget)(rows, n, x0, count, ignore_transparency, out);
}

}  // namespace box_reduce
#endif  // HWY_ONCE
