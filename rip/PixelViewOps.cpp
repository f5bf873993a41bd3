#include "rip/PixelViewOps.h"

#include "foundation/FixedPoint.h"
#include "rip/ChannelBlend.h"
#include "rip/Fills.h"
#include "rip/FixedMath.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

template <class P>
void CheckKind(const RasterBitmap& v) {
  assert(v.pixels == nullptr || v.bytes_per_pixel == static_cast<int32_t>(sizeof(P)));
  (void)v;
}

using channel_blend::channel;

// Memory range [first, last) of the pixels a view's rows occupy.
template <class P>
void Extent(const RasterBitmap& v, int32_t rows, int32_t cols, const uint8_t** first,
            const uint8_t** last) {
  const auto* r0 = reinterpret_cast<const uint8_t*>(pixel_view_row<P>(v, 0));
  const auto* rn = reinterpret_cast<const uint8_t*>(pixel_view_row<P>(v, rows - 1));
  const uint8_t* lo = std::min(r0, rn);
  const uint8_t* hi = std::max(r0, rn);
  *first = lo;
  *last = hi + static_cast<std::ptrdiff_t>(cols) * static_cast<std::ptrdiff_t>(sizeof(P));
}

// Whether the memory of a's first a_rows x a_cols pixels meets that of b's
// first b_rows x b_cols.
template <class P>
bool RangesMeet(const RasterBitmap& a, int32_t a_rows, int32_t a_cols, const RasterBitmap& b,
                int32_t b_rows, int32_t b_cols) {
  const uint8_t *a0, *a1, *b0, *b1;
  Extent<P>(a, a_rows, a_cols, &a0, &a1);
  Extent<P>(b, b_rows, b_cols, &b0, &b1);
  return std::less<const uint8_t*>()(b0, a1) && std::less<const uint8_t*>()(a0, b1);
}

// Whether (x, y) lies in the view; false for NaN.
inline bool InsideView(const RasterBitmap& view, float x, float y) {
  return x >= 0.0f && y >= 0.0f && x < static_cast<float>(view.width) &&
         y < static_cast<float>(view.height);
}

// The common start of the run reads: false when there is nothing more to do,
// a view without pixels reading as zeros.
template <class P>
bool StartRun(const RasterBitmap& view, int16_t count, P* out) {
  CheckKind<P>(view);
  if (count <= 0) return false;
  if (!pixel_view_has_pixels(view)) {
    std::fill(out, out + count, P{0});
    return false;
  }
  return true;
}

// --- 16-bit channel helpers -------------------------------------------------

struct Rgb555Parts {
  int32_t c[4];  // red, green, blue, flag
};

inline Rgb555Parts Split555(Rgb555Pixel p) {
  return {{static_cast<int32_t>(rgb555_red(p)), static_cast<int32_t>(rgb555_green(p)),
           static_cast<int32_t>(rgb555_blue(p)), static_cast<int32_t>(rgb555_flag(p))}};
}

inline Rgb555Pixel Join555(const Rgb555Parts& s) {
  return make_rgb555(static_cast<uint32_t>(s.c[3]) & 1u, static_cast<uint32_t>(s.c[0]) & 31u,
                     static_cast<uint32_t>(s.c[1]) & 31u, static_cast<uint32_t>(s.c[2]) & 31u);
}

// p + ((q - p) f + 0x4000) >> 15.
inline int32_t Lerp15(int32_t p, int32_t q, int32_t f) {
  return p + (((q - p) * f + 0x4000) >> 15);
}

}  // namespace

// --- Fill and copy --------------------------------------------------------------

template <class P>
void pixel_view_fill(RasterBitmap* view, P value) {
  CheckKind<P>(*view);
  if (!pixel_view_has_pixels(*view)) return;
  for (int32_t y = 0; y < view->height; ++y) {
    P* row = pixel_view_row<P>(*view, y);
    if constexpr (sizeof(P) == 1) {
      std::memset(row, value, static_cast<size_t>(view->width));
    } else if constexpr (sizeof(P) == 4) {
      fill_longs16(row, static_cast<uint32_t>(view->width), value);
    } else {
      std::fill(row, row + view->width, value);
    }
  }
}

template <class P>
bool pixel_view_overlaps(const RasterBitmap& a, const RasterBitmap& b) {
  if (a.stride != b.stride) return false;
  if (!pixel_view_has_pixels(a) || !pixel_view_has_pixels(b)) return false;
  return RangesMeet<P>(a, a.height, a.width, b, b.height, b.width);
}

template <class P>
void pixel_view_copy(const RasterBitmap& source, RasterBitmap* dest) {
  CheckKind<P>(source);
  CheckKind<P>(*dest);
  if (!pixel_view_has_pixels(source) || !pixel_view_has_pixels(*dest)) return;
  const int32_t rows = std::min(source.height, dest->height);
  const int32_t cols = std::min(source.width, dest->width);
  const size_t row_bytes = static_cast<size_t>(cols) * sizeof(P);
  if (!RangesMeet<P>(source, rows, cols, *dest, rows, cols)) {
    for (int32_t y = 0; y < rows; ++y) {
      std::memcpy(pixel_view_row<P>(*dest, y), pixel_view_row<P>(source, y), row_bytes);
    }
    return;
  }
  if (source.stride != dest->stride) {
    // Shared memory laid out differently: go through a copy of the source.
    std::vector<P> buffer(static_cast<size_t>(rows) * static_cast<size_t>(cols));
    for (int32_t y = 0; y < rows; ++y) {
      std::memcpy(buffer.data() + static_cast<size_t>(y) * cols, pixel_view_row<P>(source, y),
                  row_bytes);
    }
    for (int32_t y = 0; y < rows; ++y) {
      std::memcpy(pixel_view_row<P>(*dest, y), buffer.data() + static_cast<size_t>(y) * cols,
                  row_bytes);
    }
    return;
  }
  // Same layout: when the destination lies above the source in memory, copy
  // the rows highest in memory first, otherwise lowest first; each row with
  // an overlap-safe move.
  const bool dest_higher =
      std::less<const void*>()(pixel_view_row<P>(source, 0), pixel_view_row<P>(*dest, 0));
  const bool rows_ascend_in_memory = source.stride >= 0;
  const bool last_row_first = dest_higher == rows_ascend_in_memory;
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t y = last_row_first ? rows - 1 - i : i;
    std::memmove(pixel_view_row<P>(*dest, y), pixel_view_row<P>(source, y), row_bytes);
  }
}

// --- Runs of pixels ---------------------------------------------------------------

template <class P>
void pixel_view_read_tiled(const RasterBitmap& view, int16_t row, int16_t column, int16_t count,
                           P* out) {
  if (!StartRun(view, count, out)) return;
  const P* src = pixel_view_row<P>(view, floor_mod(row, view.height));
  int32_t c = floor_mod(column, view.width);
  int32_t left = count;
  while (left > 0) {
    const int32_t n = std::min(left, view.width - c);
    std::memcpy(out, src + c, static_cast<size_t>(n) * sizeof(P));
    out += n;
    left -= n;
    c = 0;
  }
}

template <class P>
void pixel_view_read_mirrored(const RasterBitmap& view, int16_t row, int16_t column, int16_t count,
                              P* out) {
  if (!StartRun(view, count, out)) return;
  const int32_t h = view.height;
  const int32_t w = view.width;
  const int32_t g = floor_mod(row, h);
  const int32_t used_row = (floor_div(row, h) & 1) != 0 ? h - g - 1 : g;
  const P* src = pixel_view_row<P>(view, used_row);
  int32_t offset = floor_mod(column, w);
  bool backward = (floor_div(column, w) & 1) != 0;
  for (int32_t k = 0; k < count; ++k) {
    out[k] = backward ? src[w - 1 - offset] : src[offset];
    if (++offset == w) {
      offset = 0;
      backward = !backward;
    }
  }
}

// --- Single pixels and samples ----------------------------------------------------

template <class P>
P pixel_view_pixel(const RasterBitmap& view, int16_t x, int16_t y) {
  CheckKind<P>(view);
  if (!pixel_view_has_pixels(view) || x < 0 || y < 0 || x >= view.width || y >= view.height) {
    return P{0};
  }
  return pixel_view_row<P>(view, y)[x];
}

template <class P>
P pixel_view_pixel_at(const RasterBitmap& view, float x, float y) {
  CheckKind<P>(view);
  if (!pixel_view_has_pixels(view)) return P{0};
  if (!InsideView(view, x, y)) return P{0};
  const int32_t ix = floor_float_to_int(x);
  const int32_t iy = floor_float_to_int(y);
  if (ix >= view.width || iy >= view.height) return P{0};
  return pixel_view_row<P>(view, iy)[ix];
}

namespace {

uint8_t SampleMask(const RasterBitmap& view, float x, float y) {
  if (!InsideView(view, x, y)) return 0;
  const int32_t x0 = std::min(floor_float_to_int(x), view.width - 1);
  const int32_t y0 = std::min(floor_float_to_int(y), view.height - 1);
  const int32_t fx = double_to_fixed(static_cast<double>(x - static_cast<float>(x0)));
  const int32_t fy = double_to_fixed(static_cast<double>(y - static_cast<float>(y0)));
  const int32_t x1 = std::min(x0 + 1, view.width - 1);
  const int32_t y1 = std::min(y0 + 1, view.height - 1);
  const MaskPixel* r0 = pixel_view_row<MaskPixel>(view, y0);
  const MaskPixel* r1 = pixel_view_row<MaskPixel>(view, y1);
  const int64_t p00 = r0[x0], p10 = r0[x1], p01 = r1[x0], p11 = r1[x1];
  const int64_t left = p00 + (((p01 - p00) * fy) >> 16);
  const int64_t right = p10 + (((p11 - p10) * fy) >> 16);
  return static_cast<uint8_t>((left + (((right - left) * fx) >> 16)) & 0xFF);
}

// The four wrap-around neighbours of (x, y) and the 15-bit fractions, for the
// 16- and 32-bit samples; false outside the view.
template <class P>
bool WrapNeighbours(const RasterBitmap& view, float x, float y, P q[4], int32_t* fx, int32_t* fy) {
  if (!InsideView(view, x, y)) return false;
  const int32_t x0 = std::min(floor_float_to_int(x), view.width - 1);
  const int32_t y0 = std::min(floor_float_to_int(y), view.height - 1);
  const int32_t x1 = x0 + 1 < view.width ? x0 + 1 : 0;
  const int32_t y1 = y0 + 1 < view.height ? y0 + 1 : 0;
  *fx = static_cast<int32_t>((x - static_cast<float>(x0)) * 32767.0f);
  *fy = static_cast<int32_t>((y - static_cast<float>(y0)) * 32767.0f);
  const P* r0 = pixel_view_row<P>(view, y0);
  const P* r1 = pixel_view_row<P>(view, y1);
  q[0] = r0[x0];  // p00
  q[1] = r1[x0];  // p01
  q[2] = r0[x1];  // p10
  q[3] = r1[x1];  // p11
  return true;
}

uint32_t SampleArgb(const RasterBitmap& view, float x, float y) {
  uint32_t q[4];
  int32_t fx, fy;
  if (!WrapNeighbours<uint32_t>(view, x, y, q, &fx, &fy)) return 0;
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const int32_t left = Lerp15(channel(q[0], sh), channel(q[1], sh), fy);
    const int32_t right = Lerp15(channel(q[2], sh), channel(q[3], sh), fy);
    out |= (static_cast<uint32_t>(Lerp15(left, right, fx)) & 0xFFu) << sh;
  }
  return out;
}

Rgb555Pixel SampleRgb555(const RasterBitmap& view, float x, float y) {
  Rgb555Pixel q[4];
  int32_t fx, fy;
  if (!WrapNeighbours<Rgb555Pixel>(view, x, y, q, &fx, &fy)) return 0;
  const Rgb555Parts p00 = Split555(q[0]), p01 = Split555(q[1]), p10 = Split555(q[2]),
                    p11 = Split555(q[3]);
  Rgb555Parts out{};
  for (int i = 0; i < 4; ++i) {
    const int32_t left = Lerp15(p00.c[i], p01.c[i], fy);
    const int32_t right = Lerp15(p10.c[i], p11.c[i], fy);
    out.c[i] = Lerp15(left, right, fx);
  }
  return Join555(out);
}

}  // namespace

template <class P>
P pixel_view_sample(const RasterBitmap& view, float x, float y) {
  CheckKind<P>(view);
  if (!pixel_view_has_pixels(view)) return P{0};
  if constexpr (sizeof(P) == 1) {
    return SampleMask(view, x, y);
  } else if constexpr (sizeof(P) == 2) {
    return SampleRgb555(view, x, y);
  } else {
    return SampleArgb(view, x, y);
  }
}

namespace {

// The four neighbours of a 16.16 point, positions clamped into the view, and
// the 8-bit fractions.
bool FixedNeighbours(const RasterBitmap& view, LongPoint point, uint32_t q[4], int32_t* fx,
                     int32_t* fy) {
  CheckKind<uint32_t>(view);
  if (!pixel_view_has_pixels(view)) return false;
  auto clamp = [](int32_t v, int32_t n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); };
  const int32_t xi = point.x >> 16;
  const int32_t yi = point.y >> 16;
  const int32_t x0 = clamp(xi, view.width);
  const int32_t y0 = clamp(yi, view.height);
  const int32_t x1 = clamp(xi >= view.width - 1 ? xi : xi + 1, view.width);
  const int32_t y1 = clamp(yi >= view.height - 1 ? yi : yi + 1, view.height);
  *fx = (point.x & 0xFFFF) >> 8;
  *fy = (point.y & 0xFFFF) >> 8;
  const uint32_t* r0 = pixel_view_row<uint32_t>(view, y0);
  const uint32_t* r1 = pixel_view_row<uint32_t>(view, y1);
  q[0] = r0[x0];  // p00
  q[1] = r0[x1];  // p10
  q[2] = r1[x0];  // p01
  q[3] = r1[x1];  // p11
  return true;
}

}  // namespace

uint32_t argb_view_sample_fixed(const RasterBitmap& view, LongPoint point) {
  uint32_t q[4];
  int32_t fx, fy;
  if (!FixedNeighbours(view, point, q, &fx, &fy)) return 0;
  if (q[0] == q[1] && q[0] == q[2] && q[0] == q[3]) return q[0];
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    const int32_t top = channel(q[0], sh) + (((channel(q[1], sh) - channel(q[0], sh)) * fx) >> 8);
    const int32_t bottom =
        channel(q[2], sh) + (((channel(q[3], sh) - channel(q[2], sh)) * fx) >> 8);
    out |= (static_cast<uint32_t>(top + (((bottom - top) * fy) >> 8)) & 0xFFu) << sh;
  }
  return out;
}

uint32_t argb_view_sample_fixed_coarse(const RasterBitmap& view, LongPoint point) {
  uint32_t q[4];
  int32_t fx, fy;
  if (!FixedNeighbours(view, point, q, &fx, &fy)) return 0;
  if (q[0] == q[1] && q[0] == q[2] && q[0] == q[3]) return q[0];
  const int32_t wx = fx >> 6;
  const int32_t wy = fy >> 6;
  uint32_t out = 0;
  for (int sh = 0; sh < 32; sh += 8) {
    auto quarter = [sh](uint32_t p) { return channel(p, sh) >> 2; };
    const int32_t top = (wx * quarter(q[1]) + (4 - wx) * quarter(q[0])) >> 2;
    const int32_t bottom = (wx * quarter(q[3]) + (4 - wx) * quarter(q[2])) >> 2;
    out |= static_cast<uint32_t>(wy * bottom + (4 - wy) * top) << sh;
  }
  return out;
}

// --- Coverage conversions -----------------------------------------------------------

namespace {

// Walks the common rows and columns of a and b (a's size, limited to b's).
template <class A, class B, class F>
void ForEachPair(const RasterBitmap& a, const RasterBitmap& b, F f) {
  CheckKind<A>(a);
  CheckKind<B>(b);
  if (!pixel_view_has_pixels(a) || !pixel_view_has_pixels(b)) return;
  const int32_t rows = std::min(a.height, b.height);
  const int32_t cols = std::min(a.width, b.width);
  for (int32_t y = 0; y < rows; ++y) {
    A* ra = pixel_view_row<A>(a, y);
    B* rb = pixel_view_row<B>(b, y);
    for (int32_t x = 0; x < cols; ++x) f(ra[x], rb[x]);
  }
}

template <class P, class F>
void ForEachPixel(RasterBitmap* v, F f) {
  CheckKind<P>(*v);
  if (!pixel_view_has_pixels(*v)) return;
  for (int32_t y = 0; y < v->height; ++y) {
    P* row = pixel_view_row<P>(*v, y);
    for (int32_t x = 0; x < v->width; ++x) row[x] = f(row[x]);
  }
}

}  // namespace

void mask_view_union(RasterBitmap* dest, const RasterBitmap& source) {
  ForEachPair<MaskPixel, MaskPixel>(source, *dest, [](MaskPixel& s, MaskPixel& d) {
    if (s == 0 || d == 255) return;
    if (s == 255 || d == 0) {
      d = s;
      return;
    }
    d = static_cast<MaskPixel>(s + (((255u - s) * d * 257u) >> 16));
  });
}

void mask_view_to_transparency(const RasterBitmap& mask, RasterBitmap* dest) {
  ForEachPair<MaskPixel, ArgbPixel>(mask, *dest, [](MaskPixel& m, ArgbPixel& d) {
    d = (d & 0x00FFFFFFu) | (static_cast<uint32_t>(255u - m) << 24);
  });
}

void argb_view_to_mask(const RasterBitmap& source, RasterBitmap* mask) {
  ForEachPair<ArgbPixel, MaskPixel>(source, *mask, [](ArgbPixel& s, MaskPixel& m) {
    m = static_cast<MaskPixel>(255u - (s >> 24));
  });
}

void rgb555_view_to_mask(const RasterBitmap& source, RasterBitmap* mask) {
  ForEachPair<Rgb555Pixel, MaskPixel>(
      source, *mask, [](Rgb555Pixel& s, MaskPixel& m) { m = rgb555_flag(s) != 0 ? 255 : 0; });
}

// --- Colour adjustments ----------------------------------------------------------------

uint32_t tint_rgb(uint32_t weight, uint32_t pixel, uint32_t colour) {
  const int32_t f = static_cast<int32_t>(weight >> 1);
  uint32_t out = 0;
  for (int sh = 0; sh <= 16; sh += 8) {
    const int32_t p = channel(pixel, sh);
    const int32_t c = p + (((channel(colour, sh) - p) * f + 0x4000) >> 15);
    out |= (static_cast<uint32_t>(c) & 0xFFu) << sh;
  }
  return out;
}

Rgb555Pixel tint_rgb555(Rgb555Pixel pixel, Rgb555Pixel colour, uint32_t weight) {
  const int32_t f = static_cast<int32_t>(weight >> 1);
  Rgb555Parts p = Split555(pixel);
  const Rgb555Parts k = Split555(colour);
  for (int i = 0; i < 3; ++i) p.c[i] += ((k.c[i] - p.c[i]) * f + 0x4000) >> 15;
  p.c[3] = 0;
  return Join555(p);
}

void argb_view_invert(RasterBitmap* view) {
  ForEachPixel<ArgbPixel>(view, [](ArgbPixel p) { return p ^ 0x00FFFFFFu; });
}

void argb_view_set_transparency(RasterBitmap* view, uint8_t t) {
  const uint32_t top = static_cast<uint32_t>(t) << 24;
  ForEachPixel<ArgbPixel>(view, [top](ArgbPixel p) { return (p & 0x00FFFFFFu) | top; });
}

void argb_view_tint(RasterBitmap* view, uint32_t colour, int32_t weight) {
  const auto w = static_cast<uint32_t>(std::clamp<int32_t>(weight, 0, 0xFFFF));
  ForEachPixel<ArgbPixel>(view, [w, colour](ArgbPixel p) { return tint_rgb(w, p, colour); });
}

void rgb555_view_tint(RasterBitmap* view, Rgb555Pixel colour, int32_t weight) {
  const auto w = static_cast<uint32_t>(std::clamp<int32_t>(weight, 0, 0xFFFF));
  ForEachPixel<Rgb555Pixel>(view, [w, colour](Rgb555Pixel p) { return tint_rgb555(p, colour, w); });
}

void rgb555_view_set_flag(RasterBitmap* view, uint32_t f) {
  ForEachPixel<Rgb555Pixel>(view, [f](Rgb555Pixel p) {
    rgb555_set_flag(&p, f);
    return p;
  });
}

// --- Instantiations -----------------------------------------------------------------------

#define BW_PIXEL_VIEW_OPS(P)                                                                  \
  template void pixel_view_fill<P>(RasterBitmap*, P);                                         \
  template void pixel_view_copy<P>(const RasterBitmap&, RasterBitmap*);                       \
  template bool pixel_view_overlaps<P>(const RasterBitmap&, const RasterBitmap&);             \
  template void pixel_view_read_tiled<P>(const RasterBitmap&, int16_t, int16_t, int16_t, P*); \
  template P pixel_view_pixel_at<P>(const RasterBitmap&, float, float);                       \
  template P pixel_view_pixel<P>(const RasterBitmap&, int16_t, int16_t);                      \
  template P pixel_view_sample<P>(const RasterBitmap&, float, float);

BW_PIXEL_VIEW_OPS(MaskPixel)
BW_PIXEL_VIEW_OPS(Rgb555Pixel)
BW_PIXEL_VIEW_OPS(ArgbPixel)
#undef BW_PIXEL_VIEW_OPS

template void pixel_view_read_mirrored<Rgb555Pixel>(const RasterBitmap&, int16_t, int16_t, int16_t,
                                                    Rgb555Pixel*);
template void pixel_view_read_mirrored<ArgbPixel>(const RasterBitmap&, int16_t, int16_t, int16_t,
                                                  ArgbPixel*);
