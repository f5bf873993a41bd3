#include <cairo.h>

#include <cstring>

#include "platform/toolbox/cg/context.h"

namespace bw::platform::cg {

void Context::AddArc(double cx, double cy, double radius, double from, double to, bool negative) {
  if (!IsValid()) return;
  if (negative)
    cairo_arc_negative(cr_, cx, cy, radius, from, to);
  else
    cairo_arc(cr_, cx, cy, radius, from, to);
}

void Context::DrawPremultipliedArgbBytes(const uint8_t* bytes, int32_t width, int32_t height,
                                         double x, double y, double dw, double dh) {
  if (!IsValid() || bytes == nullptr || width <= 0 || height <= 0 || dw <= 0 || dh <= 0) return;
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return;
  }
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // Cairo keeps a native-endian word per pixel; the caller's bytes are in
  // a fixed order, so each pixel is assembled explicitly.
  for (int32_t row = 0; row < height; ++row) {
    const uint8_t* in = bytes + static_cast<size_t>(row) * static_cast<size_t>(width) * 4;
    unsigned char* out = data + static_cast<ptrdiff_t>(row) * stride;
    for (int32_t col = 0; col < width; ++col, in += 4) {
      const uint32_t word =
          uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | uint32_t(in[3]);
      std::memcpy(out + static_cast<ptrdiff_t>(col) * 4, &word, 4);
    }
  }
  cairo_surface_mark_dirty(image);
  cairo_save(cr_);
  cairo_translate(cr_, x, y);
  cairo_scale(cr_, dw / width, dh / height);
  cairo_set_source_surface(cr_, image, 0, 0);
  cairo_paint(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(image);
}

}  // namespace bw::platform::cg
