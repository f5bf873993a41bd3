// Turns, elliptic clips and radial blends of the drawing context.
#include <cairo.h>

#include "platform/toolbox/cg/context.h"

namespace bw::platform::cg {

void Context::Rotate(double radians) {
  if (IsValid()) cairo_rotate(cr_, radians);
}

void Context::ClipToEllipseInRect(double x, double y, double width, double height) {
  if (!IsValid()) return;
  cairo_new_path(cr_);
  if (width > 0 && height > 0) {
    cairo_save(cr_);
    cairo_translate(cr_, x + width / 2, y + height / 2);
    cairo_scale(cr_, width / 2, height / 2);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * 3.14159265358979323846);
    cairo_restore(cr_);
  }
  // An empty rectangle clips everything away.
  cairo_clip(cr_);
}

void Context::DrawRadialGradient(const ColorComponents& from, const ColorComponents& to, double x0,
                                 double y0, double r0, double x1, double y1, double r1) {
  if (!IsValid()) return;
  cairo_pattern_t* blend = cairo_pattern_create_radial(x0, y0, r0, x1, y1, r1);
  if (cairo_pattern_status(blend) == CAIRO_STATUS_SUCCESS) {
    cairo_pattern_add_color_stop_rgba(blend, 0, from.red, from.green, from.blue, from.alpha);
    cairo_pattern_add_color_stop_rgba(blend, 1, to.red, to.green, to.blue, to.alpha);
    cairo_pattern_set_extend(blend, CAIRO_EXTEND_NONE);
    cairo_save(cr_);
    cairo_set_source(cr_, blend);
    cairo_paint(cr_);
    cairo_restore(cr_);
  }
  cairo_pattern_destroy(blend);
}

}  // namespace bw::platform::cg
