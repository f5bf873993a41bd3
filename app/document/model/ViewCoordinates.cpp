#include "app/document/model/ViewCoordinates.h"

#include <algorithm>
#include <cmath>

#include "app/document/view/Rulers.h"

namespace {

constexpr int32_t kOne = 0x10000;

// Double, truncated to 16.16, through single precision, truncated again.
int32_t coefficient(double value) {
  const double fixed = std::trunc(value * 65536.0);
  const double clamped = std::clamp(fixed, -2147483648.0, 2147483520.0);
  const float f = static_cast<float>(static_cast<int32_t>(clamped));
  return static_cast<int32_t>(f);
}

int16_t to_int(int32_t fixed) {
  return static_cast<int16_t>((static_cast<int64_t>(fixed) + 15) >> 16);
}

LongPoint map(const fixed_xform& xf, LongPoint p) {
  fixed_xform_point(xf, &p);
  return p;
}

LongPoint fixed_of(QDPoint p) {
  return LongPoint{int32_t(p.h) * kOne, int32_t(p.v) * kOne};
}

RectCorners corners_through(const fixed_xform& xf, const QDRect& r) {
  return RectCorners{
      map(xf, fixed_of(QDPoint{r.top, r.left})), map(xf, fixed_of(QDPoint{r.top, r.right})),
      map(xf, fixed_of(QDPoint{r.bottom, r.left})), map(xf, fixed_of(QDPoint{r.bottom, r.right}))};
}

QDRect whole_picture(const canvas* c) {
  return QDRect{0, 0, c->height, c->width};
}

}  // namespace

void set_view_transform(ViewTransformPair* pair, LongPoint picture_centre, LongPoint view_origin,
                        int32_t view_scale, const int32_t matrix[4]) {
  const double s = (view_scale > 0 ? view_scale : kOne) / 65536.0;
  double m[4];
  for (int i = 0; i < 4; ++i) m[i] = matrix[i] / 65536.0;
  fixed_xform_init(&pair->to_picture, coefficient(m[0] / s), coefficient(m[1] / s),
                   coefficient(m[2] / s), coefficient(m[3] / s), picture_centre.x, picture_centre.y,
                   view_origin.x, view_origin.y);
  fixed_xform_init(&pair->to_view, coefficient(m[0] * s), coefficient(m[2] * s),
                   coefficient(m[1] * s), coefficient(m[3] * s), view_origin.x, view_origin.y,
                   picture_centre.x, picture_centre.y);
}

void set_canvas_view_transform(canvas* c) {
  if (!c) return;
  set_view_transform(&c->view_transform, c->picture_centre, c->view_origin, c->view_scale,
                     c->view_matrix);
}

QDPoint fixed_point_to_int(LongPoint p) {
  return QDPoint{to_int(p.y), to_int(p.x)};
}

QDRect corners_to_rect(const RectCorners& k) {
  const int32_t xs[4] = {k.top_left.x, k.top_right.x, k.bottom_left.x, k.bottom_right.x};
  const int32_t ys[4] = {k.top_left.y, k.top_right.y, k.bottom_left.y, k.bottom_right.y};
  const int32_t min_x = *std::min_element(xs, xs + 4), max_x = *std::max_element(xs, xs + 4);
  const int32_t min_y = *std::min_element(ys, ys + 4), max_y = *std::max_element(ys, ys + 4);
  return QDRect{to_int(min_y), to_int(min_x), static_cast<int16_t>(to_int(max_y) + 1),
                static_cast<int16_t>(to_int(max_x) + 1)};
}

LongPoint view_point_to_picture(const ViewTransformPair& t, QDPoint p) {
  return map(t.to_picture, fixed_of(p));
}
LongPoint picture_point_to_view(const ViewTransformPair& t, QDPoint p) {
  return map(t.to_view, fixed_of(p));
}
LongPoint picture_fixed_to_view(const ViewTransformPair& t, LongPoint p) {
  return map(t.to_view, p);
}
LongPoint view_fixed_to_picture(const ViewTransformPair& t, LongPoint p) {
  return map(t.to_picture, p);
}
QDPoint picture_fixed_to_view_int(const ViewTransformPair& t, LongPoint p) {
  return fixed_point_to_int(map(t.to_view, p));
}
QDPoint view_fixed_to_picture_int(const ViewTransformPair& t, LongPoint p) {
  return fixed_point_to_int(map(t.to_picture, p));
}
QDPoint picture_int_to_view_int(const ViewTransformPair& t, QDPoint p) {
  return fixed_point_to_int(picture_point_to_view(t, p));
}
QDPoint view_int_to_picture_int(const ViewTransformPair& t, QDPoint p) {
  return fixed_point_to_int(view_point_to_picture(t, p));
}
DoublePoint picture_point_to_view_double(const ViewTransformPair& t, DoublePoint p) {
  fixed_xform_point_double(t.to_view, &p);
  return p;
}
RectCorners view_rect_corners_to_picture(const ViewTransformPair& t, const QDRect& r) {
  return corners_through(t.to_picture, r);
}
RectCorners picture_rect_corners_to_view(const ViewTransformPair& t, const QDRect& r) {
  return corners_through(t.to_view, r);
}
QDRect view_rect_to_picture(const ViewTransformPair& t, const QDRect& r) {
  return corners_to_rect(corners_through(t.to_picture, r));
}
QDRect picture_rect_to_view(const ViewTransformPair& t, const QDRect& r) {
  return corners_to_rect(corners_through(t.to_view, r));
}
QDRect view_band_to_picture(const ViewTransformPair& t, const QDRect& band) {
  QDRect r = view_rect_to_picture(t, band);
  r.top = int16_t(std::max(int32_t(INT16_MIN), r.top - 1));
  r.left = int16_t(std::max(int32_t(INT16_MIN), r.left - 1));
  return r;
}

QDPoint canvas_view_to_picture(const canvas* c, QDPoint view) {
  return view_int_to_picture_int(c->view_transform, view);
}
QDPoint canvas_picture_to_view(const canvas* c, QDPoint picture_point) {
  return picture_int_to_view_int(c->view_transform, picture_point);
}
LongPoint canvas_view_to_picture_fixed(const canvas* c, QDPoint view) {
  return view_point_to_picture(c->view_transform, view);
}
QDPoint canvas_picture_fixed_to_view(const canvas* c, LongPoint picture_point) {
  return picture_fixed_to_view_int(c->view_transform, picture_point);
}

void canvas_track_point(const canvas* c, QDPoint view, LongPoint* picture_out, QDPoint* view_out) {
  LongPoint p = canvas_view_to_picture_fixed(c, view);
  snap_tracked_point(c, &p);
  if (picture_out) *picture_out = p;
  if (view_out) *view_out = canvas_picture_fixed_to_view(c, p);
}

LongPoint canvas_view_fixed_to_picture_fixed(const canvas* c, LongPoint view) {
  return map(c->view_transform.to_picture, view);
}

LongPoint canvas_view_fixed_to_picture_precise(const canvas* c, LongPoint view) {
  DoublePoint p{double(view.x), double(view.y)};
  fixed_xform_point_double(c->view_transform.to_picture, &p);
  auto round = [](double v) {
    return static_cast<int32_t>(std::clamp(std::nearbyint(v), -2147483648.0, 2147483647.0));
  };
  return LongPoint{round(p.x), round(p.y)};
}

LongPoint canvas_picture_fixed_to_view_fixed(const canvas* c, LongPoint picture_point) {
  return picture_fixed_to_view(c->view_transform, picture_point);
}
LongPoint canvas_picture_point_to_view_fixed(const canvas* c, QDPoint picture_point) {
  return picture_point_to_view(c->view_transform, picture_point);
}
QDRect canvas_view_rect_to_picture(const canvas* c, const QDRect& view) {
  return view_rect_to_picture(c->view_transform, view);
}
QDRect canvas_picture_rect_to_view(const canvas* c, const QDRect* picture_rect) {
  return picture_rect_to_view(c->view_transform, picture_rect ? *picture_rect : whole_picture(c));
}
RectCorners canvas_picture_rect_corners(const canvas* c, const QDRect* picture_rect) {
  return picture_rect_corners_to_view(c->view_transform,
                                      picture_rect ? *picture_rect : whole_picture(c));
}
QDRect canvas_picture_rect_to_view_clipped(const canvas* c, const QDRect* picture_rect) {
  return qd_rect_intersect(corners_to_rect(canvas_picture_rect_corners(c, picture_rect)),
                           c->view_bounds);
}

void canvas_scale_point(const canvas* c, int16_t* a, int16_t* b) {
  auto scale = [c](int16_t v) {
    return static_cast<int16_t>((int64_t(v) * c->view_scale + 0x8000) >> 16);
  };
  if (a) *a = scale(*a);
  if (b) *b = scale(*b);
}

int32_t canvas_inverse_zoom(const canvas* c) {
  if (c->view_scale <= 0) return kOne;
  return static_cast<int32_t>(std::min<int64_t>((int64_t(1) << 32) / c->view_scale, INT32_MAX));
}

int32_t canvas_pixels_per_view_pixel(const canvas* c) {
  return c->view_scale >= kOne ? kOne : canvas_inverse_zoom(c);
}

QDPoint canvas_centred_picture_to_view(const canvas* c, LongPoint p) {
  const LongPoint centred{(p.x >> 8) - (c->width / 2) * 256, (p.y >> 8) - (c->height / 2) * 256};
  const LongPoint m = picture_fixed_to_view(c->view_transform, centred);
  const int32_t v = (m.y + (c->view_height / 2) * 256 + 128) >> 8;
  const int32_t h = (m.x + (c->view_width / 2) * 256 + 128) >> 8;
  return QDPoint{static_cast<int16_t>(v), static_cast<int16_t>(h)};
}

QDRect canvas_picture_rect_to_centred_view(const canvas* c, const QDRect* picture_rect) {
  const QDRect r = picture_rect ? *picture_rect : whole_picture(c);
  const QDPoint k[4] = {canvas_centred_picture_to_view(c, fixed_of(QDPoint{r.top, r.left})),
                        canvas_centred_picture_to_view(c, fixed_of(QDPoint{r.top, r.right})),
                        canvas_centred_picture_to_view(c, fixed_of(QDPoint{r.bottom, r.left})),
                        canvas_centred_picture_to_view(c, fixed_of(QDPoint{r.bottom, r.right}))};
  QDRect out{k[0].v, k[0].h, k[0].v, k[0].h};
  for (const QDPoint& q : k) {
    out.top = std::min(out.top, q.v);
    out.left = std::min(out.left, q.h);
    out.bottom = std::max(out.bottom, q.v);
    out.right = std::max(out.right, q.h);
  }
  return out;
}

void scroll_canvas_view(canvas* c, int32_t dh, int32_t dv, const IntRect* limits) {
  if (c == nullptr) return;
  const LongPoint to{int32_t(uint32_t(c->view_origin.x) + uint32_t(dh) * 65536u),
                     int32_t(uint32_t(c->view_origin.y) + uint32_t(dv) * 65536u)};
  LongPoint centre = view_fixed_to_picture(c->view_transform, to);
  if (limits != nullptr) {
    centre.x = std::clamp(centre.x, limits->left, std::max(limits->left, limits->right));
    centre.y = std::clamp(centre.y, limits->top, std::max(limits->top, limits->bottom));
  }
  c->picture_centre = centre;
  set_canvas_view_transform(c);
}

void centre_canvas_view(canvas* c) {
  if (c == nullptr) return;
  const LongPoint centre{c->width * 32768, c->height * 32768};
  const LongPoint at = picture_fixed_to_view(c->view_transform, centre);
  const int32_t dh = int32_t((int64_t(at.x) + 0x8000) >> 16) - c->view_width / 2;
  const int32_t dv = int32_t((int64_t(at.y) + 0x8000) >> 16) - c->view_height / 2;
  scroll_canvas_view(c, dh, dv, nullptr);
}

void set_canvas_view_scale(canvas* c, int32_t scale) {
  if (c == nullptr) return;
  c->view_scale = scale;
  set_canvas_view_transform(c);
}

int32_t canvas_fit_scale(const canvas* c) {
  if (c == nullptr) return 0x10000;
  if (c->width <= 0 || c->height <= 0 || c->view_width <= 0 || c->view_height <= 0)
    return c->view_scale;
  const int64_t across = (int64_t(c->view_width) << 16) / c->width;
  const int64_t down = (int64_t(c->view_height) << 16) / c->height;
  return int32_t(std::clamp<int64_t>(std::min(across, down), 1, INT32_MAX));
}

void straighten_canvas_view(canvas* c) {
  if (c == nullptr) return;
  c->rotation = 0;
  c->view_matrix[0] = c->view_matrix[3] = 0x10000;
  c->view_matrix[1] = c->view_matrix[2] = 0;
  set_canvas_view_transform(c);
}
