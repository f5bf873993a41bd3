#include "rip/FixedGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "foundation/FastSqrt.h"
#include "rip/BoundingBox.h"
#include "rip/FixedMath.h"

namespace {

constexpr double kGeometryOne = 65536.0;

// 32-bit wrap-around arithmetic without signed overflow.
int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(uint32_t(a) + uint32_t(b));
}
int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(uint32_t(a) - uint32_t(b));
}
int32_t WrapShl16(int32_t a) {
  return static_cast<int32_t>(uint32_t(a) << 16);
}

// fixed_mul(a, d) - fixed_mul(b, c), kept in 64 bits.
int64_t Determinant(const FixedMatrix& m) {
  return int64_t(fixed_mul(m.a, m.d)) - int64_t(fixed_mul(m.b, m.c));
}

struct RealLinear {
  double a, b, c, d;
};

// The linear part of transform parts before any flip.
RealLinear PartsLinear(const TransformParts& t) {
  const double s = std::sin(t.angle);
  const double k = std::cos(t.angle);
  return {t.x_scale * t.scale * k, -t.x_scale * t.scale * s,
          t.y_scale * t.scale * (t.shear * k + s), t.y_scale * t.scale * (k - t.shear * s)};
}

// Inverse linear part applied to (x, y) given as reals; false when the
// determinant is 0.
bool UnapplyReal(const FixedMatrix& m, double x, double y, double* ox, double* oy) {
  const double a = m.a / kGeometryOne, b = m.b / kGeometryOne, c = m.c / kGeometryOne,
               d = m.d / kGeometryOne;
  const double det = a * d - b * c;
  if (det == 0.0) return false;
  const double i = 1.0 / det;
  *ox = (d * x - c * y) * i;
  *oy = (a * y - b * x) * i;
  return true;
}

}  // namespace

// --- Matrices --------------------------------------------------------------

void fixed_matrix_identity(FixedMatrix* m) {
  *m = {0x10000, 0, 0, 0x10000, 0, 0};
}

void fixed_matrix_set(FixedMatrix* m, int32_t a, int32_t b, int32_t c, int32_t d, int32_t tx,
                      int32_t ty) {
  *m = {a, b, c, d, tx, ty};
}

void fixed_matrix_get(const FixedMatrix& m, int32_t* a, int32_t* b, int32_t* c, int32_t* d,
                      int32_t* tx, int32_t* ty) {
  *a = m.a;
  *b = m.b;
  *c = m.c;
  *d = m.d;
  *tx = m.tx;
  *ty = m.ty;
}

void fixed_matrix_translate(FixedMatrix* m, LongPoint p) {
  m->tx = WrapAdd(m->tx, p.x);
  m->ty = WrapAdd(m->ty, p.y);
}

void fixed_matrix_apply_point(const FixedMatrix& m, LongPoint p, LongPoint* out) {
  if (m.b == 0 && m.c == 0) {
    if (m.a == 0x10000 && m.d == 0x10000) {
      *out = {WrapAdd(p.x, m.tx), WrapAdd(p.y, m.ty)};
      return;
    }
    *out = {WrapAdd(m.tx, truncate_to_int32(double(m.a) * p.x / kGeometryOne)),
            WrapAdd(m.ty, truncate_to_int32(double(m.d) * p.y / kGeometryOne))};
    return;
  }
  *out = {WrapAdd(m.tx, truncate_to_int32((double(m.a) * p.x + double(m.c) * p.y) / kGeometryOne)),
          WrapAdd(m.ty, truncate_to_int32((double(m.b) * p.x + double(m.d) * p.y) / kGeometryOne))};
}

void fixed_matrix_apply_point_in_place(const FixedMatrix& m, LongPoint* p) {
  fixed_matrix_apply_point(m, *p, p);
}

void fixed_matrix_apply_vector(const FixedMatrix& m, LongPoint* v) {
  const LongPoint in = *v;
  v->x = WrapAdd(fixed_mul(m.a, in.x), fixed_mul(m.c, in.y));
  v->y = WrapAdd(fixed_mul(m.b, in.x), fixed_mul(m.d, in.y));
}

void fixed_matrix_invert(FixedMatrix* m) {
  const double a = m->a / kGeometryOne, b = m->b / kGeometryOne, c = m->c / kGeometryOne,
               d = m->d / kGeometryOne, tx = m->tx / kGeometryOne, ty = m->ty / kGeometryOne;
  const double det = a * d - b * c;
  const double i = det == 0.0 ? 0.0 : 1.0 / det;
  const double a2 = d * i, b2 = -b * i, c2 = -c * i, d2 = a * i;
  const double tx2 = -(a2 * tx + c2 * ty), ty2 = -(b2 * tx + d2 * ty);
  *m = {double_to_fixed(a2), double_to_fixed(b2),  double_to_fixed(c2),
        double_to_fixed(d2), double_to_fixed(tx2), double_to_fixed(ty2)};
}

void fixed_matrix_unapply_point(const FixedMatrix& m, LongPoint* p) {
  double x, y;
  if (!UnapplyReal(m, (double(p->x) - m.tx) / kGeometryOne, (double(p->y) - m.ty) / kGeometryOne,
                   &x, &y)) {
    *p = {0, 0};
    return;
  }
  *p = {double_to_fixed(x), double_to_fixed(y)};
}

void fixed_matrix_unapply_vector(const FixedMatrix& m, LongPoint* v) {
  double x, y;
  if (!UnapplyReal(m, v->x / kGeometryOne, v->y / kGeometryOne, &x, &y)) {
    *v = {0, 0};
    return;
  }
  *v = {double_to_fixed(x), double_to_fixed(y)};
}

namespace {
template <typename MapPoint>
void MapBounds(IntRect* rect, MapPoint map) {
  if (bbox_is_empty(*rect)) return;
  LongPoint corners[4] = {{rect->left, rect->top},
                          {rect->right, rect->top},
                          {rect->right, rect->bottom},
                          {rect->left, rect->bottom}};
  bbox_init_empty(rect);
  for (LongPoint& p : corners) {
    map(&p);
    bbox_add_point(rect, p);
  }
}
}  // namespace

void fixed_matrix_map_bounds(const FixedMatrix& m, IntRect* rect) {
  MapBounds(rect, [&m](LongPoint* p) { fixed_matrix_apply_point_in_place(m, p); });
}

void fixed_matrix_unmap_bounds(const FixedMatrix& m, IntRect* rect) {
  MapBounds(rect, [&m](LongPoint* p) { fixed_matrix_unapply_point(m, p); });
}

void fixed_matrix_concat(FixedMatrix* m, const FixedMatrix& o) {
  const FixedMatrix s = *m;
  m->a = WrapAdd(fixed_mul(s.a, o.a), fixed_mul(s.c, o.b));
  m->b = WrapAdd(fixed_mul(s.b, o.a), fixed_mul(s.d, o.b));
  m->c = WrapAdd(fixed_mul(s.a, o.c), fixed_mul(s.c, o.d));
  m->d = WrapAdd(fixed_mul(s.b, o.c), fixed_mul(s.d, o.d));
  m->tx = WrapAdd(WrapAdd(fixed_mul(s.a, o.tx), fixed_mul(s.c, o.ty)), s.tx);
  m->ty = WrapAdd(WrapAdd(fixed_mul(s.b, o.tx), fixed_mul(s.d, o.ty)), s.ty);
}

void fixed_matrix_scale_about(FixedMatrix* m, int32_t factor, LongPoint p) {
  m->a = fixed_mul(m->a, factor);
  m->b = fixed_mul(m->b, factor);
  m->c = fixed_mul(m->c, factor);
  m->d = fixed_mul(m->d, factor);
  const int32_t rest = WrapSub(0x10000, factor);
  m->tx = WrapAdd(m->tx, fixed_mul(WrapSub(p.x, m->tx), rest));
  m->ty = WrapAdd(m->ty, fixed_mul(WrapSub(p.y, m->ty), rest));
}

int32_t fixed_matrix_scale_factor(const FixedMatrix& m) {
  const float area = float(std::llabs(Determinant(m))) / 65536.0f;
  return double_to_fixed(std::sqrt(double(area)));
}

float fixed_matrix_area_factor(const FixedMatrix& m) {
  return float(std::llabs(Determinant(m))) / 65536.0f;
}

// --- Transform parts -------------------------------------------------------

void transform_parts_init(TransformParts* t) {
  *t = {0, 0, 1.0, 1.0, 0.0, 1.0, 0.0, 0.0, 0.0};
}

void transform_parts_set(TransformParts* t, bool flip_x, bool flip_y, double x_scale,
                         double y_scale, double shear, double scale, double angle,
                         DoublePoint translation) {
  *t = {uint8_t(flip_x ? 1 : 0),
        uint8_t(flip_y ? 1 : 0),
        x_scale,
        y_scale,
        shear,
        scale,
        angle,
        translation.x,
        translation.y};
}

bool transform_parts_is_plain(const TransformParts& t) {
  return !t.flip_x && !t.flip_y && t.x_scale == 1.0 && t.y_scale == 1.0 && t.shear == 0.0;
}

bool transform_parts_is_translation(const TransformParts& t) {
  return transform_parts_is_plain(t) && t.scale == 1.0 && t.angle == 0.0;
}

void transform_parts_to_matrix(FixedMatrix* m, const TransformParts& t) {
  RealLinear l = PartsLinear(t);
  if (t.flip_x) l.a = -l.a, l.b = -l.b;
  if (t.flip_y) l.c = -l.c, l.d = -l.d;
  *m = {double_to_fixed(l.a), double_to_fixed(l.b),  double_to_fixed(l.c),
        double_to_fixed(l.d), double_to_fixed(t.tx), double_to_fixed(t.ty)};
}

void transform_parts_from_matrix(const FixedMatrix& m, TransformParts* t) {
  const double a = m.a / kGeometryOne, b = m.b / kGeometryOne, c = m.c / kGeometryOne,
               d = m.d / kGeometryOne;
  transform_parts_init(t);
  t->tx = m.tx / kGeometryOne;
  t->ty = m.ty / kGeometryOne;
  const double scale = std::sqrt(a * a + b * b);
  t->scale = scale;
  if (scale == 0.0) return;  // zero linear part: shear and angle carry no meaning
  const double k = a / scale;
  const double s = -b / scale;
  t->angle = std::atan2(s, k);
  const double r = d * k + c * s;
  t->y_scale = r / scale;
  if (t->y_scale < 0.0) {
    t->flip_y = 1;
    t->y_scale = -t->y_scale;
  }
  if (r == 0.0) return;  // singular: no shear can be read off
  double shear = k != 0.0 ? (c / r - s) / k : (d / r - k) / -s;
  if (std::fabs(shear) <= 1e-6) shear = 0.0;
  t->shear = shear;
}

void transform_parts_apply_point(const TransformParts& t, DoublePoint* p) {
  transform_parts_apply_vector(t, p);
  p->x += t.tx;
  p->y += t.ty;
}

void transform_parts_apply_vector(const TransformParts& t, DoublePoint* v) {
  const double x = t.flip_x ? -v->x : v->x;
  const double y = t.flip_y ? -v->y : v->y;
  const RealLinear l = PartsLinear(t);
  v->x = l.a * x + l.c * y;
  v->y = l.b * x + l.d * y;
}

// --- Integer rectangles -----------------------------------------------------

namespace {

// Union and intersection of the integer and float rectangles alike.
template <class Rect>
void RectUnion(Rect* r, const Rect& o) {
  r->left = std::min(r->left, o.left);
  r->top = std::min(r->top, o.top);
  r->right = std::max(r->right, o.right);
  r->bottom = std::max(r->bottom, o.bottom);
}

template <class Rect>
void RectSect(Rect* r, const Rect& o) {
  r->left = std::max(r->left, o.left);
  r->top = std::max(r->top, o.top);
  r->right = std::min(r->right, o.right);
  r->bottom = std::min(r->bottom, o.bottom);
}

}  // namespace

void int_rect_union(IntRect* r, const IntRect& o) {
  RectUnion(r, o);
}

void int_rect_sect(IntRect* r, const IntRect& o) {
  RectSect(r, o);
}

void fixed_rect_to_pixel_rect(const IntRect& f, IntRect* out) {
  auto down = [](int32_t v) { return v >> 16; };
  auto up = [](int32_t v) { return static_cast<int32_t>((int64_t(v) + 0xFFFF) >> 16); };
  *out = {down(f.left), down(f.top), up(f.right), up(f.bottom)};
}

void pixel_rect_to_fixed_rect(IntRect* out, const IntRect& r) {
  if (bbox_is_empty(r)) {
    bbox_init_empty(out);
    return;
  }
  *out = {WrapShl16(r.left), WrapShl16(r.top), WrapShl16(r.right), WrapShl16(r.bottom)};
}

void int_rect_offset(IntRect* r, LongPoint p) {
  if (bbox_is_empty(*r)) return;
  r->left = WrapAdd(r->left, p.x);
  r->right = WrapAdd(r->right, p.x);
  r->top = WrapAdd(r->top, p.y);
  r->bottom = WrapAdd(r->bottom, p.y);
}

void int_rect_scale(IntRect* r, int32_t factor) {
  if (bbox_is_empty(*r)) return;
  auto scale = [factor](int32_t v) {
    return factor == 0xC0000 ? static_cast<int32_t>(uint32_t(v) * 12u) : fixed_mul(v, factor);
  };
  *r = {scale(r->left), scale(r->top), scale(r->right), scale(r->bottom)};
}

void int_rect_scale_about_centre(IntRect* r, int32_t factor) {
  // All four sides move about the centre.
  if (bbox_is_empty(*r)) return;
  const int32_t cx = static_cast<int32_t>((int64_t(r->left) + r->right) >> 1);
  const int32_t cy = static_cast<int32_t>((int64_t(r->top) + r->bottom) >> 1);
  auto about = [factor](int32_t v, int32_t c) {
    return WrapAdd(c, fixed_mul(WrapSub(v, c), factor));
  };
  *r = {about(r->left, cx), about(r->top, cy), about(r->right, cx), about(r->bottom, cy)};
}

void int_rect_inset(IntRect* r, int32_t dx, int32_t dy) {
  if (bbox_is_empty(*r)) return;
  r->left = WrapAdd(r->left, dx);
  r->top = WrapAdd(r->top, dy);
  r->right = WrapSub(r->right, dx);
  r->bottom = WrapSub(r->bottom, dy);
}

int32_t int_rect_width(const IntRect& r) {
  return bbox_is_empty(r) ? 0 : WrapSub(r.right, r.left);
}

int32_t int_rect_height(const IntRect& r) {
  return bbox_is_empty(r) ? 0 : WrapSub(r.bottom, r.top);
}

LongPoint int_rect_top_left(const IntRect& r) {
  return {r.left, r.top};
}
LongPoint int_rect_top_right(const IntRect& r) {
  return {r.right, r.top};
}
LongPoint int_rect_bottom_right(const IntRect& r) {
  return {r.right, r.bottom};
}
LongPoint int_rect_bottom_left(const IntRect& r) {
  return {r.left, r.bottom};
}

void int_rect_set_top_left(IntRect* r, LongPoint p) {
  r->left = p.x, r->top = p.y;
}
void int_rect_set_top_right(IntRect* r, LongPoint p) {
  r->right = p.x, r->top = p.y;
}
void int_rect_set_bottom_right(IntRect* r, LongPoint p) {
  r->right = p.x, r->bottom = p.y;
}
void int_rect_set_bottom_left(IntRect* r, LongPoint p) {
  r->left = p.x, r->bottom = p.y;
}

LongPoint int_rect_centre(const IntRect& r) {
  return {static_cast<int32_t>((int64_t(r.left) + r.right) / 2),
          static_cast<int32_t>((int64_t(r.top) + r.bottom) / 2)};
}

// --- Float rectangles -------------------------------------------------------

void float_rect_set_empty(FloatRect* r) {
  *r = {1e37f, 1e37f, -1e37f, -1e37f};
}

void float_rect_union(FloatRect* r, const FloatRect& o) {
  RectUnion(r, o);
}

void float_rect_sect(FloatRect* r, const FloatRect& o) {
  RectSect(r, o);
}

void float_rect_to_int_rect(const FloatRect& r, IntRect* out) {
  *out = {floor_float_to_short(r.left), floor_float_to_short(r.top), ceil_float_to_short(r.right),
          ceil_float_to_short(r.bottom)};
}

void int_rect_to_float_rect(FloatRect* out, const IntRect& r) {
  if (bbox_is_empty(r)) {
    float_rect_set_empty(out);
    return;
  }
  *out = {float(r.left), float(r.top), float(r.right), float(r.bottom)};
}

bool float_rect_is_empty(const FloatRect& r) {
  return r.left > r.right || r.top > r.bottom;
}

void float_rect_offset(FloatRect* r, float dx, float dy) {
  if (float_rect_is_empty(*r)) return;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
}

void float_rect_inset(FloatRect* r, float dx, float dy) {
  if (float_rect_is_empty(*r)) return;
  r->left += dx;
  r->top += dy;
  r->right -= dx;
  r->bottom -= dy;
}

float float_rect_width(const FloatRect& r) {
  return float_rect_is_empty(r) ? 0.0f : r.right - r.left;
}

float float_rect_height(const FloatRect& r) {
  return float_rect_is_empty(r) ? 0.0f : r.bottom - r.top;
}

void float_rect_scale(FloatRect* r, float factor) {
  if (float_rect_is_empty(*r)) return;
  r->left *= factor;
  r->top *= factor;
  r->right *= factor;
  r->bottom *= factor;
}

void float_rect_scale_about_centre(FloatRect* r, float factor) {
  // All four sides move about the centre.
  if (float_rect_is_empty(*r)) return;
  const float cx = (r->left + r->right) * 0.5f;
  const float cy = (r->top + r->bottom) * 0.5f;
  r->left = cx + (r->left - cx) * factor;
  r->right = cx + (r->right - cx) * factor;
  r->top = cy + (r->top - cy) * factor;
  r->bottom = cy + (r->bottom - cy) * factor;
}

void float_rect_centre(const FloatRect& r, float out[2]) {
  out[0] = (r.left + r.right) * 0.5f;
  out[1] = (r.top + r.bottom) * 0.5f;
}

// --- Points and vectors -----------------------------------------------------

void set_long_point(LongPoint* p, int32_t x, int32_t y) {
  *p = {x, y};
}
void set_point(LongPoint* p, int32_t x, int32_t y) {
  *p = {x, y};
}
LongPoint add_long_point(LongPoint a, LongPoint b) {
  return {WrapAdd(a.x, b.x), WrapAdd(a.y, b.y)};
}
LongPoint sub_long_point(LongPoint a, LongPoint b) {
  return {WrapSub(a.x, b.x), WrapSub(a.y, b.y)};
}
LongPoint negate_long_point(LongPoint a) {
  return {WrapSub(0, a.x), WrapSub(0, a.y)};
}
void long_point_add_to(LongPoint* a, LongPoint b) {
  *a = add_long_point(*a, b);
}
void long_point_sub_from(LongPoint* a, LongPoint b) {
  *a = sub_long_point(*a, b);
}
void long_point_to_fixed(LongPoint* dst, LongPoint src) {
  *dst = {WrapShl16(src.x), WrapShl16(src.y)};
}

LongPoint long_point_scaled(LongPoint p, int32_t factor) {
  return {fixed_mul(p.x, factor), fixed_mul(p.y, factor)};
}

void long_point_scale(LongPoint* p, int32_t factor) {
  *p = long_point_scaled(*p, factor);
}

LongPoint long_point_divided(LongPoint p, int32_t factor) {
  if (factor == 0) return p;
  return long_point_scaled(p, fix_div(0x10000, factor));
}

void long_point_divide(LongPoint* p, int32_t factor) {
  *p = long_point_divided(*p, factor);
}

bool long_points_equal(LongPoint a, LongPoint b) {
  return a.x == b.x && a.y == b.y;
}
bool long_points_differ(LongPoint a, LongPoint b) {
  return !long_points_equal(a, b);
}

int32_t fixed_vector_dot(LongPoint a, LongPoint b) {
  return WrapAdd(fixed_mul(a.x, b.x), fixed_mul(a.y, b.y));
}

int32_t fixed_vector_cross(LongPoint a, LongPoint b) {
  return truncate_to_int32((double(a.x) * b.y - double(a.y) * b.x) / kGeometryOne);
}

int32_t fixed_vector_length(LongPoint v) {
  return truncate_to_int32(fast_sqrt(double(v.x) * v.x + double(v.y) * v.y));
}

int32_t fixed_vector_length_squared(LongPoint v) {
  return WrapAdd(fixed_mul(v.x, v.x), fixed_mul(v.y, v.y));
}

void fixed_vector_normalize(LongPoint* v) {
  if (v->x == 0 && v->y == 0) return;
  if (v->x == 0) {
    v->y = v->y < 0 ? -0x10000 : 0x10000;
    return;
  }
  if (v->y == 0) {
    v->x = v->x < 0 ? -0x10000 : 0x10000;
    return;
  }
  const double r = fast_rsqrt_d(double(v->x) * v->x + double(v->y) * v->y, 0.5f, 3.0f);
  *v = {double_to_fixed(v->x * r), double_to_fixed(v->y * r)};
}

int32_t fixed_vector_normalized(LongPoint v, LongPoint* out) {
  if (v.x == 0 && v.y == 0) {
    *out = {0, 0};
    return 0;
  }
  const double length = std::sqrt(double(v.x) * v.x + double(v.y) * v.y);
  *out = {double_to_fixed(v.x / length), double_to_fixed(v.y / length)};
  return double_to_fixed(16777216.0 / length);
}

void fixed_point_to_floats(LongPoint p, float out[2]) {
  out[0] = float(p.x / kGeometryOne);
  out[1] = float(p.y / kGeometryOne);
}

void floats_to_fixed_point(const float in[2], LongPoint* p) {
  auto convert = [](float v) {
    const double product = double(v) * kGeometryOne;
    return product >= 2147483648.0 ? INT32_MAX : truncate_to_int32(product);
  };
  *p = {convert(in[0]), convert(in[1])};
}
