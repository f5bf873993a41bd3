// Float outline trees built point by point for the tests of the outline
// walks and of what is made from them.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "rip/DTShape.h"

namespace dt_outline_test {

// A straight side from each anchor (kind 1, controls at one and two thirds)
// back round to the first; an open contour's last anchor starts none.
inline std::unique_ptr<DTShape> polygon(std::initializer_list<DTPoint> anchors, bool open = false) {
  auto s = std::make_unique<DTShape>();
  const std::vector<DTPoint> a(anchors);
  const auto n = int16_t(a.size());
  if (!shape_alloc_points(s.get(), n)) return nullptr;
  s->flags = open ? (kDTShapeOpen | kDTShapeDefaultBit) : kDTShapeDefaultBit;
  for (int i = 0; i < n; ++i) {
    DTShapePoint& p = s->points[i];
    const bool last = i == n - 1;
    const DTPoint next = a[size_t((i + 1) % n)];
    p.anchor = a[size_t(i)];
    if (last && open) {
      p.flags = 0;
      p.c1 = p.c2 = p.anchor;
    } else {
      p.flags = kDTPointCubic;
      p.c1 = p.anchor + (next - p.anchor) / 3.0f;
      p.c2 = p.anchor + (next - p.anchor) * (2.0f / 3.0f);
    }
  }
  s->points[n] = s->points[0];
  return s;
}

// The axis-aligned square, top edge first (left to right) when `clockwise`
// on the screen, else down the left side first.
inline std::unique_ptr<DTShape> square(float left, float top, float right, float bottom,
                                       bool clockwise = true) {
  if (clockwise) return polygon({{left, top}, {right, top}, {right, bottom}, {left, bottom}});
  return polygon({{left, top}, {left, bottom}, {right, bottom}, {right, top}});
}

inline DTShape* add(DTShape* parent, std::unique_ptr<DTShape> child) {
  DTShape* raw = child.release();
  if (shape_add_child(parent, raw)) return raw;
  delete raw;
  return nullptr;
}

}  // namespace dt_outline_test
