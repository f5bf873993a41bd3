// The RGB-to-ink rows; see app/printing/SeparationRows.h. This file is
// compiled once per processor target through Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "app/printing/SeparationRows.cpp"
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
#else
void RowTarget(const GridView& g, const uint32_t* source, uint32_t* destination, int32_t count,
               int32_t* last_colour, uint32_t* last_result) {
  rgb_to_ink_row_scalar(g, source, destination, count, last_colour, last_result);
}
#endif

}  // namespace HWY_NAMESPACE
}  // namespace separation_rows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace separation_rows {

HWY_EXPORT(RowTarget);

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

}  // namespace separation_rows
#endif  // HWY_ONCE
