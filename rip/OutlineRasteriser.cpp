#include "rip/OutlineRasteriser.h"

#include <algorithm>

void OutlineRasteriser::begin(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  edges_.clear();
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
}

void OutlineRasteriser::add_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (y0 == y1) return;
  if (y0 < y1)
    edges_.push_back({x0, y0, x1, y1, 1});
  else
    edges_.push_back({x1, y1, x0, y0, -1});
}

void OutlineRasteriser::add_polygon(const int32_t* xs, const int32_t* ys, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t j = i + 1 == count ? 0 : i + 1;
    add_edge(xs[i], ys[i], xs[j], ys[j]);
  }
}

// The edges crossing the row's centre line, by x, with their winding.
void OutlineRasteriser::crossings(int32_t row,
                                  std::vector<std::pair<int64_t, int32_t>>* out) const {
  out->clear();
  const int64_t y = int64_t(row) * 65536 + 32768;
  for (const Edge& e : edges_) {
    // Half-open in y so that a vertex shared by two edges counts once.
    if (y < e.y0 || y >= e.y1) continue;
    const int64_t x = e.x0 + (e.x1 - e.x0) * (y - e.y0) / (e.y1 - e.y0);
    out->push_back({x, e.winding});
  }
  std::sort(out->begin(), out->end());
}

void OutlineRasteriser::fill_pixels(uint32_t* pixels, int32_t width, int32_t height,
                                    uint32_t colour) const {
  if (pixels == nullptr || width <= 0 || height <= 0) return;
  OutlineRasteriser clipped = *this;
  clipped.left_ = std::max(left_, 0);
  clipped.top_ = std::max(top_, 0);
  clipped.right_ = std::min(right_, width);
  clipped.bottom_ = std::min(bottom_, height);
  clipped.fill([&](int32_t row, int32_t first, int32_t count) {
    uint32_t* p = pixels + int64_t(row) * width + first;
    for (int32_t i = 0; i < count; ++i) p[i] = (p[i] & 0xFF000000u) | (colour & 0x00FFFFFFu);
  });
}
