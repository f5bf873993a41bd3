#include "rip/QDRects.h"

#include <algorithm>

bool qd_rect_empty(const QDRect& r) {
  return r.bottom <= r.top || r.right <= r.left;
}

QDRect qd_rect_intersect(const QDRect& a, const QDRect& b) {
  QDRect r{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom),
           std::min(a.right, b.right)};
  if (qd_rect_empty(r)) return QDRect{0, 0, 0, 0};
  return r;
}

QDRect qd_rect_union(const QDRect& a, const QDRect& b) {
  if (qd_rect_empty(a)) return b;
  if (qd_rect_empty(b)) return a;
  return QDRect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
                std::max(a.right, b.right)};
}

QDRect qd_rect_offset(const QDRect& r, int32_t dh, int32_t dv) {
  return QDRect{static_cast<int16_t>(r.top + dv), static_cast<int16_t>(r.left + dh),
                static_cast<int16_t>(r.bottom + dv), static_cast<int16_t>(r.right + dh)};
}

QDRect qd_rect_outset(const QDRect& r, int32_t by) {
  const auto side = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32767, 32767)); };
  return QDRect{side(r.top - by), side(r.left - by), side(r.bottom + by), side(r.right + by)};
}

bool qd_rects_intersect(const QDRect& a, const QDRect& b) {
  return !qd_rect_empty(qd_rect_intersect(a, b));
}
