#include "platform/toolbox/cg/argb_image.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace bw::platform::cg {

namespace {

// Premultiplied components in 0..1, the form the effects compute in.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

Rgba premultiplied(uint32_t pixel) {
  const float a = float(pixel >> 24) / 255.0f;
  return {float((pixel >> 16) & 0xFF) / 255.0f * a, float((pixel >> 8) & 0xFF) / 255.0f * a,
          float(pixel & 0xFF) / 255.0f * a, a};
}

uint32_t to_byte(float v) {
  // Rounded half up; the value is never negative here.
  return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

uint32_t unpremultiplied(const Rgba& p) {
  const uint32_t a = to_byte(p.a);
  if (a == 0) return 0;
  const float inv = 1.0f / p.a;
  return a << 24 | to_byte(p.r * inv) << 16 | to_byte(p.g * inv) << 8 | to_byte(p.b * inv);
}

// cairo's ARGB32 words hold premultiplied colour.
uint32_t to_cairo(uint32_t pixel) {
  const uint32_t a = pixel >> 24;
  if (a == 255) return pixel;
  const auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return a << 24 | mul((pixel >> 16) & 0xFF) << 16 | mul((pixel >> 8) & 0xFF) << 8 |
         mul(pixel & 0xFF);
}

uint32_t from_cairo(uint32_t pixel) {
  const uint32_t a = pixel >> 24;
  if (a == 0) return 0;
  if (a == 255) return pixel;
  const auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
  return a << 24 | un((pixel >> 16) & 0xFF) << 16 | un((pixel >> 8) & 0xFF) << 8 | un(pixel & 0xFF);
}

cairo_surface_t* cairo_surface_of(const ArgbImage& image) {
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
    auto* row = reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride);
    for (int32_t x = 0; x < image.width; ++x) row[x] = to_cairo(image.At(x, y));
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

// The Gaussian's taps from -reach to reach, summing to one.
std::vector<float> gaussian_taps(double sigma, int32_t reach) {
  std::vector<float> taps(size_t(2 * reach + 1));
  double sum = 0;
  for (int32_t i = 0; i <= 2 * reach; ++i) {
    const auto k = double(i - reach);
    const double w = std::exp(-k * k / (2.0 * sigma * sigma));
    taps[size_t(i)] = float(w);
    sum += w;
  }
  for (float& t : taps) t = float(double(t) / sum);
  return taps;
}

// The glow's colour is one colour throughout, scaled by each pixel's
// brightness, so the blur carries two channels: the premultiplied
// brightness and the alpha.
struct Glow2 {
  float value = 0, a = 0;
};

// One blur pass along x or y of a plane over the rows [firstRow, lastRow);
// the taps that would fall outside the plane are left out (it is
// transparent there). Whole rows are summed tap by tap, so the sums of
// neighbouring pixels run side by side.
void blur_pass(const std::vector<Glow2>& in, std::vector<Glow2>& out, int32_t width, int32_t height,
               const std::vector<float>& taps, bool along_x, int32_t firstRow, int32_t lastRow) {
  const int32_t reach = int32_t(taps.size() / 2);
  std::fill(out.begin(), out.end(), Glow2{});
  for (int32_t y = firstRow; y < lastRow; ++y) {
    Glow2* row = &out[size_t(y) * size_t(width)];
    for (int32_t i = 0; i <= 2 * reach; ++i) {
      const int32_t k = i - reach;
      const float t = taps[size_t(i)];
      if (along_x) {
        const Glow2* from = &in[size_t(y) * size_t(width)];
        const int32_t x0 = std::max(0, -k), x1 = std::min(width, width - k);
        for (int32_t x = x0; x < x1; ++x) {
          row[x].value += from[x + k].value * t;
          row[x].a += from[x + k].a * t;
        }
      } else {
        const int32_t sy = y + k;
        if (sy < 0 || sy >= height) continue;
        const Glow2* from = &in[size_t(sy) * size_t(width)];
        for (int32_t x = 0; x < width; ++x) {
          row[x].value += from[x].value * t;
          row[x].a += from[x].a * t;
        }
      }
    }
  }
}

}  // namespace

ArgbImage MakeArgbImage(int32_t width, int32_t height) {
  ArgbImage image;
  if (width < 1 || height < 1) return image;
  image.width = width;
  image.height = height;
  image.pixels.assign(size_t(width) * size_t(height), 0);
  return image;
}

std::vector<uint32_t> PixelsOverWhite(const ArgbImage& image) {
  std::vector<uint32_t> out(image.pixels.size());
  for (size_t i = 0; i < out.size(); ++i) {
    const uint32_t p = image.pixels[i];
    const uint32_t a = p >> 24;
    uint32_t rgb = 0;
    for (int shift = 0; shift <= 16; shift += 8)
      rgb |= ((((p >> shift) & 0xFF) * a + 255 * (255 - a) + 127) / 255) << shift;
    out[i] = rgb;
  }
  return out;
}

ArgbImage CropArgbImage(const ArgbImage& image, int32_t x, int32_t y, int32_t width,
                        int32_t height) {
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(int64_t(x) + width, image.width);
  const int64_t bottom = std::min<int64_t>(int64_t(y) + height, image.height);
  if (image.IsEmpty() || right <= left || bottom <= top) return {};
  ArgbImage cut = MakeArgbImage(int32_t(right - left), int32_t(bottom - top));
  for (int32_t row = 0; row < cut.height; ++row) {
    const uint32_t* from = &image.pixels[size_t(top + row) * size_t(image.width) + size_t(left)];
    std::copy(from, from + cut.width, &cut.pixels[size_t(row) * size_t(cut.width)]);
  }
  return cut;
}

ArgbImage GlowImage(const ArgbImage& image, double red, double green, double blue, double scale,
                    double radius) {
  if (image.IsEmpty() || !(scale > 0) || !(radius >= 0)) return {};
  const int32_t sw = std::max<int32_t>(1, int32_t(std::ceil(image.width * scale)));
  const int32_t sh = std::max<int32_t>(1, int32_t(std::ceil(image.height * scale)));
  const int32_t reach = int32_t(std::ceil(3.0 * radius));
  const int32_t width = sw + 2 * reach;
  const int32_t height = sh + 2 * reach;

  // Premultiplied luminance and alpha of the picture.
  std::vector<Glow2> mono(image.pixels.size());
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgba p = premultiplied(image.pixels[i]);
    mono[i] = {0.2125f * p.r + 0.7154f * p.g + 0.0721f * p.b, p.a};
  }

  std::vector<Glow2> plane(size_t(width) * size_t(height));
  const auto sample = [&](int32_t sx, int32_t sy) -> Glow2 {
    if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) return {};
    return mono[size_t(sy) * size_t(image.width) + size_t(sx)];
  };
  const float inv_scale = float(1.0 / scale);
  for (int32_t y = 0; y < sh; ++y) {
    const float v = (float(y) + 0.5f) * inv_scale - 0.5f;
    const int32_t y0 = int32_t(std::floor(v));
    const float fy = v - float(y0);
    for (int32_t x = 0; x < sw; ++x) {
      const float u = (float(x) + 0.5f) * inv_scale - 0.5f;
      const int32_t x0 = int32_t(std::floor(u));
      const float fx = u - float(x0);
      const Glow2 a = sample(x0, y0), b = sample(x0 + 1, y0);
      const Glow2 c = sample(x0, y0 + 1), d = sample(x0 + 1, y0 + 1);
      const auto mix = [&](float pa, float pb, float pc, float pd) {
        return (pa * (1 - fx) + pb * fx) * (1 - fy) + (pc * (1 - fx) + pd * fx) * fy;
      };
      Glow2 s{mix(a.value, b.value, c.value, d.value), mix(a.a, b.a, c.a, d.a)};
      // The power 0.5 works on the colour itself, not on the premultiplied
      // form: sqrt(colour x luminance) = sqrt(colour) x sqrt(luminance).
      s.value = s.a > 0 ? std::sqrt(std::max(0.0f, s.value / s.a)) * s.a : 0.0f;
      plane[size_t(y + reach) * size_t(width) + size_t(x + reach)] = s;
    }
  }

  if (reach > 0) {
    const std::vector<float> taps = gaussian_taps(radius, reach);
    std::vector<Glow2> pass(plane.size());
    // Rows outside the shape are empty before the vertical pass.
    blur_pass(plane, pass, width, height, taps, true, reach, reach + sh);
    blur_pass(pass, plane, width, height, taps, false, 0, height);
  }

  const float tint[3] = {std::sqrt(float(std::max(0.0, red))),
                         std::sqrt(float(std::max(0.0, green))),
                         std::sqrt(float(std::max(0.0, blue)))};
  ArgbImage glow = MakeArgbImage(width, height);
  for (size_t i = 0; i < plane.size(); ++i) {
    const Glow2& g = plane[i];
    glow.pixels[i] =
        unpremultiplied({g.value * tint[0], g.value * tint[1], g.value * tint[2], g.a});
  }
  return glow;
}

ArgbImage AlphaScaledImage(const ArgbImage& image, double alpha) {
  if (image.IsEmpty()) return {};
  const double factor = std::clamp(std::isnan(alpha) ? 0.0 : alpha, 0.0, 1.0);
  ArgbImage out = image;
  for (uint32_t& p : out.pixels) {
    const auto a = uint32_t(std::lround(double(p >> 24) * factor));
    p = a == 0 ? 0 : (a << 24 | (p & 0x00FFFFFFu));
  }
  return out;
}

ArgbImage ColorBiasedImage(const ArgbImage& image, double red, double green, double blue) {
  if (image.IsEmpty()) return {};
  const auto bias = [](double v) {
    return int32_t(std::lround(std::clamp(std::isnan(v) ? 0.0 : v, 0.0, 1.0) * 255.0));
  };
  const int32_t br = bias(red), bg = bias(green), bb = bias(blue);
  ArgbImage out = image;
  for (uint32_t& p : out.pixels) {
    if ((p >> 24) == 0) continue;
    const auto add = [](uint32_t c, int32_t b) {
      return uint32_t(std::min<int32_t>(255, int32_t(c) + b));
    };
    p = (p & 0xFF000000u) | add((p >> 16) & 0xFF, br) << 16 | add((p >> 8) & 0xFF, bg) << 8 |
        add(p & 0xFF, bb);
  }
  return out;
}

void DrawArgbImageOver(ArgbImage& base, const ArgbImage& overlay, double x, double y, double width,
                       double height, double alpha) {
  if (base.IsEmpty() || overlay.IsEmpty() || !(width > 0) || !(height > 0)) return;
  cairo_surface_t* target = cairo_surface_of(base);
  cairo_surface_t* source = cairo_surface_of(overlay);
  if (target != nullptr && source != nullptr) {
    cairo_t* cr = cairo_create(target);
    cairo_translate(cr, x, y);
    cairo_scale(cr, width / overlay.width, height / overlay.height);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr, std::clamp(std::isnan(alpha) ? 0.0 : alpha, 0.0, 1.0));
    cairo_destroy(cr);
    cairo_surface_flush(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int32_t row = 0; row < base.height; ++row) {
      const auto* line = reinterpret_cast<const uint32_t*>(data + ptrdiff_t(row) * stride);
      for (int32_t col = 0; col < base.width; ++col)
        base.pixels[size_t(row) * size_t(base.width) + size_t(col)] = from_cairo(line[col]);
    }
  }
  if (source != nullptr) cairo_surface_destroy(source);
  if (target != nullptr) cairo_surface_destroy(target);
}

}  // namespace bw::platform::cg
