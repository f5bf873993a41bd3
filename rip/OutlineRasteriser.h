// A polygon fill for small drawings into 32-bit pixel maps: the polygon is
// given as straight edges in 16.16 pixel coordinates (x to the right, y
// down; the caller closes each contour with its last edge), and every pixel
// whose centre lies inside it under the non-zero winding rule is handed on
// as part of a row span, clipped to a rectangle.
//
// One object is reused from polygon to polygon: begin, add the edges, fill.
// Not thread-safe; use one object per thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class OutlineRasteriser {
 public:
  // The clip rectangle in pixels, right and bottom exclusive. Clears the
  // edges of the previous polygon.
  void begin(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // One edge, 16.16. Horizontal edges add nothing.
  void add_edge(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  // Adds the closed polygon of `count` points (the last joins the first).
  void add_polygon(const int32_t* xs, const int32_t* ys, int32_t count);
  // Calls span(row, first column, number of columns) for each run of
  // covered pixels inside the clip rectangle, rows top first.
  template <class Span>
  void fill(Span&& span) const;
  // Fills the covered pixels of a map of `width` x `height` words with
  // `colour`, keeping each pixel's top byte; the clip rectangle is
  // intersected with the map.
  void fill_pixels(uint32_t* pixels, int32_t width, int32_t height, uint32_t colour) const;

 private:
  struct Edge {
    int64_t x0, y0, x1, y1;  // 16.16, y0 < y1
    int32_t winding;         // +1 downwards, -1 upwards
  };
  void crossings(int32_t row, std::vector<std::pair<int64_t, int32_t>>* out) const;
  std::vector<Edge> edges_;
  int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
};

template <class Span>
void OutlineRasteriser::fill(Span&& span) const {
  if (edges_.empty() || right_ <= left_ || bottom_ <= top_) return;
  int64_t lowest = INT64_MAX, highest = INT64_MIN;
  for (const Edge& e : edges_) {
    lowest = e.y0 < lowest ? e.y0 : lowest;
    highest = e.y1 > highest ? e.y1 : highest;
  }
  int32_t first = static_cast<int32_t>(lowest >> 16);
  int32_t last = static_cast<int32_t>(highest >> 16);
  first = first < top_ ? top_ : first;
  last = last >= bottom_ ? bottom_ - 1 : last;
  std::vector<std::pair<int64_t, int32_t>> xs;
  for (int32_t row = first; row <= last; ++row) {
    crossings(row, &xs);
    int32_t winding = 0;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      winding += xs[i].second;
      if (winding == 0) continue;
      // Pixels whose centre x + 0.5 lies in [xs[i], xs[i + 1]).
      int64_t a = (xs[i].first - 32768 + 65535) >> 16;
      int64_t b = (xs[i + 1].first - 32768 + 65535) >> 16;
      if (a < left_) a = left_;
      if (b > right_) b = right_;
      if (b > a) span(row, static_cast<int32_t>(a), static_cast<int32_t>(b - a));
    }
  }
}
