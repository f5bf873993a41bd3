#include "rip/Blurs.h"

#include "foundation/FixedPoint.h"
#include "rip/FixedMath.h"
#include "rip/MotionBlendRow.h"
#include "rip/PixelViewOps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace {

// --- Pixel kinds for the filters ------------------------------------------------

template <class P>
struct Kind;

template <>
struct Kind<MaskPixel> {
  static constexpr int kChannels = 1;
  static constexpr MaskPixel kOutside = 0;
  static MaskPixel Filter(MaskPixel a, MaskPixel b, MaskPixel c) {
    return static_cast<MaskPixel>((a + 2 * b + c) >> 2);
  }
  static void Decode(MaskPixel p, int32_t ch[4]) { ch[0] = p; }
  static MaskPixel Encode(const int32_t ch[4]) { return static_cast<MaskPixel>(ch[0]); }
};

template <>
struct Kind<ArgbPixel> {
  static constexpr int kChannels = 4;
  static constexpr ArgbPixel kOutside = 0xFF000000u;
  // Two channels at a time: the sums stay below 1021 within 16-bit lanes.
  static ArgbPixel Filter(ArgbPixel a, ArgbPixel b, ArgbPixel c) {
    constexpr uint32_t m = 0x00FF00FFu;
    const uint32_t lo = (((a & m) + 2 * (b & m) + (c & m)) >> 2) & m;
    const uint32_t hi = ((((a >> 8) & m) + 2 * ((b >> 8) & m) + ((c >> 8) & m)) >> 2) & m;
    return lo | (hi << 8);
  }
  static void Decode(ArgbPixel p, int32_t ch[4]) {
    for (int k = 0; k < 4; ++k) ch[k] = static_cast<int32_t>((p >> (8 * k)) & 0xFFu);
  }
  static ArgbPixel Encode(const int32_t ch[4]) {
    uint32_t p = 0;
    for (int k = 0; k < 4; ++k) p |= (static_cast<uint32_t>(ch[k]) & 0xFFu) << (8 * k);
    return p;
  }
};

template <>
struct Kind<Rgb555Pixel> {
  static constexpr int kChannels = 4;  // red, green, blue, flag as 0 or 255
  static constexpr Rgb555Pixel kOutside = 0;
  static void Decode(Rgb555Pixel p, int32_t ch[4]) {
    ch[0] = static_cast<int32_t>(rgb555_red(p));
    ch[1] = static_cast<int32_t>(rgb555_green(p));
    ch[2] = static_cast<int32_t>(rgb555_blue(p));
    ch[3] = rgb555_flag(p) != 0 ? 255 : 0;
  }
  static Rgb555Pixel Encode(const int32_t ch[4]) {
    return make_rgb555(ch[3] >= 127 ? 1u : 0u, static_cast<uint32_t>(ch[0]) & 31u,
                       static_cast<uint32_t>(ch[1]) & 31u, static_cast<uint32_t>(ch[2]) & 31u);
  }
  static Rgb555Pixel Filter(Rgb555Pixel a, Rgb555Pixel b, Rgb555Pixel c) {
    int32_t x[4], y[4], z[4];
    Decode(a, x);
    Decode(b, y);
    Decode(c, z);
    for (int k = 0; k < 4; ++k) x[k] = (x[k] + 2 * y[k] + z[k]) >> 2;
    return Encode(x);
  }
};

// v + (((filtered - v) strength) >> 16) per channel.
template <class P>
P MixByStrength(P v, P filtered, int32_t strength) {
  int32_t a[4], b[4];
  Kind<P>::Decode(v, a);
  Kind<P>::Decode(filtered, b);
  for (int k = 0; k < Kind<P>::kChannels; ++k) {
    a[k] += static_cast<int32_t>((int64_t{b[k] - a[k]} * strength) >> 16);
  }
  return Kind<P>::Encode(a);
}

// --- Binomial passes ----------------------------------------------------------------

// dest row y := filter of source rows y - s, y, y + s.
template <class P>
void VerticalPass(const RasterBitmap& source, RasterBitmap* dest, uint16_t s) {
  const int32_t h = source.height, w = source.width;
  for (int32_t y = 0; y < h; ++y) {
    const P* c = pixel_view_row<P>(source, y);
    const P* up = y - s >= 0 ? pixel_view_row<P>(source, y - s) : nullptr;
    const P* down = y + s < h ? pixel_view_row<P>(source, y + s) : nullptr;
    P* out = pixel_view_row<P>(*dest, y);
    constexpr P k = Kind<P>::kOutside;
    if (up != nullptr && down != nullptr) {
      for (int32_t x = 0; x < w; ++x) out[x] = Kind<P>::Filter(up[x], c[x], down[x]);
    } else {
      for (int32_t x = 0; x < w; ++x) {
        out[x] = Kind<P>::Filter(up != nullptr ? up[x] : k, c[x], down != nullptr ? down[x] : k);
      }
    }
  }
}

// Horizontal filter of one row into out (which may not alias in).
template <class P>
void HorizontalRow(const P* in, P* out, int32_t w, uint16_t s) {
  constexpr P k = Kind<P>::kOutside;
  auto edge = [&](int32_t x) {
    out[x] = Kind<P>::Filter(x - s >= 0 ? in[x - s] : k, in[x], x + s < w ? in[x + s] : k);
  };
  const int32_t lead = std::min<int32_t>(s, w);
  const int32_t tail = std::max(lead, w - s);
  for (int32_t x = 0; x < lead; ++x) edge(x);
  for (int32_t x = lead; x < tail; ++x) out[x] = Kind<P>::Filter(in[x - s], in[x], in[x + s]);
  for (int32_t x = tail; x < w; ++x) edge(x);
}

template <class P>
bool SameSize(const RasterBitmap& a, const RasterBitmap& b) {
  return pixel_view_has_pixels(a) && pixel_view_has_pixels(b) && a.width == b.width &&
         a.height == b.height && a.bytes_per_pixel == static_cast<int32_t>(sizeof(P)) &&
         b.bytes_per_pixel == static_cast<int32_t>(sizeof(P));
}

// --- Directional sampling -----------------------------------------------------------------

// Channels of the pixel at (x, y) for a sample point whose base pixel is
// (bx, by).
template <class P>
void ReadForSample(const RasterBitmap& v, int32_t bx, int32_t by, int32_t x, int32_t y,
                   int32_t ch[4]) {
  const bool base_inside = bx >= 0 && by >= 0 && bx < v.width && by < v.height;
  const bool inside = x >= 0 && y >= 0 && x < v.width && y < v.height;
  if constexpr (sizeof(P) == 1) {
    ch[0] = base_inside && inside ? pixel_view_row<P>(v, y)[x] : 0;
  } else {
    if (!base_inside) {
      x = bx;
      y = by;
    }
    const int32_t cx = std::clamp(x, 0, v.width - 1);
    const int32_t cy = std::clamp(y, 0, v.height - 1);
    Kind<P>::Decode(pixel_view_row<P>(v, cy)[cx], ch);
    if (!base_inside || !inside) ch[3] = sizeof(P) == 4 ? 255 : 0;
  }
}

// Where the two sample points of a step lie from the pixel and their
// bilinear weights: the same for every pixel of a pass.
struct MotionTaps {
  int64_t fwd_x, fwd_y, bwd_x, bwd_y;  // base pixels' offsets
  int64_t wx, wy;
};

MotionTaps MotionTapsOf(int32_t dx, int32_t dy) {
  const int64_t adx = std::llabs(int64_t{dx});
  const int64_t ady = std::llabs(int64_t{dy});
  const int64_t ix = std::min<int64_t>(adx >> 16, 0x40000000);
  const int64_t iy = std::min<int64_t>(ady >> 16, 0x40000000);
  const int64_t fx = adx & 0xFFFF, fy = ady & 0xFFFF;
  MotionTaps t;
  t.fwd_x = dx >= 0 ? ix : -ix - 1;
  t.bwd_x = dx >= 0 ? -ix - 1 : ix;
  t.fwd_y = dy >= 0 ? iy : -iy - 1;
  t.bwd_y = dy >= 0 ? -iy - 1 : iy;
  t.wx = dx >= 0 ? fx : 65536 - fx;
  t.wy = dy >= 0 ? fy : 65536 - fy;
  return t;
}

// The crosswise-paired bilinear sum per channel of decoded samples f and b
// ([column offset][row offset][channel]).
template <class P>
void MotionBlend(const int32_t f[2][2][4], const int32_t b[2][2][4], int64_t wx, int64_t wy,
                 int64_t sum[4]) {
  for (int k = 0; k < Kind<P>::kChannels; ++k) {
    const int64_t a0 = f[0][0][k] + b[1][1][k], a1 = f[0][1][k] + b[1][0][k];
    const int64_t c0 = f[1][0][k] + b[0][1][k], c1 = f[1][1][k] + b[0][0][k];
    const int64_t left = a0 + (((a1 - a0) * wy) >> 16);
    const int64_t right = c0 + (((c1 - c0) * wy) >> 16);
    sum[k] = left + (((right - left) * wx) >> 16);
  }
}

// Per channel: the crosswise-paired bilinear sum of the two sample points.
template <class P>
void MotionSum(const RasterBitmap& v, int32_t x, int32_t y, int32_t dx, int32_t dy,
               int64_t sum[4]) {
  const MotionTaps t = MotionTapsOf(dx, dy);
  // The offsets are at most 2^30 + 1 either way: the sums stay in 32 bits.
  const auto fwd_x = static_cast<int32_t>(x + t.fwd_x), bwd_x = static_cast<int32_t>(x + t.bwd_x);
  const auto fwd_y = static_cast<int32_t>(y + t.fwd_y), bwd_y = static_cast<int32_t>(y + t.bwd_y);
  const int64_t wx = t.wx, wy = t.wy;
  int32_t f[2][2][4], b[2][2][4];  // [column offset][row offset][channel]
  auto whole = [&v](int32_t bx, int32_t by) {
    return bx >= 0 && by >= 0 && bx + 1 < v.width && by + 1 < v.height;
  };
  if (whole(fwd_x, fwd_y) && whole(bwd_x, bwd_y)) {
    for (int j = 0; j < 2; ++j) {
      const P* fr = pixel_view_row<P>(v, fwd_y + j) + fwd_x;
      const P* br = pixel_view_row<P>(v, bwd_y + j) + bwd_x;
      for (int i = 0; i < 2; ++i) {
        Kind<P>::Decode(fr[i], f[i][j]);
        Kind<P>::Decode(br[i], b[i][j]);
      }
    }
  } else {
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        ReadForSample<P>(v, fwd_x, fwd_y, fwd_x + i, fwd_y + j, f[i][j]);
        ReadForSample<P>(v, bwd_x, bwd_y, bwd_x + i, bwd_y + j, b[i][j]);
      }
    }
  }
  MotionBlend<P>(f, b, wx, wy, sum);
}

// The step along the angle as a 16.16 vector.
void StepVector(uint16_t step, int32_t angle, int32_t* dx, int32_t* dy) {
  const float theta = static_cast<float>(angle) / 65536.0f;
  const int64_t c = double_to_fixed(std::cos(static_cast<double>(theta)));
  const int64_t s = double_to_fixed(std::sin(static_cast<double>(theta)));
  *dx = static_cast<int32_t>(static_cast<uint32_t>(step * c));
  *dy = static_cast<int32_t>(static_cast<uint32_t>(step * s));
}

// Decoded source rows of a directional pass, one plane per channel, kept
// while the rows are needed: the pass reads rows y + fwd_y, y + fwd_y + 1,
// y + bwd_y and y + bwd_y + 1 for row y, so each row is decoded once rather
// than once for every output pixel that reads it.
template <class P>
class DecodedRows {
 public:
  static constexpr int kSlots = 6;
  DecodedRows(const RasterBitmap& source, int32_t width)
      : source_(source),
        width_(width),
        planes_(size_t(kSlots) * Kind<P>::kChannels * size_t(width)) {
    for (int32_t& r : rows_) r = -1;
  }
  // The channel planes of row y, decoded if it is not held; `keep` holds the
  // rows the caller still reads, which are not given up for it.
  const int32_t* Row(int32_t y, const int32_t keep[4]) {
    for (int i = 0; i < kSlots; ++i)
      if (rows_[i] == y) return Slot(i);
    // The lowest row not kept goes (the pass moves down the view); empty
    // slots hold -1 and go first. Six slots, at most four kept: one goes.
    int victim = -1;
    for (int i = 0; i < kSlots; ++i) {
      if (std::find(keep, keep + 4, rows_[i]) != keep + 4) continue;
      if (victim < 0 || rows_[i] < rows_[victim]) victim = i;
    }
    rows_[victim] = y;
    int32_t* planes = Slot(victim);
    const P* in = pixel_view_row<P>(source_, y);
    for (int32_t x = 0; x < width_; ++x) {
      int32_t ch[4];
      Kind<P>::Decode(in[x], ch);
      for (int k = 0; k < Kind<P>::kChannels; ++k) planes[size_t(k) * size_t(width_) + x] = ch[k];
    }
    return planes;
  }

 private:
  int32_t* Slot(int i) { return planes_.data() + size_t(i) * Kind<P>::kChannels * size_t(width_); }
  const RasterBitmap& source_;
  int32_t width_;
  std::vector<int32_t> planes_;
  int32_t rows_[kSlots];
};

// One directional pass; strength < 0 means a full pass.
template <class P>
void MotionPass(const RasterBitmap& source, RasterBitmap* dest, uint16_t step, int32_t angle,
                int32_t strength) {
  if (!SameSize<P>(source, *dest)) return;
  int32_t dx, dy;
  StepVector(step, angle, &dx, &dy);
  const MotionTaps t = MotionTapsOf(dx, dy);
  const int64_t w = source.width, h = source.height;
  constexpr int kChannels = Kind<P>::kChannels;
  // The columns whose two 2 x 2 windows lie wholly inside a row: [x0, x1).
  const int64_t x0 = std::max<int64_t>({0, -t.fwd_x, -t.bwd_x});
  const int64_t x1 = std::min<int64_t>({w, w - 1 - t.fwd_x, w - 1 - t.bwd_x});
  // Views of 8-bit channels blend and finish the inside run straight from
  // the source rows' bytes; the others decode their rows into planes first.
  constexpr bool kBytes = sizeof(P) != 2;
  std::optional<DecodedRows<P>> rows;
  std::vector<int32_t> sums;
  if (x1 > x0 && !kBytes) {
    try {
      rows.emplace(source, source.width);
      sums.resize(size_t(kChannels) * size_t(x1 - x0));
    } catch (const std::bad_alloc&) {
      rows.reset();  // every pixel by itself, as at the borders
    }
  }
  for (int32_t y = 0; y < source.height; ++y) {
    const P* in = pixel_view_row<P>(source, y);
    P* out = pixel_view_row<P>(*dest, y);
    const int64_t fy = y + t.fwd_y, by = y + t.bwd_y;
    const bool rows_inside =
        (kBytes ? x1 > x0 : bool(rows)) && fy >= 0 && by >= 0 && fy + 1 < h && by + 1 < h;
    if (kBytes && rows_inside) {
      const int64_t fx = x0 + t.fwd_x, bx = x0 + t.bwd_x;
      auto bytes = [&source](int64_t row, int64_t column) {
        return reinterpret_cast<const uint8_t*>(pixel_view_row<P>(source, int32_t(row)) + column);
      };
      motion_blend::motion_pass_row(
          bytes(fy, fx), bytes(fy + 1, fx), bytes(by, bx), bytes(by + 1, bx), bytes(y, x0),
          reinterpret_cast<uint8_t*>(out + x0), (x1 - x0) * int64_t(sizeof(P)), int32_t(sizeof(P)),
          int32_t(t.wx), int32_t(t.wy), strength);
    } else if (rows_inside) {
      const int32_t keep[4] = {int32_t(fy), int32_t(fy + 1), int32_t(by), int32_t(by + 1)};
      const int32_t* f0 = rows->Row(keep[0], keep);
      const int32_t* f1 = rows->Row(keep[1], keep);
      const int32_t* b0 = rows->Row(keep[2], keep);
      const int32_t* b1 = rows->Row(keep[3], keep);
      const int64_t fx = x0 + t.fwd_x, bx = x0 + t.bwd_x;
      for (int k = 0; k < kChannels; ++k) {
        const size_t plane = size_t(k) * size_t(w);
        motion_blend::motion_blend_row(f0 + plane + fx, f1 + plane + fx, b0 + plane + bx,
                                       b1 + plane + bx, int32_t(t.wx), int32_t(t.wy), x1 - x0,
                                       sums.data() + size_t(k) * size_t(x1 - x0));
      }
    }
    auto finish = [&](int32_t x, const auto& sum) {
      int32_t c[4];
      Kind<P>::Decode(in[x], c);
      for (int k = 0; k < kChannels; ++k) {
        c[k] = sizeof(P) == 1 ? static_cast<int32_t>((sum[k] + 2 * c[k]) >> 2)
                              : static_cast<int32_t>((c[k] + (sum[k] >> 1)) >> 1);
      }
      const P filtered = Kind<P>::Encode(c);
      out[x] = strength < 0 ? filtered : MixByStrength<P>(in[x], filtered, strength);
    };
    auto each_alone = [&](int64_t from, int64_t to) {
      for (auto x = int32_t(from); x < to; ++x) {
        int64_t sum[4];
        MotionSum<P>(source, x, y, dx, dy, sum);
        finish(x, sum);
      }
    };
    if (!rows_inside) {
      each_alone(0, w);
      continue;
    }
    each_alone(0, x0);
    const size_t n = size_t(x1 - x0);
    if (kBytes) {
      // (the inside run is done)
    } else if (strength < 0) {
      // A full pass in one straight run, as finish() computes it.
      const int32_t* sum = sums.data();
      const P* __restrict centre = in + x0;
      P* __restrict to = out + x0;
      for (size_t i = 0; i < n; ++i) {
        int32_t c[4];
        Kind<P>::Decode(centre[i], c);
        for (int k = 0; k < kChannels; ++k) {
          const int32_t s = sum[size_t(k) * n + i];
          c[k] = sizeof(P) == 1 ? (s + 2 * c[k]) >> 2 : (c[k] + (s >> 1)) >> 1;
        }
        to[i] = Kind<P>::Encode(c);
      }
    } else {
      for (auto x = int32_t(x0); x < x1; ++x) {
        int32_t sum[4];
        for (int k = 0; k < kChannels; ++k) sum[k] = sums[size_t(k) * n + size_t(x - x0)];
        finish(x, sum);
      }
    }
    each_alone(x1, w);
  }
}

// n of the blurs: log2 of a 16.16 length as 16.16.
int32_t PassCount(int32_t radius) {
  return double_to_fixed(std::log(static_cast<double>(radius) / 65536.0) / std::log(2.0));
}

inline uint16_t Spacing(int32_t k) {
  return static_cast<uint16_t>(1u << (k & 31));
}

}  // namespace

template <class P>
void pixel_view_blur_pass(RasterBitmap* view, RasterBitmap* scratch, uint16_t spacing) {
  if (!SameSize<P>(*view, *scratch) || spacing == 0) return;  // spacing 0 is the identity
  VerticalPass<P>(*view, scratch, spacing);
  for (int32_t y = 0; y < view->height; ++y) {
    HorizontalRow<P>(pixel_view_row<P>(*scratch, y), pixel_view_row<P>(*view, y), view->width,
                     spacing);
  }
}

template <class P>
void pixel_view_blur_last_pass(RasterBitmap* view, RasterBitmap* scratch, uint16_t spacing,
                               int32_t strength) {
  // Spacing 0 is the identity and strength 0 keeps the view as it is.
  if (!SameSize<P>(*view, *scratch) || spacing == 0 || strength == 0) return;
  VerticalPass<P>(*view, scratch, spacing);
  constexpr P k = Kind<P>::kOutside;
  const int32_t w = view->width;
  for (int32_t y = 0; y < view->height; ++y) {
    const P* in = pixel_view_row<P>(*scratch, y);
    P* out = pixel_view_row<P>(*view, y);
    for (int32_t x = 0; x < w; ++x) {
      const P filtered = Kind<P>::Filter(x - spacing >= 0 ? in[x - spacing] : k, in[x],
                                         x + spacing < w ? in[x + spacing] : k);
      out[x] = MixByStrength<P>(out[x], filtered, strength);
    }
  }
}

template <class P>
void pixel_view_blur(RasterBitmap* view, int32_t radius) {
  if (radius <= 0 || !pixel_view_has_pixels(*view)) return;
  const int32_t n = PassCount(radius);
  RasterBitmap scratch;
  pixel_view_alloc<P>(&scratch, IntRect{0, 0, view->width, view->height});
  if (scratch.pixels == nullptr) return;
  for (int32_t k = 0; k < (n >> 16); ++k) pixel_view_blur_pass<P>(view, &scratch, Spacing(k));
  pixel_view_blur_last_pass<P>(view, &scratch, Spacing(n >> 16), n & 0xFFFF);
  pixel_view_free(&scratch);
}

template <class P>
void pixel_view_motion_pass(const RasterBitmap& source, RasterBitmap* dest, uint16_t step,
                            int32_t angle) {
  MotionPass<P>(source, dest, step, angle, -1);
}

template <class P>
void pixel_view_motion_last_pass(const RasterBitmap& source, RasterBitmap* dest, uint16_t step,
                                 int32_t angle, int32_t strength) {
  MotionPass<P>(source, dest, step, angle, std::clamp(strength, 0, 0x10000));
}

template <class P>
void pixel_view_motion_blur(RasterBitmap* view, int32_t length, int32_t angle) {
  if (length <= 0 || !pixel_view_has_pixels(*view)) return;
  const int32_t n = PassCount(length);
  RasterBitmap scratch;
  pixel_view_alloc<P>(&scratch, IntRect{0, 0, view->width, view->height});
  if (scratch.pixels == nullptr) return;
  RasterBitmap* current = view;  // holds the latest result
  RasterBitmap* other = &scratch;
  for (int32_t k = 0; k < (n >> 16); ++k) {
    pixel_view_motion_pass<P>(*current, other, Spacing(k), angle);
    std::swap(current, other);
  }
  if ((n & 0xFFFF) != 0) {  // a last pass of strength 0 would copy the result unchanged
    pixel_view_motion_last_pass<P>(*current, other, Spacing(n >> 16), angle, n & 0xFFFF);
    std::swap(current, other);
  }
  if (current == &scratch) {
    const bool same_layout = view->owns_pixels != 0 && view->valid != 0 && view->top_down != 0 &&
                             view->row_bytes == scratch.row_bytes;
    if (same_layout) {
      std::swap(view->pixels, scratch.pixels);  // the old buffer goes with the scratch
    } else {
      pixel_view_copy<P>(scratch, view);  // a borrowed view keeps its own memory
    }
  }
  pixel_view_free(&scratch);
}

template <class P>
uint32_t pixel_view_motion_sample(const RasterBitmap& view, int32_t x, int32_t y, int32_t dx,
                                  int32_t dy) {
  if (!pixel_view_has_pixels(view)) return 0;
  int64_t sum[4];
  MotionSum<P>(view, x, y, dx, dy, sum);
  if constexpr (sizeof(P) == 1) {
    return static_cast<uint32_t>(sum[0]);
  } else {
    int32_t ch[4];
    for (int k = 0; k < 4; ++k) ch[k] = static_cast<int32_t>(sum[k] >> 1);
    return Kind<P>::Encode(ch);
  }
}

int16_t blur_margin(int32_t radius) {
  if (radius == 0) return 0;
  const int64_t r = radius;
  return static_cast<int16_t>(((r + r / 4) >> 16) + 1);
}

void motion_blur_extent(int32_t length, int32_t angle, int32_t* dx, int32_t* dy) {
  if (length == 0) {
    *dx = 0;
    *dy = 0;
    return;
  }
  const auto l =
      static_cast<int32_t>(static_cast<uint32_t>(length) + static_cast<uint32_t>(length >> 2));
  const double theta = static_cast<double>(angle) / 65536.0;
  const int64_t cx = fixed_mul(l, double_to_fixed(std::cos(theta)));
  const int64_t cy = fixed_mul(l, double_to_fixed(std::sin(theta)));
  *dx = static_cast<int32_t>(std::llabs(cx) / 65536 + 1);
  *dy = static_cast<int32_t>(std::llabs(cy) / 65536 + 1);
}

#define BW_BLURS(P)                                                                               \
  template void pixel_view_blur<P>(RasterBitmap*, int32_t);                                       \
  template void pixel_view_blur_pass<P>(RasterBitmap*, RasterBitmap*, uint16_t);                  \
  template void pixel_view_blur_last_pass<P>(RasterBitmap*, RasterBitmap*, uint16_t, int32_t);    \
  template void pixel_view_motion_blur<P>(RasterBitmap*, int32_t, int32_t);                       \
  template void pixel_view_motion_pass<P>(const RasterBitmap&, RasterBitmap*, uint16_t, int32_t); \
  template void pixel_view_motion_last_pass<P>(const RasterBitmap&, RasterBitmap*, uint16_t,      \
                                               int32_t, int32_t);                                 \
  template uint32_t pixel_view_motion_sample<P>(const RasterBitmap&, int32_t, int32_t, int32_t,   \
                                                int32_t);

BW_BLURS(MaskPixel)
BW_BLURS(Rgb555Pixel)
BW_BLURS(ArgbPixel)
#undef BW_BLURS
