// Box reduction rows; see rip/BoxReduce.h. This file is compiled once per
// processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rip/BoxReduce.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>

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
#if HWY_TARGET != HWY_SCALAR
using D16 = hn::Repartition<uint16_t, DU>;
using V16 = hn::Vec<D16>;
#endif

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

// How a block's means are formed: transparency-weighted; with every weight
// 255 (transparency ignored); or, with every weight 255 and the cells a
// power of two, by a shift. With every weight 255, W = 255 c and W / 2 =
// 255 c / 2 for an even number of cells c, so each channel's (255 sum +
// W / 2) / W is (sum + c / 2) / c: for c a power of two, a shift, as is the
// top byte's (sum t + c / 2) / c.
enum class Mean { kWeighted, kEqualWeights, kShift };

// The sums of one vector of blocks, held in registers by the loops.
template <Mean M>
struct BlockSums {
  DU du;
  DI di;
  DF df;
  VF sw, sr, sg, sb, st;
  VU pw, pr, pg, pb, pt;

  HWY_INLINE BlockSums() {
    sw = sr = sg = sb = st = hn::Zero(df);
    pw = pr = pg = pb = pt = hn::Zero(du);
  }

  HWY_INLINE VF to_float(VU v) const { return hn::ConvertTo(df, hn::BitCast(di, v)); }

#if HWY_TARGET != HWY_SCALAR
  // Lane k: the products of a's and b's 16-bit words 2k and 2k + 1, summed
  // (every word below 2^15, so signed multiplies serve).
  HWY_INLINE VU pair_products(V16 a, V16 b) const {
    const hn::Repartition<int16_t, DU> di16;
    auto odd = hn::Zero(di);
    const auto even = hn::ReorderWidenMulAccumulate(di, hn::BitCast(di16, a), hn::BitCast(di16, b),
                                                    hn::Zero(di), odd);
    return hn::BitCast(du, hn::RearrangeToOddPlusEven(even, odd));
  }

  // The two rows of 2 x 2 blocks, lane k the block's two pixels of a row as
  // 16-bit words: `bg` holds each pixel's low word (blue, green), `rt` its
  // high word (red, transparency), the left pixel's in the lane's lower
  // half. Two products and their sum take one multiply-add of words, where
  // add() takes one multiply and one add for each; without weights the two
  // rows' words are added first (each sum below 2^9).
  HWY_INLINE void add_pair_rows(V16 bg0, V16 rt0, V16 bg1, V16 rt1) {
    static_assert(M != Mean::kEqualWeights, "pairs of words are summed for the other means only");
    const D16 d16;
    const V16 ff = hn::Set(d16, 0xFF), one = hn::Set(d16, 1);
    if constexpr (M == Mean::kWeighted) {
      const V16 t0 = hn::ShiftRight<8>(rt0), t1 = hn::ShiftRight<8>(rt1);
      const VU ts = pair_products(hn::Add(t0, t1), one);
      pt = hn::Add(pt, ts);
      pw = hn::Add(pw, hn::Sub(hn::Set(du, 4 * 255), ts));
      auto weighted_row = [&](V16 bg, V16 rt, V16 t) {
        const V16 w = hn::Sub(ff, t);
        pr = hn::Add(pr, pair_products(hn::And(rt, ff), w));
        pg = hn::Add(pg, pair_products(hn::ShiftRight<8>(bg), w));
        pb = hn::Add(pb, pair_products(hn::And(bg, ff), w));
      };
      weighted_row(bg0, rt0, t0);
      weighted_row(bg1, rt1, t1);
    } else {
      pt = hn::Add(pt, pair_products(hn::Add(hn::ShiftRight<8>(rt0), hn::ShiftRight<8>(rt1)), one));
      pr = hn::Add(pr, pair_products(hn::Add(hn::And(rt0, ff), hn::And(rt1, ff)), one));
      pg = hn::Add(pg, pair_products(hn::Add(hn::ShiftRight<8>(bg0), hn::ShiftRight<8>(bg1)), one));
      pb = hn::Add(pb, pair_products(hn::Add(hn::And(bg0, ff), hn::And(bg1, ff)), one));
    }
  }

  // The same for blocks whose left pixels are `left` and right pixels
  // `right`, lane by lane, in the two rows.
  HWY_INLINE void add_pairs(VU left0, VU right0, VU left1, VU right1) {
    const D16 d16;
    auto low_words = [&](VU left, VU right) {
      return hn::OddEven(hn::BitCast(d16, hn::ShiftLeft<16>(right)), hn::BitCast(d16, left));
    };
    auto high_words = [&](VU left, VU right) {
      return hn::OddEven(hn::BitCast(d16, right), hn::BitCast(d16, hn::ShiftRight<16>(left)));
    };
    add_pair_rows(low_words(left0, right0), high_words(left0, right0), low_words(left1, right1),
                  high_words(left1, right1));
  }
#endif

  HWY_INLINE void add(VU p) {
    const VU ff = hn::Set(du, 0xFF);
    if constexpr (M == Mean::kWeighted) {
      // Whole-number sums in 32-bit lanes: each product of a weight and a
      // channel is below 2^16, so the 16-bit multiply of the lanes' low
      // halves (their high halves are 0) is the product; the sums are
      // below 2^24 and turned to floats once, in means().
      const VU t = hn::ShiftRight<24>(p);
      const VU w = hn::Sub(ff, t);
      auto times_w = [&](VU c) {
#if HWY_TARGET == HWY_SCALAR
        return hn::Mul(c, w);
#else
        const hn::Repartition<uint16_t, DU> d16;
        return hn::BitCast(du, hn::Mul(hn::BitCast(d16, c), hn::BitCast(d16, w)));
#endif
      };
      pw = hn::Add(pw, w);
      pr = hn::Add(pr, times_w(hn::And(hn::ShiftRight<16>(p), ff)));
      pg = hn::Add(pg, times_w(hn::And(hn::ShiftRight<8>(p), ff)));
      pb = hn::Add(pb, times_w(hn::And(p, ff)));
      pt = hn::Add(pt, t);
    } else if constexpr (M == Mean::kShift) {
      // The plain channel sums, whole numbers.
      pr = hn::Add(pr, hn::And(hn::ShiftRight<16>(p), ff));
      pg = hn::Add(pg, hn::And(hn::ShiftRight<8>(p), ff));
      pb = hn::Add(pb, hn::And(p, ff));
      pt = hn::Add(pt, hn::ShiftRight<24>(p));
    } else {
      // The sums in floats: whole numbers below 2^24, so exact.
      const VF ff_f = hn::Set(df, 255.0f);
      const VF t = to_float(hn::ShiftRight<24>(p));
      const VF w = M == Mean::kEqualWeights ? ff_f : hn::Sub(ff_f, t);
      sw = hn::Add(sw, w);
      // Products and sums are whole and below 2^24: fused or not, exact.
      sr = hn::MulAdd(w, to_float(hn::And(hn::ShiftRight<16>(p), ff)), sr);
      sg = hn::MulAdd(w, to_float(hn::And(hn::ShiftRight<8>(p), ff)), sg);
      sb = hn::MulAdd(w, to_float(hn::And(p, ff)), sb);
      st = hn::Add(st, t);
    }
  }

  // The means of the weighted sums, kept as whole numbers. A channel's
  // (sum + W / 2) / W is the truncated float quotient (see DivideExact),
  // read as whole-number bits: below 2^8, its floor plus 2^23 is the float
  // whose low mantissa bits are that number (0x4b000000 | q), so shifting the
  // bits to their byte drops the exponent, which a conversion to integers
  // would have checked for overflow. The top byte's mean is a shift where
  // the cells are a power of two.
  HWY_INLINE VU weighted_means(int32_t cells) const {
    const VU h = hn::ShiftRight<1>(pw);
    const auto empty = hn::Eq(pw, hn::Zero(du));
    const VF den = hn::Max(to_float(pw), hn::Set(df, 1.0f));
    const VF two23 = hn::Set(df, 8388608.0f);
    auto channel = [&](VU sum) {
      return hn::BitCast(du, hn::Add(hn::Floor(hn::Div(to_float(hn::Add(sum, h)), den)), two23));
    };
    const VU top = hn::Add(pt, hn::Set(du, uint32_t(cells / 2)));
    const VU a = (cells & (cells - 1)) == 0
                     ? hn::ShiftRightSame(top, __builtin_ctz(uint32_t(cells)))
                     : DivideExact(to_float(top), hn::Set(df, float(cells)));
    const VU r = channel(pr), g = channel(pg), b = channel(pb);
    const VU px = hn::Or(hn::Or(hn::ShiftLeft<24>(a), hn::ShiftLeft<16>(r)),
                         hn::Or(hn::ShiftLeft<8>(g), hn::And(b, hn::Set(du, 0xFF))));
    return hn::IfThenElse(empty, hn::Set(du, 0xFFFFFFFFu), px);
  }

  // The packed means of blocks of `cells` pixels.
  HWY_INLINE VU means(int32_t cells) const {
    if constexpr (M == Mean::kShift) {
      const int shift = __builtin_ctz(uint32_t(cells));
      const VU half_cells = hn::Set(du, uint32_t(cells / 2));
      const VU r = hn::ShiftRightSame(hn::Add(pr, half_cells), shift);
      const VU g = hn::ShiftRightSame(hn::Add(pg, half_cells), shift);
      const VU b = hn::ShiftRightSame(hn::Add(pb, half_cells), shift);
      const VU a = hn::ShiftRightSame(hn::Add(pt, half_cells), shift);
      return hn::Or(hn::Or(hn::ShiftLeft<24>(a), hn::ShiftLeft<16>(r)),
                    hn::Or(hn::ShiftLeft<8>(g), b));
    } else {
      if constexpr (M == Mean::kWeighted) return weighted_means(cells);
      const auto empty = hn::Eq(sw, hn::Zero(df));
      const VF den = hn::IfThenElse(empty, hn::Set(df, 1.0f), sw);
      const VF h = hn::Floor(hn::Mul(sw, hn::Set(df, 0.5f)));  // sum_w / 2, truncated
      // The top byte's mean: for a power of two of cells the quotient is an
      // exact product with its reciprocal, truncated as the division's.
      const VF top = hn::Add(st, hn::Set(df, float(cells / 2)));
      const VU a =
          (cells & (cells - 1)) == 0
              ? hn::BitCast(du, hn::ConvertTo(di, hn::Mul(top, hn::Set(df, 1.0f / float(cells)))))
              : DivideExact(top, hn::Set(df, float(cells)));
      const VU r = DivideExact(hn::Add(sr, h), den);
      const VU g = DivideExact(hn::Add(sg, h), den);
      const VU b = DivideExact(hn::Add(sb, h), den);
      const VU px = hn::Or(hn::Or(hn::ShiftLeft<24>(a), hn::ShiftLeft<16>(r)),
                           hn::Or(hn::ShiftLeft<8>(g), b));
      return hn::IfThenElse(hn::RebindMask(du, empty), hn::Set(du, 0xFFFFFFFFu), px);
    }
  }
};

template <Mean M>
void ReduceRowMeans(const uint32_t* const* rows, int32_t n, int32_t x0, int32_t count,
                    bool ignore_transparency, uint32_t* out) {
  const DU du;
  const DI di;
  const size_t N = hn::Lanes(du);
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
    BlockSums<M> sums;
#if HWY_TARGET != HWY_SCALAR
    if (n == 2) {
      // 2 x 2 blocks (half size, the common case): two loads a row, split
      // into the pixels' low and high words, the two pixels of each block
      // side by side in its lane.
      if constexpr (M == Mean::kEqualWeights) {
        for (int32_t j = 0; j < 2; ++j) {
          const uint32_t* from = rows[j] + x0 + i * 2;
          const VU lo = hn::LoadU(du, from), hi = hn::LoadU(du, from + N);
          sums.add(hn::ConcatEven(du, hi, lo));
          sums.add(hn::ConcatOdd(du, hi, lo));
        }
      } else {
        const D16 d16;
        V16 low[2], high[2];
        for (int32_t j = 0; j < 2; ++j) {
          const uint32_t* from = rows[j] + x0 + i * 2;
          const V16 lo = hn::BitCast(d16, hn::LoadU(du, from));
          const V16 hi = hn::BitCast(d16, hn::LoadU(du, from + N));
          low[j] = hn::ConcatEven(d16, hi, lo);
          high[j] = hn::ConcatOdd(d16, hi, lo);
        }
        sums.add_pair_rows(low[0], high[0], low[1], high[1]);
      }
    } else
#endif
    {
      const auto base = hn::Add(lane_step, hn::Set(di, x0 + i * n));
      for (int32_t j = 0; j < n; ++j)
        for (int32_t k = 0; k < n; ++k)
          sums.add(hn::GatherIndex(du, rows[j], hn::Add(base, hn::Set(di, k))));
    }
    hn::StoreU(sums.means(n * n), du, out + i);
    if (i + int32_t(N) == count) return;
  }
  for (; i < count; ++i) out[i] = reduce_block(rows, n, x0 + i * n, ignore_transparency);
}

void ReduceRowTarget(const uint32_t* const* rows, int32_t n, int32_t x0, int32_t count,
                     bool ignore_transparency, uint32_t* out) {
  if (!ignore_transparency) {
    ReduceRowMeans<Mean::kWeighted>(rows, n, x0, count, false, out);
  } else if ((n & (n - 1)) == 0) {
    ReduceRowMeans<Mean::kShift>(rows, n, x0, count, true, out);
  } else {
    ReduceRowMeans<Mean::kEqualWeights>(rows, n, x0, count, true, out);
  }
}

// One vector of overlapping 2 x 2 blocks by gathers: lane l's block starts
// at column ((i0 + i + l) num) >> den_shift.
template <Mean M>
HWY_INLINE void GatherPairs(const uint32_t* const* rows, int32_t num, int32_t den_shift, int32_t i0,
                            int32_t i, uint32_t* out) {
  const DU du;
  const DI di;
  const auto left = hn::ShiftRightSame(
      hn::Mul(hn::Add(hn::Iota(di, 0), hn::Set(di, i0 + i)), hn::Set(di, num)), den_shift);
  const auto right = hn::Add(left, hn::Set(di, 1));
  BlockSums<M> sums;
  for (int32_t j = 0; j < 2; ++j) {
    sums.add(hn::GatherIndex(du, rows[j], left));
    sums.add(hn::GatherIndex(du, rows[j], right));
  }
  hn::StoreU(sums.means(4), du, out + i);
}

// Overlapping 2 x 2 blocks. Where the first output is on the period of the
// block starts (i0 + i a multiple of den), each half vector of outputs reads
// a run of fewer than N columns: two loads a row, the left and right pixels
// picked out of them by table lookups. The first and last vector of a row
// (off the period, or where a load would reach past the row) gather.
#if HWY_TARGET != HWY_SCALAR
using PickU = decltype(hn::SetTableIndices(DU(), static_cast<const int32_t*>(nullptr)));

// The lookups of a row's outputs from the first on the period: `usable` is
// false where a half vector's blocks span N columns or more.
struct PairPicks {
  bool usable = false;
  int32_t first = 0;         // outputs before the period
  int32_t upper_offset = 0;  // columns from the lower half's run to the upper's
  PickU left, right;
};

HWY_INLINE PairPicks MakePairPicks(int32_t num, int32_t den_shift, int32_t i0) {
  const DU du;
  const int32_t N = int32_t(hn::Lanes(du));
  auto start = [&](int32_t k) { return int32_t((int64_t(k) * num) >> den_shift); };
  const int32_t den = int32_t(1) << den_shift;
  const int32_t half = N / 2;
  PairPicks p;
  p.first = (den - (i0 % den)) % den;
  p.usable = half % den == 0 && start(i0 + p.first + half - 1) + 1 - start(i0 + p.first) < N;
  HWY_ALIGN int32_t left_index[hn::MaxLanes(du)] = {};
  HWY_ALIGN int32_t right_index[hn::MaxLanes(du)] = {};
  if (p.usable) {
    for (int32_t l = 0; l < N; ++l) {
      const int32_t k = i0 + p.first + l, from = i0 + p.first + (l < half ? 0 : half);
      left_index[l] = start(k) - start(from);
      right_index[l] = left_index[l] + 1;
    }
    p.upper_offset = start(i0 + p.first + half) - start(i0 + p.first);
  }
  p.left = hn::SetTableIndices(du, left_index);
  p.right = hn::SetTableIndices(du, right_index);
  return p;
}

// One pick of the lower half's run `lo` and the upper half's `hi`.
HWY_INLINE VU PickPair(VU lo, VU hi, PickU pick) {
  return hn::ConcatUpperLower(DU(), hn::TableLookupLanes(hi, pick), hn::TableLookupLanes(lo, pick));
}
#endif

template <Mean M>
void ReducePairsMeans(const uint32_t* const* rows, int32_t row_length, int32_t num,
                      int32_t den_shift, int32_t i0, int32_t count, uint32_t* out) {
  const DU du;
  const int32_t N = int32_t(hn::Lanes(du));
  int32_t i = 0;
#if HWY_TARGET == HWY_SCALAR
  (void)row_length;
#else
  auto start = [&](int32_t k) { return int32_t((int64_t(k) * num) >> den_shift); };
  // From the first output on the period every vector's lookups are the same.
  const PairPicks picks = MakePairPicks(num, den_shift, i0);
  if (picks.usable) {
    if (picks.first > 0) GatherPairs<M>(rows, num, den_shift, i0, 0, out);
    for (i = picks.first; i + N <= count; i += N) {
      const int32_t c = start(i0 + i);
      if (c + picks.upper_offset + N > row_length) break;
      BlockSums<M> sums;
      VU left[2], right[2];
      for (int32_t j = 0; j < 2; ++j) {
        const VU lo = hn::LoadU(du, rows[j] + c);
        const VU hi = hn::LoadU(du, rows[j] + c + picks.upper_offset);
        left[j] = PickPair(lo, hi, picks.left);
        right[j] = PickPair(lo, hi, picks.right);
      }
      sums.add_pairs(left[0], right[0], left[1], right[1]);
      hn::StoreU(sums.means(4), du, out + i);
    }
  }
#endif
  // The rest by gathers, the last vector ending at the last output (writing
  // some twice, with the same bytes).
  for (; i < count; i += N) GatherPairs<M>(rows, num, den_shift, i0, std::min(i, count - N), out);
}

void ReducePairsRowTarget(const uint32_t* const* rows, int32_t row_length, int32_t num,
                          int32_t den_shift, int32_t i0, int32_t count, bool ignore_transparency,
                          uint32_t* out) {
  if (count < int32_t(hn::Lanes(DU()))) {
    reduce_pairs_row_scalar(rows, num, int32_t(1) << den_shift, i0, count, ignore_transparency,
                            out);
  } else if (ignore_transparency) {
    ReducePairsMeans<Mean::kShift>(rows, row_length, num, den_shift, i0, count, out);
  } else {
    ReducePairsMeans<Mean::kWeighted>(rows, row_length, num, den_shift, i0, count, out);
  }
}

// The byte plane's means of the same overlapping blocks, by the same loads
// and lookups on bytes widened to lanes; the first outputs off the period
// and the rest at the row's end one by one.
void ReduceBytePairsRowTarget(const uint8_t* const* rows, int32_t row_length, int32_t num,
                              int32_t den_shift, int32_t i0, int32_t count, uint8_t* out) {
  int32_t i = 0;
#if HWY_TARGET == HWY_SCALAR
  (void)row_length;
#else
  const DU du;
  const DI di;
  const hn::Rebind<uint8_t, DU> d8;
  const int32_t N = int32_t(hn::Lanes(du));
  auto start = [&](int32_t k) { return int32_t((int64_t(k) * num) >> den_shift); };
  const PairPicks picks = MakePairPicks(num, den_shift, i0);
  if (picks.usable && count >= picks.first + N) {
    reduce_byte_pairs_row_scalar(rows, num, int32_t(1) << den_shift, i0, picks.first, out);
    const VU two = hn::Set(du, 2);
    for (i = picks.first; i + N <= count; i += N) {
      const int32_t c = start(i0 + i);
      if (c + picks.upper_offset + N > row_length) break;
      VU sum = two;
      for (int32_t j = 0; j < 2; ++j) {
        const VU lo = hn::PromoteTo(du, hn::LoadU(d8, rows[j] + c));
        const VU hi = hn::PromoteTo(du, hn::LoadU(d8, rows[j] + c + picks.upper_offset));
        sum = hn::Add(sum, PickPair(lo, hi, picks.left));
        sum = hn::Add(sum, PickPair(lo, hi, picks.right));
      }
      hn::StoreU(hn::DemoteTo(d8, hn::BitCast(di, hn::ShiftRight<2>(sum))), d8, out + i);
    }
  }
#endif
  reduce_byte_pairs_row_scalar(rows, num, int32_t(1) << den_shift, i0 + i, count - i, out + i);
}

}  // namespace HWY_NAMESPACE
}  // namespace box_reduce
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace box_reduce {

HWY_EXPORT(ReduceRowTarget);
HWY_EXPORT(ReducePairsRowTarget);
HWY_EXPORT(ReduceBytePairsRowTarget);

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

void reduce_pairs_row_scalar(const uint32_t* const* rows, int32_t num, int32_t den, int32_t i0,
                             int32_t count, bool ignore_transparency, uint32_t* out) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t x = int32_t((int64_t(i0 + i) * num) / den);
    out[i] = reduce_block(rows, 2, x, ignore_transparency);
  }
}

void reduce_pairs_row(const uint32_t* const* rows, int32_t row_length, int32_t num, int32_t den,
                      int32_t i0, int32_t count, bool ignore_transparency, uint32_t* out) {
  if (count <= 0) return;
  if ((den & (den - 1)) != 0) {
    reduce_pairs_row_scalar(rows, num, den, i0, count, ignore_transparency, out);
    return;
  }
  HWY_DYNAMIC_DISPATCH(ReducePairsRowTarget)
  (rows, row_length, num, __builtin_ctz(uint32_t(den)), i0, count, ignore_transparency, out);
}

void reduce_bytes_row(const uint8_t* const* rows, int32_t n, int32_t x0, int32_t count,
                      uint8_t* out) {
  if (n == 2) {
    const uint8_t* a = rows[0] + x0;
    const uint8_t* b = rows[1] + x0;
    for (int32_t i = 0; i < count; ++i) {
      out[i] = uint8_t((uint32_t(a[2 * i]) + a[2 * i + 1] + b[2 * i] + b[2 * i + 1] + 2) >> 2);
    }
    return;
  }
  const uint32_t cells = uint32_t(n * n);
  // ceil(2^32 / cells): the quotient of any sum below 2^24 by multiply and
  // shift, exactly (the reciprocal's error times the sum stays below 2^32 /
  // cells).
  const uint64_t inverse = ((uint64_t(1) << 32) + cells - 1) / cells;
  // The column sums of a chunk of outputs first (at most 16 x 255 each),
  // then each output's n of them.
  constexpr int32_t kChunk = 64;
  uint16_t column[kChunk * kMaxBlock];
  const uint8_t* from[kMaxBlock];
  for (int32_t j = 0; j < n; ++j) from[j] = rows[j] + x0;
  for (int32_t done = 0; done < count; done += kChunk) {
    const int32_t m = std::min(kChunk, count - done), columns = m * n, at = done * n;
    for (int32_t c = 0; c < columns; ++c) column[c] = from[0][at + c];
    for (int32_t j = 1; j < n; ++j)
      for (int32_t c = 0; c < columns; ++c) column[c] = uint16_t(column[c] + from[j][at + c]);
    for (int32_t i = 0; i < m; ++i) {
      uint32_t sum = cells / 2;
      for (int32_t k = 0; k < n; ++k) sum += column[i * n + k];
      out[done + i] = uint8_t((sum * inverse) >> 32);
    }
  }
}

void reduce_byte_pairs_row(const uint8_t* const* rows, int32_t row_length, int32_t num, int32_t den,
                           int32_t i0, int32_t count, uint8_t* out) {
  if (count <= 0) return;
  if ((den & (den - 1)) != 0) {
    reduce_byte_pairs_row_scalar(rows, num, den, i0, count, out);
    return;
  }
  HWY_DYNAMIC_DISPATCH(ReduceBytePairsRowTarget)
  (rows, row_length, num, __builtin_ctz(uint32_t(den)), i0, count, out);
}

void reduce_byte_pairs_row_scalar(const uint8_t* const* rows, int32_t num, int32_t den, int32_t i0,
                                  int32_t count, uint8_t* out) {
  const uint8_t* a = rows[0];
  const uint8_t* b = rows[1];
  const bool shift = (den & (den - 1)) == 0;
  const int den_shift = __builtin_ctz(uint32_t(den));
  auto start = [&](int32_t i) {
    const int64_t k = int64_t(i) * num;
    return int32_t(shift ? k >> den_shift : k / den);
  };
  // The column sums of a chunk of outputs first, then each output's pair.
  // The m outputs of a chunk span at most (m - 1) num / den + 3 columns.
  constexpr int32_t kColumns = 512;
  uint16_t column[kColumns];
  const int32_t chunk = int32_t(std::max<int64_t>(1, int64_t(kColumns - 3) * den / num + 1));
  for (int32_t done = 0; done < count; done += chunk) {
    const int32_t m = std::min(chunk, count - done);
    const int32_t first = start(i0 + done), columns = start(i0 + done + m - 1) + 2 - first;
    for (int32_t c = 0; c < columns; ++c) column[c] = uint16_t(a[first + c] + b[first + c]);
    for (int32_t i = 0; i < m; ++i) {
      const int32_t x = start(i0 + done + i) - first;
      out[done + i] = uint8_t((uint32_t(column[x]) + column[x + 1] + 2) >> 2);
    }
  }
}

}  // namespace box_reduce
#endif  // HWY_ONCE
