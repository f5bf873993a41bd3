// Vector forms of the TIFF reader's row conversions; see TiffPixelRows.h.
// This file is compiled once per processor target through Highway's
// foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "app/formats/tiff/TiffPixelRows.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include "app/formats/tiff/TiffPixelRows.h"

HWY_BEFORE_NAMESPACE();
namespace tiff_pixel_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A pixel 0xTTRRGGBB lies in memory (little-endian) as B, G, R, T.
size_t RgbRowTarget(const uint8_t* HWY_RESTRICT in, size_t pixels, uint8_t fill,
                    uint8_t* HWY_RESTRICT out) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  const auto top = hn::Set(d, fill);
  size_t x = 0;
  hn::Vec<decltype(d)> r, g, b;
  for (; x + lanes <= pixels; x += lanes) {
    hn::LoadInterleaved3(d, in + 3 * x, r, g, b);
    hn::StoreInterleaved4(b, g, r, top, d, out + 4 * x);
  }
  return x;
}

size_t RgbaRowTarget(const uint8_t* HWY_RESTRICT in, size_t pixels, uint8_t* HWY_RESTRICT out) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  size_t x = 0;
  hn::Vec<decltype(d)> r, g, b, a;
  for (; x + lanes <= pixels; x += lanes) {
    hn::LoadInterleaved4(d, in + 4 * x, r, g, b, a);
    hn::StoreInterleaved4(b, g, r, hn::Not(a), d, out + 4 * x);
  }
  return x;
}

size_t PlanesRowTarget(const uint8_t* HWY_RESTRICT r, const uint8_t* HWY_RESTRICT g,
                       const uint8_t* HWY_RESTRICT b, size_t pixels, uint8_t fill,
                       uint8_t* HWY_RESTRICT out) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  const auto top = hn::Set(d, fill);
  size_t x = 0;
  for (; x + lanes <= pixels; x += lanes)
    hn::StoreInterleaved4(hn::LoadU(d, b + x), hn::LoadU(d, g + x), hn::LoadU(d, r + x), top, d,
                          out + 4 * x);
  return x;
}

size_t GreyRowTarget(const uint8_t* HWY_RESTRICT in, size_t pixels, uint8_t fill,
                     uint8_t* HWY_RESTRICT out) {
  const hn::ScalableTag<uint8_t> d;
  const size_t lanes = hn::Lanes(d);
  const auto top = hn::Set(d, fill);
  size_t x = 0;
  for (; x + lanes <= pixels; x += lanes) {
    const auto v = hn::LoadU(d, in + x);
    hn::StoreInterleaved4(v, v, v, top, d, out + 4 * x);
  }
  return x;
}

#if HWY_TARGET != HWY_SCALAR
// The running sums of 16 samples of one channel, carried on from the
// previous block's last sum (its lane 15).
template <class D, class V>
HWY_INLINE V RunningSums(D d, V v, V carry) {
  v = hn::Add(v, hn::ShiftLeftLanes<1>(d, v));
  v = hn::Add(v, hn::ShiftLeftLanes<2>(d, v));
  v = hn::Add(v, hn::ShiftLeftLanes<4>(d, v));
  v = hn::Add(v, hn::ShiftLeftLanes<8>(d, v));
  return hn::Add(v, hn::TableLookupBytes(carry, hn::Set(d, uint8_t{15})));
}
#endif

// Blocks of 16 pixels; answers the pixels done. The sums run from the first
// pixel of the row, whose samples have nothing before them.
size_t PredictRowTarget(uint8_t* HWY_RESTRICT row, size_t pixels, uint32_t stride) {
#if HWY_TARGET == HWY_SCALAR
  (void)row;
  (void)pixels;
  (void)stride;
  return 0;
#else
  const hn::Full128<uint8_t> d;
  constexpr size_t kBlock = 16;
  size_t x = 0;
  auto c0 = hn::Zero(d), c1 = hn::Zero(d), c2 = hn::Zero(d), c3 = hn::Zero(d);
  hn::Vec<decltype(d)> v0, v1, v2, v3;
  if (stride == 1) {
    for (; x + kBlock <= pixels; x += kBlock) {
      c0 = RunningSums(d, hn::LoadU(d, row + x), c0);
      hn::StoreU(c0, d, row + x);
    }
  } else if (stride == 3) {
    for (; x + kBlock <= pixels; x += kBlock) {
      hn::LoadInterleaved3(d, row + 3 * x, v0, v1, v2);
      c0 = RunningSums(d, v0, c0);
      c1 = RunningSums(d, v1, c1);
      c2 = RunningSums(d, v2, c2);
      hn::StoreInterleaved3(c0, c1, c2, d, row + 3 * x);
    }
  } else if (stride == 4) {
    for (; x + kBlock <= pixels; x += kBlock) {
      hn::LoadInterleaved4(d, row + 4 * x, v0, v1, v2, v3);
      c0 = RunningSums(d, v0, c0);
      c1 = RunningSums(d, v1, c1);
      c2 = RunningSums(d, v2, c2);
      c3 = RunningSums(d, v3, c3);
      hn::StoreInterleaved4(c0, c1, c2, c3, d, row + 4 * x);
    }
  }
  return x;
#endif
}

}  // namespace HWY_NAMESPACE
}  // namespace tiff_pixel_rows
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
#include <bit>

namespace tiff_pixel_rows {

HWY_EXPORT(RgbRowTarget);
HWY_EXPORT(RgbaRowTarget);
HWY_EXPORT(PlanesRowTarget);
HWY_EXPORT(GreyRowTarget);
HWY_EXPORT(PredictRowTarget);

namespace {
// The vector forms store pixels as bytes in little-endian order.
constexpr bool kVectorForms = std::endian::native == std::endian::little;
uint8_t* bytes_of(uint32_t* out) {
  return reinterpret_cast<uint8_t*>(out);
}
}  // namespace

void rgb_row_scalar(const uint8_t* in, size_t pixels, uint8_t fill, uint32_t* out) {
  const uint32_t top = uint32_t{fill} << 24;
  for (size_t x = 0; x < pixels; ++x, in += 3)
    out[x] = top | uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
}

void rgba_row_scalar(const uint8_t* in, size_t pixels, uint32_t* out) {
  for (size_t x = 0; x < pixels; ++x, in += 4)
    out[x] = uint32_t{255u - in[3]} << 24 | uint32_t{in[0]} << 16 | uint32_t{in[1]} << 8 | in[2];
}

void planes_row_scalar(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t pixels,
                       uint8_t fill, uint32_t* out) {
  const uint32_t top = uint32_t{fill} << 24;
  for (size_t x = 0; x < pixels; ++x)
    out[x] = top | uint32_t{r[x]} << 16 | uint32_t{g[x]} << 8 | b[x];
}

void grey_row_scalar(const uint8_t* in, size_t pixels, uint8_t fill, uint32_t* out) {
  const uint32_t top = uint32_t{fill} << 24;
  for (size_t x = 0; x < pixels; ++x) out[x] = top | in[x] * 0x010101u;
}

void predict_row_scalar(uint8_t* row, size_t pixels, uint32_t stride) {
  const size_t n = pixels * stride;
  for (size_t i = stride; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
}

void rgb_row(const uint8_t* in, size_t pixels, uint8_t fill, uint32_t* out) {
  size_t done = 0;
  if constexpr (kVectorForms)
    done = HWY_DYNAMIC_DISPATCH(RgbRowTarget)(in, pixels, fill, bytes_of(out));
  rgb_row_scalar(in + 3 * done, pixels - done, fill, out + done);
}

void rgba_row(const uint8_t* in, size_t pixels, uint32_t* out) {
  size_t done = 0;
  if constexpr (kVectorForms) done = HWY_DYNAMIC_DISPATCH(RgbaRowTarget)(in, pixels, bytes_of(out));
  rgba_row_scalar(in + 4 * done, pixels - done, out + done);
}

void planes_row(const uint8_t* r, const uint8_t* g, const uint8_t* b, size_t pixels, uint8_t fill,
                uint32_t* out) {
  size_t done = 0;
  if constexpr (kVectorForms)
    done = HWY_DYNAMIC_DISPATCH(PlanesRowTarget)(r, g, b, pixels, fill, bytes_of(out));
  planes_row_scalar(r + done, g + done, b + done, pixels - done, fill, out + done);
}

void grey_row(const uint8_t* in, size_t pixels, uint8_t fill, uint32_t* out) {
  size_t done = 0;
  if constexpr (kVectorForms)
    done = HWY_DYNAMIC_DISPATCH(GreyRowTarget)(in, pixels, fill, bytes_of(out));
  grey_row_scalar(in + done, pixels - done, fill, out + done);
}

void predict_row(uint8_t* row, size_t pixels, uint32_t stride) {
  const size_t done = HWY_DYNAMIC_DISPATCH(PredictRowTarget)(row, pixels, stride);
  if (done == 0) {
    predict_row_scalar(row, pixels, stride);
    return;
  }
  // The rest carries on from the last pixel done.
  const size_t n = pixels * stride;
  for (size_t i = done * stride; i < n; ++i)
    row[i] = static_cast<uint8_t>(row[i] + row[i - stride]);
}

}  // namespace tiff_pixel_rows
#endif  // HWY_ONCE
