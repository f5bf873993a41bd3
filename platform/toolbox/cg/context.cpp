#include "platform/toolbox/cg/context.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace bw::platform::cg {

Context::Context(int32_t width, int32_t height) : width_(width), height_(height) {
  if (width <= 0 || height <= 0) return;
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return;
  cr_ = cairo_create(surface_);
  cairo_set_line_width(cr_, 1);
}

Context::Context(uint32_t* opaque_pixels, int32_t width, int32_t height, int32_t row_bytes)
    : width_(width), height_(height), opaque_(true) {
  if (opaque_pixels == nullptr || width <= 0 || height <= 0 ||
      int64_t(row_bytes) < int64_t(cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width)))
    return;
  surface_ = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(opaque_pixels),
                                                 CAIRO_FORMAT_RGB24, width, height, row_bytes);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) return;
  cr_ = cairo_create(surface_);
  cairo_set_line_width(cr_, 1);
}

void Context::MarkPixelsChanged() {
  if (IsValid()) cairo_surface_mark_dirty(surface_);
}

Context::~Context() {
  if (cr_ != nullptr) cairo_destroy(cr_);
  if (surface_ != nullptr) cairo_surface_destroy(surface_);
}

bool Context::IsValid() const {
  return cr_ != nullptr && cairo_status(cr_) == CAIRO_STATUS_SUCCESS;
}

uint32_t Context::PixelAt(int32_t x, int32_t y) const {
  if (!IsValid() || x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  uint32_t pixel = 0;
  const unsigned char* p =
      data + static_cast<ptrdiff_t>(y) * stride + static_cast<ptrdiff_t>(x) * 4;
  pixel = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  if (opaque_) return 0xFF000000u | (pixel & 0xFFFFFFu);
  const uint32_t a = pixel >> 24;
  if (a == 0) return 0;
  if (a == 255) return pixel;
  // Rounded back from the premultiplied bytes.
  const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return a << 24 | un((pixel >> 16) & 0xFF) << 16 | un((pixel >> 8) & 0xFF) << 8 | un(pixel & 0xFF);
}

const uint32_t* Context::Pixels(int32_t* row_bytes) const {
  if (!IsValid()) return nullptr;
  cairo_surface_flush(surface_);
  if (row_bytes != nullptr) *row_bytes = cairo_image_surface_get_stride(surface_);
  return reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(surface_));
}

uint32_t* Context::PixelsToWrite(int32_t* row_bytes) {
  if (!IsValid()) return nullptr;
  cairo_surface_flush(surface_);
  if (row_bytes != nullptr) *row_bytes = cairo_image_surface_get_stride(surface_);
  return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface_));
}

void Context::SaveState() {
  saved_colours_.emplace_back(fill_, stroke_);
  if (IsValid()) cairo_save(cr_);
}
void Context::RestoreState() {
  if (!saved_colours_.empty()) {
    fill_ = saved_colours_.back().first;
    stroke_ = saved_colours_.back().second;
    saved_colours_.pop_back();
  }
  if (IsValid()) cairo_restore(cr_);
}
void Context::SetRGBFillColor(double red, double green, double blue, double alpha) {
  fill_ = {red, green, blue, alpha};
}
void Context::SetRGBStrokeColor(double red, double green, double blue, double alpha) {
  stroke_ = {red, green, blue, alpha};
}

void Context::Record(RecordedOperation::Kind kind, double x, double y, double width, double height,
                     const ColorComponents& color, double line_width) {
  if (!recording_ || !IsValid()) return;
  double x0 = x, y0 = y, x1 = x + width, y1 = y + height;
  cairo_user_to_device(cr_, &x0, &y0);
  cairo_user_to_device(cr_, &x1, &y1);
  operations_.push_back({kind, std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0),
                         std::abs(y1 - y0), color, line_width});
}

void Context::FillRect(double x, double y, double width, double height) {
  if (!IsValid()) return;
  Record(RecordedOperation::kFillRect, x, y, width, height, fill_, 0);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_set_source_rgba(cr_, fill_.red, fill_.green, fill_.blue, fill_.alpha);
  cairo_fill(cr_);
}

void Context::StrokeRect(double x, double y, double width, double height, double line_width) {
  if (!IsValid()) return;
  Record(RecordedOperation::kStrokeRect, x, y, width, height, stroke_, line_width);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_set_source_rgba(cr_, stroke_.red, stroke_.green, stroke_.blue, stroke_.alpha);
  cairo_set_line_width(cr_, line_width);
  cairo_stroke(cr_);
}
void Context::Translate(double x, double y) {
  if (IsValid()) cairo_translate(cr_, x, y);
}
void Context::Scale(double x, double y) {
  if (IsValid()) cairo_scale(cr_, x, y);
}
void Context::ClipToRect(double x, double y, double width, double height) {
  if (!IsValid()) return;
  cairo_new_path(cr_);
  cairo_rectangle(cr_, x, y, width, height);
  cairo_clip(cr_);
}

void Context::MoveTo(double x, double y) {
  if (IsValid()) cairo_move_to(cr_, x, y);
}
void Context::LineTo(double x, double y) {
  if (IsValid()) cairo_line_to(cr_, x, y);
}
void Context::CurveTo(double c1x, double c1y, double c2x, double c2y, double x, double y) {
  if (IsValid()) cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x, y);
}
void Context::AddRect(double x, double y, double width, double height) {
  if (IsValid()) cairo_rectangle(cr_, x, y, width, height);
}
void Context::ClosePath() {
  if (IsValid()) cairo_close_path(cr_);
}

void Context::AddArcToPoint(double x1, double y1, double x2, double y2, double radius) {
  if (!IsValid()) return;
  double x0 = x1, y0 = y1;
  if (cairo_has_current_point(cr_)) cairo_get_current_point(cr_, &x0, &y0);
  const double ax = x0 - x1, ay = y0 - y1, bx = x2 - x1, by = y2 - y1;
  const double la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  const double cross = ax * by - ay * bx;
  if (la == 0 || lb == 0 || radius <= 0 || std::fabs(cross) < 1e-12 * la * lb) {
    cairo_line_to(cr_, x1, y1);
    return;
  }
  const double ux = ax / la, uy = ay / la, vx = bx / lb, vy = by / lb;
  const double angle = std::acos(std::clamp(ux * vx + uy * vy, -1.0, 1.0));
  const double tangent = radius / std::tan(angle / 2);
  const double t1x = x1 + ux * tangent, t1y = y1 + uy * tangent;
  const double t2x = x1 + vx * tangent, t2y = y1 + vy * tangent;
  const double bisx = ux + vx, bisy = uy + vy, bisl = std::hypot(bisx, bisy);
  const double centre = radius / std::sin(angle / 2);
  const double cx = x1 + bisx / bisl * centre, cy = y1 + bisy / bisl * centre;
  cairo_line_to(cr_, t1x, t1y);
  const double a1 = std::atan2(t1y - cy, t1x - cx), a2 = std::atan2(t2y - cy, t2x - cx);
  // The turn from the first line to the second sets the arc's direction.
  if (cross < 0)
    cairo_arc(cr_, cx, cy, radius, a1, a2);
  else
    cairo_arc_negative(cr_, cx, cy, radius, a1, a2);
}

std::vector<PathElement> Context::CopyPath() const {
  std::vector<PathElement> elements;
  if (!IsValid()) return elements;
  cairo_path_t* path = cairo_copy_path(cr_);
  for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
    const cairo_path_data_t* data = &path->data[i];
    PathElement element{PathElement::kClose, {}};
    switch (data->header.type) {
      case CAIRO_PATH_MOVE_TO:
        element.kind = PathElement::kMoveTo;
        break;
      case CAIRO_PATH_LINE_TO:
        element.kind = PathElement::kLineTo;
        break;
      case CAIRO_PATH_CURVE_TO:
        element.kind = PathElement::kCurveTo;
        break;
      case CAIRO_PATH_CLOSE_PATH:
        element.kind = PathElement::kClose;
        break;
    }
    for (int j = 1; j < data->header.length; ++j) {
      element.points.push_back(data[j].point.x);
      element.points.push_back(data[j].point.y);
    }
    elements.push_back(std::move(element));
  }
  cairo_path_destroy(path);
  return elements;
}

void Context::FillPath(const ColorComponents& color) {
  if (!IsValid()) return;
  cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
  cairo_fill(cr_);
}

void Context::Clear() {
  if (!IsValid()) return;
  cairo_save(cr_);
  cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_new_path(cr_);
}

void Context::FillPathKeeping(const ColorComponents& color) {
  if (!IsValid()) return;
  cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
  cairo_fill_preserve(cr_);
}

void Context::AddEllipseInRect(double x, double y, double width, double height) {
  if (!IsValid() || width <= 0 || height <= 0) return;
  cairo_save(cr_);
  cairo_translate(cr_, x + width / 2, y + height / 2);
  cairo_scale(cr_, width / 2, height / 2);
  cairo_new_sub_path(cr_);
  cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
  cairo_close_path(cr_);
  cairo_restore(cr_);
}

void Context::StrokePath(const ColorComponents& color, double line_width, bool keep) {
  if (!IsValid()) return;
  cairo_set_source_rgba(cr_, color.red, color.green, color.blue, color.alpha);
  cairo_set_line_width(cr_, line_width);
  if (keep)
    cairo_stroke_preserve(cr_);
  else
    cairo_stroke(cr_);
}

void Context::SetLineDash(double phase, const std::vector<double>& lengths) {
  if (!IsValid()) return;
  cairo_set_dash(cr_, lengths.data(), int(lengths.size()), phase);
}

void Context::DrawLinearGradient(const ColorComponents& from, const ColorComponents& to, double x0,
                                 double y0, double x1, double y1) {
  if (!IsValid()) return;
  cairo_pattern_t* pattern = cairo_pattern_create_linear(x0, y0, x1, y1);
  cairo_pattern_add_color_stop_rgba(pattern, 0, from.red, from.green, from.blue, from.alpha);
  cairo_pattern_add_color_stop_rgba(pattern, 1, to.red, to.green, to.blue, to.alpha);
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
  cairo_save(cr_);
  cairo_set_source(cr_, pattern);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_pattern_destroy(pattern);
}

bool Context::CopyPixelsFrom(const Context& source) {
  if (!IsValid() || !source.IsValid() || &source == this || width_ != source.width_ ||
      height_ != source.height_ || opaque_ != source.opaque_)
    return false;
  cairo_surface_flush(source.surface_);
  cairo_surface_flush(surface_);
  const int from_stride = cairo_image_surface_get_stride(source.surface_);
  const int to_stride = cairo_image_surface_get_stride(surface_);
  const unsigned char* from = cairo_image_surface_get_data(source.surface_);
  unsigned char* to = cairo_image_surface_get_data(surface_);
  for (int32_t y = 0; y < height_; ++y)
    std::memcpy(to + ptrdiff_t(y) * to_stride, from + ptrdiff_t(y) * from_stride,
                size_t(width_) * 4);
  cairo_surface_mark_dirty(surface_);
  return true;
}

void Context::DrawContextRect(const Context& source, double sx, double sy, double dx, double dy,
                              double width, double height) {
  if (!IsValid() || !source.IsValid()) return;
  cairo_surface_flush(source.surface_);
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, dx, dy, width, height);
  cairo_set_source_surface(cr_, source.surface_, dx - sx, dy - sy);
  cairo_fill(cr_);
  cairo_restore(cr_);
}

}  // namespace bw::platform::cg
