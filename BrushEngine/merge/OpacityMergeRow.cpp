// Vector form of the opacity merge's row; see BrushEngine/merge/OpacityMergeRow.h.
// This file is compiled once per processor target through Highway's
// foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "BrushEngine/merge/OpacityMergeRow.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <algorithm>
#include <cstring>

#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/merge/OpacityMergeRow.h"
#include "rip/PackedColour.h"

HWY_BEFORE_NAMESPACE();
namespace opacity_merge {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<int32_t>;
using DU = hn::RebindToUnsigned<D>;
using DF = hn::RebindToFloat<D>;
using D8 = hn::Rebind<uint8_t, D>;
using V = hn::Vec<D>;
#if HWY_TARGET != HWY_SCALAR
using DU16 = hn::Repartition<uint16_t, D>;
using DU8 = hn::Repartition<uint8_t, D>;
#endif

constexpr size_t kMaxLanes = HWY_MAX_BYTES / sizeof(int32_t);
static_assert(kMaxLanes <= size_t(kRoundsSlack), "a vector of terms reads past the row's");

constexpr bool FloatStretchIsExact() {
  for (int32_t n = 1; n <= 255; ++n)
    if (int32_t(float(0x7F8000) / float(n)) != 0x7F8000 / n) return false;
  return true;
}
static_assert(FloatStretchIsExact(), "the stretch needs the integer division");

// Whether every weight of the row lies in 0..32767 whatever its coverage and
// selection bytes (0..255): true for every opacity word up to full opacity;
// a negative or an oversized word needs the kernel's general checks.
inline bool WeightsBounded(const opacity_row& row) {
  if (row.mode != kMaskNone)
    return row.opacity_x516 >= 0 &&
           int64_t{row.opacity_x516} * 255 * 255 + 512 < (int64_t{32768} << 10);
  return row.opacity_x16447 >= 0 && int64_t{row.opacity_x16447} * 255 + 64 < (int64_t{32768} << 7);
}

// The row's constants as vectors.
struct Consts {
  V op16447, op516, selection_flip, r, g, b;
  V r_dark, g_dark, b_dark;  // 255 minus each channel of the colour
  V lower_lanes;             // lane j: the bits of the lanes below it, (1 << j) - 1
  V low_byte;                // 0xFF in every lane: each lane's byte 0 as a byte mask
};

// x + ((w (t - x) + round) >> 15), as the per-pixel Move.
HWY_INLINE V Move(V x, V t, V w, V round) {
  return hn::Add(x, hn::ShiftRight<15>(hn::Add(hn::Mul(w, hn::Sub(t, x)), round)));
}

HWY_INLINE V Channel16(V p) {
  return hn::And(hn::ShiftRight<16>(p), hn::Set(D(), 0xFF));
}
HWY_INLINE V Channel8(V p) {
  return hn::And(hn::ShiftRight<8>(p), hn::Set(D(), 0xFF));
}
HWY_INLINE V Channel0(V p) {
  return hn::And(p, hn::Set(D(), 0xFF));
}

// floor(0x7F8000 / n) for n 1..255, the stretch of the white-amount
// encoding: for every one of these divisors the float quotient, rounded to
// nearest, stays below the next integer, so its truncation is the integer
// quotient (FloatStretchIsExact proves it at compile time in the same IEEE
// single precision the vector division rounds in).
HWY_INLINE V Stretch(V n) {
  const DF df;
  // Every lane's divisor is at least 1 (the caller sees to it), so every
  // quotient is in range and its conversion defined. The conversion of lanes
  // in range is plain code the compiler turns into the one vector
  // truncation, without the general conversion's fix-up of lanes out of
  // range, which lengthens the chain each vector waits on.
  const auto q = hn::Div(hn::Set(df, float(0x7F8000)), hn::ConvertTo(df, n));
  HWY_ALIGN float quotient[kMaxLanes];
  HWY_ALIGN int32_t whole[kMaxLanes];
  hn::Store(q, df, quotient);
  for (size_t i = 0; i < hn::Lanes(df); ++i) whole[i] = int32_t(quotient[i]);
  return hn::Load(D(), whole);
}

// x * 257 as a shift and an add, which the vector units issue in a cycle
// where a 32-bit multiply takes two.
HWY_INLINE V Times257(V x) {
  return hn::Add(hn::ShiftLeft<8>(x), x);
}

// For each mask of eight lanes, lane j's count of set lanes below it.
struct Ranks8 {
  uint8_t rank[256][8];
  constexpr Ranks8() : rank() {
    for (int m = 0; m < 256; ++m)
      for (int j = 0, below = 0; j < 8; ++j) {
        rank[m][j] = uint8_t(below);
        below += (m >> j) & 1;
      }
  }
};
inline constexpr Ranks8 kRanks8{};

// How a vector meets the row's pixels.
enum Io : int {
  kWhole,    // all lanes are pixels of the row
  kFirstN,   // the first n lanes, through masked loads and stores
  kLastOfN,  // all lanes are pixels, the first N - n already merged
};

// A vector's lanes from the row at `p`: the first n through a masked load
// (kFirstN), or a whole vector.
template <int Mode, class Tag, class T>
HWY_INLINE hn::Vec<Tag> LoadRow(Tag tag, const T* p, int32_t n) {
  if constexpr (Mode == kFirstN)
    return hn::MaskedLoad(hn::FirstN(tag, size_t(n)), tag, p);
  else
    return hn::LoadU(tag, p);
}

// One vector of pixels; false when a lane needs the general white-amount
// path (a full weight), which the caller then takes per pixel for the
// vector's new pixels, nothing written or drawn here. `Bounded`: the row's
// opacity word keeps every weight in 0..32767 (Bounds below), so neither a
// negative nor a full weight can occur and only the coverage (the
// white-amount coverage on that path) decides which lanes are left alone.
template <bool Masked, bool WhiteAmounts, bool Bounded, int Mode>
HWY_INLINE bool Block(const Consts& k, const uint8_t* HWY_RESTRICT cov, uint32_t* dest,
                      const uint32_t* sel, const int32_t* HWY_RESTRICT rounds, int32_t* taken,
                      int32_t n) {
  const D d;
  const DU du;
  const D8 d8;
  const size_t lanes = hn::Lanes(d);
  const V c = hn::PromoteTo(d, LoadRow<Mode>(d8, cov, n));
  V w;
  if constexpr (Masked) {
    const auto s = LoadRow<Mode>(du, sel, n);
    const V m = hn::Xor(hn::BitCast(d, hn::ShiftRight<24>(s)), k.selection_flip);
    w = hn::ShiftRight<10>(hn::Add(hn::Mul(hn::Mul(c, k.op516), m), hn::Set(d, 512)));
  } else {
    w = hn::ShiftRight<7>(hn::Add(hn::Mul(c, k.op16447), hn::Set(d, 64)));
  }
  V cover;  // the white-amount coverage w >> 7
  auto skip = hn::Eq(c, hn::Zero(d));
  if constexpr (Bounded) {
    if constexpr (WhiteAmounts) {
      // Coverage 0 gives weight 0 and so white-amount coverage 0.
      cover = hn::ShiftRight<7>(w);
      skip = hn::Eq(cover, hn::Zero(d));
    }
    if constexpr (Mode == kLastOfN) skip = hn::Or(skip, hn::FirstN(d, lanes - size_t(n)));
  } else {
    skip = hn::Or(skip, hn::Lt(w, hn::Zero(d)));
    if constexpr (Mode == kLastOfN) skip = hn::Or(skip, hn::FirstN(d, lanes - size_t(n)));
    w = hn::Min(w, hn::Set(d, 32768));
    if constexpr (WhiteAmounts) {
      cover = hn::ShiftRight<7>(w);
      skip = hn::Or(skip, hn::Eq(cover, hn::Zero(d)));
      const auto full = hn::AndNot(skip, hn::Gt(cover, hn::Set(d, 255)));
      if (!hn::AllFalse(d, full)) return false;
    }
  }
  if (hn::AllTrue(d, skip)) return true;
  V round;
  if (hn::AllFalse(d, skip)) {
    round = hn::LoadU(d, rounds + *taken);
    *taken += int32_t(lanes);
  } else {
    // The painted lanes take the next terms in order.
    const auto painted = hn::Not(skip);
    // Lane j takes the term of its rank, the number of painted lanes below it.
    uint8_t bits[8] = {};
    hn::StoreMaskBits(d, painted, bits);
    uint32_t word = 0;
    std::memcpy(&word, bits, sizeof(word));
#if HWY_TARGET == HWY_AVX2
    // Eight lanes: the ranks of every mask, looked up (a vector population
    // count is a dozen instructions on this target).
    const V rank = hn::PromoteTo(d, hn::LoadU(d8, kRanks8.rank[word & 0xFF]));
#else
    const V rank = hn::BitCast(
        d, hn::PopulationCount(hn::BitCast(du, hn::And(hn::Set(d, int32_t(word)), k.lower_lanes))));
#endif
    round = hn::TableLookupLanes(hn::LoadU(d, rounds + *taken), hn::IndicesFromVec(d, rank));
    *taken += int32_t(hn::CountTrue(d, painted));
  }
  const V p = hn::BitCast(d, LoadRow<Mode>(du, dest, n));
  V out;
  if constexpr (WhiteAmounts) {
    // Worked in darkness, 255 minus each value, which saves the flips of
    // the per-pixel form: with y = 255 - x the shown darkness is
    // s = (y e + 0x8000) >> 16, the moved darkness s - ((w (s - (255 - t))
    // + round) >> 15) is 255 minus the moved channel, 255 minus the least
    // value is the largest darkness, and a channel's stretch is that largest
    // darkness less the channel's darkness, times q, rounded: the same
    // integers exactly.
    const V v255 = hn::Set(d, 255);
    const V dark = hn::Not(p);
    const V white = hn::BitCast(d, hn::ShiftRight<24>(hn::BitCast(du, p)));
    const V clear = hn::Sub(v255, white);
    const V e = Times257(clear);
    const V half16 = hn::Set(d, 0x8000);
    auto moved = [&](V y, V t_dark) HWY_ATTR {
      const V shown = hn::ShiftRight<16>(hn::Add(hn::Mul(y, e), half16));
      return hn::Sub(shown, hn::ShiftRight<15>(hn::Add(hn::Mul(w, hn::Sub(shown, t_dark)), round)));
    };
    const V rest = hn::Sub(v255, cover);
    // A painted lane's coverage is at least 1; held to 1 in the others too,
    // every lane's largest darkness, the stretch's divisor, is at least 1.
    const V left_dark = hn::Add(hn::Max(cover, hn::Set(d, 1)),
                                hn::ShiftRight<16>(hn::Add(hn::Mul(rest, e), half16)));
    const V r = moved(Channel16(dark), k.r_dark);
    const V g = moved(Channel8(dark), k.g_dark);
    const V b = moved(Channel0(dark), k.b_dark);
    const V most = hn::Max(hn::Max(left_dark, r), hn::Max(g, b));
    const V q = Stretch(most);
    const V half15 = hn::Set(d, 0x4000);
    // Each channel's stretch t, below 1 << 23, shifted so its byte (t >> 15)
    // lands in place: red's word above green's, whose low byte (the
    // shift's left-over bits) blue's replaces; red's top byte is 0.
    auto stretch = [&](V x) HWY_ATTR { return hn::Add(hn::Mul(hn::Sub(most, x), q), half15); };
#if HWY_TARGET == HWY_SCALAR
    const V rgb = hn::Or(hn::Or(hn::ShiftLeft<16>(hn::ShiftRight<15>(stretch(r))),
                                hn::ShiftLeft<8>(hn::ShiftRight<15>(stretch(g)))),
                         hn::ShiftRight<15>(stretch(b)));
#else
    const DU16 d16;
    const auto red_green = hn::OddEven(hn::BitCast(d16, hn::ShiftLeft<1>(stretch(r))),
                                       hn::BitCast(d16, hn::ShiftRight<7>(stretch(g))));
    const DU8 bytes;
    const V rgb = hn::BitCast(d, hn::IfThenElse(hn::MaskFromVec(hn::BitCast(bytes, k.low_byte)),
                                                hn::BitCast(bytes, hn::ShiftRight<15>(stretch(b))),
                                                hn::BitCast(bytes, red_green)));
#endif
    out = hn::Or(hn::ShiftLeft<24>(hn::Sub(v255, most)), rgb);
  } else {
    const V r = Move(Channel16(p), k.r, w, round);
    const V g = Move(Channel8(p), k.g, w, round);
    const V b = Move(Channel0(p), k.b, w, round);
    out = hn::Or(hn::And(p, hn::Set(d, int32_t(0xFF000000u))),
                 hn::Or(hn::Or(hn::ShiftLeft<16>(r), hn::ShiftLeft<8>(g)), b));
  }
  const auto merged = hn::BitCast(du, hn::IfThenElse(skip, p, out));
  if constexpr (Mode == kFirstN)
    hn::BlendedStore(merged, hn::FirstN(du, size_t(n)), du, dest);
  else
    hn::StoreU(merged, du, dest);
  return true;
}

template <bool Masked, bool WhiteAmounts, bool Bounded>
HWY_INLINE int32_t RowLoop(const opacity_row& row, const Consts& k) {
  const int32_t lanes = int32_t(hn::Lanes(D()));
  int32_t taken = 0;
  int32_t i = 0;
  auto sel_at = [&row](int32_t at) { return Masked ? row.selection + at : nullptr; };
  for (; i + lanes <= row.count; i += lanes) {
    if (!Block<Masked, WhiteAmounts, Bounded, kWhole>(k, row.coverage + i, row.dest + i, sel_at(i),
                                                      row.rounds, &taken, lanes))
      taken = merge_opacity_row_scalar(row, i, i + lanes, taken);
  }
  const int32_t n = row.count - i;
  if (n == 0) return taken;
  bool done;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
  // Masked loads and stores here touch nothing past the row.
  done = Block<Masked, WhiteAmounts, Bounded, kFirstN>(k, row.coverage + i, row.dest + i, sel_at(i),
                                                       row.rounds, &taken, n);
#else
  if (row.count >= lanes) {
    // The last whole vector of the row, its first lanes already merged.
    const int32_t at = row.count - lanes;
    done = Block<Masked, WhiteAmounts, Bounded, kLastOfN>(k, row.coverage + at, row.dest + at,
                                                          sel_at(at), row.rounds, &taken, n);
  } else {
    // A row shorter than a vector through a copy, so nothing past it is
    // read; the padding has coverage 0 and is neither painted nor takes a
    // term.
    alignas(64) uint8_t cov[kMaxLanes] = {};
    alignas(64) uint32_t dest[kMaxLanes] = {};
    alignas(64) uint32_t sel[kMaxLanes] = {};
    // n is below the lane count here; the bound says so to the compiler,
    // which cannot tell from the loop above.
    const size_t m = std::min(size_t(n), size_t(kMaxLanes));
    std::memcpy(cov, row.coverage + i, m);
    std::memcpy(dest, row.dest + i, sizeof(uint32_t) * m);
    if (Masked) std::memcpy(sel, row.selection + i, sizeof(uint32_t) * m);
    done =
        Block<Masked, WhiteAmounts, Bounded, kWhole>(k, cov, dest, sel, row.rounds, &taken, lanes);
    if (done) std::memcpy(row.dest + i, dest, sizeof(uint32_t) * m);
  }
#endif
  if (!done) taken = merge_opacity_row_scalar(row, i, row.count, taken);
  return taken;
}

Consts MakeConsts(const opacity_row& row) {
  const D d;
  Consts k;
  k.op16447 = hn::Set(d, row.opacity_x16447);
  k.op516 = hn::Set(d, row.opacity_x516);
  k.selection_flip = hn::Set(d, row.mode == kMaskInverted ? 255 : 0);
  k.r = hn::Set(d, int32_t((row.colour >> 16) & 0xFF));
  k.g = hn::Set(d, int32_t((row.colour >> 8) & 0xFF));
  k.b = hn::Set(d, int32_t(row.colour & 0xFF));
  k.r_dark = hn::Sub(hn::Set(d, 255), k.r);
  k.g_dark = hn::Sub(hn::Set(d, 255), k.g);
  k.b_dark = hn::Sub(hn::Set(d, 255), k.b);
  k.lower_lanes = hn::Sub(hn::Shl(hn::Set(d, 1), hn::Iota(d, 0)), hn::Set(d, 1));
  k.low_byte = hn::Set(d, 0xFF);
  return k;
}

template <bool Masked, bool WhiteAmounts, bool Bounded>
HWY_NOINLINE int32_t RowsLoop(const opacity_row* rows, int32_t n, const Consts& k) {
  int32_t taken = 0;
  for (int32_t i = 0; i < n; ++i)
    taken = rows[i].count > 0 ? RowLoop<Masked, WhiteAmounts, Bounded>(rows[i], k) : 0;
  return taken;
}

template <bool Masked, bool WhiteAmounts>
int32_t RowsLoopFor(const opacity_row* rows, int32_t n, const Consts& k) {
  if (WeightsBounded(rows[0])) return RowsLoop<Masked, WhiteAmounts, true>(rows, n, k);
  return RowsLoop<Masked, WhiteAmounts, false>(rows, n, k);
}

int32_t OpacityRowsTarget(const opacity_row* rows, int32_t n) {
  const Consts k = MakeConsts(rows[0]);
  const bool masked = rows[0].mode != kMaskNone;
  if (masked && rows[0].white_amounts) return RowsLoopFor<true, true>(rows, n, k);
  if (masked) return RowsLoopFor<true, false>(rows, n, k);
  if (rows[0].white_amounts) return RowsLoopFor<false, true>(rows, n, k);
  return RowsLoopFor<false, false>(rows, n, k);
}

}  // namespace HWY_NAMESPACE
}  // namespace opacity_merge
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace opacity_merge {

HWY_EXPORT(OpacityRowsTarget);

namespace opacity_merge_row_detail {

int32_t Move(int32_t x, int32_t t, int32_t w, int32_t round) {
  return x + ((w * (t - x) + round) >> 15);
}
int32_t Channel(uint32_t p, int shift) {
  return int32_t((p >> shift) & 0xFF);
}

}  // namespace opacity_merge_row_detail

int32_t merge_opacity_row_scalar(const opacity_row& row, int32_t begin, int32_t end,
                                 int32_t taken) {
  using namespace opacity_merge_row_detail;
  using namespace packed_colour_detail;
  const bool masked = row.mode != kMaskNone;
  const int32_t tr = Channel(row.colour, 16), tg = Channel(row.colour, 8),
                tb = Channel(row.colour, 0);
  for (int32_t i = begin; i < end; ++i) {
    const int32_t c = row.coverage[i];
    if (c == 0) continue;
    int32_t w;
    if (masked) {
      const int32_t top = int32_t(row.selection[i] >> 24);
      const int32_t m = row.mode == kMaskSelection ? top : 255 - top;
      w = int32_t((int64_t(c) * row.opacity_x516 * m + 512) >> 10);
    } else {
      w = (c * row.opacity_x16447 + 64) >> 7;
    }
    if (w < 0) continue;
    w = std::min(w, 32768);
    const uint32_t p = row.dest[i];
    if (!row.white_amounts) {
      const int32_t round = row.rounds[taken++];
      row.dest[i] = (p & 0xFF000000u) | PackChannels(Move(Channel(p, 16), tr, w, round),
                                                     Move(Channel(p, 8), tg, w, round),
                                                     Move(Channel(p, 0), tb, w, round));
      continue;
    }
    const int32_t k = w >> 7;
    if (k == 0) continue;
    const int32_t round = row.rounds[taken++];
    if (k > 255) {
      // A full weight (from an oversized opacity word) keeps the general
      // unpacking and its wrapped white.
      uint16_t white, r, g, b;
      add_color_white_amount(p, k, &white, &r, &g, &b);
      row.dest[i] = color_white_amount_word(white, Move(r, tr, w, round), Move(g, tg, w, round),
                                            Move(b, tb, w, round));
      continue;
    }
    const int32_t white = int32_t(p >> 24);
    row.dest[i] = EncodeWhite(RemainingWhite(white, k),
                              Move(ShownChannel(Channel(p, 16), white), tr, w, round),
                              Move(ShownChannel(Channel(p, 8), white), tg, w, round),
                              Move(ShownChannel(Channel(p, 0), white), tb, w, round));
  }
  return taken;
}

int32_t merge_opacity_row(const opacity_row& row) {
  if (row.count <= 0) return 0;
  return HWY_DYNAMIC_DISPATCH(OpacityRowsTarget)(&row, 1);
}

int32_t merge_opacity_rows(const opacity_row* rows, int32_t n) {
  if (n <= 0) return 0;
  return HWY_DYNAMIC_DISPATCH(OpacityRowsTarget)(rows, n);
}

}  // namespace opacity_merge
#endif  // HWY_ONCE
