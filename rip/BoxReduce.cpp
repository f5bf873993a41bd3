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

using VF = hn::Vec<DF>;

// num / den truncated, for whole numbers num < 2^24 and 1 <= den < 2^16
// (every division here: a mean of bytes, so the quotient is below 2^8).
// Both are exact in floats and the division is correctly rounded: a quotient
// that is not whole lies at least 1 / den below the next whole number, more
// than a unit in the last place of any float below 2^8 (2^-16), so rounding
// never reaches it and the conversion's truncation gives the floor.
HWY_INLINE VU DivideExact(VF num, VF den) {
  const hn::RebindToSigned<DU> di;
  const DU du;
  return hn::BitCast(du, hn::ConvertTo(di, hn::Div(num, den)));
}

void ReduceRowTarget(const uint32_t* const* rows, int32_t n, int32_t x0, int32_t count,
                     bool ignore_transparency, uint32_t* out) {
  const DU du;
  const DI di;
  const DF df;
  const size_t N = hn::Lanes(du);
  const VU ff = hn::Set(du, 0xFF);
  const VF ff_f = hn::Set(df, 255.0f);
  const VF cells = hn::Set(df, float(n * n));
  const VF half_cells = hn::Set(df, float(n * n / 2));
  const VF half = hn::Set(df, 0.5f);
  auto to_float = [&](VU v) { return hn::ConvertTo(df, hn::BitCast(di, v)); };
  // With every weight 255 (transparency ignored) W = 255 c and W / 2 =
  // 255 c / 2 for an even number of cells c, so each channel's
  // (255 sum + W / 2) / W is (sum + c / 2) / c: for c a power of two, a
  // shift, as is the top byte's (sum t + c / 2) / c.
  const bool shift_mean = ignore_transparency && (n & (n - 1)) == 0;
  const int cells_shift = shift_mean ? 2 * __builtin_ctz(uint32_t(n)) : 0;
  const VU half_cells_u = hn::Set(du, uint32_t(n * n / 2));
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
    // The sums in floats: whole numbers below 2^24, so exact.
    VF sw = hn::Zero(df), sr = sw, sg = sw, sb = sw, st = sw;
    // Where every weight is 255 and the cells are a power of two, the plain
    // channel sums (whole numbers) and a shift.
    VU pr = hn::Zero(du), pg = pr, pb = pr, pt = pr;
    const auto base = hn::Add(lane_step, hn::Set(di, x0 + i * n));
    auto add = [&](VU p) {
      if (shift_mean) {
        pr = hn::Add(pr, hn::And(hn::ShiftRight<16>(p), ff));
        pg = hn::Add(pg, hn::And(hn::ShiftRight<8>(p), ff));
        pb = hn::Add(pb, hn::And(p, ff));
        pt = hn::Add(pt, hn::ShiftRight<24>(p));
        return;
      }
      const VF t = to_float(hn::ShiftRight<24>(p));
      const VF w = ignore_transparency ? ff_f : hn::Sub(ff_f, t);
      sw = hn::Add(sw, w);
      // Products and sums are whole and below 2^24: fused or not, exact.
      sr = hn::MulAdd(w, to_float(hn::And(hn::ShiftRight<16>(p), ff)), sr);
      sg = hn::MulAdd(w, to_float(hn::And(hn::ShiftRight<8>(p), ff)), sg);
      sb = hn::MulAdd(w, to_float(hn::And(p, ff)), sb);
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
    if (shift_mean) {
      const VU r = hn::ShiftRightSame(hn::Add(pr, half_cells_u), cells_shift);
      const VU g = hn::ShiftRightSame(hn::Add(pg, half_cells_u), cells_shift);
      const VU b = hn::ShiftRightSame(hn::Add(pb, half_cells_u), cells_shift);
      const VU a = hn::ShiftRightSame(hn::Add(pt, half_cells_u), cells_shift);
      hn::StoreU(hn::Or(hn::Or(hn::ShiftLeft<24>(a), hn::ShiftLeft<16>(r)),
                        hn::Or(hn::ShiftLeft<8>(g), b)),
                 du, out + i);
      if (i + int32_t(N) == count) return;
      continue;
    }
    const auto empty = hn::Eq(sw, hn::Zero(df));
    const VF den = hn::IfThenElse(empty, hn::Set(df, 1.0f), sw);
    const VF h = hn::Floor(hn::Mul(sw, half));  // sum_w / 2, truncated
    const VU a = DivideExact(hn::Add(st, half_cells), cells);
    const VU r = DivideExact(hn::Add(sr, h), den);
    const VU g = DivideExact(hn::Add(sg, h), den);
    const VU b = DivideExact(hn::Add(sb, h), den);
    const VU px =
        hn::Or(hn::Or(hn::ShiftLeft<24>(a), hn::ShiftLeft<16>(r)), hn::Or(hn::ShiftLeft<8>(g), b));
    hn::StoreU(hn::IfThenElse(hn::RebindMask(du, empty), hn::Set(du, 0xFFFFFFFFu), px), du,
               out + i);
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
