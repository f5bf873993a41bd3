// Pictures in and out of the drawing context: drawing an unpremultiplied
// image and copying the context back into one, and clipping to a path.
#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/toolbox/cg/context.h"

namespace bw::platform::cg {

// Cairo keeps premultiplied native-endian words; the image's words are
// unpremultiplied, so each pixel is converted (rounded) on the way in.
cairo_surface_t* premultiplied_surface(const ArgbImage& image) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    return nullptr;
  }
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int32_t y = 0; y < image.height; ++y) {
    unsigned char* out = data + static_cast<ptrdiff_t>(y) * stride;
    for (int32_t x = 0; x < image.width; ++x) {
      const uint32_t p = image.At(x, y);
      const uint32_t a = p >> 24;
      const auto pre = [a](uint32_t c) { return (c * a + 127) / 255; };
      const uint32_t word =
          a << 24 | pre((p >> 16) & 0xFF) << 16 | pre((p >> 8) & 0xFF) << 8 | pre(p & 0xFF);
      std::memcpy(out + static_cast<ptrdiff_t>(x) * 4, &word, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

void Context::ClipToPath() {
  if (!IsValid()) return;
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr_);
}

void Context::DrawImage(const ArgbImage& image, double x, double y, double width, double height) {
  if (!IsValid() || image.IsEmpty() || !(width > 0) || !(height > 0)) return;
  if (recording_) {
    Record(RecordedOperation::kDrawImage, x, y, width, height, ColorComponents{}, 0);
    operations_.back().x2 = image.width;
    operations_.back().y2 = image.height;
  }
  cairo_surface_t* surface = premultiplied_surface(image);
  if (surface == nullptr) return;
  cairo_save(cr_);
  cairo_translate(cr_, x, y + height);
  cairo_scale(cr_, width / image.width, -height / image.height);
  cairo_new_path(cr_);
  cairo_rectangle(cr_, 0, 0, image.width, image.height);
  cairo_set_source_surface(cr_, surface, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_BILINEAR);
  // The rectangle bounds the picture; padding keeps a scaled picture's
  // edges from fading into the transparent outside.
  cairo_pattern_set_extend(cairo_get_source(cr_), CAIRO_EXTEND_PAD);
  cairo_fill(cr_);
  cairo_restore(cr_);
  cairo_surface_destroy(surface);
}

ArgbImage Context::CopyImage() const {
  int32_t row_bytes = 0;
  const uint32_t* words = Pixels(&row_bytes);
  if (words == nullptr) return ArgbImage{};
  ArgbImage image = MakeArgbImage(width_, height_);
  const auto* base = reinterpret_cast<const unsigned char*>(words);
  for (int32_t y = 0; y < height_; ++y) {
    const unsigned char* row = base + static_cast<ptrdiff_t>(y) * row_bytes;
    for (int32_t x = 0; x < width_; ++x) {
      uint32_t p = 0;
      std::memcpy(&p, row + static_cast<ptrdiff_t>(x) * 4, 4);
      if (opaque_) p |= 0xFF000000u;
      const uint32_t a = p >> 24;
      const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
      image.pixels[size_t(y) * size_t(width_) + size_t(x)] =
          a == 0 ? 0
                 : a << 24 | un((p >> 16) & 0xFF) << 16 | un((p >> 8) & 0xFF) << 8 | un(p & 0xFF);
    }
  }
  return image;
}

}  // namespace bw::platform::cg
