// The packed pixels of a row to HLS words in vector lanes; see
// rip/HlsFloat.h. This file is compiled once per processor target through
// Highway's foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "rip/HlsFloatRow.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "rip/HlsFloat.h"
#include "rip/HlsFloatInline.h"

HWY_BEFORE_NAMESPACE();
namespace hls_float {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// hls_float::rgb_to_hls lane by lane: the same integer steps, the same two
// single-precision divisions (correctly rounded in either form) and the same
// truncations. Products by constants are shifts and adds, which every target
// has for 32-bit lanes.
void RgbToHlsRowTarget(const uint32_t* in, uint32_t* out, int64_t n) {
  const hn::ScalableTag<uint32_t> du;
  const hn::RebindToSigned<decltype(du)> di;
  const hn::RebindToFloat<decltype(du)> df;
  const int64_t lanes = int64_t(hn::Lanes(du));
  const auto byte = hn::Set(di, 0xFF);
  const auto one = hn::Set(di, 1);
  const auto full = hn::Set(di, 510);
  const auto half = hn::Set(df, 0.5f);
  int64_t x = 0;
  for (; x + lanes <= n; x += lanes) {
    const auto pixel = hn::LoadU(du, in + x);
    const auto r = hn::And(hn::BitCast(di, hn::ShiftRight<16>(pixel)), byte);
    const auto g = hn::And(hn::BitCast(di, hn::ShiftRight<8>(pixel)), byte);
    const auto b = hn::And(hn::BitCast(di, pixel), byte);
    const auto max = hn::Max(hn::Max(r, g), b);
    const auto min = hn::Min(hn::Min(r, g), b);
    const auto delta = hn::Sub(max, min);
    const auto sum = hn::Add(max, min);
    const auto lightness = hn::ShiftRight<1>(hn::Add(sum, one));
    const auto d = hn::Max(hn::Min(sum, hn::Sub(full, sum)), one);
    const auto scaled = hn::Sub(hn::ShiftLeft<8>(delta), delta);  // 255 delta
    const auto s = hn::Div(hn::ConvertTo(df, scaled), hn::ConvertTo(df, d));
    const auto saturation = hn::ConvertTo(di, hn::Add(s, half));
    const auto red_case = hn::VecFromMask(di, hn::Eq(r, max));
    const auto green_case = hn::AndNot(red_case, hn::VecFromMask(di, hn::Eq(g, max)));
    const auto twice = hn::Add(delta, delta);
    const auto n_red = hn::Sub(hn::Add(twice, g), b);
    const auto n_green = hn::Sub(hn::Add(hn::Add(twice, twice), b), r);
    const auto n_blue = hn::Sub(r, g);
    const auto hue_n = hn::Or(hn::Or(hn::And(n_red, red_case), hn::And(n_green, green_case)),
                              hn::AndNot(hn::Or(red_case, green_case), n_blue));
    const auto turned = hn::Add(hue_n, hn::Add(hn::Add(twice, twice), twice));  // + 6 delta
    const auto spread = hn::Max(delta, one);
    const auto divisor = hn::Add(hn::Add(spread, spread), spread);  // 3 delta
    const auto v = hn::Div(hn::ConvertTo(df, hn::ShiftLeft<7>(turned)), hn::ConvertTo(df, divisor));
    const auto hue = hn::And(hn::ConvertTo(di, hn::Add(v, half)), byte);
    const auto word = hn::Or(hn::Or(hn::ShiftLeft<24>(hue), hn::ShiftLeft<16>(saturation)),
                             hn::ShiftLeft<8>(lightness));
    hn::StoreU(hn::Or(hn::BitCast(du, word), hn::ShiftRight<24>(pixel)), du, out + x);
  }
  for (; x < n; ++x) out[x] = rgb_to_hls(in[x]);
}

}  // namespace HWY_NAMESPACE
}  // namespace hls_float
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace hls_float {
HWY_EXPORT(RgbToHlsRowTarget);
}  // namespace hls_float

void rgb_to_hls_float_row(const uint32_t* pixels, uint32_t* out, int32_t count) {
  if (count <= 0) return;
  // The dispatch names the target's namespace in front of the function's
  // name when a build carries one target only, so the name is unqualified.
  using namespace hls_float;
  HWY_DYNAMIC_DISPATCH(RgbToHlsRowTarget)(pixels, out, count);
}
#endif
