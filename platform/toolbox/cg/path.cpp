#include "platform/toolbox/cg/path.h"

#include <cairo.h>

#include "platform/toolbox/cg/context.h"

#include <algorithm>
#include <cmath>

namespace bw::platform::cg {

namespace path_detail {

void append_shape(cairo_t* cr, const Path::Shape& shape) {
  const CGRect& r = shape.rect;
  if (shape.kind == Path::Shape::kRect) {
    cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    return;
  }
  // A degenerate ellipse covers nothing (and a zero scale would break the
  // context's matrix).
  if (r.size.width <= 0 || r.size.height <= 0) return;
  cairo_save(cr);
  cairo_translate(cr, r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2);
  cairo_scale(cr, r.size.width / 2, r.size.height / 2);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr);
  cairo_restore(cr);
}

}  // namespace path_detail

void append_path(cairo_t* cr, const Path& path) {
  for (const Path::Shape& shape : path.Shapes()) path_detail::append_shape(cr, shape);
}

void Path::AddRect(const CGRect& rect) {
  shapes_.push_back({Shape::kRect, rect});
}

void Path::AddEllipseInRect(const CGRect& rect) {
  shapes_.push_back({Shape::kEllipse, rect});
}

bool Path::ContainsPoint(double x, double y) const {
  if (shapes_.empty()) return false;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(surface);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  append_path(cr, *this);
  const bool inside = cairo_in_fill(cr, x, y) != 0;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return inside;
}

CGRect Path::BoundingBox() const {
  if (shapes_.empty()) return {};
  double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (const Shape& s : shapes_) {
    x0 = std::min(x0, s.rect.origin.x);
    y0 = std::min(y0, s.rect.origin.y);
    x1 = std::max(x1, s.rect.origin.x + s.rect.size.width);
    y1 = std::max(y1, s.rect.origin.y + s.rect.size.height);
  }
  return {{x0, y0}, {x1 - x0, y1 - y0}};
}

}  // namespace bw::platform::cg
