// The context's shadowed fills and scaled, translucent copies.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/cg/context.h"

namespace bw::platform::cg {

namespace context_effects_detail {

// One box pass of `radius` along rows (horizontal) or columns of an A8
// image, edges counted as transparent.
void box_pass(unsigned char* data, int stride, int width, int height, int radius, bool horizontal,
              std::vector<unsigned char>& line) {
  const int length = horizontal ? width : height;
  const int lines = horizontal ? height : width;
  const int window = 2 * radius + 1;
  line.resize(size_t(length));
  for (int l = 0; l < lines; ++l) {
    const auto at = [&](int i) -> unsigned char& {
      return horizontal ? data[ptrdiff_t(l) * stride + i] : data[ptrdiff_t(i) * stride + l];
    };
    for (int i = 0; i < length; ++i) line[size_t(i)] = at(i);
    int sum = 0;
    for (int i = 0; i <= radius && i < length; ++i) sum += line[size_t(i)];
    for (int i = 0; i < length; ++i) {
      at(i) = static_cast<unsigned char>((sum + window / 2) / window);
      const int in = i + radius + 1, out = i - radius;
      if (in < length) sum += line[size_t(in)];
      if (out >= 0) sum -= line[size_t(out)];
    }
  }
}

}  // namespace context_effects_detail

void Context::AddPath(const Path& path) {
  if (IsValid()) append_path(cr_, path);
}

void Context::FillPathWithShadow(const ColorComponents& fill, double dx, double dy, double blur,
                                 const ColorComponents& shadow) {
  if (!IsValid()) return;
  cairo_path_t* path = cairo_copy_path(cr_);
  cairo_matrix_t matrix;
  cairo_get_matrix(cr_, &matrix);
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width_, height_);
  if (cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
    cairo_t* m = cairo_create(mask);
    cairo_set_matrix(m, &matrix);
    cairo_append_path(m, path);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_fill(m);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    const int radius = std::max(0, static_cast<int>(std::lround(blur / 2)));
    if (radius > 0) {
      unsigned char* data = cairo_image_surface_get_data(mask);
      const int stride = cairo_image_surface_get_stride(mask);
      std::vector<unsigned char> line;
      for (int pass = 0; pass < 3; ++pass) {
        context_effects_detail::box_pass(data, stride, width_, height_, radius, true, line);
        context_effects_detail::box_pass(data, stride, width_, height_, radius, false, line);
      }
    }
    cairo_surface_mark_dirty(mask);
    cairo_save(cr_);
    cairo_identity_matrix(cr_);
    cairo_set_source_rgba(cr_, shadow.red, shadow.green, shadow.blue, shadow.alpha);
    cairo_mask_surface(cr_, mask, dx, dy);
    cairo_restore(cr_);
  }
  cairo_surface_destroy(mask);
  cairo_new_path(cr_);
  cairo_append_path(cr_, path);
  cairo_path_destroy(path);
  FillPath(fill);
}

void Context::DrawContextInRect(const Context& source, double x, double y, double width,
                                double height, double alpha) {
  if (!IsValid() || !source.IsValid() || width <= 0 || height <= 0) return;
  cairo_surface_flush(source.surface_);
  cairo_save(cr_);
  cairo_new_path(cr_);
  cairo_translate(cr_, x, y);
  cairo_scale(cr_, width / source.width_, height / source.height_);
  cairo_set_source_surface(cr_, source.surface_, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
  cairo_rectangle(cr_, 0, 0, source.width_, source.height_);
  cairo_clip(cr_);
  cairo_paint_with_alpha(cr_, std::clamp(alpha, 0.0, 1.0));
  cairo_restore(cr_);
}

}  // namespace bw::platform::cg
