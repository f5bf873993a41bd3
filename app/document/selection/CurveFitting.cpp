#include "app/document/selection/CurveFitting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "app/document/model/Picture.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/SelectionDrawModes.h"
#include "rip/Tiles.h"

namespace curve_fitting {

struct FitPoint {
  double x = 0.0, y = 0.0;
  double seg = 0.0;  // length to the next point; the straightness weight later
  double turn = 0.0;
  double tin[2] = {0.0, 0.0};
  double tout[2] = {0.0, 0.0};
  uint8_t corner = 0;
  uint8_t key = 0;
};

constexpr int32_t kNearPoint = 4096;  // 1/16 pixel
constexpr double kHalfPi = 1.5707963267948966;
constexpr float kNearlyStraight = 0.98481f;  // cos 10 degrees
constexpr float kEighthTurn = 0.7071f;       // cos 45 degrees
constexpr float kNotchTurn = 0.342f;         // cos 70 degrees
constexpr double kMaxPerpendicularError = 1.5;

bool& out_of_memory() {
  static bool value = false;
  return value;
}

int32_t to_fixed(double v) {
  return int32_t(std::trunc(v * 65536.0 + 0.5));
}

float dotf(float ax, float ay, float bx, float by) {
  return ax * bx + ay * by;
}
float crossf(float ax, float ay, float bx, float by) {
  return ax * by - ay * bx;
}

// One fit: the frisket, its m points (plus the copy of point 0 at m).
struct Fit {
  frisket* f = nullptr;
  FitPoint* p = nullptr;
  int32_t m = 0;

  int32_t before(int32_t i) const { return i == 0 ? m - 1 : i - 1; }
  int32_t after(int32_t i) const { return i == m - 1 ? 0 : i + 1; }
  float dot_at(int32_t i) const {
    const FitPoint& q = p[i];
    return dotf(float(q.tin[0]), float(q.tin[1]), float(q.tout[0]), float(q.tout[1]));
  }

  void append(const ShapeControlPoint& r) {
    // The handle is being written: a drawing pass must not flatten it now.
    const uint16_t kept = uint16_t(f->flags & kFrisketFlattened);
    f->flags = uint16_t(f->flags | kFrisketFlattened);
    try {
      f->control_points.push_back(r);
    } catch (const std::bad_alloc&) {
      // The record is missing from the curve; the rest still describes it.
    }
    f->flags = uint16_t((f->flags & ~kFrisketFlattened) | kept);
  }

  void append_line_segment(int32_t i) {
    const FitPoint& a = p[i];
    const FitPoint& b = p[i + 1 <= m ? i + 1 : 0];
    ShapeControlPoint r;
    r.fl = 0x10000;
    r.x = r.c1x = to_fixed(a.x);
    r.y = r.c1y = to_fixed(a.y);
    r.c2x = to_fixed(b.x);
    r.c2y = to_fixed(b.y);
    append(r);
  }

  void fit_bezier_span(int32_t s, int32_t e);
  void segment();
};

void Fit::fit_bezier_span(int32_t s, int32_t e) {
  const int32_t end = e == 0 ? m : e;
  const FitPoint& p0 = p[s];
  const FitPoint& p3 = p[end];
  const float t0x = float(p0.tout[0]), t0y = float(p0.tout[1]);
  const float t3x = float(p3.tin[0]), t3y = float(p3.tin[1]);
  const float chord_x = float(p3.x - p0.x), chord_y = float(p3.y - p0.y);
  const double mid_x = (p0.x + p3.x) / 2.0, mid_y = (p0.y + p3.y) / 2.0;
  const double chord_length = std::sqrt(double(chord_x) * chord_x + double(chord_y) * chord_y);
  // A span with interior points can always be halved; one without is fitted
  // whatever its measures, which ends every recursion.
  const bool can_split = end - s >= 2;
  const auto split = [&] {
    const int32_t h = (s + end) / 2;
    fit_bezier_span(s, h);
    fit_bezier_span(h, e);
  };

  float turning = 0.0f;
  for (int32_t k = s + 1; k < end; ++k) turning += std::fabs(float(p[k].turn));
  if (can_split && double(turning) > kHalfPi) return split();

  double best = 1000000.0;
  bool found = false;
  double a = 0.0, b = 0.0, error = 0.0;
  for (int32_t k = s + 1; k < end; ++k) {
    const FitPoint& q = p[k];
    const float nx = float(q.tin[0]), ny = float(q.tin[1]);
    double ca = (4.0 / 3.0) * double(crossf(float(p0.x - q.x), float(p0.y - q.y), nx, ny));
    const float da = crossf(nx, ny, t0x, t0y);
    if (da != 0.0f) ca /= double(da);
    double cb = (4.0 / 3.0) * double(crossf(float(p3.x - q.x), float(p3.y - q.y), nx, ny));
    const float db = crossf(t3x, t3y, nx, ny);
    if (db != 0.0f) cb /= double(db);
    if (!(ca >= 0.0) || !(cb >= 0.0)) continue;
    const double mx = mid_x + 0.375 * (ca * t0x - cb * t3x);
    const double my = mid_y + 0.375 * (ca * t0y - cb * t3y);
    float dx = float(chord_x - (ca * t0x + cb * t3x) / 2.0);
    float dy = float(chord_y - (ca * t0y + cb * t3y) / 2.0);
    const float dl = std::sqrt(dx * dx + dy * dy);
    if (dl > 0.0f) {
      dx /= dl;
      dy /= dl;
    }
    const float ex = float(q.x - mx), ey = float(q.y - my);
    const double perpendicular = std::fabs(double(dy * ex - dx * ey));
    const double along = std::fabs(double(dy * ey + dx * ex));
    if (perpendicular + along < best) {
      best = perpendicular + along;
      found = true;
      a = ca;
      b = cb;
      error = perpendicular;
    }
  }
  if (!found) {
    a = b = chord_length / 3.0;
  } else if (can_split && error > kMaxPerpendicularError) {
    return split();
  }
  if (can_split && chord_length > 0.0) {
    const float ux = float(chord_x / chord_length), uy = float(chord_y / chord_length);
    if (a * double(dotf(t0x, t0y, ux, uy)) > chord_length ||
        b * double(dotf(t3x, t3y, ux, uy)) > chord_length)
      return split();
  }
  ShapeControlPoint r;
  r.fl = 0x10000;
  r.x = to_fixed(p0.x);
  r.y = to_fixed(p0.y);
  r.c1x = to_fixed(p0.x + a * t0x);
  r.c1y = to_fixed(p0.y + a * t0y);
  r.c2x = to_fixed(p3.x - b * t3x);
  r.c2y = to_fixed(p3.y - b * t3y);
  append(r);
}

void Fit::segment() {
  int32_t s = 0;
  for (int32_t i = 0; i < m; ++i) {
    const int32_t prev = before(i), next = after(i);
    const bool at_end = i == m - 1;
    const FitPoint& here = p[i];
    if (i == 0) {
      s = 0;
    } else if (p[prev].key) {
      if (prev != s) fit_bezier_span(s, prev);
      append_line_segment(prev);
      s = i;
      if (at_end) append_line_segment(i);
    } else if (here.seg > p[prev].seg && here.seg > p[next].seg &&
               (here.turn * p[prev].turn < 0.0 || here.turn * p[next].turn < 0.0)) {
      if (!at_end) {
        fit_bezier_span(s, i);
        s = i;
      } else if (here.corner || here.key) {
        fit_bezier_span(s, i);
        append_line_segment(i);
      } else {
        fit_bezier_span(s, 0);
      }
    } else if (here.corner) {
      fit_bezier_span(s, i);
      s = i;
      if (at_end) append_line_segment(i);
    } else if (i > 0 && i < m - 1 &&
               (((p[prev].x > here.x && here.x > p[next].x) ||
                 (p[prev].x < here.x && here.x < p[next].x)) !=
                ((p[prev].y > here.y && here.y > p[next].y) ||
                 (p[prev].y < here.y && here.y < p[next].y)))) {
      fit_bezier_span(s, i);
      s = i;
    } else if (at_end) {
      if (!here.key) {
        fit_bezier_span(s, 0);
      } else {
        if (s == prev && p[s].key)
          append_line_segment(prev);
        else
          fit_bezier_span(s, i);
        append_line_segment(i);
      }
    }
  }
}

void fit_frisket_segments(Fit& fit) {
  FitPoint* p = fit.p;
  const int32_t m = fit.m;
  for (int32_t i = 0; i < m; ++i) {
    const FitPoint& from = p[fit.before(i)];
    float vx = float(p[i].x - from.x), vy = float(p[i].y - from.y);
    const float length = std::sqrt(vx * vx + vy * vy);
    if (length > 0.0f) {
      vx /= length;
      vy /= length;
    }
    p[i].tin[0] = vx;
    p[i].tin[1] = vy;
    p[fit.before(i)].tout[0] = vx;
    p[fit.before(i)].tout[1] = vy;
  }
  for (int32_t i = 0; i < m; ++i)
    if (fit.dot_at(i) <= 0.0f) p[i].corner = 1;
  for (int32_t i = 0; i < m; ++i) {
    const float t = fit.dot_at(i), a = fit.dot_at(fit.after(i));
    FitPoint& next = p[fit.after(i)];
    const FitPoint& prev = p[fit.before(i)];
    if (t > 0.0f && t < kEighthTurn && (a > kNearlyStraight || next.corner) &&
        (fit.dot_at(fit.before(i)) > kNearlyStraight || prev.corner))
      p[i].corner = 1;
    if (p[i].key) {
      if (!p[i].corner && t < kNearlyStraight) p[i].corner = 1;
      if (!next.corner && a < kNearlyStraight) next.corner = 1;
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    const float three = float(3.0 * p[i].seg);
    if (double(three) > p[fit.before(i)].seg && double(three) > p[fit.after(i)].seg) continue;
    const float t = fit.dot_at(i), a = fit.dot_at(fit.after(i));
    if (t > 0.0f && t < kNotchTurn && a > 0.0f && a < kNotchTurn) {
      p[i].corner = 1;
      p[i].key = 1;
      p[fit.after(i)].corner = 1;
    }
  }
  for (int32_t i = 0; i < m; ++i) {
    if (p[i].corner) continue;
    float gx = float((p[i].tin[0] + p[i].tout[0]) * 0.5);
    float gy = float((p[i].tin[1] + p[i].tout[1]) * 0.5);
    const float length = std::sqrt(gx * gx + gy * gy);
    if (length > 0.0f) {
      gx /= length;
      gy /= length;
    }
    p[i].tin[0] = p[i].tout[0] = gx;
    p[i].tin[1] = p[i].tout[1] = gy;
  }
  for (int32_t i = 0; i < m; ++i) {
    const FitPoint& n = p[fit.after(i)];
    const float ox = float(p[i].tout[0]), oy = float(p[i].tout[1]);
    const float nx = float(n.tin[0]), ny = float(n.tin[1]);
    p[i].turn = crossf(ox, oy, nx, ny);
    const float d = dotf(ox, oy, nx, ny);
    float w = 0.0f;
    if (d >= 0.0f) {
      w = d;
      for (int k = 0; k < 5; ++k) w *= w;
    }
    p[i].seg = w;
  }
  {
    std::unique_ptr<double[]> w(new (std::nothrow) double[size_t(m)]);
    std::unique_ptr<double[]> turn(new (std::nothrow) double[size_t(m)]);
    if (w != nullptr && turn != nullptr) {
      for (int32_t i = 0; i < m; ++i) {
        w[i] = p[i].seg;
        turn[i] = p[i].turn;
      }
      for (int32_t i = 0; i < m; ++i) {
        const int32_t b = fit.before(i), a = fit.after(i);
        p[i].seg = float((w[b] + w[a] + 2.0 * w[i]) * 0.25);
        p[i].turn = float((turn[b] + turn[a] + 2.0 * turn[i]) * 0.25);
      }
    }
  }
  frisket* f = fit.f;
  f->flags = uint16_t((f->flags | kFrisketBezierClosed) & ~kFrisketFlattened);
  f->control_points.clear();
  p[m] = p[0];
  fit.segment();
}

void fit_one(frisket* f, canvas* document, bool strict) {
  simplify_frisket_points(f);
  const int32_t m = f->point_count;
  if (m < 2 || f->points.size() < size_t(m) + 1) return;
  if (!EnsureTileMemory(GetTileManager(), int64_t(sizeof(FitPoint)) * (m + 1))) {
    out_of_memory() = true;
    return;
  }
  std::unique_ptr<FitPoint[]> block(new (std::nothrow) FitPoint[size_t(m) + 1]);
  if (block == nullptr) {
    out_of_memory() = true;
    return;
  }
  FitPoint* p = block.get();
  int32_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
  for (int32_t i = 0; i <= m; ++i) {
    const LongPoint& q = f->points[size_t(i)];
    p[i].x = q.x / 65536.0;
    p[i].y = q.y / 65536.0;
    if (i < m) {
      left = std::min(left, q.x);
      top = std::min(top, q.y);
      right = std::max(right, q.x);
      bottom = std::max(bottom, q.y);
    }
  }
  for (int32_t i = 0; i < m; ++i) p[i].seg = std::hypot(p[i + 1].x - p[i].x, p[i + 1].y - p[i].y);
  // A sixth of width + height: sides longer than that stay straight.
  const int64_t half = (int64_t(right) - left + (int64_t(bottom) - top)) / 2;
  const double long_side = (double(half) / 65536.0) / 3.0;
  Fit fit{f, p, m};
  for (int32_t i = 0; i < m; ++i) {
    if (p[i].seg > long_side) {
      p[i].key = 1;
      continue;
    }
    const FitPoint& pp = p[fit.before(i)];
    const FitPoint& q = p[i];
    const FitPoint& r = p[fit.after(i)];
    const FitPoint& s = p[fit.after(fit.after(i))];
    double d1 = std::fabs(
        double(crossf(float(q.x - pp.x), float(q.y - pp.y), float(r.x - q.x), float(r.y - q.y))));
    if (q.seg != 0.0) d1 /= q.seg;
    double d2 = std::fabs(
        double(crossf(float(r.x - q.x), float(r.y - q.y), float(s.x - r.x), float(s.y - r.y))));
    if (r.seg != 0.0) d2 /= r.seg;
    if (strict) {
      if (d1 >= 2.0 && d2 >= 2.0) p[i].key = 1;
    } else if (d1 >= 0.1 && d2 >= 0.1 && std::fabs(d1 - d2) >= 2.5) {
      p[i].key = 1;
    }
  }
  fit_frisket_segments(fit);
  block.reset();
  f->flags = uint16_t(f->flags | kFrisketActive | kFrisketCurved);
  IntRect box{};
  if (compute_curve_bounds(f, &box)) {
    f->bounds[0] = box.left;
    f->bounds[1] = box.top;
    f->bounds[2] = box.right;
    f->bounds[3] = box.bottom;
  }
  if (document != nullptr && document == get_current_picture()) invalidate_frisket_area(f);
}

}  // namespace curve_fitting

namespace cf = curve_fitting;

void simplify_frisket_points(frisket* f) {
  std::vector<LongPoint>& pts = f->points;
  int32_t count = f->point_count;
  if (count <= 0 || pts.size() < size_t(count) + 1) return;
  pts.resize(size_t(count) + 1);
  for (int32_t i = 0; i < count;) {
    if (std::abs(int64_t(pts[size_t(i)].x) - pts[size_t(i) + 1].x) <= cf::kNearPoint &&
        std::abs(int64_t(pts[size_t(i)].y) - pts[size_t(i) + 1].y) <= cf::kNearPoint && count > 1) {
      pts.erase(pts.begin() + i);
      --count;
    } else {
      ++i;
    }
  }
  pts[size_t(count)] = pts[0];
  const auto collinear = [](const LongPoint& p, const LongPoint& q, const LongPoint& r) {
    return std::trunc(double(q.x - p.x) / 65536.0 * double(r.y - q.y)) ==
           std::trunc(double(r.x - q.x) / 65536.0 * double(q.y - p.y));
  };
  for (int32_t i = 0; i + 2 <= count && count > 2;) {
    if (collinear(pts[size_t(i)], pts[size_t(i) + 1], pts[size_t(i) + 2])) {
      pts.erase(pts.begin() + i + 1);
      --count;
    } else {
      ++i;
    }
  }
  // The walk never sees the first point as a middle one; a trace that starts
  // halfway along a side would otherwise keep a needless break there.
  while (count > 2 && collinear(pts[size_t(count) - 1], pts[0], pts[1])) {
    pts.erase(pts.begin());
    --count;
    pts[size_t(count)] = pts[0];
  }
  f->point_count = int16_t(count);
}

void fit_frisket_curves(frisket* f, canvas* document, bool strict) {
  if (f == nullptr) return;
  if (!f->group) cf::fit_one(f, document, strict);
  for (ListLinks* l = f->children.next; l != &f->children; l = l->next)
    fit_frisket_curves(frisket_of(l), document, false);
  if (f->group || !f->control_points.empty()) reset_draw_mode_if_no_selection(true);
}

void fit_frisket_outline(frisket* f, canvas* document, bool strict) {
  if (f == nullptr || f->group) return;
  cf::fit_one(f, document, strict);
  if (!f->control_points.empty()) reset_draw_mode_if_no_selection(true);
}

bool curve_fit_ran_out_of_memory() {
  return cf::out_of_memory();
}

void clear_curve_fit_out_of_memory() {
  cf::out_of_memory() = false;
}

bool compute_curve_bounds(const frisket* f, IntRect* out) {
  if (f->control_points.empty()) return false;
  IntRect r{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  const auto add = [&](int32_t x, int32_t y) {
    r.left = std::min(r.left, x);
    r.top = std::min(r.top, y);
    r.right = std::max(r.right, x);
    r.bottom = std::max(r.bottom, y);
  };
  for (const ShapeControlPoint& c : f->control_points) {
    add(c.x, c.y);
    add(c.c1x, c.c1y);
    add(c.c2x, c.c2y);
  }
  *out = r;
  return true;
}

void reset_curve_fitting_for_tests() {
  cf::out_of_memory() = false;
}
