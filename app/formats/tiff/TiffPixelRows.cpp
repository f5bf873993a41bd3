// Vector forms of the TIFF reader's row conversions; see TiffPixelRows.h.
// This file is compiled once per processor target through Highway's
// foreach_target.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "app/formats/tiff/TiffPixelRows.cpp"
#include <hwy/cache_control.h>
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>
#include <algorithm>
#include <array>

#include "app/formats/tiff/TiffPixelRows.h"
#include "platform/os/packbits.h"

HWY_BEFORE_NAMESPACE();
namespace tiff_pixel_rows {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// A pixel 0xTTRRGGBB lies in memory (little-endian) as B, G, R, T.
#if HWY_TARGET != HWY_SCALAR
// How far ahead of the loads the samples are fetched: rows read in place
// from a file in memory come from main memory, and the processor's own
// fetching ahead leaves the loads waiting on it (half the speed of a plain
// copy without this). Fetching past the row is harmless: a prefetch never
// faults, and the next row usually follows.
constexpr uintptr_t kPrefetchAhead = 8192;
// The address is formed as a number: it may lie past the row's buffer.
HWY_INLINE void FetchAhead(const uint8_t* p) {
  hwy::Prefetch(reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(p) + kPrefetchAhead));
}
// The same for each line of the `bytes` from p on.
HWY_INLINE void FetchAhead(const uint8_t* p, size_t bytes) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) + kPrefetchAhead;
  for (size_t b = 0; b < bytes; b += 64) hwy::Prefetch(reinterpret_cast<const uint8_t*>(at + b));
}

// Each 16-byte block of pixels takes its samples from 12 bytes of the row,
// and one shuffle within each block puts them in place. With 128-bit
// vectors one load holds them (and 4 bytes more). With 256-bit ones a load
// from 4 bytes before the pixels' samples holds the first block's 12 bytes
// at its bytes 4..15 and the second block's at 16..27: one load and one
// shuffle, where a shuffle across the blocks first took twice as long a
// vector. The row's first vector has no bytes before it and takes the
// spread by 32-bit lanes that wider vectors always take: they load 3/4 of
// their width of samples at once and spread each 12 bytes into its own
// block. A load reads at most `load_bytes()` from its first sample, up to
// 16 bytes past its pixels, which the callers keep inside the row; no load
// reads before the row's first sample.
class RgbExpand {
 public:
  explicit RgbExpand(uint8_t fill)
      : place_(hn::LoadDup128(d_, kPlace)),
        top_(hn::BitCast(d_, hn::Set(d32_, uint32_t{fill} << 24))),
        spread_(hn::SetTableIndices(d32_, kSpread)),
        spread_last_(hn::SetTableIndices(d32_, kSpreadLast.data()))
#if HWY_MAX_BYTES == 32
        ,
        behind_(hn::LoadU(d_, kPlaceBehind))
#endif
  {
  }
  // Pixels a vector makes, and the bytes its load reads.
  size_t step() const {
    return hn::Lanes(d_) / 4;
  }
  size_t load_bytes() const {
    return hn::Lanes(d_);
  }
  // The first vector of a row: reads nothing before `p`.
  HWY_INLINE void first(const uint8_t* p, uint8_t* o) const {
#if HWY_CAP_GE256
    const auto v =
        hn::BitCast(d_, hn::TableLookupLanes(hn::BitCast(d32_, hn::LoadU(d_, p)), spread_));
#else
    const auto v = hn::LoadU(d_, p);
#endif
    hn::StoreU(hn::Or(hn::TableLookupBytesOr0(v, place_), top_), d_, o);
  }
  // The `step()` pixels that end at pixel `end` (at least `step()` in and
  // `load_bytes()` into the samples), from a load that ends with their
  // samples: the same spread, from 32-bit lanes a quarter of the vector
  // further on. It may store pixels again that are already stored, with
  // their own values.
  HWY_INLINE void ending_at(const uint8_t* in, size_t end, uint8_t* o) const {
    const auto v = hn::BitCast(
        d_, hn::TableLookupLanes(hn::BitCast(d32_, hn::LoadU(d_, in + 3 * end - hn::Lanes(d_))),
                                 spread_last_));
    hn::StoreU(hn::Or(hn::TableLookupBytesOr0(v, place_), top_), d_, o + 4 * (end - step()));
  }
  // Any later vector of the row: may read the 4 bytes before `p`.
  HWY_INLINE void operator()(const uint8_t* p, uint8_t* o) const {
#if HWY_MAX_BYTES == 32
    hn::StoreU(hn::Or(hn::TableLookupBytesOr0(hn::LoadU(d_, p - 4), behind_), top_), d_, o);
#else
    first(p, o);
#endif
  }

 private:
  using D = hn::ScalableTag<uint8_t>;
  using D32 = hn::Repartition<uint32_t, D>;
  alignas(16) static constexpr uint8_t kPlace[16] = {2, 1, 0, 128, 5,  4,  3, 128,
                                                     8, 7, 6, 128, 11, 10, 9, 128};
  D d_;
  D32 d32_;
  hn::Vec<D> place_;
  hn::Vec<D> top_;
  alignas(64) static constexpr int32_t kSpread[16] = {0, 1, 2, 2, 3, 4,  5,  5,
                                                      6, 7, 8, 8, 9, 10, 11, 11};
  // The last vector's spread starts a quarter of the vector's 32-bit lanes
  // on.
  alignas(64) static constexpr std::array<int32_t, 16> kSpreadLast = [] {
    std::array<int32_t, 16> lanes{};
    for (size_t i = 0; i < lanes.size(); ++i)
      lanes[i] = kSpread[i] + static_cast<int32_t>(HWY_MAX_BYTES / 16);
    return lanes;
  }();
  using Indices = decltype(hn::SetTableIndices(D32(), kSpread));
  Indices spread_;
  Indices spread_last_;
#if HWY_MAX_BYTES == 32
  alignas(32) static constexpr uint8_t kPlaceBehind[32] = {
      6, 5, 4, 128, 9, 8, 7, 128, 12, 11, 10, 128, 15, 14, 13, 128,
      2, 1, 0, 128, 5, 4, 3, 128, 8,  7,  6,  128, 11, 10, 9,  128};
  hn::Vec<D> behind_;
#endif
};

// The row's pixels from `x` on, `x` at least one vector in (so that its
// loads may read before their samples) in a row of at least a load's worth
// of samples; answers `pixels`. Two vectors a step (four with 128-bit ones)
// keep more of the row's loads under way.
HWY_INLINE size_t RgbRowFrom(const RgbExpand& expand, const uint8_t* HWY_RESTRICT in, size_t x,
                             size_t pixels, uint8_t* HWY_RESTRICT out) {
  const size_t step = expand.step(), lanes = expand.load_bytes();
  const size_t samples = 3 * pixels;
#if HWY_CAP_GE256
  // Every line of the step's samples is fetched: with 512-bit vectors a
  // step reads 96 bytes, and fetching only its first line left every third
  // line to the processor, the decode about a tenth slower.
  for (; 3 * (x + step) + lanes <= samples; x += 2 * step) {
    FetchAhead(in + 3 * x, 6 * step);
    expand(in + 3 * x, out + 4 * x);
    expand(in + 3 * (x + step), out + 4 * (x + step));
  }
#else
  // One fetch ahead for each 48 bytes of samples.
  for (; 3 * (x + 3 * step) + lanes <= samples; x += 4 * step) {
    FetchAhead(in + 3 * x);
    for (size_t k = 0; k < 4; ++k) expand(in + 3 * (x + k * step), out + 4 * (x + k * step));
  }
#endif
  for (; 3 * x + lanes <= samples; x += step) expand(in + 3 * x, out + 4 * x);
  // The last few pixels, fewer than a load's worth of samples, from loads
  // that end inside the row.
  for (; x < pixels; x += step) expand.ending_at(in, std::min(x + step, pixels), out);
  return pixels;
}

size_t RgbRowTarget(const uint8_t* HWY_RESTRICT in, size_t pixels, uint8_t fill,
                    uint8_t* HWY_RESTRICT out) {
  const RgbExpand expand(fill);
  if (expand.load_bytes() > 3 * pixels) return 0;
  expand.first(in, out);
  return RgbRowFrom(expand, in, expand.step(), pixels, out);
}

// How far behind the unpacking the conversion reads: a load that spans
// several copies still in the store queue waits until they are all written
// out, so the samples are read once the runs after them have been copied.
constexpr size_t kSettledBytes = 512;

// The row is converted as its runs are unpacked: the vectors' work falls
// between the runs' loads from main memory instead of after all of them.
int64_t PackBitsRgbRowTarget(const uint8_t* HWY_RESTRICT src, size_t src_size,
                             uint8_t* HWY_RESTRICT samples, size_t pixels, uint8_t fill,
                             uint8_t* HWY_RESTRICT out, size_t* done) {
  const RgbExpand expand(fill);
  const size_t step = expand.step(), lanes = expand.load_bytes();
  size_t x = 0;
  const int64_t used =
      bw::platform::unpack_bits_with(src, src_size, samples, 3 * pixels, [&](size_t ready) {
        // Sixteen vectors at a time, a loop of a fixed count, rather than
        // the five or six a run makes ready, a count that changes with
        // where each run ends: 6 to 13 % faster over rows of literal runs.
        constexpr size_t kChunk = 16;
        while (3 * (x + kChunk * step) + lanes + kSettledBytes <= ready) {
          if (x == 0) {
            expand.first(samples, out);
            x = step;
          }
          for (size_t k = 0; k < kChunk; ++k, x += step) expand(samples + 3 * x, out + 4 * x);
        }
      });
  if (used >= 0) {
    x = x == 0 ? RgbRowTarget(samples, pixels, fill, out)
               : RgbRowFrom(expand, samples, x, pixels, out);
  }
  *done = x;
  return used;
}

// Sixteen bytes are four pixels in and out: red and blue change places and
// alpha becomes 255 minus it.
size_t RgbaRowTarget(const uint8_t* HWY_RESTRICT in, size_t pixels, uint8_t* HWY_RESTRICT out) {
  const hn::ScalableTag<uint8_t> d;
  const size_t step = hn::Lanes(d) / 4;
  alignas(16) static constexpr uint8_t kPlace[16] = {2,  1, 0, 3,  6,  5,  4,  7,
                                                     10, 9, 8, 11, 14, 13, 12, 15};
  const auto place = hn::LoadDup128(d, kPlace);
  const auto invert =
      hn::BitCast(d, hn::Set(hn::Repartition<uint32_t, decltype(d)>(), 0xFF000000u));
  size_t x = 0;
  for (; x + step <= pixels; x += step)
    hn::StoreU(hn::Xor(hn::TableLookupBytes(hn::LoadU(d, in + 4 * x), place), invert), d,
               out + 4 * x);
  return x;
}
// Four pixels B, G, R, T become twelve bytes R, G, B; each block's store
// runs 4 bytes on, rewritten by the next one, and the loop stops where the
// last store still ends inside the row.
size_t PixelsToRgbTarget(const uint8_t* HWY_RESTRICT in, size_t pixels, uint8_t* HWY_RESTRICT out) {
  const hn::Full128<uint8_t> d;
  alignas(16) static constexpr uint8_t kPlace[16] = {2, 1,  0,  6,  5,  4,  10, 9,
                                                     8, 14, 13, 12, 15, 15, 15, 15};
  const auto place = hn::Load(d, kPlace);
  size_t x = 0;
  for (; x + 6 <= pixels; x += 4)
    hn::StoreU(hn::TableLookupBytes(hn::LoadU(d, in + 4 * x), place), d, out + 3 * x);
  return x;
}
#else
int64_t PackBitsRgbRowTarget(const uint8_t* src, size_t src_size, uint8_t* samples, size_t pixels,
                             uint8_t, uint8_t*, size_t* done) {
  *done = 0;
  return bw::platform::unpack_bits(src, src_size, samples, 3 * pixels);
}
size_t PixelsToRgbTarget(const uint8_t*, size_t, uint8_t*) {
  return 0;
}
size_t RgbRowTarget(const uint8_t*, size_t, uint8_t, uint8_t*) {
  return 0;
}
size_t RgbaRowTarget(const uint8_t*, size_t, uint8_t*) {
  return 0;
}
#endif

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
HWY_EXPORT(PackBitsRgbRowTarget);
HWY_EXPORT(RgbaRowTarget);
HWY_EXPORT(PlanesRowTarget);
HWY_EXPORT(GreyRowTarget);
HWY_EXPORT(PredictRowTarget);
HWY_EXPORT(PixelsToRgbTarget);

namespace {
// The vector forms store pixels as bytes in little-endian order.
constexpr bool kVectorForms = std::endian::native == std::endian::little;
uint8_t* bytes_of(uint32_t* out) {
  return reinterpret_cast<uint8_t*>(out);
}
const uint8_t* bytes_of(const uint32_t* in) {
  return reinterpret_cast<const uint8_t*>(in);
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

void pixels_to_rgb_scalar(const uint32_t* in, size_t pixels, uint8_t* out) {
  for (size_t x = 0; x < pixels; ++x, out += 3) {
    out[0] = static_cast<uint8_t>(in[x] >> 16);
    out[1] = static_cast<uint8_t>(in[x] >> 8);
    out[2] = static_cast<uint8_t>(in[x]);
  }
}

void pixels_to_rgba_scalar(const uint32_t* in, size_t pixels, uint8_t* out) {
  for (size_t x = 0; x < pixels; ++x, out += 4) {
    out[0] = static_cast<uint8_t>(in[x] >> 16);
    out[1] = static_cast<uint8_t>(in[x] >> 8);
    out[2] = static_cast<uint8_t>(in[x]);
    out[3] = static_cast<uint8_t>(255u - (in[x] >> 24));
  }
}

void pixels_to_rgb(const uint32_t* in, size_t pixels, uint8_t* out) {
  size_t done = 0;
  if constexpr (kVectorForms)
    done = HWY_DYNAMIC_DISPATCH(PixelsToRgbTarget)(bytes_of(in), pixels, out);
  pixels_to_rgb_scalar(in + done, pixels - done, out + 3 * done);
}

void pixels_to_rgba(const uint32_t* in, size_t pixels, uint8_t* out) {
  // The same exchange as reading: bytes B, G, R, T in memory become R, G, B
  // and 255 - T.
  size_t done = 0;
  if constexpr (kVectorForms) done = HWY_DYNAMIC_DISPATCH(RgbaRowTarget)(bytes_of(in), pixels, out);
  pixels_to_rgba_scalar(in + done, pixels - done, out + 4 * done);
}

void rgb_row(const uint8_t* in, size_t pixels, uint8_t fill, uint32_t* out) {
  size_t done = 0;
  if constexpr (kVectorForms)
    done = HWY_DYNAMIC_DISPATCH(RgbRowTarget)(in, pixels, fill, bytes_of(out));
  rgb_row_scalar(in + 3 * done, pixels - done, fill, out + done);
}

int64_t packbits_rgb_row(const uint8_t* src, size_t src_size, uint8_t* samples, size_t pixels,
                         uint8_t fill, uint32_t* out) {
  if constexpr (!kVectorForms) {
    const int64_t used = bw::platform::unpack_bits(src, src_size, samples, 3 * pixels);
    if (used >= 0) rgb_row_scalar(samples, pixels, fill, out);
    return used;
  }
  size_t done = 0;
  const int64_t used = HWY_DYNAMIC_DISPATCH(PackBitsRgbRowTarget)(src, src_size, samples, pixels,
                                                                  fill, bytes_of(out), &done);
  if (used >= 0) rgb_row_scalar(samples + 3 * done, pixels - done, fill, out + done);
  return used;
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
