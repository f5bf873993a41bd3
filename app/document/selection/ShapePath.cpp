#include "app/document/selection/ShapePath.h"

#include <cmath>

namespace {

constexpr double kUnit = 65536.0;
// A piece is flat when both control points lie this close to its chord.
constexpr double kFlatness = 0.25 * kUnit;
constexpr int kMostSplits = 10;

struct P {
  double x, y;
};

P mid(const P& a, const P& b) {
  return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
}

double distance_to_chord(const P& p, const P& a, const P& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length == 0.0) return std::sqrt((p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y));
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / length;
}

LongPoint to_fixed(const P& p) {
  return {int32_t(std::lround(p.x)), int32_t(std::lround(p.y))};
}

// Appends the end points of the pieces of one cubic (its start excluded).
void flatten_cubic(const P& p0, const P& p1, const P& p2, const P& p3, int depth,
                   std::vector<LongPoint>* out) {
  if (depth >= kMostSplits ||
      (distance_to_chord(p1, p0, p3) <= kFlatness && distance_to_chord(p2, p0, p3) <= kFlatness)) {
    out->push_back(to_fixed(p3));
    return;
  }
  const P a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
  const P d = mid(a, b), e = mid(b, c);
  const P m = mid(d, e);
  flatten_cubic(p0, a, d, m, depth + 1, out);
  flatten_cubic(m, e, c, p3, depth + 1, out);
}

}  // namespace

std::vector<LongPoint> flatten_shape_path(const ShapeControlPoint* points, int32_t count) {
  std::vector<LongPoint> out;
  if (points == nullptr || count <= 0) return out;
  out.push_back({points[0].x, points[0].y});
  for (int32_t i = 0; i < count; ++i) {
    const ShapeControlPoint& from = points[i];
    const ShapeControlPoint& to = points[(i + 1) % count];
    const P p0{double(from.x), double(from.y)};
    const P p1{double(from.c1x), double(from.c1y)};
    const P p2{double(from.c2x), double(from.c2y)};
    const P p3{double(to.x), double(to.y)};
    flatten_cubic(p0, p1, p2, p3, 0, &out);
  }
  // The last piece ends exactly on the first anchor: the closing point.
  out.back() = out.front();
  return out;
}

void walk_curved_path_segments(const ShapeControlPoint* points, int32_t count,
                               void (*routine)(const LongPoint&, const LongPoint&, int32_t, void*),
                               void* context) {
  const std::vector<LongPoint> line = flatten_shape_path(points, count);
  for (size_t i = 0; i + 1 < line.size(); ++i) routine(line[i], line[i + 1], int32_t(i), context);
}
