#include "BrushEngine/dabs/DabPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"

namespace {

struct Outline {
  outline_map map;
  double radius = 0.0;
};

// Where a pixel lies relative to one outline.
struct Measure {
  double d = 0.0;  // length after the map
  double w = 0.0;  // half a pixel after the map
};

Measure measure(const Outline& o, double dx, double dy, double p) {
  const double u = o.map.m[0] * dx + o.map.m[1] * dy;
  const double v = o.map.m[2] * dx + o.map.m[3] * dy;
  const double d = std::hypot(u, v);
  return {d, 0.5 * d / p};
}

uint32_t grey(double value) {
  const long v = std::clamp(std::lround(value), 0L, 255L);  // half away from zero
  return static_cast<uint32_t>(v) * 0x010101u;
}

uint32_t* pixel_at(uint32_t* pixels, int32_t row_bytes, int32_t i, int32_t j) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) +
                                     static_cast<int64_t>(i) * row_bytes) +
         j;
}

enum class Form { single, ring, nested };

// Writes the image: `inner` is used by the ring and nested forms only.
void draw(uint32_t* pixels, int32_t rows, int32_t columns, int32_t row_bytes, bool exact_halves,
          Form form, const Outline& outer, const Outline& inner) {
  if (pixels == nullptr || rows <= 0 || columns <= 0 || row_bytes < columns * 4) return;
  const double cx = exact_halves ? columns / 2.0 : static_cast<double>(columns / 2);
  const double cy = exact_halves ? rows / 2.0 : static_cast<double>(rows / 2);
  for (int32_t i = 0; i < rows; ++i)
    for (int32_t j = 0; j < columns; ++j) {
      const double dx = j - cx, dy = i - cy;
      const double p = std::hypot(dx, dy);
      uint32_t* out = pixel_at(pixels, row_bytes, i, j);
      if (p == 0.0) {
        *out = 0;
        continue;
      }
      const Measure o = measure(outer, dx, dy, p);
      const double r2 = outer.radius;
      if (form == Form::single) {
        if (o.d <= r2 - o.w)
          *out = 0;
        else if (o.d < r2 + o.w)
          *out = grey((o.d - r2 + o.w) * 127.5 / o.w);
        continue;
      }
      const Measure n = measure(inner, dx, dy, p);
      const double r1 = inner.radius;
      if (form == Form::ring) {
        if (o.d >= r2 + o.w) {
          // Beyond the outer outline: only an inner outline reaching past it.
          if (n.d <= r1 - n.w)
            *out = 0;
          else if (n.d < r1 + n.w)
            *out = grey((n.d - r1 + n.w) * 127.5 / n.w);
        } else if (n.d <= r1 - n.w) {
          *out = 0;
        } else if (n.d < r1 + n.w) {
          *out = grey((n.d - r1 + n.w) * 64.0 / n.w);
        } else if (o.d > r2 - o.w) {
          *out = grey(128.0 + (o.d - r2 + o.w) * 63.5 / o.w);
        } else {
          *out = 0x808080u;
        }
        continue;
      }
      // Nested.
      if (o.d >= r2 + o.w) continue;
      if (n.d <= r1 - n.w)
        *out = 0x808080u;
      else if (n.d < r1 + n.w)
        *out = grey((r1 - n.d + n.w) * 64.0 / n.w);
      else if (o.d > r2 - o.w)
        *out = grey((o.d - r2 + o.w) * 127.5 / o.w);
      else
        *out = 0;
    }
}

bool any_squeeze_below_one(const brush_variant& v) {
  return v.min_x_squeeze < 1.0f || v.min_y_squeeze < 1.0f || v.max_x_squeeze < 1.0f ||
         v.max_y_squeeze < 1.0f;
}

// The squeezes the tilt gives a squeezed dab: the host's tilt mapper blends
// from the maximum to the minimum squeezes; each is held at one pixel for
// radius `r` pixels and at least 0.01.
void tilt_squeezes(const brush_variant& v, double r, double* sx, double* sy) {
  const auto tilt_map = engine_state().callbacks.map_tilt;
  const double e = tilt_map != nullptr ? tilt_map(v.mouse_tilt, 0.0) : 0.0;
  const double x = v.max_x_squeeze + e * (v.min_x_squeeze - v.max_x_squeeze);
  const double y = v.max_y_squeeze + e * (v.min_y_squeeze - v.max_y_squeeze);
  *sx = std::max(squeeze_at_one_pixel(x, r), 0.01);
  *sy = std::max(squeeze_at_one_pixel(y, r), 0.01);
}

// 16.16, held to the 32-bit range (a squeeze of a dab under a pixel can be
// tens of thousands).
int32_t to_fixed(double v) {
  const double f = std::trunc(v * 65536.0 + 0.5);
  if (!(f > double(INT32_MIN))) return INT32_MIN;
  if (f >= double(INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(f);
}

// The line image of a rendered dab: d pixels of 255 across an n x n image.
owned_pen_image rendered_line_image(const brush_variant& v, int32_t radius) {
  int32_t d = static_cast<int32_t>(std::lround(2.0 * radius / 65536.0));
  static constexpr double kShorten[4] = {0.63, 0.78, 0.88, 0.95};
  if (v.profile >= 1 && v.profile <= 4)
    d = static_cast<int32_t>(std::trunc(d * kShorten[v.profile - 1]));
  d = std::clamp(d, 0, 16000);
  const int16_t n = static_cast<int16_t>(d < 1 ? 3 : d + 2);
  owned_pen_image image = owned_pen_image::allocate(n, n, int16_t(n / 2), int16_t(n / 2));
  if (!image) return image;
  const int32_t row = n / 2 + 1;
  if (row < n) {
    uint8_t* line = image.get()->Coverage() + static_cast<size_t>(row) * n;
    const int32_t first = std::max(0, n / 2 - d / 2);
    for (int32_t c = first; c < std::min<int32_t>(n, first + d); ++c) line[c] = 255;
  }
  return image;
}

// The round pen of the preview: its profile and shape map.
owned_pen_image round_preview_image(const brush_variant& v, const CapturedDab& captured,
                                    int32_t radius, int32_t angle) {
  const PenShape shape = pen_shape_of(v);
  const bool flat = is_flat_dab_type(v), spray = is_bristle_spray_dab_type(v.dab_type);
  const bool knife = is_palette_knife_dab_type(v), blend = is_blend_or_digital_oil_dab_type(v);
  single_pen_request request;
  request.radius = radius;
  request.extent = radius;
  request.profile =
      (flat || spray || knife || blend) ? kProfileTrapezoid : round_pen_profile(shape);
  const double r = radius / 65536.0;
  if (any_squeeze_below_one(v)) {
    double sx = 1.0, sy = 1.0;
    tilt_squeezes(v, r, &sx, &sy);
    const double c = std::cos(v.base_angle), s = std::sin(v.base_angle);
    const int32_t inverse[4] = {to_fixed(c / sx), to_fixed(-s / sx), to_fixed(s / sy),
                                to_fixed(c / sy)};
    set_ghost_inverse_matrix(inverse);
    std::copy(inverse, inverse + 4, request.inverse);
    request.mapping = pen_mapping::matrix;
    const int32_t fx = to_fixed(sx), fy = to_fixed(sy);
    if (fx != 0x10000 || fy != 0x10000)
      request.extent = static_cast<int32_t>(
          std::min<int64_t>((int64_t(radius) * std::max(fx, fy)) >> 16, INT32_MAX));
  } else if (flat || knife || blend) {
    const double thinness = flat ? 0.3 : knife ? 0.05 : 0.5;
    const double turn = flat || blend ? 1.57075 : 3.1415;
    PenSteps steps;
    steps.thinness = to_fixed(thinness);
    const PenTransform t =
        pen_angle_transform(steps, to_fixed(v.mouse_bearing * 6.283 + turn), 0x10000, 0x10000);
    std::copy(t.inverse, t.inverse + 4, request.inverse);
    request.thinness = steps.thinness;
    request.mapping = pen_mapping::matrix;
  } else {
    request.thinness = to_fixed(v.thinness);
    if (request.thinness != 0x10000 || request.profile == kProfilePencil) {
      if (angle == 0) {
        request.mapping = pen_mapping::thinness;
      } else {
        // The transform of the asked angle at rest: the builder's last one
        // (ghost_inverse_matrix) is the last angle step of its table, or
        // the stroke's, and showed the ghost tilted after a stroke.
        PenSteps steps;
        steps.thinness = request.thinness;
        const PenTransform t = pen_angle_transform(steps, angle, 0x10000, 0x10000);
        std::copy(t.inverse, t.inverse + 4, request.inverse);
        request.mapping = pen_mapping::matrix;
      }
    }
  }
  return render_single_round_pen(shape, request, captured);
}

}  // namespace

outline_map outline_map_for_squeeze(double angle, double x_squeeze, double y_squeeze) {
  const double c = std::cos(angle), s = std::sin(angle);
  const double sx = std::max(x_squeeze, 0.01), sy = std::max(y_squeeze, 0.01);
  return outline_map{{c / sx, -s / sx, s / sy, c / sy}};
}

outline_map outline_map_for_thinness(double angle, double thinness) {
  return outline_map_for_squeeze(angle, 1.0, thinness);
}

double squeeze_at_one_pixel(double squeeze, double radius) {
  if (radius > 0.0 && squeeze * radius < 1.0) return 1.0 / radius + 1.0 / 65536.0;
  return squeeze;
}

void render_variant_outline(const brush_variant& v, uint32_t* pixels, int32_t rows, int32_t columns,
                            int32_t row_bytes, int32_t scale) {
  const double r = static_cast<double>(v.radius) * scale / 65536.0;
  const double angle = v.base_angle;
  if (!any_squeeze_below_one(v)) {
    const Outline one{outline_map_for_thinness(angle, v.thinness), r};
    draw(pixels, rows, columns, row_bytes, true, Form::single, one, one);
    return;
  }
  const double max_x = squeeze_at_one_pixel(v.max_x_squeeze, r);
  const double min_x = squeeze_at_one_pixel(v.min_x_squeeze, r);
  const double max_y = squeeze_at_one_pixel(v.max_y_squeeze, r);
  const double min_y = squeeze_at_one_pixel(v.min_y_squeeze, r);
  const Outline at_max{outline_map_for_squeeze(angle, max_x, max_y), r};
  const Outline at_min{outline_map_for_squeeze(angle, min_x, min_y), r};
  if (max_x == min_x && max_y == min_y)
    draw(pixels, rows, columns, row_bytes, true, Form::single, at_min, at_min);
  else if (max_x < min_x || max_y < min_y)
    draw(pixels, rows, columns, row_bytes, true, Form::ring, at_min, at_max);
  else
    draw(pixels, rows, columns, row_bytes, true, Form::nested, at_max, at_min);
}

void render_variant_outline_rings(const brush_variant& v, uint32_t* pixels, int32_t rows,
                                  int32_t columns, int32_t row_bytes, int32_t scale) {
  const double outer_r = static_cast<double>(v.radius) * scale / 65536.0;
  const double inner_r =
      static_cast<double>(v.radius) * static_cast<double>(v.min_radius_fraction) * scale / 65536.0;
  outline_map map;
  if (any_squeeze_below_one(v)) {
    // The tilt-derived squeeze of the single-dab preview, afresh.
    double sx = 1.0, sy = 1.0;
    tilt_squeezes(v, outer_r, &sx, &sy);
    map = outline_map_for_squeeze(v.base_angle, sx, sy);
  } else {
    // At rest, as the single outline: never the last dab the builder or a
    // stroke turned.
    map = outline_map_for_thinness(v.base_angle, v.thinness);
  }
  const Outline outer{map, outer_r}, inner{map, inner_r};
  draw(pixels, rows, columns, row_bytes, false, outer_r == inner_r ? Form::single : Form::ring,
       outer, inner);
}

void render_brush_outline(uint32_t* pixels, int32_t rows, int32_t columns, int32_t row_bytes,
                          int32_t scale) {
  if (const brush_variant* v = engine_current_variant())
    render_variant_outline(*v, pixels, rows, columns, row_bytes, scale);
}

void render_brush_outline_rings(uint32_t* pixels, int32_t rows, int32_t columns, int32_t row_bytes,
                                int32_t scale) {
  if (const brush_variant* v = engine_current_variant())
    render_variant_outline_rings(*v, pixels, rows, columns, row_bytes, scale);
}

void render_variant_dab_preview(const brush_variant& v, bw::platform::Handle captured,
                                int32_t radius, int32_t angle, uint32_t* pixels, int32_t rows,
                                int32_t columns, int32_t row_bytes) {
  if (pixels == nullptr || rows <= 0 || columns <= 0 || row_bytes < columns * 4) return;
  owned_pen_image image;
  switch (v.dab_type) {
    case kDabSinglePixel:
      image = owned_pen_image::allocate(1, 1, 0, 0);
      if (image) image.get()->Coverage()[0] = 255;
      break;
    case kDabStaticBristle:
      image = render_single_static_bristle_pen(pen_shape_of(v), radius, static_bristle_pattern());
      break;
    case kDabRendered:
      image = rendered_line_image(v, radius);
      break;
    default:
      image = round_preview_image(v, captured_dab_of(captured), radius, angle);
      break;
  }
  if (!image) return;
  const pen_image* pen = image.get();
  const uint8_t* coverage = pen->Coverage();
  const int32_t top = rows / 2 - pen->origin_row, left = columns / 2 - pen->origin_column;
  for (int32_t y = std::max(0, -top); y < pen->rows && top + y < rows; ++y)
    for (int32_t x = std::max(0, -left); x < pen->columns && left + x < columns; ++x)
      *pixel_at(pixels, row_bytes, top + y, left + x) =
          ~(uint32_t(coverage[static_cast<size_t>(y) * pen->columns + x]) * 0x01010101u);
}

void render_dab_preview(bw::platform::Handle captured, int32_t radius, int32_t angle,
                        uint32_t* pixels, int32_t rows, int32_t columns, int32_t row_bytes) {
  if (const brush_variant* v = engine_current_variant())
    render_variant_dab_preview(*v, captured, radius, angle, pixels, rows, columns, row_bytes);
}
