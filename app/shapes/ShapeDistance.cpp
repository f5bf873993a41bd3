#include "app/shapes/ShapeDistance.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapePoints.h"

namespace {

int32_t piece_fixed(double v) {
  return int32_t(std::clamp(std::round(v * 65536.0), double(INT32_MIN), double(INT32_MAX)));
}

double piece_pixels(int32_t v) {
  return v / 65536.0;
}

// The distance (16.16) from p to the box of the segment's control points.
double box_distance(const ShapeOutlinePoint& a, const ShapeOutlinePoint& b, LongPoint p) {
  IntRect box;
  segment_control_box(a, b, box);
  const double dx = std::max({double(box.left) - p.x, 0.0, double(p.x) - box.right});
  const double dy = std::max({double(box.top) - p.y, 0.0, double(p.y) - box.bottom});
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

int32_t point_distance(LongPoint a, LongPoint b) {
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  return int32_t(std::min(std::round(std::sqrt(dx * dx + dy * dy)), double(INT32_MAX)));
}

int32_t point_to_piece_distance(LongPoint a, LongPoint b, LongPoint p) {
  const double ax = piece_pixels(a.x), ay = piece_pixels(a.y), bx = piece_pixels(b.x),
               by = piece_pixels(b.y);
  const double px = piece_pixels(p.x), py = piece_pixels(p.y);
  const double f = by - ay, g = ax - bx;
  // A piece of no length has no line through it; its foot is its one point.
  if (f == 0 && g == 0) return point_distance(a, p);
  const double h = -(ax * f + ay * g);
  double y = -(h * g + (px * g - py * f) * f) / (f * f + g * g);
  y = std::clamp(y, std::min(ay, by), std::max(ay, by));
  const double x = f != 0 ? (-g * y - h) / f : std::clamp(px, std::min(ax, bx), std::max(ax, bx));
  return point_distance(LongPoint{piece_fixed(x), piece_fixed(y)}, p);
}

int32_t segment_distance(const shape* s, int16_t i, int16_t j, LongPoint p, int32_t tolerance) {
  const ShapeOutlinePoint* r = shape_points(s);
  if (r == nullptr || !alloc_shape_work_buffers()) return INT32_MAX;
  const int count =
      flatten_segment_xy(anchor_of(r[i]), c1_of(r[i]), c2_of(r[i]), anchor_of(r[j]), 0x10000);
  const LongPoint* q = flattened_points_xy();
  int32_t best = INT32_MAX;
  for (int k = 0; k < count; ++k) {
    int32_t d;
    if (k + 1 < count && point_distance(q[k], q[k + 1]) > tolerance) {
      d = point_to_piece_distance(q[k], q[k + 1], p);
    } else {
      d = point_distance(q[k], p);
    }
    best = std::min(best, d);
  }
  return best;
}

namespace {

// The smallest segment distance, or INT32_MAX once it is known to be no
// smaller than `cutoff`.
int32_t nearest_distance(const shape* s, LongPoint p, int32_t tolerance, double cutoff) {
  if (s == nullptr || !shape_has_points(s)) return INT32_MAX;
  const ShapeOutlinePoint* r = shape_points(s);
  const int16_t n = s->point_count;
  const int16_t segments = shape_is_open(s) ? int16_t(n - 1) : n;
  // The flattened segment lies within its control box, so segments are
  // measured nearest box first, and once a box is no nearer than the best
  // distance so far (or the cutoff) none after it can give a smaller one;
  // the margin covers the rounding of the measured distances. The buffer
  // is kept between calls (main thread only).
  static std::vector<std::pair<double, int16_t>> order;
  order.clear();
  double nearest = HUGE_VAL;
  for (int16_t i = 0; i < segments; ++i) {
    const double lower = box_distance(r[i], r[i + 1 < n ? i + 1 : 0], p);
    nearest = std::min(nearest, lower);
    order.emplace_back(lower, i);
  }
  if (nearest >= cutoff + 2) return INT32_MAX;
  std::sort(order.begin(), order.end());
  int32_t best = INT32_MAX;
  for (const auto& [lower, i] : order) {
    if (lower >= std::min(double(best), cutoff) + 2) break;
    const int16_t j = i + 1 < n ? int16_t(i + 1) : int16_t(0);
    best = std::min(best, segment_distance(s, i, j, p, tolerance));
  }
  return best;
}

}  // namespace

int32_t shape_distance(const shape* s, LongPoint p, int32_t tolerance) {
  return nearest_distance(s, p, tolerance, HUGE_VAL);
}

bool shape_hit_test(const shape* s, LongPoint p, int32_t tolerance, bool force) {
  const EditArea* area = current_edit_area();
  if (area == nullptr || s == nullptr) return false;
  if (!force && (s->flags & kShapeHitExcluded) != 0) return false;
  const int64_t inverse_zoom = std::max<int64_t>(area->inverse_zoom, 1);
  // No distance from this one on can be a hit, so the search may stop there.
  const double cutoff = double(tolerance) * double(inverse_zoom) / 65536.0 + 1;
  const int64_t d = nearest_distance(s, p, tolerance, cutoff);
  // Picture units times the zoom (65536 / inverse_zoom), truncated.
  const int64_t view = d * 65536 / inverse_zoom;
  return view < tolerance;
}
