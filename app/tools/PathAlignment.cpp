#include "app/tools/PathAlignment.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/tools/ToolShapeSeams.h"
#include "platform/os/clock.h"

namespace Quarn::Brushwerk::Tools {

namespace {

struct PixelPoint {
  double x, y;
};

PixelPoint pixels(const LongPoint& p) {
  return {p.x / 65536.0, p.y / 65536.0};
}

// Round to the nearest 1/65536, halves away from zero.
int32_t to_fixed(double pixels) {
  return int32_t(std::lround(pixels * 65536.0));
}

double distance_to_chord(const PixelPoint& p, const PixelPoint& a, const PixelPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len = std::sqrt(dx * dx + dy * dy);
  if (len == 0.0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::fabs((p.x - a.x) * dy - (p.y - a.y) * dx) / len;
}

// Halves the cubic (de Casteljau) until its control points lie within a
// pixel of its chord; the end points of the pieces are appended.
void flatten(const PixelPoint& p0, const PixelPoint& p1, const PixelPoint& p2, const PixelPoint& p3,
             int depth, std::vector<PixelPoint>* out) {
  if (depth >= 10 ||
      (distance_to_chord(p1, p0, p3) <= 1.0 && distance_to_chord(p2, p0, p3) <= 1.0)) {
    out->push_back(p3);
    return;
  }
  auto mid = [](const PixelPoint& a, const PixelPoint& b) {
    return PixelPoint{(a.x + b.x) / 2, (a.y + b.y) / 2};
  };
  const PixelPoint a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3);
  const PixelPoint d = mid(a, b), e = mid(b, c), m = mid(d, e);
  flatten(p0, a, d, m, depth + 1, out);
  flatten(m, e, c, p3, depth + 1, out);
}

PixelPoint project_on_edge(const PixelPoint& p, const PixelPoint& a, const PixelPoint& b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  if (len2 == 0.0) return a;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2;
  t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
  return {a.x + t * dx, a.y + t * dy};
}

double distance2(const PixelPoint& a, const PixelPoint& b) {
  return (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y);
}

PathAlignmentState& store() {
  static PathAlignmentState state;
  return state;
}

void find_alignment_path(const LongPoint& point) {
  PathAlignmentState& s = store();
  const ToolShapeServices& paths = tool_shape_services();
  const uint32_t now = bw::platform::TickCount();
  s.current = nullptr;
  const void* candidate = nullptr;
  if (s.cached != nullptr && now - s.last_use <= kAlignmentCacheTicks) {
    candidate = s.cached;
  } else {
    s.cached = nullptr;
  }
  if (candidate != nullptr) {
    if (paths.path_in_document == nullptr || !paths.path_in_document(candidate)) {
      s.cached = nullptr;
    } else if (paths.path_hit != nullptr && paths.path_hit(candidate, point)) {
      s.current = candidate;
    }
  }
  if (s.current == nullptr && paths.path_under_point != nullptr) {
    s.current = paths.path_under_point(point);
    s.cached = s.current;
  }
  s.last_use = now;
  s.last_segment = -1;
}

bool snap_point_to_path(LongPoint* point) {
  PathAlignmentState& s = store();
  const ToolShapeServices& paths = tool_shape_services();
  AlignmentPath path;
  if (s.current == nullptr || paths.path_anchors == nullptr ||
      !paths.path_anchors(s.current, &path)) {
    s.last_segment = -1;
    return false;
  }
  const int32_t tolerance = paths.snap_tolerance != nullptr ? paths.snap_tolerance() : 0;
  return snap_point_to_alignment_path(path, tolerance, &s.last_segment, point);
}

}  // namespace

PathAlignmentState& path_alignment_state() {
  return store();
}

void reset_path_alignment_for_tests() {
  store() = PathAlignmentState{};
}

std::vector<int32_t> candidate_segments(int32_t last, int32_t count, bool open) {
  std::vector<int32_t> out;
  const int32_t segments = open ? count - 1 : count;
  if (segments <= 0) return out;
  if (last < 0) {
    for (int32_t i = 0; i < segments; ++i) out.push_back(i);
    return out;
  }
  if (open) {
    for (int32_t i = std::max(last - 1, 0); i <= std::min(last + 1, count - 2); ++i)
      out.push_back(i);
    return out;
  }
  for (int32_t i = last - 1; i <= last + 1; ++i) {
    int32_t k = i;
    if (k < 0) k += count;
    if (k > count - 1) k -= count;
    // A path of one or two segments would list a segment twice.
    if (std::find(out.begin(), out.end(), k) == out.end()) out.push_back(k);
  }
  return out;
}

LongPoint nearest_point_on_path_segment(const PathAnchor& from, const PathAnchor& to,
                                        const LongPoint& point, int32_t tolerance) {
  const PixelPoint p = pixels(point);
  std::vector<PixelPoint> line{pixels(from.point)};
  flatten(line[0], pixels(from.out), pixels(to.in), pixels(to.point), 0, &line);
  PixelPoint best = line[0];
  if (line.size() == 2) {
    best = project_on_edge(p, line[0], line[1]);
  } else {
    const double tol = tolerance / 65536.0;
    double best_d2 = std::numeric_limits<double>::infinity();
    auto consider = [&](const PixelPoint& c) {
      const double d2 = distance2(p, c);
      if (d2 < best_d2) {
        best_d2 = d2;
        best = c;
      }
    };
    for (size_t i = 0; i < line.size(); ++i) {
      consider(line[i]);
      if (i + 1 < line.size() && distance2(line[i], line[i + 1]) > tol * tol)
        consider(project_on_edge(p, line[i], line[i + 1]));
    }
  }
  return {to_fixed(best.x), to_fixed(best.y)};
}

bool snap_point_to_alignment_path(const AlignmentPath& path, int32_t tolerance,
                                  int32_t* last_segment, LongPoint* point) {
  const int32_t n = int32_t(path.anchors.size());
  int32_t winner = -1;
  int32_t best = std::numeric_limits<int32_t>::max();
  LongPoint best_point = *point;
  for (int32_t i : candidate_segments(*last_segment, n, path.open)) {
    const LongPoint q = nearest_point_on_path_segment(
        path.anchors[size_t(i)], path.anchors[size_t((i + 1) % n)], *point, tolerance);
    const double dx = (double(q.x) - point->x) / 65536.0, dy = (double(q.y) - point->y) / 65536.0;
    const double d = std::trunc(std::sqrt(dx * dx + dy * dy) * 65536.0 + 0.5);
    const int32_t d16 = d > 2147483647.0 ? std::numeric_limits<int32_t>::max() : int32_t(d);
    // Ties keep the earlier segment.
    if (d16 < tolerance && d16 < best) {
      best = d16;
      winner = i;
      best_point = q;
    }
  }
  *last_segment = winner;
  if (winner < 0) return false;
  *point = best_point;
  return true;
}

bool begin_path_alignment(LongPoint* point, bool on) {
  if (!on) return true;
  find_alignment_path(*point);
  return snap_point_to_path(point);
}

bool align_point_to_path(LongPoint* point, bool on) {
  PathAlignmentState& s = store();
  if (!on) {
    s.current = nullptr;
    s.last_segment = -1;
    return true;
  }
  if (s.current == nullptr) find_alignment_path(*point);
  s.last_use = bw::platform::TickCount();
  return snap_point_to_path(point);
}

bool end_path_alignment(LongPoint* point, bool on) {
  if (!on) return true;
  const bool ok = snap_point_to_path(point);
  PathAlignmentState& s = store();
  s.current = nullptr;
  s.last_segment = -1;
  s.last_use = bw::platform::TickCount();
  return ok;
}

void remember_alignment_path(const void* path) {
  store().cached = path;
  store().last_use = bw::platform::TickCount();
}

}  // namespace Quarn::Brushwerk::Tools
