#include "rip/RampFills.h"

#include "rip/BoundingBox.h"
#include "rip/FixedMath.h"
#include "rip/LongRects.h"

#include <algorithm>
#include <vector>

namespace {

inline int64_t TintChannel(int64_t c, int64_t k, int64_t w, int64_t mask) {
  return (c + ((w * (k - c)) >> 12)) & mask;
}

inline ArgbPixel Tint(ArgbPixel p, ArgbPixel colour, int32_t w) {
  uint32_t out = p & 0xFF000000u;
  for (int sh = 0; sh <= 16; sh += 8) {
    out |= static_cast<uint32_t>(TintChannel((p >> sh) & 0xFFu, (colour >> sh) & 0xFFu, w, 0xFF))
           << sh;
  }
  return out;
}

inline Rgb555Pixel Tint(Rgb555Pixel p, Rgb555Pixel colour, int32_t w) {
  auto t = [w](uint32_t c, uint32_t k) { return static_cast<uint32_t>(TintChannel(c, k, w, 31)); };
  return make_rgb555(rgb555_flag(p), t(rgb555_red(p), rgb555_red(colour)),
                     t(rgb555_green(p), rgb555_green(colour)),
                     t(rgb555_blue(p), rgb555_blue(colour)));
}

inline int32_t Weight(double linear, double u, int16_t curve) {
  return truncate_to_int32(linear * ramp_curve(curve, u) * 4096.0);
}

// Tints rows [0, rows) x columns [0, cols) of the view, row y by row_weight[y]
// or column x by col_weight[x] (exactly one of the two is given).
template <class P>
void Apply(RasterBitmap* view, P colour, int32_t rows, int32_t cols, const int32_t* row_weight,
           const int32_t* col_weight) {
  for (int32_t y = 0; y < rows; ++y) {
    P* row = pixel_view_row<P>(*view, y);
    for (int32_t x = 0; x < cols; ++x) {
      row[x] = Tint(row[x], colour, row_weight != nullptr ? row_weight[y] : col_weight[x]);
    }
  }
}

template <class P>
void WholeRamp(RasterBitmap* view, P colour, int16_t direction, double start, double end,
               int16_t curve) {
  if (direction < 0 || direction > 3) return;
  if (!pixel_view_has_pixels(*view)) return;
  const bool by_rows = direction == 0 || direction == 2;
  const int32_t n = by_rows ? view->height : view->width;
  const double step = 1.0 / n;
  const double linear_step = (end - start) / n;
  std::vector<int32_t> weights(static_cast<size_t>(n));
  double u, linear;
  if (direction <= 1) {  // full at the first row or column
    u = 1.0;
    linear = end;
    for (int32_t i = 0; i < n; ++i, u -= step, linear -= linear_step) {
      weights[i] = Weight(linear, u, curve);
    }
  } else {
    u = step;
    linear = start + linear_step;
    for (int32_t i = 0; i < n; ++i, u += step, linear += linear_step) {
      weights[i] = Weight(linear, u, curve);
    }
  }
  Apply<P>(view, colour, view->height, view->width, by_rows ? weights.data() : nullptr,
           by_rows ? nullptr : weights.data());
}

template <class P>
void WindowRamp(RasterBitmap* view, P colour, int16_t direction, double start, double end,
                int16_t curve, const IntRect& area, const IntRect& extent) {
  if (direction < 0 || direction > 3) return;
  if (!pixel_view_has_pixels(*view)) return;
  IntRect a = area;
  offset_long_rect_back(&a, LongPoint{extent.left, extent.top});
  const bool by_rows = direction == 0 || direction == 2;
  // The ramp's length: an empty extent has none, and there is nothing to paint.
  const int32_t span = by_rows ? bbox_height(extent) : bbox_width(extent);
  if (span <= 0) return;
  const int32_t rows = std::min(bbox_height(a), view->height);
  const int32_t cols = std::min(bbox_width(a), view->width);
  if (rows <= 0 || cols <= 0) return;
  const int32_t first = by_rows ? a.top : a.left;
  const int32_t n = by_rows ? rows : cols;
  const double length = span;
  std::vector<int32_t> weights(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const double y = static_cast<double>(first) + i;
    if (direction <= 1) {
      weights[i] = Weight(end - y * (end - start) / length, 1.0 - y / length, curve);
    } else {
      weights[i] = Weight(start + (y + 1.0) * (end - start) / length, (y + 1.0) / length, curve);
    }
  }
  Apply<P>(view, colour, rows, cols, by_rows ? weights.data() : nullptr,
           by_rows ? nullptr : weights.data());
}

}  // namespace

double ramp_curve(int16_t kind, double u) {
  switch (kind) {
    case 1:
      return u * u * (3.0 - 2.0 * u);
    case 2:
      return u * u;
    case 3:
      return 2.0 * u - u * u;
    default:
      return u;
  }
}

void argb_view_ramp(RasterBitmap* view, uint32_t colour, int16_t direction, double opacity_start,
                    double opacity_end, int16_t curve) {
  WholeRamp<ArgbPixel>(view, colour, direction, opacity_start, opacity_end, curve);
}

void rgb555_view_ramp(RasterBitmap* view, Rgb555Pixel colour, int16_t direction,
                      double opacity_start, double opacity_end, int16_t curve) {
  WholeRamp<Rgb555Pixel>(view, colour, direction, opacity_start, opacity_end, curve);
}

void argb_view_ramp_window(RasterBitmap* view, uint32_t colour, int16_t direction,
                           double opacity_start, double opacity_end, int16_t curve,
                           const IntRect& area, const IntRect& extent) {
  WindowRamp<ArgbPixel>(view, colour, direction, opacity_start, opacity_end, curve, area, extent);
}

void rgb555_view_ramp_window(RasterBitmap* view, Rgb555Pixel colour, int16_t direction,
                             double opacity_start, double opacity_end, int16_t curve,
                             const IntRect& area, const IntRect& extent) {
  WindowRamp<Rgb555Pixel>(view, colour, direction, opacity_start, opacity_end, curve, area, extent);
}
