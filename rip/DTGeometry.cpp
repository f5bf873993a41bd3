#include "rip/DTGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "rip/FixedMath.h"

float dt_cross(DTPoint p, DTPoint q) {
  return p.x * q.y - p.y * q.x;
}

float dt_length(DTPoint p) {
  return std::sqrt(p.x * p.x + p.y * p.y);
}

float dt_length_squared(DTPoint p) {
  return p.x * p.x + p.y * p.y;
}

void dt_normalise(DTPoint* p) {
  const float len = dt_length(*p);
  if (!(len > 0.0f) || !std::isfinite(len)) {
    *p = {1.0f, 0.0f};
    return;
  }
  *p /= len;
}

DTPoint dt_point_from_qd(QDPoint p) {
  return {float(p.h), float(p.v)};
}

void store_point2(const float* source, float* destination) {
  destination[0] = source[0];
  destination[1] = source[1];
}

void empty_float_rect(DTRect* r) {
  *r = {1e38f, 1e38f, -1e38f, -1e38f};
}

void float_rect_add_point(DTRect* r, DTPoint p) {
  if (p.x < r->left) r->left = p.x;
  if (p.x > r->right) r->right = p.x;
  if (p.y < r->top) r->top = p.y;
  if (p.y > r->bottom) r->bottom = p.y;
}

void union_float_rect(DTRect* r, const DTRect& other) {
  r->left = std::min(r->left, other.left);
  r->top = std::min(r->top, other.top);
  r->right = std::max(r->right, other.right);
  r->bottom = std::max(r->bottom, other.bottom);
}

void dt_rect_offset(DTRect* r, DTPoint by) {
  float_rect_offset(r, by.x, by.y);
}

DTPoint dt_rect_top_left(const DTRect& r) {
  return {r.left, r.top};
}
DTPoint dt_rect_top_right(const DTRect& r) {
  return {r.right, r.top};
}
DTPoint dt_rect_bottom_right(const DTRect& r) {
  return {r.right, r.bottom};
}
DTPoint dt_rect_bottom_left(const DTRect& r) {
  return {r.left, r.bottom};
}

void dt_rect_corners(const DTRect& r, DTPoint out[4]) {
  out[0] = dt_rect_top_left(r);
  out[1] = dt_rect_top_right(r);
  out[2] = dt_rect_bottom_right(r);
  out[3] = dt_rect_bottom_left(r);
}

void dt_rect_set_top_left(DTRect* r, DTPoint p) {
  r->left = p.x;
  r->top = p.y;
}
void dt_rect_set_top_right(DTRect* r, DTPoint p) {
  r->right = p.x;
  r->top = p.y;
}
void dt_rect_set_bottom_right(DTRect* r, DTPoint p) {
  r->right = p.x;
  r->bottom = p.y;
}
void dt_rect_set_bottom_left(DTRect* r, DTPoint p) {
  r->left = p.x;
  r->bottom = p.y;
}

IntRect dt_rect_round_out(const DTRect& r) {
  return {floor_float_to_short(r.left), floor_float_to_short(r.top), ceil_float_to_short(r.right),
          ceil_float_to_short(r.bottom)};
}

void dt_transform_params_set(DTTransformParams* p, uint8_t flipH, uint8_t flipV, double scaleX,
                             double scaleY, double shear, double scale, double angle, double tx,
                             double ty) {
  *p = {flipH, flipV, scaleX, scaleY, shear, scale, angle, tx, ty};
}

void set_affine_transform(DTMatrix* m, float a, float b, float c, float d, float tx, float ty) {
  *m = {a, b, c, d, tx, ty};
}

void dt_matrix_from_fixed(DTMatrix* m, const int32_t fixed[6]) {
  constexpr double kScale = 1.0 / 65536.0;
  *m = {float(fixed[0] * kScale), float(fixed[1] * kScale), float(fixed[2] * kScale),
        float(fixed[3] * kScale), float(fixed[4] * kScale), float(fixed[5] * kScale)};
}

void dt_matrix_from_fixed_xform(DTMatrix* m, const fixed_xform& xf) {
  int32_t f[8];
  fixed_xform_get(xf, &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7]);
  double v[8];
  for (int i = 0; i < 8; ++i) v[i] = f[i] / 65536.0;
  *m = {float(v[0]),
        float(v[1]),
        float(v[2]),
        float(v[3]),
        float(v[4] - v[0] * v[6] - v[2] * v[7]),
        float(v[5] - v[1] * v[6] - v[3] * v[7])};
}

void dt_matrix_from_params(DTMatrix* m, const DTTransformParams& p) {
  const double sn = p.scale * std::sin(p.angle);
  const double cs = p.scale * std::cos(p.angle);
  double a = p.scaleX * cs;
  double b = -p.scaleX * sn;
  if (p.flipH != 0) {
    a = -a;
    b = -b;
  }
  double c = p.scaleY * (p.shear * cs + sn);
  double d = p.scaleY * (cs - p.shear * sn);
  if (p.flipV != 0) {
    c = -c;
    d = -d;
  }
  *m = {float(a), float(b), float(c), float(d), float(p.tx), float(p.ty)};
}

void dt_matrix_get(const DTMatrix& m, float out[6]) {
  out[0] = m.a;
  out[1] = m.b;
  out[2] = m.c;
  out[3] = m.d;
  out[4] = m.tx;
  out[5] = m.ty;
}

DTPoint dt_matrix_apply(const DTMatrix& m, DTPoint p) {
  return {m.a * p.x + m.c * p.y + m.tx, m.b * p.x + m.d * p.y + m.ty};
}

void dt_matrix_apply_rect(const DTMatrix& m, DTRect* r) {
  if (float_rect_is_empty(*r)) return;
  DTPoint corners[4];
  dt_rect_corners(*r, corners);
  empty_float_rect(r);
  for (const DTPoint& c : corners) float_rect_add_point(r, dt_matrix_apply(m, c));
}

void dt_matrix_translate(DTMatrix* m, DTPoint by) {
  m->tx += by.x;
  m->ty += by.y;
}

float dt_matrix_scale_factor(const DTMatrix& m) {
  // A mirrored transform has a negative determinant; its scale is still
  // the root of the area factor, never a NaN.
  return std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
}
