// Shapes built point by point for the shape tests (whole pixels in, 16.16
// records out).
#pragma once

#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"

namespace shapes_test {

constexpr int32_t px(double v) {
  return int32_t(v * 65536);
}

struct Pt {
  double x, y;
};

// The shape becomes the document's top layer, its bounds computed.
inline shape* add_shape_layer(canvas* document, std::unique_ptr<shape> s) {
  shape* raw = s.release();
  append_child(document, raw);
  compute_shape_bounds(raw);
  return raw;
}

// Appends `member` to the shape's compound members (the shape owns it).
inline void add_member(shape* outer, std::unique_ptr<shape> member) {
  list_insert_after(outer->compound_members.previous, &member.release()->link);
}

// A straight side leaves each anchor (kind 1, handles on the anchors); an
// open path's last anchor starts none.
inline std::unique_ptr<shape> polygon(std::initializer_list<Pt> anchors, bool open) {
  auto s = std::make_unique<shape>();
  const std::vector<Pt> a(anchors);
  const auto n = int16_t(a.size());
  resize_shape_points(s.get(), n);
  s->point_count = n;
  s->flags = open ? kShapeOpen : 0;
  ShapeOutlinePoint* p = shape_points(s.get());
  for (int i = 0; i < n; ++i) {
    const LongPoint here{px(a[i].x), px(a[i].y)};
    const bool last = i == n - 1;
    const LongPoint next =
        last && open ? here : LongPoint{px(a[(i + 1) % n].x), px(a[(i + 1) % n].y)};
    p[i].flags = (last && open) ? 0 : (1 << 16);
    p[i].x = here.x;
    p[i].y = here.y;
    p[i].c1x = here.x;
    p[i].c1y = here.y;
    p[i].c2x = next.x;
    p[i].c2y = next.y;
  }
  rewrite_closing_copy(s.get());
  return s;
}

inline std::vector<ShapeOutlinePoint> records(shape* s) {
  const ShapeOutlinePoint* p = shape_points(s);
  return std::vector<ShapeOutlinePoint>(p, p + s->point_count + 1);
}

inline bool same_records(const std::vector<ShapeOutlinePoint>& a,
                         const std::vector<ShapeOutlinePoint>& b) {
  return a.size() == b.size() &&
         std::memcmp(a.data(), b.data(), a.size() * sizeof(ShapeOutlinePoint)) == 0;
}

}  // namespace shapes_test
