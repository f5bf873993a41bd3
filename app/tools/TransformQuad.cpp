#include "app/tools/TransformQuad.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

#include "platform/os/trig.h"
#include "platform/toolbox/tablet.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

double direction(double dx, double dy) {
  double a = std::atan2(dy, dx);
  if (a < 0) a += kTwoPi;
  return a;
}

// The angle at `at` between its neighbours a and b (law of cosines); 0 when
// it coincides with a neighbour or the neighbours coincide.
double corner_angle(const QuadPoint& at, const QuadPoint& a, const QuadPoint& b) {
  auto same = [](const QuadPoint& p, const QuadPoint& q) {
    return std::fabs(p.x - q.x) < 0.001 && std::fabs(p.y - q.y) < 0.001;
  };
  if (same(at, a) || same(at, b) || same(a, b)) return 0;
  const double la = std::hypot(a.x - at.x, a.y - at.y);
  const double lb = std::hypot(b.x - at.x, b.y - at.y);
  const double lc = std::hypot(b.x - a.x, b.y - a.y);
  const double c = std::clamp((la * la + lb * lb - lc * lc) / (2 * la * lb), -1.0, 1.0);
  return std::acos(c);
}

int32_t to_fixed(double v) {
  return static_cast<int32_t>(v * 65536.0 + 0.5);
}

QuadPoint scaled_about(const QuadPoint& anchor, const QuadPoint& p, double fx, double fy) {
  return {anchor.x + (p.x - anchor.x) * fx, anchor.y + (p.y - anchor.y) * fy, p.flag};
}

void finish_drag(TransformQuad* q) {
  q->RoundCorners();
  if (!q->reference.flag) q->ResetReferencePoint();
}

QuadPoint pivot_of(const TransformQuad* q) {
  return q->reference.flag ? q->reference : q->CornerAverage();
}

}  // namespace

double round_quad_coordinate(double x) {
  return std::floor(x + 0.5);
}

void TransformQuad::InitFromRect(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  starting_rect[0] = bounds_rect[0] = top;
  starting_rect[1] = bounds_rect[1] = left;
  starting_rect[2] = bounds_rect[2] = bottom;
  starting_rect[3] = bounds_rect[3] = right;
  active = true;
  ResetToOriginal();
}

void TransformQuad::ResetToOriginal() {
  const double t = starting_rect[0], l = starting_rect[1];
  const double b = starting_rect[2], r = starting_rect[3];
  corners[0] = {l, t, corners[0].flag};
  corners[1] = {r, t, corners[1].flag};
  corners[2] = {r, b, corners[2].flag};
  corners[3] = {l, b, corners[3].flag};
  ResetReferencePoint();
}

QuadPoint TransformQuad::CornerAverage() const {
  return {(corners[0].x + corners[1].x + corners[2].x + corners[3].x) / 4,
          (corners[0].y + corners[1].y + corners[2].y + corners[3].y) / 4, 0};
}

void TransformQuad::ResetReferencePoint() {
  reference = CornerAverage();
}

void TransformQuad::SaveStart() {
  std::copy(std::begin(corners), std::end(corners), start_corners);
}

void TransformQuad::RestoreStart() {
  std::copy(std::begin(start_corners), std::end(start_corners), corners);
  if (!reference.flag) ResetReferencePoint();
}

QuadPoint TransformQuad::EdgeMidpoint(int k) const {
  const QuadPoint& a = corners[k & 3];
  const QuadPoint& b = corners[(k + 1) & 3];
  return {(a.x + b.x) / 2, (a.y + b.y) / 2, 0};
}

bool TransformQuad::Contains(double px, double py) const {
  int crossings = 0;
  for (int k = 0; k < 4; ++k) {
    const QuadPoint& a = corners[k];
    const QuadPoint& b = corners[(k + 1) & 3];
    if (a.y == b.y) continue;
    if (!(std::min(a.y, b.y) < py && py <= std::max(a.y, b.y))) continue;
    if (px > std::max(a.x, b.x)) continue;
    if (a.x == b.x || px <= (py - a.y) * (b.x - a.x) / (b.y - a.y) + a.x) ++crossings;
  }
  return (crossings & 1) != 0;
}

void TransformQuad::MoveReferenceTo(const QuadPoint& p) {
  const double dx = p.x - reference.x, dy = p.y - reference.y;
  for (QuadPoint& c : corners) {
    c.x += dx;
    c.y += dy;
  }
  reference = p;
}

bool TransformQuad::IsNonConvex() const {
  double sum = 0;
  for (int k = 0; k < 4; ++k)
    sum += corner_angle(corners[k], corners[(k + 3) & 3], corners[(k + 1) & 3]);
  return sum < kTwoPi;
}

void TransformQuad::BoundsWithMargin(int32_t zoom, const int16_t* extra, int16_t out[4]) const {
  int32_t m = 4;
  if (zoom > 0 && zoom < 0x10000) m = static_cast<int32_t>(std::ceil(4.0 * 65536.0 / zoom));
  int32_t t = bounds_rect[0], l = bounds_rect[1], b = bounds_rect[2], r = bounds_rect[3];
  for (const QuadPoint& c : corners) {
    const auto x = static_cast<int32_t>(c.x), y = static_cast<int32_t>(c.y);
    t = std::min(t, y);
    b = std::max(b, y);
    l = std::min(l, x);
    r = std::max(r, x);
  }
  t -= m;
  l -= m;
  b += m;
  r += m;
  const auto rx = static_cast<int32_t>(reference.x), ry = static_cast<int32_t>(reference.y);
  t = std::min(t, ry - m);
  l = std::min(l, rx - m);
  b = std::max(b, ry + m);
  r = std::max(r, rx + m);
  if (extra) {
    t = std::min<int32_t>(t, extra[0]);
    l = std::min<int32_t>(l, extra[1]);
    b = std::max<int32_t>(b, extra[2]);
    r = std::max<int32_t>(r, extra[3]);
  }
  auto clamp16 = [](int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); };
  out[0] = clamp16(t);
  out[1] = clamp16(l);
  out[2] = clamp16(b);
  out[3] = clamp16(r);
}

void TransformQuad::UpdateBoundsRect(int32_t zoom) {
  bounds_rect[0] = bounds_rect[1] = 32767;
  bounds_rect[2] = bounds_rect[3] = -32768;
  int16_t out[4];
  BoundsWithMargin(zoom, nullptr, out);
  std::copy(out, out + 4, bounds_rect);
}

void TransformQuad::RoundCorners() {
  for (QuadPoint& c : corners) {
    c.x = round_quad_coordinate(c.x);
    c.y = round_quad_coordinate(c.y);
  }
}

void TransformQuad::GripCorner(int k) {
  handle[0] = k & 3;
  handle[1] = (k + 3) & 3;
  handle[2] = (k + 1) & 3;
  handle[3] = (k + 2) & 3;
  edge_press = false;
}

void TransformQuad::GripEdge(int k) {
  handle[0] = k & 3;
  handle[1] = (k + 1) & 3;
  handle[2] = (k + 2) & 3;
  handle[3] = (k + 3) & 3;
  edge_press = true;
}

bool handle_hit(const QuadPoint& handle, const QuadPoint& p) {
  return std::fabs(p.x - handle.x) <= 4 && std::fabs(p.y - handle.y) <= 4;
}

QuadPoint project_point_on_line(const QuadPoint& a, const QuadPoint& b, const QuadPoint& p) {
  auto near = [](const QuadPoint& u, const QuadPoint& v) {
    return std::fabs(u.x - v.x) < 0.001 && std::fabs(u.y - v.y) < 0.001;
  };
  if (near(p, a) || near(p, b) || near(a, b)) return p;
  const double dx = std::trunc(b.x - a.x), dy = std::trunc(b.y - a.y);
  if (dx != 0 && dy != 0) {
    const double s = dy / dx;
    const double x = (p.x / s + p.y - (b.y - b.x * s)) / (1 / s + s);
    const double y = b.y - b.x * s + s * x;
    return {std::trunc(x), std::trunc(y), p.flag};
  }
  if (dy == 0) return {p.x, a.y, p.flag};
  return {a.x, p.y, p.flag};
}

ScaleFactors scale_factors_about(const QuadPoint& anchor, const QuadPoint& start,
                                 const QuadPoint& current) {
  const double d1 = std::hypot(start.x - anchor.x, start.y - anchor.y);
  const double d2 = std::hypot(current.x - anchor.x, current.y - anchor.y);
  const double t1 = direction(start.x - anchor.x, start.y - anchor.y);
  const double t2 = direction(current.x - anchor.x, current.y - anchor.y);
  ScaleFactors f;
  const double cx = d1 * std::cos(t1), sy = d1 * std::sin(t1);
  f.fx = cx == 0 ? 1 : d2 * std::cos(t2) / cx;
  f.fy = sy == 0 ? 1 : d2 * std::sin(t2) / sy;
  f.r = d1 == 0 ? 1 : d2 / d1;
  return f;
}

QuadPoint oblique_foot(const QuadPoint& anchor, const QuadPoint& side, const QuadPoint& base,
                       const QuadPoint& p) {
  constexpr double kTiny = 1e-6;
  const double ux = side.x - anchor.x, uy = side.y - anchor.y;  // direction through p
  const double vx = base.x - anchor.x, vy = base.y - anchor.y;  // base line
  if (std::fabs(vy) < kTiny && std::fabs(ux) < kTiny) return {p.x, anchor.y, 0};
  if (std::fabs(vx) < kTiny && std::fabs(uy) < kTiny) return {anchor.x, p.y, 0};
  // p + s u = anchor + t v
  const double det = ux * vy - uy * vx;
  if (std::fabs(det) < kTiny) return p;
  const double t = (ux * (p.y - anchor.y) - uy * (p.x - anchor.x)) / det;
  return {anchor.x + t * vx, anchor.y + t * vy, 0};
}

double side_scale_factor(const QuadPoint& moved, const QuadPoint& anchor, const QuadPoint& base,
                         const QuadPoint& start, const QuadPoint& current) {
  const QuadPoint f0 = oblique_foot(anchor, moved, base, start);
  const QuadPoint f1 = oblique_foot(anchor, moved, base, current);
  const double ax = start.x - f0.x, ay = start.y - f0.y;
  const double bx = current.x - f1.x, by = current.y - f1.y;
  const double d0 = std::hypot(ax, ay), d1 = std::hypot(bx, by);
  if (d0 < 1e-6) return 1;
  if (d1 < 1e-6) return 1e-6 / d0;
  const double cosang = std::clamp((ax * bx + ay * by) / (d0 * d1), -1.0, 1.0);
  const double ang = std::acos(cosang);
  if (ang < 1e-6) return d1 / d0;
  if (std::fabs(ang - std::numbers::pi) < 1e-6) return -d1 / d0;
  return 1;
}

double fixed_atan2(double dy, double dx) {
  return ::FixATan2(to_fixed(dx), to_fixed(dy)) / 65536.0;
}

double fixed_sin(double a) {
  return (::FracSin(to_fixed(a)) >> 14) / 65536.0;
}

double fixed_cos(double a) {
  return (::FracCos(to_fixed(a)) >> 14) / 65536.0;
}

bool DragMove(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers) {
  q->RestoreStart();
  const double dx = current.x - start.x, dy = current.y - start.y;
  const double d = std::hypot(dx, dy);
  double theta = direction(dx, dy);
  if ((modifiers & bw::platform::kModifierShift) && theta != 0) {
    const float deg = static_cast<float>(theta * 180.0 / std::numbers::pi);
    theta = 45.0 * std::trunc((deg + 22.5f) / 45.0f) * std::numbers::pi / 180.0;
  }
  const double mx = d * std::cos(theta), my = d * std::sin(theta);
  for (QuadPoint& c : q->corners) {
    c.x += mx;
    c.y += my;
  }
  finish_drag(q);
  return true;
}

bool DragScale(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers) {
  if (q->edge_press || (modifiers & (bw::platform::kModifierShift | bw::platform::kModifierOption)))
    return DragScaleFromAnchor(q, start, current, modifiers);
  return DragScaleCorner(q, start, current);
}

bool DragScaleFromAnchor(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers) {
  q->RestoreStart();
  const bool shift = modifiers & bw::platform::kModifierShift;
  const bool option = modifiers & bw::platform::kModifierOption;
  const QuadPoint pivot = pivot_of(q);
  QuadPoint anchor;
  if (option)
    anchor = pivot;
  else if (q->edge_press)
    anchor = {(q->P(2).x + q->P(3).x) / 2, (q->P(2).y + q->P(3).y) / 2, 0};
  else
    anchor = q->P(3);
  ScaleFactors f = scale_factors_about(anchor, start, current);
  if (!q->edge_press) {
    if (shift) f.fx = f.fy = f.r;
    for (int k = 0; k < 3; ++k) q->P(k) = scaled_about(anchor, q->P(k), f.fx, f.fy);
    if (shift || option) q->P(3) = scaled_about(anchor, q->P(3), f.fx, f.fy);
  } else {
    q->P(0) = project_point_on_line(q->P(0), q->P(3), current);
    q->P(1) = project_point_on_line(q->P(1), q->P(2), current);
    if (option) {
      const QuadPoint mid{(q->P(2).x + q->P(3).x) / 2, (q->P(2).y + q->P(3).y) / 2, 0};
      const QuadPoint u = scaled_about(pivot, mid, f.fx, f.fy);
      q->P(2) = project_point_on_line(q->P(2), q->P(1), u);
      q->P(3) = project_point_on_line(q->P(3), q->P(0), u);
    }
  }
  finish_drag(q);
  return true;
}

bool DragScaleCorner(TransformQuad* q, QuadPoint start, QuadPoint current) {
  (void)start;
  q->RestoreStart();
  const QuadPoint p3 = q->P(3);
  const double f1 = side_scale_factor(q->P(1), p3, q->P(2), q->P(0), current);
  q->P(1) = {p3.x + (q->P(1).x - p3.x) * f1, p3.y + (q->P(1).y - p3.y) * f1, q->P(1).flag};
  const double f2 = side_scale_factor(q->P(2), p3, q->P(1), q->P(0), current);
  q->P(2) = {p3.x + (q->P(2).x - p3.x) * f2, p3.y + (q->P(2).y - p3.y) * f2, q->P(2).flag};
  q->P(0).x = current.x;
  q->P(0).y = current.y;
  finish_drag(q);
  return true;
}

bool DragRotate(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers) {
  if (q->edge_press) return false;
  q->RestoreStart();
  const QuadPoint& r = q->reference;
  double a =
      fixed_atan2(current.y - r.y, current.x - r.x) - fixed_atan2(start.y - r.y, start.x - r.x);
  if ((modifiers & bw::platform::kModifierShift) && a != 0) {
    const double deg = std::fabs(a) * 180.0 / std::numbers::pi;
    const double snapped = 15.0 * std::trunc((deg + 7.5) / 15.0) * std::numbers::pi / 180.0;
    a = a < 0 ? -snapped : snapped;
  }
  RotateQuad(q, a);
  return true;
}

void RotateQuad(TransformQuad* q, double angle) {
  const double s = fixed_sin(angle), c = fixed_cos(angle);
  const double rx = q->reference.x, ry = q->reference.y;
  for (QuadPoint& p : q->corners) {
    const double x = p.x - rx, y = p.y - ry;
    p.x = round_quad_coordinate(c * x - s * y + rx);
    p.y = round_quad_coordinate(s * x + c * y + ry);
  }
}

bool DragSkew(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers) {
  if (!q->edge_press) return false;
  q->RestoreStart();
  const bool option = modifiers & bw::platform::kModifierOption;
  const QuadPoint pivot = pivot_of(q);
  double dx = current.x - start.x, dy = current.y - start.y;
  if (modifiers & bw::platform::kModifierShift) {
    const QuadPoint a = project_point_on_line(q->P(0), q->P(1), start);
    const QuadPoint b = project_point_on_line(q->P(0), q->P(1), current);
    dx = b.x - a.x;
    dy = b.y - a.y;
  }
  if (!option) {
    const QuadPoint a = project_point_on_line(q->P(0), q->P(1), pivot);
    const QuadPoint b = project_point_on_line(q->P(2), q->P(3), pivot);
    const double den = std::hypot(a.x - pivot.x, a.y - pivot.y);
    const double k = den == 0 ? 1 : std::hypot(b.x - pivot.x, b.y - pivot.y) / den;
    for (int i : {2, 3}) {
      q->P(i).x -= k * dx;
      q->P(i).y -= k * dy;
    }
  }
  for (int i : {0, 1}) {
    q->P(i).x += dx;
    q->P(i).y += dy;
  }
  finish_drag(q);
  if (!option) {
    // Moving the reference point back onto the pivot may leave fractions;
    // the corners go back onto whole pixels afterwards.
    q->MoveReferenceTo(pivot);
    q->RoundCorners();
    if (!q->reference.flag) q->ResetReferencePoint();
  }
  return true;
}

namespace {

bool drag_corners_about_reference(TransformQuad* q, QuadPoint start, QuadPoint current,
                                  uint32_t modifiers, int second) {
  if (q->edge_press) return false;
  q->RestoreStart();
  const QuadPoint ref = q->reference;
  ScaleFactors f = scale_factors_about(ref, start, current);
  if (modifiers & bw::platform::kModifierShift) {
    // The axis that moved less stays put.
    if (std::fabs(f.fx - 1) < std::fabs(f.fy - 1))
      f.fx = 1;
    else
      f.fy = 1;
  }
  q->P(0) = scaled_about(ref, q->P(0), f.fx, f.fy);
  if (second >= 0) q->P(second) = scaled_about(ref, q->P(second), f.fx, f.fy);
  finish_drag(q);
  return true;
}

}  // namespace

bool DragDistort(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers) {
  return drag_corners_about_reference(q, start, current, modifiers,
                                      (modifiers & bw::platform::kModifierOption) ? 3 : -1);
}

bool DragPerspective(TransformQuad* q, QuadPoint start, QuadPoint current, uint32_t modifiers) {
  return drag_corners_about_reference(q, start, current, modifiers, 1);
}

bool DragReferencePoint(TransformQuad* q, QuadPoint current) {
  QuadPoint candidate = current;
  const QuadPoint average = q->CornerAverage();
  for (int k = 0; k < 4; ++k) {
    if (handle_hit(q->corners[k], current))
      candidate = q->corners[k];
    else if (handle_hit(q->EdgeMidpoint(k), current))
      candidate = q->EdgeMidpoint(k);
    else if (handle_hit(average, current))
      candidate = average;
  }
  q->reference = {candidate.x, candidate.y, 1};
  return true;
}
