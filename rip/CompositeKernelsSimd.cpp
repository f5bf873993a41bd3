// Vector row kernels; see rip/CompositeKernelsSimd.h. This file is compiled
// once per processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rip/CompositeKernelsSimd.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <type_traits>

#include "rip/CompositeHelpers.h"
#include "rip/CompositeKernelsSimd.h"
#include "rip/RIPGlobals.h"

HWY_BEFORE_NAMESPACE();
namespace composite_simd {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using DU = hn::ScalableTag<uint32_t>;
using DI = hn::RebindToSigned<DU>;
using VU = hn::Vec<DU>;
using VI = hn::Vec<DI>;
using DF = hn::RebindToFloat<DU>;
using VF = hn::Vec<DF>;

// Variant numbers as in CompositeVariant.
enum : int {
  kPlain = 0,
  kMasked = 1,
  kInverseMasked = 2,
  kOntoTransparent = 3,
  kAlpha = 4,
  kAlphaMasked = 5,
  kAlphaInverseMasked = 6,
  kCoverage = 7,
  kCoverageMasked = 8,
  kCoverageInverseMasked = 9,
};
// Rows as in CompositeRow.
enum : int {
  kNormal = 0,
  kHlsColor = 2,
  kInvert = 3,
  kMultiply = 4,
  kLighterLuminance = 5,
  kLightnessToHue = 6,
  kScreen = 8,
  kOverlay = 9,
  kSoftLight = 10,
  kHardLight = 11,
  kDarken = 12,
  kLighten = 13,
  kDifference = 14,
  kHsvHue = 15,
  kHsvSaturation = 16,
  kHsvColor = 17,
  kHsvValue = 18,
  kDyeBlend = 19,
};

// The rows whose method colour is a whole word made in a colour space (HLS
// or HSV), not one channel at a time.
constexpr bool IsColourSpaceRow(int row) {
  return row == kHlsColor || row == kLightnessToHue || row == kHsvHue || row == kHsvSaturation ||
         row == kHsvColor || row == kHsvValue;
}

// x / 255 for 0 <= x <= 65025, and x / 510 for 0 <= x <= 32640, exactly
// (checked over the whole ranges); the channel formulas stay within them.
HWY_INLINE VI Div255(DI di, VI x) {
  return hn::ShiftRight<23>(hn::Mul(x, hn::Set(di, 0x8081)));
}
HWY_INLINE VI Div510(DI di, VI x) {
  return hn::ShiftRight<24>(hn::Mul(x, hn::Set(di, 32897)));
}

// 257 x for a byte x: the byte in both halves of a 16-bit value.
HWY_INLINE VU Times257(VU x) {
  return hn::Or(x, hn::ShiftLeft<8>(x));
}

// The per-pixel weight of a variant, in unsigned 32-bit lanes with the same
// products and shifts as the scalar Weight (all products fit in 32 bits).
template <int kVariant, bool kFull>
HWY_INLINE VU Weight(DU du, VU o, VU ts, VU md) {
  const VU k255 = hn::Set(du, 255u), kFFFF = hn::Set(du, 0xFFFFu);
  if constexpr (!kFull) {
    if constexpr (kVariant == kPlain) return o;
    if constexpr (kVariant == kMasked) return hn::ShiftRight<16>(hn::Mul(Times257(md), o));
    if constexpr (kVariant == kInverseMasked)
      return hn::ShiftRight<16>(hn::Mul(hn::Sub(kFFFF, Times257(md)), o));
    if constexpr (kVariant == kAlpha)
      return hn::ShiftRight<16>(hn::Mul(hn::Sub(kFFFF, Times257(ts)), o));
    if constexpr (kVariant == kAlphaMasked)
      return hn::ShiftRight<16>(hn::Mul(hn::Mul(o, hn::Sub(k255, ts)), md));
    if constexpr (kVariant == kAlphaInverseMasked)
      return hn::ShiftRight<16>(hn::Mul(hn::Mul(o, hn::Sub(k255, ts)), hn::Sub(k255, md)));
    if constexpr (kVariant == kCoverage) return hn::ShiftRight<16>(hn::Mul(Times257(ts), o));
    if constexpr (kVariant == kCoverageMasked)
      return hn::ShiftRight<16>(hn::Mul(hn::Mul(o, ts), md));
    if constexpr (kVariant == kCoverageInverseMasked)
      return hn::ShiftRight<16>(hn::Mul(hn::Mul(o, ts), hn::Sub(k255, md)));
  } else {
    (void)o;
    if constexpr (kVariant == kPlain) return kFFFF;
    if constexpr (kVariant == kMasked) return Times257(md);
    if constexpr (kVariant == kInverseMasked) return hn::Sub(kFFFF, Times257(md));
    if constexpr (kVariant == kAlpha) return hn::Sub(kFFFF, Times257(ts));
    if constexpr (kVariant == kAlphaMasked) return hn::Mul(hn::Sub(k255, ts), md);
    if constexpr (kVariant == kAlphaInverseMasked)
      return hn::Mul(hn::Sub(k255, ts), hn::Sub(k255, md));
    if constexpr (kVariant == kCoverage) return Times257(ts);
    if constexpr (kVariant == kCoverageMasked) return hn::Mul(ts, md);
    if constexpr (kVariant == kCoverageInverseMasked) return hn::Mul(ts, hn::Sub(k255, md));
  }
  return hn::Zero(du);
}

// a / b truncated toward zero, as C's integer division, for |a| < 2^24 and
// b > 0 below 2^11. Exact through single precision: when the quotient is not
// whole it lies at least 1/b from the nearest whole number, while the
// rounding error of the float division is below |a/b| 2^-24 < 1/b. The
// conversion back truncates toward zero.
HWY_INLINE VI DivTrunc(DI di, VI a, VI b) {
  const hn::RebindToFloat<DI> df;
  return hn::ConvertTo(di, hn::Div(hn::ConvertTo(df, a), hn::ConvertTo(df, b)));
}

HWY_INLINE VI ByteAt(DI di, VU p, int shift) {
  const DU du;
  return hn::BitCast(di, hn::And(hn::ShiftRightSame(p, shift), hn::Set(du, 0xFFu)));
}

// The packed colour-space words of rip/PackedColour (HLS) and
// rip/CompositeHelpers (HSV), lane by lane: every sector is computed and the
// one the scalar code branches to is chosen, so the arithmetic of each lane
// is the scalar arithmetic. Divisors in sectors not taken are kept at 1 or
// more; their results are discarded.
HWY_INLINE VU RgbToHls(VU p) {
  const DU du;
  const DI di;
  const VI r = ByteAt(di, p, 16), g = ByteAt(di, p, 8), b = ByteAt(di, p, 0);
  const VI one = hn::Set(di, 1);
  const VI mx = hn::Max(hn::Max(r, g), b);
  const VI mn = hn::Min(hn::Min(r, g), b);
  const VI sum = hn::Add(mn, mx);
  const VI d = hn::Sub(mx, mn);
  const VI l = hn::ShiftRight<1>(hn::Add(sum, one));
  const auto chromatic = hn::Ne(d, hn::Zero(di));
  const VI den = hn::IfThenElse(hn::Gt(l, hn::Set(di, 128)), hn::Sub(hn::Set(di, 511), sum), sum);
  VI s = hn::Min(hn::Set(di, 255), DivTrunc(di, hn::ShiftLeft<8>(d), hn::Max(den, one)));
  const VI d6 = hn::Max(hn::Mul(d, hn::Set(di, 6)), one);
  const VI hr = DivTrunc(di, hn::Add(hn::ShiftLeft<8>(hn::Sub(g, b)), hn::ShiftLeft<9>(d)), d6);
  const VI hg = DivTrunc(di, hn::Add(hn::ShiftLeft<8>(hn::Sub(b, r)), hn::ShiftLeft<10>(d)), d6);
  const VI hb = DivTrunc(di, hn::ShiftLeft<8>(hn::Sub(r, g)), d6);
  VI h = hn::IfThenElse(hn::Eq(r, mx), hr, hn::IfThenElse(hn::Eq(g, mx), hg, hb));
  s = hn::IfThenElseZero(chromatic, s);
  h = hn::IfThenElseZero(chromatic, h);
  const VU hu = hn::And(hn::BitCast(du, h), hn::Set(du, 0xFFu));
  return hn::Or(hn::Or(hn::ShiftLeft<24>(hu), hn::ShiftLeft<16>(hn::BitCast(du, s))),
                hn::Or(hn::ShiftLeft<8>(hn::BitCast(du, l)), hn::ShiftRight<24>(p)));
}

// The six hue sectors, each 42 or 43 steps of the 0..255 hue: the value of
// sector k (0..5) where h falls in it.
HWY_INLINE VI BySector(DI di, VI h, VI s0, VI s1, VI s2, VI s3, VI s4, VI s5) {
  VI out = s5;
  out = hn::IfThenElse(hn::Lt(h, hn::Set(di, 213)), s4, out);
  out = hn::IfThenElse(hn::Lt(h, hn::Set(di, 171)), s3, out);
  out = hn::IfThenElse(hn::Lt(h, hn::Set(di, 128)), s2, out);
  out = hn::IfThenElse(hn::Lt(h, hn::Set(di, 85)), s1, out);
  return hn::IfThenElse(hn::Lt(h, hn::Set(di, 43)), s0, out);
}

HWY_INLINE VU HlsToRgb(VU word) {
  const DU du;
  const DI di;
  const VI h = hn::BitCast(di, hn::ShiftRight<24>(word));
  const VI s = ByteAt(di, word, 16), l = ByteAt(di, word, 8);
  const VI k255 = hn::Set(di, 255);
  VI m2 = hn::IfThenElse(hn::Lt(l, hn::Set(di, 129)),
                         hn::ShiftRight<8>(hn::Mul(l, hn::Add(s, hn::Set(di, 256)))),
                         hn::Sub(hn::Add(l, s), hn::ShiftRight<8>(hn::Mul(l, s))));
  VI m1 = hn::Sub(hn::ShiftLeft<1>(l), m2);
  const VI d = hn::Sub(m2, m1);
  m2 = hn::Min(m2, k255);
  m1 = hn::Min(m1, k255);
  const VI d6 = hn::Mul(d, hn::Set(di, 6));
  const VI g6 = DivTrunc(di, hn::Mul(d6, h), k255);
  const VI d2 = hn::ShiftLeft<1>(d), d4 = hn::ShiftLeft<2>(d);
  // The third sector's ramp divides by 256 and is not clamped.
  const VI ramp = hn::Add(m1, hn::ShiftRight<8>(hn::Mul(hn::Sub(h, hn::Set(di, 85)), d6)));
  const VI r = BySector(di, h, hn::Min(k255, hn::Add(m1, g6)), m2, m2,
                        hn::Min(k255, hn::Sub(hn::Add(m1, d4), g6)), m1, m1);
  const VI g = BySector(di, h, m1, m1, ramp, m2, m2, hn::Min(k255, hn::Sub(hn::Add(m1, d6), g6)));
  const VI b = BySector(di, h, m2, hn::Min(k255, hn::Sub(hn::Add(m1, d2), g6)), m1, m1,
                        hn::Min(k255, hn::Sub(hn::Add(m1, g6), d4)), m2);
  const VU kByte = hn::Set(du, 0xFFu);
  const VU rgb = hn::Or(hn::Or(hn::ShiftLeft<16>(hn::And(hn::BitCast(du, r), kByte)),
                               hn::ShiftLeft<8>(hn::And(hn::BitCast(du, g), kByte))),
                        hn::And(hn::BitCast(du, b), kByte));
  return hn::Or(hn::ShiftLeft<24>(hn::And(word, kByte)), rgb);
}

HWY_INLINE VU RgbToHsv(VU p) {
  const DU du;
  const DI di;
  const VI r = ByteAt(di, p, 16), g = ByteAt(di, p, 8), b = ByteAt(di, p, 0);
  const VI one = hn::Set(di, 1);
  const VI mx = hn::Max(hn::Max(r, g), b);
  const VI d = hn::Sub(mx, hn::Min(hn::Min(r, g), b));
  const VI s = DivTrunc(di, hn::Mul(d, hn::Set(di, 255)), hn::Max(mx, one));
  const auto coloured = hn::And(hn::Ne(d, hn::Zero(di)), hn::Ne(s, hn::Zero(di)));
  const VI d6 = hn::Max(hn::Mul(d, hn::Set(di, 6)), one);
  const VI hr = hn::Add(DivTrunc(di, hn::ShiftLeft<8>(hn::Sub(g, b)), d6), hn::Set(di, 85));
  const VI hg = hn::Add(DivTrunc(di, hn::ShiftLeft<8>(hn::Sub(b, r)), d6), hn::Set(di, 171));
  const VI hb = DivTrunc(di, hn::ShiftLeft<8>(hn::Sub(r, g)), d6);
  const VI h = hn::IfThenElseZero(
      coloured, hn::IfThenElse(hn::Eq(r, mx), hr, hn::IfThenElse(hn::Eq(g, mx), hg, hb)));
  const VU hu = hn::And(hn::BitCast(du, h), hn::Set(du, 0xFFu));
  return hn::Or(hn::Or(hn::ShiftLeft<24>(hu), hn::ShiftLeft<16>(hn::BitCast(du, s))),
                hn::Or(hn::ShiftLeft<8>(hn::BitCast(du, mx)), hn::ShiftRight<24>(p)));
}

HWY_INLINE VU HsvToRgb(VU word) {
  const DU du;
  const DI di;
  const VI h = hn::BitCast(di, hn::ShiftRight<24>(word));
  const VI s = ByteAt(di, word, 16), v = ByteAt(di, word, 8);
  const VI c = Div255(di, hn::Mul(s, v));
  const VI m = hn::Sub(v, c);
  const VI k = hn::Mul(c, hn::Set(di, 6));
  auto ramp = [&](VI steps) { return hn::Add(m, hn::ShiftRight<8>(hn::Mul(k, steps))); };
  const VI up0 = ramp(h);
  const VI down1 = ramp(hn::Sub(hn::Set(di, 85), h));
  const VI up2 = ramp(hn::Sub(h, hn::Set(di, 85)));
  const VI down3 = ramp(hn::Sub(hn::Set(di, 170), h));
  const VI up4 = ramp(hn::Sub(h, hn::Set(di, 171)));
  const VI down5 = ramp(hn::Sub(hn::Set(di, 255), h));
  const VI r = BySector(di, h, up0, v, v, down3, m, m);
  const VI g = BySector(di, h, m, m, up2, v, v, down5);
  const VI b = BySector(di, h, v, down1, m, m, up4, v);
  const VU rgb =
      hn::Or(hn::Or(hn::ShiftLeft<16>(hn::BitCast(du, r)), hn::ShiftLeft<8>(hn::BitCast(du, g))),
             hn::BitCast(du, b));
  return hn::Or(hn::ShiftLeft<24>(hn::And(word, hn::Set(du, 0xFFu))), rgb);
}

// The method colour of a colour-space row, as a packed word.
template <int kRow>
HWY_INLINE VU MethodWord(DU du, VU d, VU s) {
  const auto keep = [&](VU w, uint32_t bits) { return hn::And(w, hn::Set(du, bits)); };
  if constexpr (kRow == kHlsColor) {
    return HlsToRgb(hn::Or(keep(RgbToHls(s), 0xFFFF0000u), keep(RgbToHls(d), 0x0000FFFFu)));
  } else if constexpr (kRow == kLightnessToHue) {
    const VU hs = RgbToHls(s);
    return HlsToRgb(
        hn::Or(hn::ShiftLeft<24>(hn::ShiftRight<8>(hs)), keep(RgbToHls(d), 0x00FFFFFFu)));
  } else if constexpr (kRow == kHsvHue) {
    return HsvToRgb(hn::Or(keep(RgbToHsv(s), 0xFF000000u), keep(RgbToHsv(d), 0x00FFFFFFu)));
  } else if constexpr (kRow == kHsvSaturation) {
    return HsvToRgb(hn::Or(keep(RgbToHsv(d), 0xFF00FFFFu), keep(RgbToHsv(s), 0x00FF0000u)));
  } else if constexpr (kRow == kHsvColor) {
    return HsvToRgb(hn::Or(keep(RgbToHsv(s), 0xFFFF0000u), keep(RgbToHsv(d), 0x0000FFFFu)));
  } else {
    static_assert(kRow == kHsvValue, "not a colour-space row");
    return HsvToRgb(hn::Or(keep(RgbToHsv(d), 0xFFFF00FFu), keep(RgbToHsv(s), 0x0000FF00u)));
  }
}

// One colour channel (0..255) of the method colour, from the destination
// channel a and the source channel b, in signed lanes.
template <int kRow>
HWY_INLINE VI MethodChannel(DI di, VI a, VI b) {
  if constexpr (kRow == kNormal) {
    (void)a;
    return b;
  } else if constexpr (kRow == kInvert) {
    (void)b;
    return hn::Sub(hn::Set(di, 255), a);
  } else if constexpr (kRow == kMultiply) {
    return hn::ShiftRight<8>(hn::Mul(a, b));
  } else if constexpr (kRow == kScreen) {
    const VI k255 = hn::Set(di, 255);
    return hn::Sub(k255, Div255(di, hn::Mul(hn::Sub(k255, a), hn::Sub(k255, b))));
  } else if constexpr (kRow == kOverlay || kRow == kHardLight) {
    // Both sides are computed and one chosen: the formula of the side not
    // taken may leave the ranges above, harmlessly.
    const VI k255 = hn::Set(di, 255), k511 = hn::Set(di, 511);
    const VI low = Div255(di, hn::ShiftLeft<1>(hn::Mul(a, b)));
    const VI key = kRow == kOverlay ? a : b;  // the channel that picks the side
    const VI other = kRow == kOverlay ? b : a;
    const VI high = hn::Sub(
        k255, Div255(di, hn::Mul(hn::Sub(k255, other), hn::Sub(k511, hn::ShiftLeft<1>(key)))));
    return hn::IfThenElse(hn::Lt(key, hn::Set(di, 128)), low, high);
  } else if constexpr (kRow == kSoftLight) {
    const VI k128 = hn::Set(di, 128);
    const VI low = hn::Sub(a, Div510(di, hn::Mul(a, hn::Sub(k128, b))));
    const VI high = hn::Add(a, Div510(di, hn::Mul(hn::Sub(b, k128), hn::Sub(hn::Set(di, 255), a))));
    return hn::IfThenElse(hn::Lt(b, k128), low, high);
  } else if constexpr (kRow == kLighterLuminance) {
    (void)a;
    return b;  // the source, where it is brighter (see MixPixels)
  } else if constexpr (kRow == kDarken) {
    return hn::Min(a, b);
  } else {
    static_assert(kRow == kLighten, "no vector form for this row");
    return hn::Max(a, b);
  }
}

// d + (((w >> 1)(m - d) + 0x3FFF) >> 15) per colour channel, arithmetic
// shift; the destination's top byte is kept. The products stay below 2^23.
// 30 r + 59 g + 11 b of a word's colour bytes.
HWY_INLINE VI Luminance(DI di, VU p) {
  const DU du;
  const VU kByte = hn::Set(du, 0xFFu);
  const VI r = hn::BitCast(di, hn::And(hn::ShiftRight<16>(p), kByte));
  const VI g = hn::BitCast(di, hn::And(hn::ShiftRight<8>(p), kByte));
  const VI b = hn::BitCast(di, hn::And(p, kByte));
  return hn::Add(hn::Add(hn::Mul(r, hn::Set(di, 30)), hn::Mul(g, hn::Set(di, 59))),
                 hn::Mul(b, hn::Set(di, 11)));
}

// The difference row: |d - ((w s) >> 16)| per colour channel, no mixing.
template <int kVariant, bool kFull>
HWY_INLINE VU DifferencePixels(DU du, VU d, VU s, VU o) {
  const DI di;
  const VU kByte = hn::Set(du, 0xFFu);
  const VI w =
      hn::BitCast(di, Weight<kVariant, kFull>(du, o, hn::ShiftRight<24>(s), hn::ShiftRight<24>(d)));
  VU out = hn::And(d, hn::Set(du, 0xFF000000u));
  auto one = [&](auto shift_tag) {
    constexpr int kShift = decltype(shift_tag)::value;
    const VI a = hn::BitCast(di, hn::And(hn::ShiftRight<kShift>(d), kByte));
    const VI b = hn::BitCast(di, hn::And(hn::ShiftRight<kShift>(s), kByte));
    const VI v = hn::Abs(hn::Sub(a, hn::ShiftRight<16>(hn::Mul(w, b))));
    out = hn::Or(out, hn::ShiftLeft<kShift>(hn::BitCast(du, v)));
  };
  one(std::integral_constant<int, 0>());
  one(std::integral_constant<int, 8>());
  one(std::integral_constant<int, 16>());
  return out;
}

template <int kRow, int kVariant, bool kFull>
HWY_INLINE VU MixToward(DU du, VU d, VU s, VU o) {
  const DI di;
  const VU kByte = hn::Set(du, 0xFFu);
  const VU w = Weight<kVariant, kFull>(du, o, hn::ShiftRight<24>(s), hn::ShiftRight<24>(d));
  VU wn = w;
  if constexpr (kRow == kNormal && kVariant == kAlpha && !kFull) {
    // An opaque source mixes by exactly the opacity.
    wn = hn::IfThenElse(hn::Eq(hn::ShiftRight<24>(s), hn::Zero(du)), o, w);
  }
  const VI f = hn::BitCast(di, hn::ShiftRight<1>(wn));
  const VI round = hn::Set(di, 0x3FFF);
  VU out = hn::And(d, hn::Set(du, 0xFF000000u));
  auto channel = [&](auto shift_tag, VU word) {
    constexpr int kShift = decltype(shift_tag)::value;
    return hn::BitCast(di, hn::And(hn::ShiftRight<kShift>(word), kByte));
  };
  VU word = s;
  if constexpr (IsColourSpaceRow(kRow)) word = MethodWord<kRow>(du, d, s);
  auto one = [&](auto shift_tag) {
    constexpr int kShift = decltype(shift_tag)::value;
    const VI dc = channel(shift_tag, d);
    VI mc;
    if constexpr (IsColourSpaceRow(kRow)) {
      mc = channel(shift_tag, word);
    } else {
      mc = MethodChannel<kRow>(di, dc, channel(shift_tag, s));
    }
    const VI v = hn::Add(dc, hn::ShiftRight<15>(hn::Add(hn::Mul(f, hn::Sub(mc, dc)), round)));
    out = hn::Or(out, hn::ShiftLeft<kShift>(hn::BitCast(du, v)));
  };
  one(std::integral_constant<int, 0>());
  one(std::integral_constant<int, 8>());
  one(std::integral_constant<int, 16>());
  if constexpr (kRow == kLighterLuminance) {
    // Only a strictly brighter source is drawn.
    return hn::IfThenElse(hn::RebindMask(du, hn::Lt(Luminance(di, d), Luminance(di, s))), out, d);
  }
  if constexpr (kRow == kHsvSaturation && kVariant != kCoverageInverseMasked) {
    // A source without saturation leaves the pixel as it is.
    const VU sat = hn::And(RgbToHsv(s), hn::Set(du, 0x00FF0000u));
    return hn::IfThenElse(hn::Eq(sat, hn::Zero(du)), d, out);
  }
  return out;
}

// The normal row with every byte of a pixel in a 16-bit lane: per colour
// channel d + ((f (s - d) + 0x3FFF) >> 15) with f = w >> 1, as MixToward
// computes it in 32-bit lanes. MulFixedPoint15(a, b) is (a b + 0x4000) >> 15
// (floor), exact for f < 2^15 and |d - s| <= 255; and for any whole x,
// (x + 0x3FFF) >> 15 = -((-x + 0x4000) >> 15), since ceil((x - 2^14) / 2^15)
// = floor((x - 2^14 + 2^15 - 1) / 2^15). So each channel is
// d - MulFixedPoint15(f, d - s). The destination's top byte is kept.
// (The one-lane scalar target has no 16-bit view of a pixel and keeps the
// 32-bit form.)
#if HWY_TARGET != HWY_SCALAR
#define BW_NORMAL_IN_16_BIT_LANES 1
template <int kVariant, bool kFull>
HWY_INLINE VU NormalPixels(DU du, VU d, VU s, VU o) {
  const hn::Repartition<uint16_t, DU> du16;
  const hn::Repartition<int16_t, DU> di16;
  hn::Vec<decltype(di16)> f;
  if constexpr (kVariant == kAlpha && kFull) {
    // The weight 0xFFFF - 257 t is the source's top byte t put in both
    // bytes of each word, inverted.
    const hn::Repartition<uint8_t, DU> du8;
    alignas(16) static constexpr uint8_t kTopByte[16] = {3,  3,  3,  3,  7,  7,  7,  7,
                                                         11, 11, 11, 11, 15, 15, 15, 15};
    const auto t257 = hn::TableLookupBytes(hn::BitCast(du8, s), hn::LoadDup128(du8, kTopByte));
    f = hn::BitCast(di16, hn::ShiftRight<1>(hn::Not(hn::BitCast(du16, t257))));
  } else {
    VU w = Weight<kVariant, kFull>(du, o, hn::ShiftRight<24>(s), hn::ShiftRight<24>(d));
    if constexpr (kVariant == kAlpha && !kFull) {
      // An opaque source mixes by exactly the opacity.
      w = hn::IfThenElse(hn::Eq(hn::ShiftRight<24>(s), hn::Zero(du)), o, w);
    }
    const VU f32 = hn::ShiftRight<1>(w);
    f = hn::BitCast(di16, hn::Or(f32, hn::ShiftLeft<16>(f32)));
  }
  const auto low_byte = hn::Set(du16, 0x00FF);
  const auto d16 = hn::BitCast(du16, d), s16 = hn::BitCast(du16, s);
  // The top byte, in the odd channels' upper lane of each pixel, moves by
  // nothing: it stays the destination's own.
  const auto colour_only = hn::BitCast(di16, hn::Set(du, 0x0000FFFFu));
  auto mix = [&](auto dc_u, auto sc_u, bool top) {
    const auto dc = hn::BitCast(di16, dc_u);
    auto away = hn::Sub(dc, hn::BitCast(di16, sc_u));
    if (top) away = hn::And(away, colour_only);
    return hn::BitCast(du16, hn::Sub(dc, hn::MulFixedPoint15(f, away)));
  };
  const auto even = mix(hn::And(d16, low_byte), hn::And(s16, low_byte), false);
  const auto odd = mix(hn::ShiftRight<8>(d16), hn::ShiftRight<8>(s16), true);
  return hn::BitCast(du, hn::Or(even, hn::ShiftLeft<8>(odd)));
}
#else
#define BW_NORMAL_IN_16_BIT_LANES 0
#endif

template <int kRow, int kVariant, bool kFull>
HWY_INLINE VU MixPixels(DU du, VU d, VU s, VU o) {
  if constexpr (kRow == kDifference) {
    return DifferencePixels<kVariant, kFull>(du, d, s, o);
#if BW_NORMAL_IN_16_BIT_LANES
  } else if constexpr (kRow == kNormal) {
    return NormalPixels<kVariant, kFull>(du, d, s, o);
#endif
  } else {
    return MixToward<kRow, kVariant, kFull>(du, d, s, o);
  }
}

#undef BW_NORMAL_IN_16_BIT_LANES

// ---- onto a transparent destination -------------------------------------------
//
// The scalar kernel's single-precision arithmetic, operation for operation
// and in its order (the build neither fuses nor reassociates), so each lane
// rounds as the scalar code does. Its branches become selects between sides
// that are all computed; the sides not taken are discarded. Division and
// square root are correctly rounded in every form, and the square root the
// scalar code takes in double precision and rounds to single equals the
// single-precision root.

struct PremulV {
  VF a, r, g, b;
};

// x86 from SSSE3 up: a byte shuffle (which zeroes where the index's top bit
// is set) takes a pixel's byte into its lane's low byte in one operation,
// where a shift and a mask take two.
#undef BW_ONTO_X86_BYTES
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_SSSE3
#define BW_ONTO_X86_BYTES 1
#else
#define BW_ONTO_X86_BYTES 0
#endif

// Byte kShift / 8 of each pixel (0 blue, 1 green, 2 red) as a float.
template <int kShift>
HWY_INLINE VF ByteAsFloat(DF df, VU p) {
  const DI di;
#if BW_ONTO_X86_BYTES
  if constexpr (kShift != 0) {
    constexpr uint8_t k = kShift / 8, z = 0x80;
    alignas(16) static constexpr uint8_t kPick[16] = {k,     z, z, z, k + 4,  z, z, z,
                                                      k + 8, z, z, z, k + 12, z, z, z};
    const hn::Repartition<uint8_t, DU> du8;
    const auto picked = hn::TableLookupBytesOr0(hn::BitCast(du8, p), hn::LoadDup128(du8, kPick));
    return hn::ConvertTo(df, hn::BitCast(di, picked));
  }
#endif
  return hn::ConvertTo(df, ByteAt(di, p, kShift));
}

HWY_INLINE PremulV ToPremul(DF df, VU p) {
  const DI di;
  const VF inv = hn::Set(df, kInv255);
  PremulV x;
  x.a = hn::Sub(hn::Set(df, 1.0f),
                hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hn::ShiftRight<24>(p))), inv));
  x.r = hn::Mul(hn::Mul(ByteAsFloat<16>(df, p), inv), x.a);
  x.g = hn::Mul(hn::Mul(ByteAsFloat<8>(df, p), inv), x.a);
  x.b = hn::Mul(hn::Mul(ByteAsFloat<0>(df, p), inv), x.a);
  return x;
}

HWY_INLINE PremulV Scaled(DF df, const PremulV& x, float k) {
  const VF kv = hn::Set(df, k);
  return {hn::Mul(x.a, kv), hn::Mul(x.r, kv), hn::Mul(x.g, kv), hn::Mul(x.b, kv)};
}

#if BW_ONTO_X86_BYTES
HWY_INLINE __m128i TruncateRaw(__m128 x) {
  return _mm_cvttps_epi32(x);
}
// Four vectors of whole numbers (blue, green, red, top) held to 0..255 and
// laid out as pixels: the packs saturate, signed to 16 bits and then
// unsigned to 8, each within 128-bit blocks, which leaves the block's bytes
// as four blues, four greens, four reds and four tops; the shuffle puts each
// pixel's four together.
HWY_INLINE __m128i PixelOrder128() {
  return _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
}
HWY_INLINE __m128i PackPixelsRaw(__m128i b, __m128i g, __m128i r, __m128i t) {
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(b, g), _mm_packs_epi32(r, t));
  return _mm_shuffle_epi8(bytes, PixelOrder128());
}
#if HWY_TARGET <= HWY_AVX2
HWY_INLINE __m256i TruncateRaw(__m256 x) {
  return _mm256_cvttps_epi32(x);
}
HWY_INLINE __m256i PackPixelsRaw(__m256i b, __m256i g, __m256i r, __m256i t) {
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(b, g), _mm256_packs_epi32(r, t));
  return _mm256_shuffle_epi8(bytes, _mm256_broadcastsi128_si256(PixelOrder128()));
}
#endif
#if HWY_TARGET <= HWY_AVX3
HWY_INLINE __m512i TruncateRaw(__m512 x) {
  return _mm512_cvttps_epi32(x);
}
HWY_INLINE __m512i PackPixelsRaw(__m512i b, __m512i g, __m512i r, __m512i t) {
  const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(b, g), _mm512_packs_epi32(r, t));
  return _mm512_shuffle_epi8(bytes, _mm512_broadcast_i32x4(PixelOrder128()));
}
#endif
#endif

// Truncation toward zero. Without the mending of ConvertTo (four more
// operations a conversion on x86, once a sixth of the work of a pixel onto
// a transparent destination), a lane beyond the 32-bit range gives the
// lowest whole number, which the packing below makes 0.
HWY_INLINE VI Truncate(DI di, VF v) {
#if BW_ONTO_X86_BYTES
  (void)di;
  return VI{TruncateRaw(v.raw)};
#else
  return hn::ConvertTo(di, v);
#endif
}

// Pixels from whole-number channels: each held to 0..255 (below 0 gives 0,
// above 255 gives 255), then packed.
HWY_INLINE VU PackPixels(DU du, VI b, VI g, VI r, VI t) {
#if BW_ONTO_X86_BYTES
  (void)du;
  return VU{PackPixelsRaw(b.raw, g.raw, r.raw, t.raw)};
#else
  const DI di;
  auto byte = [&](VI x) {
    return hn::BitCast(du, hn::Min(hn::Max(x, hn::Zero(di)), hn::Set(di, 255)));
  };
  return hn::Or(hn::Or(hn::ShiftLeft<24>(byte(t)), hn::ShiftLeft<16>(byte(r))),
                hn::Or(hn::ShiftLeft<8>(byte(g)), byte(b)));
#endif
}

// rip/CompositeHelpers.h premultiplied_to_pixel, with its clamps where they
// cost least, giving the same bytes:
// - "a > 0 or the pixel is 0xFF000000" is k = 255 / a or 0: then the
//   channels are 0 and the top byte 255 - a x 255 packs to 255 (a is never
//   below 0: both alphas are from 0 to 1, as 255 x kInv255 rounds to 1, and
//   the rounded product is at most the rounded sum);
// - for k > 0 and v from 0 up, min(v, 1) k is min(v k, k) (rounding keeps
//   order), and its limit to 255 is min(v k, min(k, 255)), one minimum a
//   channel with the second taken once a pixel; it also keeps the product
//   inside the 32-bit range;
// - a channel below 0 gives a product at or below 0, which truncates to 0
//   or below and packs to 0, as the clamp to 0 does; the top byte likewise.
HWY_INLINE VU ToPixel(DF df, VF a, VF r, VF g, VF b) {
  const DU du;
  const DI di;
  const VF k255 = hn::Set(df, 255.0f);
  const VF k = hn::IfThenElseZero(hn::Gt(a, hn::Zero(df)), hn::Div(k255, a));
  const VF limit = hn::Min(k, k255);
  auto channel = [&](VF v) { return Truncate(di, hn::Min(hn::Mul(v, k), limit)); };
  const VI t = Truncate(di, hn::Sub(k255, hn::Mul(a, k255)));
  return PackPixels(du, channel(b), channel(g), channel(r), t);
}

// One premultiplied result channel of a separable row; bc is the blended
// colour of the colour-space rows.
template <int kRow>
HWY_INLINE VF OntoChannel(DF df, VF sc, VF dc, VF sa, VF da, VF bc) {
  const VF one = hn::Set(df, 1.0f), two = hn::Set(df, 2.0f);
  const VF keep_d = hn::Mul(dc, hn::Sub(one, sa));  // dc (1 - sa)
  const VF keep_s = hn::Mul(sc, hn::Sub(one, da));  // sc (1 - da)
  if constexpr (kRow == kNormal) {
    (void)keep_s;
    (void)two;
    (void)bc;
    return hn::Add(sc, keep_d);
  } else if constexpr (kRow == kInvert) {
    (void)two;
    (void)bc;
    return hn::Add(hn::Add(keep_s, hn::Mul(sa, hn::Sub(da, dc))), keep_d);
  } else if constexpr (kRow == kMultiply) {
    (void)two;
    (void)bc;
    return hn::Add(hn::Add(hn::Mul(sc, dc), keep_s), keep_d);
  } else if constexpr (kRow == kScreen) {
    (void)keep_s;
    (void)keep_d;
    (void)two;
    (void)bc;
    return hn::Sub(hn::Add(sc, dc), hn::Mul(sc, dc));
  } else if constexpr (kRow == kOverlay || kRow == kHardLight) {
    (void)bc;
    const auto low = kRow == kOverlay ? hn::Gt(da, hn::Mul(two, dc)) : hn::Gt(sa, hn::Mul(two, sc));
    const VF lo = hn::Add(hn::Add(hn::Mul(hn::Mul(two, sc), dc), keep_s), keep_d);
    const VF hi = hn::Add(
        hn::Add(hn::Sub(hn::Mul(sa, da), hn::Mul(hn::Mul(two, hn::Sub(da, dc)), hn::Sub(sa, sc))),
                keep_s),
        keep_d);
    return hn::IfThenElse(low, lo, hi);
  } else if constexpr (kRow == kSoftLight) {
    (void)bc;
    const VF zero = hn::Zero(df);
    const auto covered = hn::Gt(da, zero);
    const VF m = hn::IfThenElseZero(covered, hn::Div(dc, hn::IfThenElse(covered, da, one)));
    const VF rest = hn::Add(keep_s, keep_d);
    const VF lift = hn::Sub(hn::Mul(two, sc), sa);  // 2 sc - sa
    const VF bend = hn::Mul(hn::Sub(one, m), lift);
    const VF dark = hn::Add(hn::Mul(dc, hn::Sub(sa, bend)), rest);
    const VF deep =
        hn::Add(hn::Mul(dc, hn::Sub(sa, hn::Mul(bend, hn::Sub(hn::Set(df, 3.0f),
                                                              hn::Mul(hn::Set(df, 8.0f), m))))),
                rest);
    const VF root = hn::Sqrt(m);
    const VF light =
        hn::Add(hn::Add(hn::Mul(dc, sa), hn::Mul(hn::Sub(hn::Mul(root, da), dc), lift)), rest);
    const VF lighter = hn::IfThenElse(hn::Ge(da, hn::Mul(hn::Set(df, 8.0f), dc)), deep, light);
    return hn::IfThenElse(hn::Gt(sa, hn::Mul(two, sc)), dark, lighter);
  } else if constexpr (kRow == kDarken || kRow == kLighten) {
    (void)two;
    (void)bc;
    const auto source = kRow == kDarken ? hn::Gt(hn::Mul(dc, sa), hn::Mul(sc, da))
                                        : hn::Gt(hn::Mul(sc, da), hn::Mul(dc, sa));
    return hn::IfThenElse(source, hn::Add(sc, keep_d), hn::Add(keep_s, dc));
  } else if constexpr (kRow == kDifference) {
    (void)keep_s;
    (void)keep_d;
    (void)bc;
    // x < y ? x : y is the minimum: both are products of values from 0 up,
    // never NaN and never -0.
    const VF x = hn::Mul(sc, da), y = hn::Mul(dc, sa);
    return hn::Sub(hn::Add(sc, dc), hn::Mul(two, hn::Min(x, y)));
  } else {
    static_assert(IsColourSpaceRow(kRow), "no vector form onto a transparent layer");
    (void)two;
    return hn::Add(hn::Add(hn::Mul(hn::Mul(bc, sa), da), keep_s), keep_d);
  }
}

// The normal row onto a transparent destination, with the same roundings as
// the general form below in fewer operations: the result alpha a is never
// above 1 (checked over every source alpha, opacity and destination alpha),
// so 255 / a is at least 255 and the channel's limit to min(255 / a, 255) is
// the packing's saturation at 255; a channel is never below 0 nor far above
// a, so its product with 255 / a stays inside the 32-bit range.
HWY_INLINE VU NormalOntoPixels(DU du, VU d, VU s, float k) {
  const DF df;
  const DI di;
  const PremulV sp = Scaled(df, ToPremul(df, s), k);
  const PremulV dp = ToPremul(df, d);
  const VF ra = hn::Sub(hn::Add(sp.a, dp.a), hn::Mul(sp.a, dp.a));
  const VF keep = hn::Sub(hn::Set(df, 1.0f), sp.a);
  const VF k255 = hn::Set(df, 255.0f);
#if BW_ONTO_X86_BYTES
  // a = 0 only where both alphas are 0, and then every channel is exactly
  // 0: 0 x (255 / 0) is NaN, which truncates to the lowest whole number and
  // packs to 0, the transparent pixel's colour.
  const VF scale = hn::Div(k255, ra);
#else
  const VF scale = hn::IfThenElseZero(hn::Gt(ra, hn::Zero(df)), hn::Div(k255, ra));
#endif
  auto channel = [&](VF sc, VF dc) {
    return Truncate(di, hn::Mul(hn::Add(sc, hn::Mul(dc, keep)), scale));
  };
  const VI t = Truncate(di, hn::Sub(k255, hn::Mul(ra, k255)));
  return PackPixels(du, channel(sp.b, dp.b), channel(sp.g, dp.g), channel(sp.r, dp.r), t);
}

template <int kRow>
HWY_INLINE VU OntoPixels(DU du, VU d, VU s, float k) {
  const DF df;
  if constexpr (kRow == kNormal) return NormalOntoPixels(du, d, s, k);
  PremulV sp = ToPremul(df, s);
  PremulV dp = ToPremul(df, d);
  if constexpr (kRow == kLighterLuminance) {
    // The brighter pixel goes on top (the destination on a tie), and the
    // top pixel is the one taken at the opacity.
    const DI di;
    const auto source_on_top = hn::RebindMask(df, hn::Gt(Luminance(di, s), Luminance(di, d)));
    auto pick = [&](VF a, VF b) { return hn::IfThenElse(source_on_top, a, b); };
    const PremulV top =
        Scaled(df, {pick(sp.a, dp.a), pick(sp.r, dp.r), pick(sp.g, dp.g), pick(sp.b, dp.b)}, k);
    const PremulV bottom = {pick(dp.a, sp.a), pick(dp.r, sp.r), pick(dp.g, sp.g), pick(dp.b, sp.b)};
    const VF ra = hn::Sub(hn::Add(top.a, bottom.a), hn::Mul(top.a, bottom.a));
    const VF under = hn::Sub(hn::Set(df, 1.0f), top.a);
    return ToPixel(df, ra, hn::Add(top.r, hn::Mul(bottom.r, under)),
                   hn::Add(top.g, hn::Mul(bottom.g, under)),
                   hn::Add(top.b, hn::Mul(bottom.b, under)));
  } else {
    sp = Scaled(df, sp, k);
    const VF ra = hn::Sub(hn::Add(sp.a, dp.a), hn::Mul(sp.a, dp.a));
    VF br = hn::Zero(df), bg = br, bb = br;
    if constexpr (IsColourSpaceRow(kRow)) {
      const VU m = MethodWord<kRow>(du, d, s);
      const VF inv = hn::Set(df, kInv255);
      br = hn::Mul(ByteAsFloat<16>(df, m), inv);
      bg = hn::Mul(ByteAsFloat<8>(df, m), inv);
      bb = hn::Mul(ByteAsFloat<0>(df, m), inv);
    }
    return ToPixel(df, ra, OntoChannel<kRow>(df, sp.r, dp.r, sp.a, dp.a, br),
                   OntoChannel<kRow>(df, sp.g, dp.g, sp.a, dp.a, bg),
                   OntoChannel<kRow>(df, sp.b, dp.b, sp.a, dp.a, bb));
  }
}

// A row through whole vectors, the last part through a whole vector of
// scratch lanes; `pixels` makes the destination vector from (d, s).
template <class Pixels>
HWY_INLINE void EachVector(uint32_t* HWY_RESTRICT dst, const uint32_t* HWY_RESTRICT src, int count,
                           const Pixels& pixels) {
  const DU du;
  const size_t n = hn::Lanes(du);
  size_t i = 0;
  const size_t total = size_t(count);
  for (; i + n <= total; i += n) {
    const VU d = hn::LoadU(du, dst + i);
    const VU s = hn::LoadU(du, src + i);
    hn::StoreU(pixels(d, s), du, dst + i);
  }
  if (i < total) {
    HWY_ALIGN uint32_t dbuf[HWY_MAX_BYTES / sizeof(uint32_t)] = {};
    HWY_ALIGN uint32_t sbuf[HWY_MAX_BYTES / sizeof(uint32_t)] = {};
    const size_t rest = total - i;
    for (size_t k = 0; k < rest; ++k) {
      dbuf[k] = dst[i + k];
      sbuf[k] = src[i + k];
    }
    hn::Store(pixels(hn::Load(du, dbuf), hn::Load(du, sbuf)), du, dbuf);
    for (size_t k = 0; k < rest; ++k) dst[i + k] = dbuf[k];
  }
}

template <int kRow>
struct OntoVectors {
  float k;
  HWY_INLINE VU operator()(VU d, VU s) const { return OntoPixels<kRow>(DU(), d, s, k); }
};

template <int kRow>
HWY_NOINLINE void OntoRow(uint32_t* HWY_RESTRICT dst, const uint32_t* HWY_RESTRICT src, int count,
                          uint32_t opacity) {
  // As the scalar kernel: the 16-bit opacity as a fraction of 65536.
  const float k = static_cast<float>(static_cast<uint16_t>(opacity)) / 65536.0f;
  // Two vectors a step: each waits long on its division, and the second
  // one's loads and conversions fill that wait.
  const DU du;
  const size_t n = hn::Lanes(du);
  size_t i = 0;
  const size_t total = size_t(count);
  if constexpr (kRow == kNormal) {
    for (; i + 4 * n <= total; i += 4 * n) {
      const VU d0 = hn::LoadU(du, dst + i), s0 = hn::LoadU(du, src + i);
      const VU d1 = hn::LoadU(du, dst + i + n), s1 = hn::LoadU(du, src + i + n);
      const VU d2 = hn::LoadU(du, dst + i + 2 * n), s2 = hn::LoadU(du, src + i + 2 * n);
      const VU d3 = hn::LoadU(du, dst + i + 3 * n), s3 = hn::LoadU(du, src + i + 3 * n);
      hn::StoreU(OntoPixels<kRow>(du, d0, s0, k), du, dst + i);
      hn::StoreU(OntoPixels<kRow>(du, d1, s1, k), du, dst + i + n);
      hn::StoreU(OntoPixels<kRow>(du, d2, s2, k), du, dst + i + 2 * n);
      hn::StoreU(OntoPixels<kRow>(du, d3, s3, k), du, dst + i + 3 * n);
    }
  }
  for (; i + 2 * n <= total; i += 2 * n) {
    const VU d0 = hn::LoadU(du, dst + i), s0 = hn::LoadU(du, src + i);
    const VU d1 = hn::LoadU(du, dst + i + n), s1 = hn::LoadU(du, src + i + n);
    hn::StoreU(OntoPixels<kRow>(du, d0, s0, k), du, dst + i);
    hn::StoreU(OntoPixels<kRow>(du, d1, s1, k), du, dst + i + n);
  }
  EachVector(dst + i, src + i, int(total - i), OntoVectors<kRow>{k});
}

// ---- the dye blend onto a transparent destination ------------------------------
//
// dye_blend_float_with_tables (rip/CompositeHelpers.cpp) lane by lane, its
// single-precision operations in its order. The absorbances come from a
// float copy of the table made once a row: a / 1024 is exact in single
// precision, so a gathered entry is the value the scalar code computes. The
// densities are bytes in a table whose length only the rendering layer
// knows: they are looked up one lane at a time, at exactly the indices the
// scalar code reads.

// The density index of one colour channel (kShift 0 blue, 8 green, 16 red).
template <int kShift>
HWY_INLINE VI DyeIndex(DF df, VU d, VU s, VF as2, VF ad, VF t, VF m, VF alpha,
                       const float* HWY_RESTRICT absorbance) {
  const DI di;
  const VF one = hn::Set(df, 1.0f), inv = hn::Set(df, kInv255);
  const VF sc = ByteAsFloat<kShift>(df, s);
  const VF dc = ByteAsFloat<kShift>(df, d);
  const VF mixed =
      hn::Div(hn::Mul(hn::Add(hn::Mul(hn::Mul(sc, inv), as2),
                              hn::Mul(hn::Mul(hn::Mul(dc, inv), ad), hn::Sub(one, as2))),
                      hn::Set(df, 255.0f)),
              t);
  // The limits also keep the gathers of lanes not used inside the table.
  const VI u = hn::Min(hn::Max(Truncate(di, mixed), hn::Zero(di)), hn::Set(di, 255));
  const VF a1 = hn::GatherIndex(df, absorbance, u);
  const VF a2 = hn::GatherIndex(df, absorbance, ByteAt(di, s, kShift));
  const VF a1t = hn::Mul(a1, t), a2m = hn::Mul(a2, m);
  const VF x = hn::Div(
      hn::Add(hn::Add(hn::Mul(hn::Mul(hn::Add(a1t, a2m), t), m), hn::Mul(a1t, hn::Sub(one, m))),
              hn::Mul(a2m, hn::Sub(one, t))),
      alpha);
  return hn::Max(Truncate(di, hn::Mul(x, hn::Set(df, 1024.0f))), hn::Zero(di));
}

// The three density indices and the top byte of each lane's pixel, stored
// at lanes, lanes + n, lanes + 2 n (red, green, blue) and lanes + 3 n (top).
// A lane with no coverage at all takes density 0 in every channel and top
// byte 255, as the scalar code's early return.
HWY_INLINE void DyeOntoLanes(DU du, VU d, VU s, float k, const float* HWY_RESTRICT absorbance,
                             int32_t* HWY_RESTRICT lanes) {
  const DF df;
  const DI di;
  const size_t n = hn::Lanes(du);
  const VF one = hn::Set(df, 1.0f), inv = hn::Set(df, kInv255), zero = hn::Zero(df);
  const VF as =
      hn::Mul(hn::Sub(one, hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hn::ShiftRight<24>(s))), inv)),
              hn::Set(df, k));
  const VF ad =
      hn::Sub(one, hn::Mul(hn::ConvertTo(df, hn::BitCast(di, hn::ShiftRight<24>(d))), inv));
  const VF as2 = hn::Mul(as, as);
  const VF t = hn::Sub(hn::Add(ad, as2), hn::Mul(as2, ad));
  const VF m = hn::Sub(as, as2);
  const VF alpha = hn::Sub(hn::Add(t, m), hn::Mul(t, m));
  const auto covered_f = hn::And(hn::Gt(alpha, zero), hn::Gt(t, zero));
  const auto covered = hn::RebindMask(di, covered_f);
  // Lanes not covered divide by 1, not 0: their results are dropped, and no
  // lane makes a value that is not a number.
  const VF t1 = hn::IfThenElse(covered_f, t, one);
  const VF alpha1 = hn::IfThenElse(covered_f, alpha, one);
  const VI r = DyeIndex<16>(df, d, s, as2, ad, t1, m, alpha1, absorbance);
  const VI g = DyeIndex<8>(df, d, s, as2, ad, t1, m, alpha1, absorbance);
  const VI b = DyeIndex<0>(df, d, s, as2, ad, t1, m, alpha1, absorbance);
  const VI top =
      hn::Max(Truncate(di, hn::Sub(hn::Set(df, 255.0f), hn::Mul(hn::Set(df, 255.0f), alpha))),
              hn::Zero(di));
  hn::StoreU(hn::IfThenElseZero(covered, r), di, lanes);
  hn::StoreU(hn::IfThenElseZero(covered, g), di, lanes + n);
  hn::StoreU(hn::IfThenElseZero(covered, b), di, lanes + 2 * n);
  hn::StoreU(hn::IfThenElse(covered, top, hn::Set(di, 255)), di, lanes + 3 * n);
}

HWY_INLINE uint32_t DyePixel(const uint8_t* HWY_RESTRICT density, const int32_t* lanes, size_t n,
                             size_t j) {
  return (static_cast<uint32_t>(lanes[3 * n + j]) << 24) |
         (static_cast<uint32_t>(density[lanes[j]]) << 16) |
         (static_cast<uint32_t>(density[lanes[n + j]]) << 8) |
         static_cast<uint32_t>(density[lanes[2 * n + j]]);
}

HWY_NOINLINE void DyeBlendOntoRow(uint32_t* HWY_RESTRICT dst, const uint32_t* HWY_RESTRICT src,
                                  int count, uint32_t opacity) {
  const DyeTables tables = GetDyeTables();
  if (tables.absorption == nullptr || tables.density == nullptr) return;
  HWY_ALIGN float absorbance[256];
  for (int c = 0; c < 256; ++c) absorbance[c] = static_cast<float>(tables.absorption[c]) / 1024.0f;
  const float k = static_cast<float>(static_cast<uint16_t>(opacity)) / 65536.0f;
  const DU du;
  const size_t n = hn::Lanes(du);
  HWY_ALIGN int32_t lanes[size_t{4} * HWY_MAX_BYTES / sizeof(int32_t)];
  size_t i = 0;
  const size_t total = size_t(count);
  for (; i + n <= total; i += n) {
    DyeOntoLanes(du, hn::LoadU(du, dst + i), hn::LoadU(du, src + i), k, absorbance, lanes);
    for (size_t j = 0; j < n; ++j) dst[i + j] = DyePixel(tables.density, lanes, n, j);
  }
  if (i < total) {
    HWY_ALIGN uint32_t dbuf[HWY_MAX_BYTES / sizeof(uint32_t)] = {};
    HWY_ALIGN uint32_t sbuf[HWY_MAX_BYTES / sizeof(uint32_t)] = {};
    const size_t rest = total - i;
    for (size_t j = 0; j < rest; ++j) {
      dbuf[j] = dst[i + j];
      sbuf[j] = src[i + j];
    }
    DyeOntoLanes(du, hn::Load(du, dbuf), hn::Load(du, sbuf), k, absorbance, lanes);
    for (size_t j = 0; j < rest; ++j) dst[i + j] = DyePixel(tables.density, lanes, n, j);
  }
}

// The opacity, not its vector, is held: an object cannot hold a vector of a
// scalable target.
template <int kRow, int kVariant, bool kFull>
struct MixVectors {
  uint32_t opacity;
  HWY_INLINE VU operator()(VU d, VU s) const {
    const DU du;
    return MixPixels<kRow, kVariant, kFull>(du, d, s, hn::Set(du, opacity));
  }
};

template <int kRow, int kVariant, bool kFull>
HWY_NOINLINE void Row(uint32_t* HWY_RESTRICT dst, const uint32_t* HWY_RESTRICT src, int count,
                      uint32_t opacity) {
  EachVector(dst, src, count, MixVectors<kRow, kVariant, kFull>{opacity});
}

template <int kRow, bool kFull>
CompositeRowFunction RowOfVariant(int variant) {
  switch (variant) {
    case kPlain:
      return &Row<kRow, kPlain, kFull>;
    case kMasked:
      return &Row<kRow, kMasked, kFull>;
    case kInverseMasked:
      return &Row<kRow, kInverseMasked, kFull>;
    case kOntoTransparent:
      return &OntoRow<kRow>;
    case kAlpha:
      return &Row<kRow, kAlpha, kFull>;
    case kAlphaMasked:
      return &Row<kRow, kAlphaMasked, kFull>;
    case kAlphaInverseMasked:
      return &Row<kRow, kAlphaInverseMasked, kFull>;
    case kCoverage:
      return &Row<kRow, kCoverage, kFull>;
    case kCoverageMasked:
      return &Row<kRow, kCoverageMasked, kFull>;
    case kCoverageInverseMasked:
      return &Row<kRow, kCoverageInverseMasked, kFull>;
    default:
      return nullptr;
  }
}

// row: CompositeRow number; 20 is the full-opacity normal row. Null for a
// pair without a vector form.
CompositeRowFunction RowFunctionTarget(int row, int variant) {
  switch (row) {
    case kNormal:
      return RowOfVariant<kNormal, false>(variant);
    case 20:
      return RowOfVariant<kNormal, true>(variant);
    case kInvert:
      return RowOfVariant<kInvert, false>(variant);
    case kMultiply:
      return RowOfVariant<kMultiply, false>(variant);
    case kScreen:
      return RowOfVariant<kScreen, false>(variant);
    case kDarken:
      return RowOfVariant<kDarken, false>(variant);
    case kLighten:
      return RowOfVariant<kLighten, false>(variant);
    case kLighterLuminance:
      return RowOfVariant<kLighterLuminance, false>(variant);
    case kOverlay:
      return RowOfVariant<kOverlay, false>(variant);
    case kSoftLight:
      return RowOfVariant<kSoftLight, false>(variant);
    case kHardLight:
      return RowOfVariant<kHardLight, false>(variant);
    case kDifference:
      return RowOfVariant<kDifference, false>(variant);
    case kHlsColor:
      return RowOfVariant<kHlsColor, false>(variant);
    case kLightnessToHue:
      return RowOfVariant<kLightnessToHue, false>(variant);
    case kHsvHue:
      return RowOfVariant<kHsvHue, false>(variant);
    case kHsvSaturation:
      return RowOfVariant<kHsvSaturation, false>(variant);
    case kHsvColor:
      return RowOfVariant<kHsvColor, false>(variant);
    case kHsvValue:
      return RowOfVariant<kHsvValue, false>(variant);
    case kDyeBlend:
      return variant == kOntoTransparent ? &DyeBlendOntoRow : nullptr;
    default:
      return nullptr;
  }
}

void CompositeRowTarget(int row, int variant, uint32_t* dst, const uint32_t* src, int count,
                        uint32_t opacity) {
  if (const CompositeRowFunction f = RowFunctionTarget(row, variant)) f(dst, src, count, opacity);
}

}  // namespace HWY_NAMESPACE
}  // namespace composite_simd
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace composite_simd {

HWY_EXPORT(CompositeRowTarget);
HWY_EXPORT(RowFunctionTarget);

void CompositeRowVector(CompositeRow row, CompositeVariant variant, uint32_t* dst,
                        const uint32_t* src, int count, uint32_t opacity) {
  if (count <= 0) return;
  HWY_DYNAMIC_DISPATCH(CompositeRowTarget)(int(row), int(variant), dst, src, count, opacity);
}

CompositeRowFunction CompositeRowFunctionFor(CompositeRow row, CompositeVariant variant) {
  if (!HasVectorForm(row, variant)) return nullptr;
  return HWY_DYNAMIC_DISPATCH(RowFunctionTarget)(int(row), int(variant));
}

}  // namespace composite_simd
#endif  // HWY_ONCE
