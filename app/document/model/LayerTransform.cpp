#include "app/document/model/LayerTransform.h"

#include <cmath>
#include <limits>

#include "platform/os/trig.h"
#include "rip/FixedMath.h"

const char* const kLayerTransformWordNames[12] = {
    "source_x",     "source_y",     "forwards_xx",  "forwards_xy",  "forwards_yx", "forwards_yy",
    "backwards_xx", "backwards_xy", "backwards_yx", "backwards_yy", "dest_x",      "dest_y"};

namespace {

// trunc(v) as a 32-bit word; false when it does not fit.
bool to_word(double v, int32_t* out) {
  const double t = std::trunc(v);
  if (!(t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max()))
    return false;
  *out = static_cast<int32_t>(t);
  return true;
}

// trunc(a * b / 65536) formed in double precision, saturated.
int32_t mul_fixed(int32_t a, int64_t b) {
  const double v = std::trunc(static_cast<double>(a) * static_cast<double>(b) / 65536.0);
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int32_t transform_wrap_add(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

}  // namespace

layer_transform identity_transform(int32_t x, int32_t y) {
  layer_transform t;
  t.words[kSourceX] = t.words[kDestX] = x;
  t.words[kSourceY] = t.words[kDestY] = y;
  t.words[kForwardsXX] = t.words[kForwardsYY] = 0x10000;
  t.words[kBackwardsXX] = t.words[kBackwardsYY] = 0x10000;
  return t;
}

bool compute_inverse(layer_transform* t) {
  int32_t* w = t->words;
  const double a = w[kForwardsXX], b = w[kForwardsXY], c = w[kForwardsYX], d = w[kForwardsYY];
  const double det = std::trunc(a * d / 65536.0) - std::trunc(b * c / 65536.0);
  if (det == 0) return false;
  int32_t xx, xy, yx, yy;
  if (!to_word(d / det * 65536.0, &xx) || !to_word(b / det * 65536.0, &xy) ||
      !to_word(c / det * 65536.0, &yx) || !to_word(a / det * 65536.0, &yy))
    return false;
  w[kBackwardsXX] = xx;
  w[kBackwardsXY] = -xy;
  w[kBackwardsYX] = -yx;
  w[kBackwardsYY] = yy;
  return true;
}

void transform_point(const layer_transform& t, LongPoint* p) {
  const int32_t* w = t.words;
  const int64_t dx = static_cast<int64_t>(p->x) - w[kSourceX];
  const int64_t dy = static_cast<int64_t>(p->y) - w[kSourceY];
  const int32_t x = transform_wrap_add(
      transform_wrap_add(mul_fixed(w[kForwardsXX], dx), mul_fixed(w[kForwardsXY], dy)), w[kDestX]);
  const int32_t y = transform_wrap_add(
      transform_wrap_add(mul_fixed(w[kForwardsYX], dx), mul_fixed(w[kForwardsYY], dy)), w[kDestY]);
  p->x = x;
  p->y = y;
}

void untransform_point(const layer_transform& t, LongPoint* p) {
  const int32_t* w = t.words;
  const int64_t dx = static_cast<int64_t>(p->x) - w[kDestX];
  const int64_t dy = static_cast<int64_t>(p->y) - w[kDestY];
  const int32_t x = transform_wrap_add(
      transform_wrap_add(mul_fixed(w[kBackwardsXX], dx), mul_fixed(w[kBackwardsXY], dy)),
      w[kSourceX]);
  const int32_t y = transform_wrap_add(
      transform_wrap_add(mul_fixed(w[kBackwardsYX], dx), mul_fixed(w[kBackwardsYY], dy)),
      w[kSourceY]);
  p->x = x;
  p->y = y;
}

IntRect transformed_bounds(const QDRect& r, const layer_transform& t) {
  const int32_t l = int32_t(r.left) * 65536, tp = int32_t(r.top) * 65536;
  const int32_t rt = int32_t(r.right) * 65536, b = int32_t(r.bottom) * 65536;
  LongPoint corners[4] = {{l, tp}, {rt, tp}, {l, b}, {rt, b}};
  IntRect out{0, 0, 0, 0};
  for (int i = 0; i < 4; ++i) {
    transform_point(t, &corners[i]);
    if (i == 0 || corners[i].x < out.left) out.left = corners[i].x;
    if (i == 0 || corners[i].y < out.top) out.top = corners[i].y;
    if (i == 0 || corners[i].x > out.right) out.right = corners[i].x;
    if (i == 0 || corners[i].y > out.bottom) out.bottom = corners[i].y;
  }
  return out;
}

QDRect transformed_pixel_rect(const QDRect& r, const layer_transform& t) {
  const IntRect b = transformed_bounds(r, t);
  auto clamp16 = [](int64_t v) -> int16_t {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
  };
  QDRect out;
  out.top = clamp16(b.top >> 16);
  out.left = clamp16(b.left >> 16);
  out.bottom = clamp16((static_cast<int64_t>(b.bottom) + 0xFFFF) >> 16);
  out.right = clamp16((static_cast<int64_t>(b.right) + 0xFFFF) >> 16);
  return out;
}

bool params_to_transform(const transform_params& params, layer_transform* t) {
  const double kFrac = 1073741824.0;  // 2^30
  const int32_t a = -params.angle;
  const double cos_slant = FracCos(params.slant);
  // A slant at or next to +-90 degrees has no usable second column: beyond
  // about 89.1 degrees (cos below 1/64) the matrix is refused.
  if (std::fabs(cos_slant) < kFrac / 64) return false;
  int32_t xx, yx, xy, yy;
  if (!to_word(params.h_scale * (FracCos(a) / kFrac), &xx) ||
      !to_word(params.h_scale * (FracSin(a) / kFrac), &yx))
    return false;
  const int32_t b = transform_wrap_add(transform_wrap_add(params.slant, kHalfPiFixed), a);
  const double col_x = std::trunc(params.v_scale * (FracCos(b) / kFrac));
  const double col_y = std::trunc(params.v_scale * (FracSin(b) / kFrac));
  if (!to_word(col_x / (cos_slant / kFrac), &xy) || !to_word(col_y / (cos_slant / kFrac), &yy))
    return false;
  layer_transform next = *t;
  next.words[kForwardsXX] = xx;
  next.words[kForwardsYX] = yx;
  next.words[kForwardsXY] = xy;
  next.words[kForwardsYY] = yy;
  if (!compute_inverse(&next)) return false;
  *t = next;
  return true;
}

void transform_to_params(const layer_transform& t, transform_params* params) {
  const int32_t xx = t.words[kForwardsXX], yx = t.words[kForwardsYX];
  const int32_t xy = t.words[kForwardsXY], yy = t.words[kForwardsYY];
  params->angle = -FixATan2(xx, yx);
  params->h_scale = int_distance(xx, yx);
  if (params->h_scale == 0) {
    params->v_scale = int_distance(xy, yy);
    params->slant = 0;
    return;
  }
  const double kFrac = 1073741824.0;
  const double ux = std::trunc(-static_cast<double>(yx) / params->h_scale * kFrac);
  const double uy = std::trunc(static_cast<double>(xx) / params->h_scale * kFrac);
  const double v = std::trunc(xy * ux / kFrac) + std::trunc(yy * uy / kFrac);
  int32_t vs = 0;
  params->v_scale = to_word(v, &vs) ? vs : 0;
  params->slant = FixATan2(xy, yy) - FixATan2(xx, yx) - kHalfPiFixed;
}
