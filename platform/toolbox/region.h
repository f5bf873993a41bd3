// Regions: sets of pixels made of rectangles, for what the windows show, the
// areas the cursor changes over and the areas to redraw. One region type for
// the whole program, over the pixman region library (32-bit coordinates).
//
// Rectangles here are {left, top, right, bottom} with exclusive right and
// bottom edges; an empty rectangle (right <= left or bottom <= top) adds
// nothing. A Region is a value: copying copies the pixels. Not thread-safe
// per object; separate objects may be used on separate threads.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace bw::platform {

struct RegionRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const RegionRect&) const = default;
};

class Region {
 public:
  Region();
  explicit Region(const RegionRect& rect);
  Region(const Region& other);
  Region& operator=(const Region& other);
  ~Region();

  void set_empty();
  void set_rect(const RegionRect& rect);
  void union_with(const Region& other);
  void union_with(const RegionRect& rect);
  void subtract(const Region& other);
  void intersect(const Region& other);
  void offset(int32_t dh, int32_t dv);

  bool empty() const;
  bool contains(int32_t h, int32_t v) const;
  // True when the region and the rectangle share a pixel.
  bool meets(const RegionRect& rect) const;
  // The smallest rectangle holding the region ({0,0,0,0} when empty).
  RegionRect bounds() const;
  // The region's rectangles, top to bottom, then left to right; no two
  // overlap.
  std::vector<RegionRect> rects() const;

  bool operator==(const Region& other) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace bw::platform
