#include "rip/LongRects.h"

#include <algorithm>

#include "rip/BoundingBox.h"
#include "rip/FixedGeometry.h"

void set_long_rect(IntRect* r, int32_t top, int32_t left, int32_t bottom, int32_t right) {
  *r = {left, top, right, bottom};
}

void qd_rect_to_long_rect(IntRect* r, const QDRect& qd) {
  *r = {qd.left, qd.top, qd.right, qd.bottom};
}

void long_rect_to_qd_rect(const IntRect& r, QDRect* qd) {
  // Clamped: a coordinate past the 16-bit range would otherwise wrap to the
  // far side of the plane.
  auto narrow = [](int32_t v) {
    return static_cast<int16_t>(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v);
  };
  *qd = {narrow(r.top), narrow(r.left), narrow(r.bottom), narrow(r.right)};
}

bool long_rect_inside(const IntRect& a, const IntRect& b) {
  return a.left >= b.left && a.right <= b.right && a.top >= b.top && a.bottom <= b.bottom;
}

bool long_rects_disjoint(const IntRect& a, const IntRect& b) {
  return !(b.left < a.right && b.top < a.bottom && a.left < b.right && a.top < b.bottom);
}

bool rects_disjoint(const QDRect& a, const QDRect& b) {
  return !(b.left < a.right && b.top < a.bottom && a.left < b.right && a.top < b.bottom);
}

bool point_in_long_rect(const IntRect& r, LongPoint p) {
  return r.left <= p.x && p.x < r.right && r.top <= p.y && p.y < r.bottom;
}

void empty_long_rect(IntRect* r) {
  bbox_init_empty(r);
}

void union_long_rect(IntRect* r, const IntRect& other) {
  int_rect_union(r, other);
}

void sect_long_rect(IntRect* r, const IntRect& other) {
  int_rect_sect(r, other);
}

void long_rect_add_point(IntRect* r, LongPoint p) {
  r->left = std::min(r->left, p.x);
  if (p.x >= r->right) r->right = static_cast<int32_t>(uint32_t(p.x) + 1u);
  r->top = std::min(r->top, p.y);
  if (p.y >= r->bottom) r->bottom = static_cast<int32_t>(uint32_t(p.y) + 1u);
}

IntRect* offset_long_rect(IntRect* r, LongPoint p) {
  int_rect_offset(r, p);
  return r;
}

IntRect* offset_long_rect_back(IntRect* r, LongPoint p) {
  int_rect_offset(r, negate_long_point(p));
  return r;
}

void inset_long_rect(IntRect* r, int32_t dx, int32_t dy) {
  int_rect_inset(r, dx, dy);
}

LongPoint long_rect_center(const IntRect& r) {
  return int_rect_centre(r);
}

void long_rect_corners(const IntRect& r, LongPoint* top_left, LongPoint* top_right,
                       LongPoint* bottom_right, LongPoint* bottom_left) {
  *top_left = int_rect_top_left(r);
  *top_right = int_rect_top_right(r);
  *bottom_right = int_rect_bottom_right(r);
  *bottom_left = int_rect_bottom_left(r);
}

void long_rect_top_left(const IntRect& r, LongPoint* out) {
  *out = int_rect_top_left(r);
}
void long_rect_top_right(const IntRect& r, LongPoint* out) {
  *out = int_rect_top_right(r);
}
void long_rect_bottom_right(const IntRect& r, LongPoint* out) {
  *out = int_rect_bottom_right(r);
}
void long_rect_bottom_left(const IntRect& r, LongPoint* out) {
  *out = int_rect_bottom_left(r);
}

void copy_long_point(LongPoint* dst, LongPoint src) {
  *dst = src;
}

void set_long_rect_top_right(IntRect* r, LongPoint p) {
  int_rect_set_top_right(r, p);
}
void set_long_rect_bottom_right(IntRect* r, LongPoint p) {
  int_rect_set_bottom_right(r, p);
}
void set_long_rect_bottom_left(IntRect* r, LongPoint p) {
  int_rect_set_bottom_left(r, p);
}

void bounding_rect_of_points(const LongPoint (&points)[4], IntRect* out) {
  IntRect r{points[0].x, points[0].y, points[0].x, points[0].y};
  for (const LongPoint& p : points) {
    r.left = std::min(r.left, p.x);
    r.top = std::min(r.top, p.y);
    r.right = std::max(r.right, p.x);
    r.bottom = std::max(r.bottom, p.y);
  }
  *out = r;
}
