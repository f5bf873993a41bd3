#include "app/shapes/FrisketGeometry.h"

#include <algorithm>
#include <vector>

#include "app/document/selection/Frisket.h"

double frisket_signed_area(const frisket* f) {
  if (f == nullptr || f->points.size() < 3) return 0.0;
  double sum = 0.0;
  const size_t n = f->points.size();
  for (size_t i = 0; i < n; ++i) {
    const LongPoint& a = f->points[i];
    const LongPoint& b = f->points[(i + 1) % n];
    sum += double(a.x) * double(b.y) - double(b.x) * double(a.y);
  }
  return sum / (65536.0 * 65536.0);
}

namespace {

// The same closed path run the other way: anchors in reverse order, each
// leaving along what used to arrive at it.
void reverse_control_points(frisket* f) {
  std::vector<ShapeControlPoint>& cp = f->control_points;
  const size_t n = cp.size();
  if (n < 2) return;
  std::vector<ShapeControlPoint> out(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t j = n - 1 - i;
    const ShapeControlPoint& before = cp[(j + n - 1) % n];
    ShapeControlPoint p = cp[j];
    p.c1x = before.c2x;
    p.c1y = before.c2y;
    p.c2x = before.c1x;
    p.c2y = before.c1y;
    out[i] = p;
  }
  cp.swap(out);
}

void orient(frisket* f, int16_t direction) {
  const bool clockwise = direction == 0;
  const double area = frisket_signed_area(f);
  if (area != 0.0 && (area > 0.0) != clockwise) {
    if (!f->control_points.empty()) {
      reverse_control_points(f);
      flatten_frisket(f);
    } else {
      std::reverse(f->points.begin(), f->points.end());
    }
  }
  for (ListLinks* l = f->children.next; l != nullptr && l != &f->children; l = l->next)
    orient(frisket_of(l), int16_t(direction == 0 ? 1 : 0));
}

}  // namespace

void set_frisket_orientation(frisket* f, int16_t direction) {
  if (f == nullptr) return;
  const bool hole = (f->flags & kFrisketInverted) != 0;
  orient(f, hole ? int16_t(direction == 0 ? 1 : 0) : direction);
}

bool point_in_frisket(const LongPoint& p, const frisket* f) {
  if (f == nullptr || f->points.size() < 3) return false;
  bool inside = false;
  const size_t n = f->points.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    const LongPoint& a = f->points[i];
    const LongPoint& b = f->points[j];
    if ((a.y > p.y) != (b.y > p.y)) {
      const double x = double(a.x) + (double(p.y) - double(a.y)) * (double(b.x) - double(a.x)) /
                                         (double(b.y) - double(a.y));
      if (double(p.x) < x) inside = !inside;
    }
  }
  return inside;
}
