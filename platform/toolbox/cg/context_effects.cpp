// The context's shadowed fills and scaled, translucent copies.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/toolbox/cg/context.h"

namespace bw::platform::cg {

namespace context_effects_detail {

// A box's mean by a fixed-point reciprocal (no division per pixel); exact
// for a full box of 255.
struct BoxMean {
  explicit BoxMean(int window) : mul(65536u / unsigned(window)) {}
  unsigned char operator()(int sum) const {
    return static_cast<unsigned char>(std::min(255u, (unsigned(sum) * mul + 32768u) >> 16));
  }
  unsigned mul;
};

// One box pass of `radius` along the rows of an A8 image, edges counted as
// transparent.
void box_pass_rows(unsigned char* data, int stride, int width, int height, int radius,
                   std::vector<unsigned char>& line) {
  const BoxMean mean(2 * radius + 1);
  line.resize(size_t(width));
  for (int y = 0; y < height; ++y) {
    unsigned char* row = data + ptrdiff_t(y) * stride;
    std::copy(row, row + width, line.begin());
    int sum = 0;
    for (int i = 0; i <= radius && i < width; ++i) sum += line[size_t(i)];
    for (int x = 0; x < width; ++x) {
      row[x] = mean(sum);
      const int in = x + radius + 1, out = x - radius;
      if (in < width) sum += line[size_t(in)];
      if (out >= 0) sum -= line[size_t(out)];
    }
  }
}

// The same down the columns, a whole row of running sums at a time so the
// image is read in memory order.
void box_pass_columns(unsigned char* data, int stride, int width, int height, int radius,
                      std::vector<unsigned char>& copy, std::vector<int>& sums) {
  const BoxMean mean(2 * radius + 1);
  copy.assign(data, data + ptrdiff_t(height) * stride);
  sums.assign(size_t(width), 0);
  const auto add = [&](int y, int sign) {
    const unsigned char* row = copy.data() + ptrdiff_t(y) * stride;
    for (int x = 0; x < width; ++x) sums[size_t(x)] += sign * row[x];
  };
  for (int y = 0; y <= radius && y < height; ++y) add(y, 1);
  for (int y = 0; y < height; ++y) {
    unsigned char* row = data + ptrdiff_t(y) * stride;
    for (int x = 0; x < width; ++x) row[x] = mean(sums[size_t(x)]);
    if (y + radius + 1 < height) add(y + radius + 1, 1);
    if (y - radius >= 0) add(y - radius, -1);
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
      std::vector<unsigned char> line, copy;
      std::vector<int> sums;
      for (int pass = 0; pass < 3; ++pass) {
        context_effects_detail::box_pass_rows(data, stride, width_, height_, radius, line);
        context_effects_detail::box_pass_columns(data, stride, width_, height_, radius, copy, sums);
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
