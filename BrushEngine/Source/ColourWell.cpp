#include "BrushEngine/Source/ColourWell.h"

#include <algorithm>

#include "BrushEngine/Source/PenMaker.h"
#include "rip/PackedColour.h"

namespace {

bool empty(const QDRect& r) {
  return r.bottom <= r.top || r.right <= r.left;
}

QDRect intersect(const QDRect& a, const QDRect& b) {
  return QDRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
                std::min(a.right, b.right)};
}

}  // namespace

QDRect pen_rect_at_origin(const pen_image* pen) {
  if (pen == nullptr) return QDRect{0, 0, 0, 0};
  const int16_t top = static_cast<int16_t>(-pen->origin_row);
  const int16_t left = static_cast<int16_t>(-pen->origin_column);
  return QDRect{top, left, static_cast<int16_t>(top + pen->rows),
                static_cast<int16_t>(left + pen->columns)};
}

bool extend_colour_well(const pen_image* pen, EnginePixel* well, const QDRect& pen_bounds,
                        const QDRect& valid) {
  if (pen == nullptr || well == nullptr || empty(pen_bounds)) return false;
  const QDRect p = intersect(pen_rect_at_origin(pen), pen_bounds);
  const QDRect v = intersect(valid, pen_bounds);
  if (empty(p) || empty(v)) return false;
  const int32_t stride = pen_bounds.right - pen_bounds.left;
  auto at = [&](int32_t r, int32_t c) -> EnginePixel& {
    return well[static_cast<int64_t>(r - pen_bounds.top) * stride + (c - pen_bounds.left)];
  };
  bool filled = false;
  // Columns beside the valid part, on the rows that have valid pixels.
  for (int32_t r = std::max(p.top, v.top); r < std::min(p.bottom, v.bottom); ++r) {
    const EnginePixel first = at(r, v.left), last = at(r, v.right - 1);
    for (int32_t c = p.left; c < std::min(p.right, v.left); ++c) {
      at(r, c) = first;
      filled = true;
    }
    for (int32_t c = std::max(p.left, v.right); c < p.right; ++c) {
      at(r, c) = last;
      filled = true;
    }
  }
  // Rows above and below it, from copies of its first and last rows.
  const int32_t from = std::min(p.left, v.left), to = std::max(p.right, v.right);
  const int32_t c0 = std::max<int32_t>(from, pen_bounds.left),
                c1 = std::min<int32_t>(to, pen_bounds.right);
  for (int32_t r = p.top; r < std::min(p.bottom, v.top); ++r) {
    for (int32_t c = c0; c < c1; ++c) at(r, c) = at(v.top, c);
    filled = true;
  }
  for (int32_t r = std::max(p.top, v.bottom); r < p.bottom; ++r) {
    for (int32_t c = c0; c < c1; ++c) at(r, c) = at(v.bottom - 1, c);
    filled = true;
  }
  return filled;
}

void mix_colour_well(const pen_image* pen, EnginePixel* well, const EnginePixel* canvas_pixels,
                     const QDRect& pen_bounds, QDRect* valid, float bleed) {
  if (valid != nullptr) *valid = pen_rect_at_origin(pen);
  if (well == nullptr || canvas_pixels == nullptr || bleed == 0.0f || empty(pen_bounds)) return;
  const int64_t n = static_cast<int64_t>(pen_bounds.bottom - pen_bounds.top) *
                    (pen_bounds.right - pen_bounds.left);
  for (int64_t i = 0; i < n; ++i) well[i] = lerp_rgb_float(well[i], canvas_pixels[i], bleed);
}
