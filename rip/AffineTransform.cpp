#include "rip/AffineTransform.h"

#include <cmath>

#include "foundation/FixedPoint.h"
#include "rip/BoundingBox.h"
#include "rip/FixedMath.h"

namespace {

constexpr double kOne = 65536.0;
constexpr int32_t kFixedOne = 0x10000;

int32_t wrap_add(int32_t x, int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(y));
}
int32_t wrap_sub(int32_t x, int32_t y) {
  return static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(y));
}

bool is_diagonal(const fixed_xform& xf) {
  return xf.b == 0 && xf.c == 0;
}
bool is_translation(const fixed_xform& xf) {
  return is_diagonal(xf) && xf.a == kFixedOne && xf.d == kFixedOne;
}

double determinant(const fixed_xform& xf) {
  return (xf.a / kOne) * (xf.d / kOne) - (xf.b / kOne) * (xf.c / kOne);
}

// 1 / det, or 0 for a singular matrix (a NaN determinant takes the first branch).
double inverse_determinant(const fixed_xform& xf) {
  const double det = determinant(xf);
  return det != 0.0 ? 1.0 / det : 0.0;
}

}  // namespace

void fixed_xform_init(fixed_xform* xf, int32_t a, int32_t b, int32_t c, int32_t d, int32_t offset_x,
                      int32_t offset_y, int32_t origin_x, int32_t origin_y) {
  xf->a = a;
  xf->b = b;
  xf->c = c;
  xf->d = d;
  xf->offset_x = offset_x;
  xf->offset_y = offset_y;
  xf->origin_x = origin_x;
  xf->origin_y = origin_y;
}

void fixed_xform_identity(fixed_xform* xf) {
  fixed_xform_init(xf, kFixedOne, 0, 0, kFixedOne, 0, 0, 0, 0);
}

void fixed_xform_get(const fixed_xform& xf, int32_t* a, int32_t* b, int32_t* c, int32_t* d,
                     int32_t* offset_x, int32_t* offset_y, int32_t* origin_x, int32_t* origin_y) {
  if (a) *a = xf.a;
  if (b) *b = xf.b;
  if (c) *c = xf.c;
  if (d) *d = xf.d;
  if (offset_x) *offset_x = xf.offset_x;
  if (offset_y) *offset_y = xf.offset_y;
  if (origin_x) *origin_x = xf.origin_x;
  if (origin_y) *origin_y = xf.origin_y;
}

void fixed_xform_offset_dest(fixed_xform* xf, LongPoint delta) {
  xf->offset_x = wrap_add(xf->offset_x, delta.x);
  xf->offset_y = wrap_add(xf->offset_y, delta.y);
}

void fixed_xform_offset_origin(fixed_xform* xf, LongPoint delta) {
  xf->origin_x = wrap_add(xf->origin_x, delta.x);
  xf->origin_y = wrap_add(xf->origin_y, delta.y);
}

void fixed_xform_point_to(const fixed_xform& xf, LongPoint in, LongPoint* out) {
  const int32_t dx = wrap_sub(in.x, xf.origin_x);
  const int32_t dy = wrap_sub(in.y, xf.origin_y);
  if (is_translation(xf)) {
    *out = {wrap_add(dx, xf.offset_x), wrap_add(dy, xf.offset_y)};
    return;
  }
  double sx = double(xf.a) * dx;
  double sy = double(xf.d) * dy;
  if (!is_diagonal(xf)) {
    sx += double(xf.c) * dy;
    sy += double(xf.b) * dx;
  }
  *out = {wrap_add(truncate_to_int32(sx / kOne), xf.offset_x),
          wrap_add(truncate_to_int32(sy / kOne), xf.offset_y)};
}

void fixed_xform_point(const fixed_xform& xf, LongPoint* p) {
  fixed_xform_point_to(xf, *p, p);
}

void fixed_xform_point_double(const fixed_xform& xf, DoublePoint* p) {
  const double dx = p->x - xf.origin_x;
  const double dy = p->y - xf.origin_y;
  if (is_translation(xf)) {
    *p = {dx + xf.offset_x, dy + xf.offset_y};
    return;
  }
  double sx = xf.a * dx;
  double sy = xf.d * dy;
  if (!is_diagonal(xf)) {
    sx += xf.c * dy;
    sy += xf.b * dx;
  }
  *p = {sx / kOne + xf.offset_x, sy / kOne + xf.offset_y};
}

void fixed_xform_vector(const fixed_xform& xf, LongPoint* v) {
  if (is_translation(xf)) return;
  const double sx = double(xf.a) * v->x + double(xf.c) * v->y;
  const double sy = double(xf.b) * v->x + double(xf.d) * v->y;
  *v = {truncate_to_int32(sx / kOne), truncate_to_int32(sy / kOne)};
}

bool fixed_xform_bbox(const fixed_xform& xf, IntRect* box) {
  if (bbox_is_empty(*box)) return true;
  const LongPoint corners[4] = {{box->left, box->top},
                                {box->right, box->top},
                                {box->right, box->bottom},
                                {box->left, box->bottom}};
  bbox_init_empty(box);
  for (LongPoint corner : corners) {
    fixed_xform_point(xf, &corner);
    bbox_add_point(box, corner);
  }
  return false;
}

void fixed_xform_inverse_point(const fixed_xform& xf, LongPoint* p) {
  const int32_t dx = wrap_sub(p->x, xf.offset_x);
  const int32_t dy = wrap_sub(p->y, xf.offset_y);
  if (is_translation(xf)) {
    *p = {wrap_add(dx, xf.origin_x), wrap_add(dy, xf.origin_y)};
    return;
  }
  const double k = inverse_determinant(xf);
  int32_t x = 0;
  int32_t y = 0;
  if (k == 0.0) {
    // Singular: the inverse matrix is zero.
  } else if (is_diagonal(xf)) {
    x = double_to_int_rounded(dx / (xf.a / kOne));
    y = double_to_int_rounded(dy / (xf.d / kOne));
  } else {
    const double ia = (xf.d / kOne) * k;
    const double ib = -(xf.b / kOne) * k;
    const double ic = -(xf.c / kOne) * k;
    const double id = (xf.a / kOne) * k;
    x = double_to_int_rounded(ia * dx + ic * dy);
    y = double_to_int_rounded(ib * dx + id * dy);
  }
  *p = {wrap_add(x, xf.origin_x), wrap_add(y, xf.origin_y)};
}

void fixed_xform_invert(fixed_xform* xf) {
  const double k = inverse_determinant(*xf);
  const int32_t a = double_to_fixed((xf->d / kOne) * k);
  const int32_t b = double_to_fixed(-(xf->b / kOne) * k);
  const int32_t c = double_to_fixed(-(xf->c / kOne) * k);
  const int32_t d = double_to_fixed((xf->a / kOne) * k);
  fixed_xform_init(xf, a, b, c, d, xf->origin_x, xf->origin_y, xf->offset_x, xf->offset_y);
}

int32_t fixed_xform_scale(const fixed_xform& xf) {
  return double_to_fixed(std::sqrt(std::fabs(determinant(xf))));
}

float fixed_xform_area_float(const fixed_xform& xf) {
  return static_cast<float>(double_to_fixed(std::fabs(determinant(xf))));
}
