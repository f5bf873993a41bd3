// The QuickDraw point and rectangle: the 16-bit records the toolbox calls
// and the older raster core share. A rectangle made from 32-bit layout
// values goes through qd_rect, which computes in 64 bits and clamps to the
// 16-bit range: an unset layout length (INT32_MIN) or a far edge must not
// wrap into a rectangle on the other side of the window.
#pragma once

#include <algorithm>
#include <cstdint>

// The QuickDraw point: 16-bit values, vertical first.
struct QDPoint {
  int16_t v;
  int16_t h;
  friend bool operator==(const QDPoint&, const QDPoint&) = default;
};

// The QuickDraw rectangle: 16-bit values in the order top, left, bottom, right.
struct QDRect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};

namespace bw::platform {

inline int16_t clamp_to_int16(int64_t value) {
  return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// (x, y, width, height) to top, left, bottom, right, clamped.
inline QDRect qd_rect(int64_t x, int64_t y, int64_t width, int64_t height) {
  return QDRect{clamp_to_int16(y), clamp_to_int16(x), clamp_to_int16(y + height),
                clamp_to_int16(x + width)};
}

inline bool qd_rect_contains(const QDRect& r, int32_t h, int32_t v) {
  return h >= r.left && h < r.right && v >= r.top && v < r.bottom;
}

// Whether two rectangles share a pixel.
inline bool qd_rects_meet(const QDRect& a, const QDRect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace bw::platform
