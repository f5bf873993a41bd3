#include "app/palettes/Shading.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "app/palettes/PaletteRecordBytes.h"
#include "platform/toolbox/surface.h"

namespace palettes {

namespace {

struct ShadingState {
  ShadowSettings settings;
};
ShadingState& shading_state() {
  static ShadingState s;
  return s;
}

std::array<uint16_t, kFalloffEntries> build_falloff() {
  std::array<uint16_t, kFalloffEntries> t{};
  for (int32_t i = 0; i < kFalloffEntries; ++i) {
    // Double precision truncated toward zero at each step, as the table has
    // always been made: entry 511 must come out 0, not 1.
    const double x = 128.0 * i;
    const auto a = static_cast<int32_t>((256.0 * i - 196608.0) / 65536.0 * x);
    const auto b = static_cast<int32_t>(a / 65536.0 * x);
    t[static_cast<size_t>(i)] = static_cast<uint16_t>((b + 65536) >> 4);
  }
  return t;
}

// The window rectangle of the buffer's pixels that `region` may write: the
// region within the area and within the buffer the area starts.
QDRect writable(const QDRect& region, const PixelBlockRef& buffer, const QDRect& area) {
  const int32_t bw = buffer.bounds.right - buffer.bounds.left;
  const int32_t bh = buffer.bounds.bottom - buffer.bounds.top;
  const int32_t top = std::max({int32_t{region.top}, int32_t{area.top}});
  const int32_t left = std::max({int32_t{region.left}, int32_t{area.left}});
  const int32_t bottom =
      std::min({int32_t{region.bottom}, int32_t{area.bottom}, int32_t{area.top} + bh});
  const int32_t right =
      std::min({int32_t{region.right}, int32_t{area.right}, int32_t{area.left} + bw});
  if (buffer.data == nullptr || bottom <= top || right <= left) return {0, 0, 0, 0};
  return {static_cast<int16_t>(top), static_cast<int16_t>(left), static_cast<int16_t>(bottom),
          static_cast<int16_t>(right)};
}

// Calls op(x, y, pixel) for every writable pixel of `region` (window
// coordinates), row by row, and stores the pixel with its top byte clear.
// With `clip`, only the pixels inside it.
template <class Op>
void for_each_pixel(const QDRect& region, const PixelBlockRef& buffer, const QDRect& area,
                    const QDRect* clip, Op op) {
  const QDRect w =
      writable(clip != nullptr ? rect_intersection(region, *clip) : region, buffer, area);
  if (w.bottom <= w.top || w.right <= w.left) return;
  const int32_t width = buffer.bounds.right - buffer.bounds.left;
  for (int32_t y = w.top; y < w.bottom; ++y) {
    uint8_t* row = buffer.data + (static_cast<size_t>(y - area.top) * static_cast<size_t>(width) +
                                  static_cast<size_t>(w.left - area.left)) *
                                     4;
    for (int32_t x = w.left; x < w.right; ++x, row += 4) {
      uint32_t p = 0;
      std::memcpy(&p, row, 4);
      p = op(x, y, p) & 0x00FFFFFFu;
      std::memcpy(row, &p, 4);
    }
  }
}

// Calls op(y, row, n) for every writable row of `region`: `row` points at
// its first writable pixel, `n` pixels follow. For the shading that is the
// same along a row, so the inner loop carries no per-pixel band lookup.
template <class Op>
void for_each_row(const QDRect& region, const PixelBlockRef& buffer, const QDRect& area,
                  const QDRect* clip, Op op) {
  const QDRect w =
      writable(clip != nullptr ? rect_intersection(region, *clip) : region, buffer, area);
  if (w.bottom <= w.top || w.right <= w.left) return;
  const int32_t width = buffer.bounds.right - buffer.bounds.left;
  for (int32_t y = w.top; y < w.bottom; ++y)
    op(y,
       buffer.data + (static_cast<size_t>(y - area.top) * static_cast<size_t>(width) +
                      static_cast<size_t>(w.left - area.left)) *
                         4,
       w.right - w.left);
}

// One factor over a run of pixels: each channel (flipped first when
// lightening) times `f`, shifted down, flipped back; the top byte cleared.
// The same unsigned arithmetic as shade_pixel, written so the loop
// vectorises: the bytes must not change.
template <int Shift>
void scale_run(uint8_t* row, int32_t n, uint32_t f, uint32_t m) {
  for (int32_t i = 0; i < n; ++i, row += 4) {
    uint32_t p = 0;
    std::memcpy(&p, row, 4);
    const uint32_t c0 = (p & 0xFFu) ^ m, c1 = ((p >> 8) & 0xFFu) ^ m, c2 = ((p >> 16) & 0xFFu) ^ m;
    const uint32_t out = ((((c0 * f) >> Shift) ^ m) & 0xFFu) |
                         (((((c1 * f) >> Shift) ^ m) & 0xFFu) << 8) |
                         (((((c2 * f) >> Shift) ^ m) & 0xFFu) << 16);
    std::memcpy(row, &out, 4);
  }
}

template <class Op>
void for_each_pixel(const QDRect& region, const PixelBlockRef& buffer, const QDRect& area, Op op) {
  for_each_pixel(region, buffer, area, nullptr, op);
}

uint32_t shade_pixel(uint32_t p, int32_t f, bool lighten) {
  const uint32_t m = lighten ? 0xFFu : 0u;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const uint32_t c = ((p >> shift) & 0xFFu) ^ m;
    out |= ((((c * static_cast<uint32_t>(f)) >> 12) ^ m) & 0xFFu) << shift;
  }
  return out;
}

int32_t factor_of(int32_t strength, int32_t t) {
  return 4096 - static_cast<int32_t>((int64_t{strength} * t + 0x8000) >> 16);
}

// The factors of one band, its steps worked out once.
struct Band {
  explicit Band(int32_t n) : step(0x2000000 / n), half(0x2000000 / (2 * n)) {}
  uint16_t at(int32_t k) const {
    const int64_t i = (int64_t{half} + int64_t{k} * step + 0x8000) >> 16;
    return table[std::clamp<int64_t>(i, 0, kFalloffEntries - 1)];
  }
  int32_t step, half;
  const uint16_t* table = falloff_table();
};

}  // namespace

const uint16_t* falloff_table() {
  static const std::array<uint16_t, kFalloffEntries> table = build_falloff();
  return table.data();
}

uint16_t band_factor(int32_t k, int32_t n) {
  return n >= 1 ? Band(n).at(k) : uint16_t{0};
}

ShadowSettings& shadow_settings() {
  return shading_state().settings;
}

void reset_shading_for_tests() {
  shading_state() = ShadingState{};
}

PixelBlockRef shade_buffer_of(bw::platform::Surface& surface) {
  return pixel_record(
      {0, 0, static_cast<int16_t>(surface.height()), static_cast<int16_t>(surface.width())},
      surface.pixels());
}

QDRect shadow_bounds(const QDRect& rect, int16_t dh, int16_t dv, int16_t size) {
  const int32_t g = size / 2;
  return {static_cast<int16_t>(rect.top + dv - g), static_cast<int16_t>(rect.left + dh - g),
          static_cast<int16_t>(rect.bottom + dv + g), static_cast<int16_t>(rect.right + dh + g)};
}

QDRect emboss_bounds(const QDRect& rect, int16_t dh, int16_t dv, int16_t size) {
  const QDRect a = shadow_bounds(rect, dh, dv, size);
  const QDRect b = shadow_bounds(rect, static_cast<int16_t>(-dh), static_cast<int16_t>(-dv), size);
  return {std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
          std::max(a.right, b.right)};
}

void shade_soft_rect(const QDRect& rect, int16_t dh, int16_t dv, int16_t size, int32_t strength,
                     const PixelBlockRef& buffer, const QDRect& area, bool lighten,
                     const QDRect* clip) {
  if (size <= 0) return;
  const QDRect r = shadow_bounds(rect, dh, dv, size);
  const int32_t c = size, d = strength;
  const Band band(c);
  const int32_t T = r.top, L = r.left, B = r.bottom, R = r.right;
  auto q = [](int32_t t, int32_t l, int32_t b, int32_t rt) {
    return QDRect{static_cast<int16_t>(t), static_cast<int16_t>(l), static_cast<int16_t>(b),
                  static_cast<int16_t>(rt)};
  };
  // Corners: the band position across each direction counts from the
  // corner's inner row and column.
  struct Corner {
    QDRect region;
    bool inner_below;  // the inner row is the region's bottom row
    bool inner_right;  // the inner column is its right column
  };
  const Corner corners[4] = {{q(T, L, T + c, L + c), true, true},
                             {q(T, R - c, T + c, R), true, false},
                             {q(B - c, L, B, L + c), false, true},
                             {q(B - c, R - c, B, R), false, false}};
  for (const Corner& k : corners) {
    if (rect_empty(k.region)) continue;
    for_each_pixel(k.region, buffer, area, clip, [&](int32_t x, int32_t y, uint32_t p) {
      const int32_t ky = k.inner_below ? k.region.bottom - 1 - y : y - k.region.top;
      const int32_t kx = k.inner_right ? k.region.right - 1 - x : x - k.region.left;
      const int32_t g = (int32_t{band.at(ky)} * band.at(kx)) >> 12;
      return shade_pixel(p, factor_of(d, g), lighten);
    });
  }
  enum class Side : uint8_t { kTop, kBottom, kLeft, kRight };
  struct Edge {
    QDRect region;
    Side side;
  };
  const Edge edges[4] = {{q(T, L + c, T + c, R - c), Side::kTop},
                         {q(B - c, L + c, B, R - c), Side::kBottom},
                         {q(T + c, L, B - c, L + c), Side::kLeft},
                         {q(T + c, R - c, B - c, R), Side::kRight}};
  const uint32_t m = lighten ? 0xFFu : 0u;
  for (const Edge& e : edges) {
    if (rect_empty(e.region)) continue;
    if (e.side == Side::kTop || e.side == Side::kBottom) {
      // Across a top or bottom edge the band runs down the rows only.
      for_each_row(e.region, buffer, area, clip, [&](int32_t y, uint8_t* row, int32_t n) {
        const int32_t k = e.side == Side::kTop ? e.region.bottom - 1 - y : y - e.region.top;
        scale_run<12>(row, n, static_cast<uint32_t>(factor_of(d, band.at(k))), m);
      });
      continue;
    }
    for_each_pixel(e.region, buffer, area, clip, [&](int32_t x, int32_t, uint32_t p) {
      const int32_t k = e.side == Side::kLeft ? e.region.right - 1 - x : x - e.region.left;
      return shade_pixel(p, factor_of(d, band.at(k)), lighten);
    });
  }
  if (R - L > 2 * c && B - T > 2 * c) {
    const auto keep = static_cast<uint32_t>(0x10000 - d);
    for_each_row(q(T + c, L + c, B - c, R - c), buffer, area, clip,
                 [&](int32_t, uint8_t* row, int32_t n) { scale_run<16>(row, n, keep, m); });
  }
}

void emboss_soft_rect(const QDRect& rect, int16_t dh, int16_t dv, int16_t size, int32_t strength,
                      const PixelBlockRef& buffer, const QDRect& area) {
  shade_soft_rect(rect, dh, dv, size, strength, buffer, area, true);
  shade_soft_rect(rect, static_cast<int16_t>(-dh), static_cast<int16_t>(-dv), size, strength,
                  buffer, area, false);
}

void shade_edge_bands(const QDRect& rect, int16_t size, int32_t strength,
                      const PixelBlockRef& buffer, const QDRect& area, bool lighten,
                      const QDRect* clip) {
  if (size <= 0 || rect_empty(rect)) return;
  const Band band(size);
  const QDRect top{rect.top, rect.left, static_cast<int16_t>(rect.top + size), rect.right};
  const uint32_t m = lighten ? 0xFFu : 0u;
  for_each_row(top, buffer, area, clip, [&](int32_t y, uint8_t* row, int32_t n) {
    scale_run<12>(row, n, static_cast<uint32_t>(factor_of(strength, band.at(y - rect.top))), m);
  });
  const QDRect left{rect.top, rect.left, rect.bottom, static_cast<int16_t>(rect.left + size)};
  for_each_pixel(left, buffer, area, clip, [&](int32_t x, int32_t, uint32_t p) {
    return shade_pixel(p, factor_of(strength, band.at(x - rect.left)), lighten);
  });
}

void shade_vertical_gradient(const QDRect& rect, int32_t strength, const PixelBlockRef& buffer,
                             const QDRect& area) {
  if (rect_empty(rect)) return;
  const Band band(rect.bottom - rect.top);
  for_each_row(rect, buffer, area, nullptr, [&](int32_t y, uint8_t* row, int32_t n) {
    scale_run<12>(row, n, static_cast<uint32_t>(factor_of(strength, band.at(y - rect.top))), 0u);
  });
}

void shade_horizontal_gradient(const QDRect& rect, int32_t strength, const PixelBlockRef& buffer,
                               const QDRect& area) {
  if (rect_empty(rect)) return;
  const Band band(rect.right - rect.left);
  for_each_pixel(rect, buffer, area, [&](int32_t x, int32_t, uint32_t p) {
    return shade_pixel(p, factor_of(strength, band.at(x - rect.left)), false);
  });
}

}  // namespace palettes
