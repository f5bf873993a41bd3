// The separation rows; see app/printing/SeparationRows.h. This file is
// compiled once per processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "app/printing/SeparationRows.cpp"
#include <algorithm>

#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "app/printing/SeparationRows.h"

HWY_BEFORE_NAMESPACE();
namespace separation_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET != HWY_SCALAR
// Two neighbouring cells along blue fill one vector, so the four inks of
// both go through each interpolation step at once, in the order of the
// scalar form: along red, then green, then blue. In 16 bits a step is
// exact: grid values lie in 0..4096, so twice a difference fits, and the
// high half of its product with the 15-bit fraction is the floor of
// difference x fraction >> 15. The fourth value of a three-ink cell may hold
// anything; it wraps and is never read.
HWY_INLINE uint32_t ink_word(const GridView& g, uint32_t rgb) {
  const hn::FixedTag<int16_t, 8> d8;
  const hn::FixedTag<int16_t, 4> d4;
  const uint32_t r = (rgb >> 16) & 255, gr = (rgb >> 8) & 255, b = rgb & 255;
  const int16_t* base = g.grid + g.red_index[r] + g.green_index[gr] + g.blue_index[b];
  const int32_t rs = g.red_stride, gs = g.green_stride;
  const auto fr = hn::Set(d8, g.fraction[r]), fg = hn::Set(d8, g.fraction[gr]);
  const auto step = [](auto a, auto c, auto f) {
    return hn::Add(a, hn::MulHigh(hn::ShiftLeft<1>(hn::Sub(c, a)), f));
  };
  const auto near_green = step(hn::LoadU(d8, base), hn::LoadU(d8, base + rs), fr);
  const auto far_green = step(hn::LoadU(d8, base + gs), hn::LoadU(d8, base + rs + gs), fr);
  const auto pair = step(near_green, far_green, fg);
  auto v = step(hn::LowerHalf(d4, pair), hn::UpperHalf(d4, pair), hn::Set(d4, g.fraction[b]));
  // 4096 and more give 255, below 0 gives 0, else v >> 4.
  v = hn::ShiftRight<4>(hn::Min(hn::Max(v, hn::Zero(d4)), hn::Set(d4, int16_t(4095))));
  alignas(16) int16_t ink[4];
  hn::Store(v, d4, ink);
  uint32_t word = uint32_t(ink[0]) << 24 | uint32_t(ink[1]) << 16 | uint32_t(ink[2]) << 8;
  if (g.four_inks) word |= uint32_t(ink[3]);
  return word;
}

void RowTarget(const GridView& g, const uint32_t* source, uint32_t* destination, int32_t count,
               int32_t* last_colour, uint32_t* last_result) {
  int32_t last = *last_colour;
  uint32_t result = *last_result;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t rgb = int32_t(source[i] & 0xFFFFFF);
    if (rgb != last) {
      result = ink_word(g, uint32_t(rgb));
      last = rgb;
    }
    destination[i] = result;
  }
  *last_colour = last;
  *last_result = result;
}

// Ink to RGB, one pixel a lane. Every step is the scalar form's integer
// arithmetic (products stay below 2^31: areas and multipliers are at most
// 0x8000, primaries 16-bit), so the lanes give its bytes exactly; the
// arithmetic shift of a negative primary's product floors as >> does.
void InkRowTarget(const InkView& g, const uint32_t* source, uint32_t* destination, int32_t count) {
  const hn::ScalableTag<int32_t> d;
  const hn::RebindToUnsigned<decltype(d)> du;
  using V = hn::Vec<decltype(d)>;
  const int32_t lanes = int32_t(hn::Lanes(d));
  const V byte_mask = hn::Set(d, 255), full = hn::Set(d, 0x7FFF);
  const int areas = g.four_inks ? 16 : 8;
  V pr[48];
  for (int i = 0; i < 3 * areas; ++i) pr[i] = hn::Set(d, g.primaries[i]);
  const auto split = [](V area, V multiplier) {
    return hn::ShiftRight<15>(hn::Mul(area, multiplier));
  };
  int32_t i = 0;
  for (; i + lanes <= count; i += lanes) {
    const V ink = hn::BitCast(d, hn::LoadU(du, source + i));
    const V c = hn::BitCast(d, hn::ShiftRight<24>(hn::BitCast(du, ink)));
    const V m = hn::And(hn::ShiftRight<16>(ink), byte_mask);
    const V y = hn::And(hn::ShiftRight<8>(ink), byte_mask);
    const V k = hn::And(ink, byte_mask);
    const V yellow = hn::GatherIndex(d, g.yellow_cover, y);
    const V mm = hn::GatherIndex(d, g.magenta_split, m);
    const V mc = hn::GatherIndex(d, g.cyan_split, c);
    V area[16];
    area[0] = hn::Sub(full, yellow);
    area[4] = yellow;
    for (int a : {0, 4}) {
      area[a | 2] = split(area[a], mm);
      area[a] = hn::Sub(area[a], area[a | 2]);
    }
    for (int a : {0, 2, 4, 6}) {
      area[a | 1] = split(area[a], mc);
      area[a] = hn::Sub(area[a], area[a | 1]);
    }
    if (g.four_inks) {
      const V mk = hn::GatherIndex(d, g.black_split, k);
      for (int a = 0; a < 8; ++a) {
        area[a | 8] = split(area[a], mk);
        area[a] = hn::Sub(area[a], area[a | 8]);
      }
    }
    V r = hn::Zero(d), gr = hn::Zero(d), b = hn::Zero(d);
    for (size_t a = 0; a < size_t(areas); ++a) {
      r = hn::Add(r, split(area[a], pr[3 * a]));
      gr = hn::Add(gr, split(area[a], pr[3 * a + 1]));
      b = hn::Add(b, split(area[a], pr[3 * a + 2]));
    }
    const V top = hn::Set(d, 1023), zero = hn::Zero(d), scale = hn::Set(d, 255);
    const auto out = [&](V sum) {
      const V index = hn::Min(hn::ShiftRight<10>(hn::Max(hn::Mul(sum, scale), zero)), top);
      return hn::GatherIndex(d, g.output, index);
    };
    const V word = hn::Or(hn::Or(hn::ShiftLeft<16>(out(r)), hn::ShiftLeft<8>(out(gr))), out(b));
    hn::StoreU(hn::BitCast(du, word), du, destination + i);
  }
  if (i < count) ink_to_rgb_row_scalar(g, source + i, destination + i, count - i);
}
#else
void RowTarget(const GridView& g, const uint32_t* source, uint32_t* destination, int32_t count,
               int32_t* last_colour, uint32_t* last_result) {
  rgb_to_ink_row_scalar(g, source, destination, count, last_colour, last_result);
}

void InkRowTarget(const InkView& g, const uint32_t* source, uint32_t* destination, int32_t count) {
  ink_to_rgb_row_scalar(g, source, destination, count);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace separation_rows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace separation_rows {

HWY_EXPORT(RowTarget);
HWY_EXPORT(InkRowTarget);

namespace {

inline int32_t lerp(int32_t a, int32_t b, int32_t f) {
  return a + (((b - a) * f) >> 15);
}

inline uint32_t ink_byte(int32_t v) {
  if (v >= 4096) return 255;
  if (v < 0) return 0;
  return uint32_t(v >> 4);
}

uint32_t ink_word_scalar(const GridView& g, uint32_t rgb) {
  const uint32_t r = (rgb >> 16) & 255, gr = (rgb >> 8) & 255, b = rgb & 255;
  const int32_t fr = g.fraction[r], fg = g.fraction[gr], fb = g.fraction[b];
  const int16_t* base = g.grid + g.red_index[r] + g.green_index[gr] + g.blue_index[b];
  const int32_t rs = g.red_stride, gs = g.green_stride;
  int32_t v[4];
  for (int k = 0; k < 4; ++k) {
    const int16_t* c = base + k;
    const int32_t c00 = lerp(c[0], c[rs], fr);
    const int32_t c10 = lerp(c[gs], c[rs + gs], fr);
    const int32_t c01 = lerp(c[4], c[rs + 4], fr);
    const int32_t c11 = lerp(c[gs + 4], c[rs + gs + 4], fr);
    v[k] = lerp(lerp(c00, c10, fg), lerp(c01, c11, fg), fb);
  }
  uint32_t word = ink_byte(v[0]) << 24 | ink_byte(v[1]) << 16 | ink_byte(v[2]) << 8;
  if (g.four_inks) word |= ink_byte(v[3]);
  return word;
}

uint32_t rgb_word_scalar(const InkView& g, uint32_t ink) {
  const uint32_t cb = ink >> 24, mb = (ink >> 16) & 255, yb = (ink >> 8) & 255, kb = ink & 255;
  const auto split = [](int32_t area, int32_t multiplier) { return (area * multiplier) >> 15; };
  int32_t area[16] = {};
  area[0] = 0x7FFF - g.yellow_cover[yb];
  area[4] = g.yellow_cover[yb];
  // Split by M (bit 1), then C (bit 0), then K (bit 3).
  const int32_t mm = g.magenta_split[mb], mc = g.cyan_split[cb];
  for (int i : {0, 4}) {
    area[i | 2] = split(area[i], mm);
    area[i] -= area[i | 2];
  }
  for (int i : {0, 2, 4, 6}) {
    area[i | 1] = split(area[i], mc);
    area[i] -= area[i | 1];
  }
  const int count = g.four_inks ? 16 : 8;
  if (g.four_inks) {
    const int32_t mk = g.black_split[kb];
    for (int i = 0; i < 8; ++i) {
      area[i | 8] = split(area[i], mk);
      area[i] -= area[i | 8];
    }
  }
  int32_t sum[3] = {0, 0, 0};
  const int16_t* p = g.primaries;
  for (int i = 0; i < count; ++i, p += 3) {
    sum[0] += split(area[i], p[0]);
    sum[1] += split(area[i], p[1]);
    sum[2] += split(area[i], p[2]);
  }
  uint32_t word = 0;
  for (int32_t s : sum) {
    const int32_t scaled = s * 255;
    const int32_t index = scaled < 0 ? 0 : std::min(scaled >> 10, 1023);
    word = (word << 8) | uint32_t(g.output[index]);
  }
  return word;
}

}  // namespace

void rgb_to_ink_row_scalar(const GridView& g, const uint32_t* source, uint32_t* destination,
                           int32_t count, int32_t* last_colour, uint32_t* last_result) {
  int32_t last = *last_colour;
  uint32_t result = *last_result;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t rgb = int32_t(source[i] & 0xFFFFFF);
    if (rgb != last) {
      result = ink_word_scalar(g, uint32_t(rgb));
      last = rgb;
    }
    destination[i] = result;
  }
  *last_colour = last;
  *last_result = result;
}

void rgb_to_ink_row(const GridView& view, const uint32_t* source, uint32_t* destination,
                    int32_t count, int32_t* last_colour, uint32_t* last_result) {
  if (count <= 0) return;
  HWY_DYNAMIC_DISPATCH(RowTarget)(view, source, destination, count, last_colour, last_result);
}

void ink_to_rgb_row_scalar(const InkView& g, const uint32_t* source, uint32_t* destination,
                           int32_t count) {
  for (int32_t i = 0; i < count; ++i) destination[i] = rgb_word_scalar(g, source[i]);
}

void ink_to_rgb_row(const InkView& view, const uint32_t* source, uint32_t* destination,
                    int32_t count) {
  if (count <= 0) return;
  HWY_DYNAMIC_DISPATCH(InkRowTarget)(view, source, destination, count);
}

}  // namespace separation_rows
#endif  // HWY_ONCE
