#include "BrushEngine/models/bristle_blend/BristleBlendBrush.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "rip/PackedColour.h"
#include "rip/PicDB.h"
#include "rip/Random.h"

namespace {

constexpr uint32_t kBlendSizeInvert = 0x8;
constexpr uint32_t kBlendJitterInvert = 0x80;
constexpr uint32_t kBlendOpacityInvert = 0x100;
constexpr uint8_t kBlendChannelSize = 2;
constexpr uint8_t kBlendChannelJitter = 6;
constexpr uint8_t kBlendChannelOpacity = 7;

// Segments are never cut into more pieces than this, and a piece is never
// shorter than half a pixel: a radius of 0 (or a tiny one) would otherwise
// cut without end.
constexpr int32_t kBlendMaxPieces = 1024;
constexpr double kBlendMinPiece = 0.5;

constexpr int kBlendGridSize = 100;

int32_t BlendTruncate(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int32_t(v);
}

}  // namespace

CBristleBlendBrush::CBristleBlendBrush(int8_t type_code, engine_context* context)
    : CBristleBrush(type_code, context) {}

void CBristleBlendBrush::Attach(PaintTarget* target, PaintTarget* source,
                                stroke_settings* settings) {
  CBristleBrush::Attach(target, source, settings);
  mask_plane_ = stroke_mask_plane();
}

double CBristleBlendBrush::RandomMix(double value, double k) {
  CRandom* random = context() != nullptr ? context()->random : nullptr;
  const double u = random != nullptr ? double(random->NextFloat()) : 0.5;
  return value * k + u * (1.0 - k);
}

EnginePixel CBristleBlendBrush::PickColor(float fx, float fy, bool clone) const {
  PaintTarget* t = target();
  if (t == nullptr) return 0;
  const int32_t x = bristle_position_fixed(fx) >> 16, y = bristle_position_fixed(fy) >> 16;
  if (x < 0 || y < 0 || x >= t->target_facts().width || y >= t->target_facts().height) return 0;
  engine_painting_state& e = engine_state();
  const bool on_canvas = t == engine_stroke_canvas();
  const int32_t h = !on_canvas && e.callbacks.picture_left_in_canvas
                        ? int16_t(e.callbacks.picture_left_in_canvas(t))
                        : 0;
  const int32_t v = !on_canvas && e.callbacks.picture_top_in_canvas
                        ? int16_t(e.callbacks.picture_top_in_canvas(t))
                        : 0;
  TilePicture* plane = colour_tiles(t);
  auto own_pixel = [&]() -> EnginePixel {
    return plane != nullptr ? GetPicturePixel(plane, int16_t(y), int16_t(x)) : 0;
  };
  if (clone) {
    PaintTarget* source = engine_clone_source();
    if (source == nullptr) return 0;
    const int32_t sx = t != source ? x + h : x, sy = t != source ? y + v : y;
    EnginePixel c = 0;
    if (e.callbacks.sample_layer_pixel)
      c = e.callbacks.sample_layer_pixel(source, sx << 16, sy << 16);
    return c | 0xFF000000u;
  }
  const dab_state* d = e.dab;
  if (d != nullptr && d->sample_layers_below && e.callbacks.composite_below_layer_at &&
      e.callbacks.composite_pixel_over) {
    const int32_t X = x + h, Y = y + v;
    const bool inside =
        X >= 0 && X < t->target_facts().width && Y >= 0 && Y < t->target_facts().height;
    EnginePixel below =
        e.callbacks.composite_below_layer_at(t, int16_t(inside ? X : x), int16_t(inside ? Y : y));
    EnginePixel pixel = own_pixel();
    e.callbacks.composite_pixel_over(t, &below, &pixel);
    return below | 0xFF000000u;
  }
  if (mask_plane_ != nullptr) {
    const uint32_t m = GetPictureByte(mask_plane_, int16_t(y), int16_t(x)) >> 24;
    return 0xFF000000u | m * 0x010101u;
  }
  const EnginePixel pixel = own_pixel();
  // Layers keep transparency in the top byte; the canvas is opaque.
  return on_canvas ? (pixel | 0xFF000000u) : (pixel ^ 0xFF000000u);
}

void CBristleBlendBrush::PaintFirstPoint(const stroke_point*, const stroke_point* to) {
  const brush_variant* v = engine_current_variant();
  BristleSet& set = mutable_set();
  if (!set.pattern || !set.bristles || !set.ink_states || to == nullptr || v == nullptr) return;
  engine_painting_state& e = engine_state();
  dirty_mode_ = v->oil_dirty_mode;
  load_ = double(v->oil_load) * 3.0;
  viscosity_ = double(v->oil_viscosity) * 0.01;
  blend_ = double(v->oil_blend * 0.2f);
  wetness_ = double(v->oil_wetness) * 0.1;
  trail_off_ = std::pow(1.0 - double(v->oil_trailoff), 5.0) * 0.1 + 0.0005;
  noise_position_ += 1000000;
  const bool clone = v->clone_sample != 0;
  const bool grid = e.callbacks.mixer_has_brush_grid && e.callbacks.mixer_sample_brush_grid &&
                    e.callbacks.mixer_has_brush_grid();
  CRandom* random = context() != nullptr ? context()->random : nullptr;
  auto next_float = [&] { return random != nullptr ? double(random->NextFloat()) : 0.5; };
  for (int32_t i = 0; i < set.bristle_count; ++i) {
    Bristle& b = set.bristles[size_t(i)];
    b.mix_factor = float(0.1 + 0.9 * next_float());
    const double r = next_float();
    const double amount = load_ + (r - 0.5) * double(v->oil_bristling) * load_;
    if (grid) {
      const EnginePixel c = e.callbacks.mixer_sample_brush_grid(b.radial_x, b.radial_y);
      b.loaded_color = b.paint_color = c & 0xFFFFFFu;
      b.paint_load = float(double(c >> 24) / 255.0 * amount * double(b.opacity_factor));
    } else {
      b.paint_load = float(amount * double(b.opacity_factor));
    }
    const EnginePixel c2 = PickColor(b.x, b.y, clone);
    if (clone)
      b.loaded_color = b.paint_color = b.carried_color = apply_colour_variability(c2);
    else
      b.carried_color = c2;
    b.has_last_segment = 0;
    b.prev_x = b.x;
    b.prev_y = b.y;
  }
}

void CBristleBlendBrush::PaintNextPoint(const stroke_point* from, const stroke_point* to,
                                        uint8_t sample, IntRect* affected) {
  const brush_variant* v = engine_current_variant();
  const BristleSet& set = this->set();
  if (!set.pattern || !set.bristles || !set.ink_states || from == nullptr || to == nullptr ||
      v == nullptr)
    return;
  const double fx = double(from->x) / 65536.0, fy = double(from->y) / 65536.0;
  const double qx = double(to->x) / 65536.0, qy = double(to->y) / 65536.0;
  const float dx = float(qx - fx), dy = float(qy - fy);
  const double d = std::sqrt(double(dx * dx + dy * dy));
  const double limit = double(v->radius) * subdivision_factor_;
  if (!(limit > 0.0) || !(d > limit)) {
    PaintRegion(from, to, sample, affected);
    return;
  }
  const double piece = std::max(limit, kBlendMinPiece);
  const double pieces = std::floor(d / piece + 0.5) + 1.0;
  const int32_t n = pieces >= double(kBlendMaxPieces) ? kBlendMaxPieces : int32_t(pieces);
  int32_t a[kStrokePointValues], b[kStrokePointValues];
  std::memcpy(a, from, sizeof(a));
  std::memcpy(b, to, sizeof(b));
  stroke_point start = *from;
  for (int32_t k = 1; k <= n; ++k) {
    const double t = double(k) / double(n);
    int32_t e[kStrokePointValues];
    for (int j = 0; j < kStrokePointValues; ++j)
      e[j] = BlendTruncate(double(b[j]) * t + double(a[j]) * (1.0 - t));
    stroke_point end;
    std::memcpy(&end, e, sizeof(end));
    BeginSegment(&start, &end, 0);
    if (deformable_media_on()) Update(BristleFields(), &end, false);
    IntRect local = empty_brush_rect();
    PaintRegion(&start, &end, sample, &local);
    if (affected != nullptr && local.right > local.left && local.bottom > local.top)
      union_int_rect(affected, local);
    start = end;
  }
}

void CBristleBlendBrush::PaintRegion(const stroke_point* from, const stroke_point* to,
                                     uint8_t sample, IntRect* affected) {
  const brush_variant* v = engine_current_variant();
  BristleSet& set = mutable_set();
  engine_painting_state& e = engine_state();
  const int32_t count = set.bristle_count;
  ++regions_painted_;
  const stroke_segment at_to = bristle_segment_at(from, to);
  stroke_segment at_from = at_to;
  at_from.point = from;
  const bool draw_style = e.callbacks.brush_draw_style_flag && e.callbacks.brush_draw_style_flag();
  const float damping = v->damping == 1.0f ? 0.99f : v->damping;
  const bool clone = v->clone_sample != 0;
  PaintTarget* clone_source = clone ? engine_clone_source() : nullptr;
  CRandom* random = context() != nullptr ? context()->random : nullptr;
  const double radius = v->radius;
  const double clump = v->oil_clumpiness;
  const double qx = double(to->x) / 65536.0, qy = double(to->y) / 65536.0;
  const bool media_on = deformable_media_on();
  auto noise = [&](double u, double w) {
    const int32_t X = BlendTruncate((u + 1.0) * 4.0 * 65536.0 + 0.5) + noise_position_;
    const int32_t Y = noise_position_ + BlendTruncate((w + 1.0) * 4.0 * 65536.0 + 0.5);
    return double(value_noise_2d(noise_, X, Y)) / 65535.0;
  };
  inputs_.resize(size_t(count));

  // Main thread, bristle order: positions, opacities and paint colours.
  for (int32_t i = 0; i < count; ++i) {
    Bristle& b = set.bristles[size_t(i)];
    BlendInputs& in = inputs_[size_t(i)];
    if (!draw_style) {
      b.x += (b.prev_x - b.x) * damping;
      b.y += (b.prev_y - b.y) * damping;
    }
    if (v->jitter > 0.0f) {
      const int32_t size_f = bristle_animate(*v, v->radius_animator, kBlendSizeInvert,
                                             v->direction_size, &at_to, kBlendChannelSize);
      const float size = bristle_size_scale(*v, size_f) * v->radius;
      const int32_t j = bristle_animate(*v, v->jitter_animator, kBlendJitterInvert,
                                        v->direction_jitter, &at_to, kBlendChannelJitter);
      const float amount = size * v->jitter * float(j) / 65536.0f;
      const float u1 = random != nullptr ? random->NextFloat() : 0.5f;
      b.x += (u1 - 0.5f) * amount;
      const float u2 = random != nullptr ? random->NextFloat() : 0.5f;
      b.y += (u2 - 0.5f) * amount;
    }
    if (clump > 0.0 && radius > 0.0) {
      const double u = (qx - double(b.x)) / radius, w = (qy - double(b.y)) / radius;
      const double gx = std::min(0.01, noise(u + 0.01, w) - noise(u - 0.01, w));
      const double gy = std::min(0.01, noise(u, w + 0.01) - noise(u, w - 0.01));
      b.x = float(double(b.x) + radius * gx * (clump + 0.25));
      b.y = float(double(b.y) + radius * gy * (clump + 0.25));
    }
    const double L = std::min(1.0, double(b.paint_load));
    in.load = L;
    const double wgt = double(v->opacity) * L;
    in.w_from =
        float(double(bristle_animate(*v, v->opacity_animator, kBlendOpacityInvert,
                                     v->direction_opacity, &at_from, kBlendChannelOpacity)) /
              65536.0 * wgt);
    in.w_to = float(double(bristle_animate(*v, v->opacity_animator, kBlendOpacityInvert,
                                           v->direction_opacity, &at_to, kBlendChannelOpacity)) /
                    65536.0 * wgt);
    if (media_on) {
      in.w_from *= b.deformable_opacity;
      in.w_to *= b.deformable_opacity;
    }
    EnginePixel base = b.paint_color;
    if (clone_source != nullptr)
      base = apply_colour_variability(bristle_clone_colour(this, clone_source, b.x, b.y));
    const double r = RandomMix(b.mix_factor, 1.0 - double(v->oil_bristling));
    const float t =
        float((blend_ * (r - 0.5) * 0.25 + blend_) * double(b.carried_color >> 24) / 255.0);
    // The colour laid down runs from the last point's to this one's.
    in.old = b.paint_color;
    if (t > 0.0f) b.paint_color = lerp_rgb_float(base, b.carried_color, t) & 0xFFFFFFu;
  }

  if (renderer_count() > 0) {
    painting_sample_ = sample;
    bristle_paint_context* main = renderer_list()[0];
    lock_bristle_tiles(main, set.bristles.get(), count, sizeof(Bristle), false);
    paint_bristles_in_parallel(renderer_list(), renderer_count(), count,
                               &CBristleBlendBrush::PaintOneBristle, this, affected);
    unlock_bristle_tiles(main);
  }

  // Main thread, bristle order: pick up from the painted picture; the load
  // is spent or refilled by what the bristle found.
  for (int32_t i = 0; i < count; ++i) {
    Bristle& b = set.bristles[size_t(i)];
    const EnginePixel c = PickColor(b.x, b.y, clone);
    const float a = float(c >> 24) / 255.0f;
    const double L = inputs_[size_t(i)].load;
    const double p = b.opacity_factor;
    const double ratio = p > 0.0 ? L / p : 1.0;
    if (a > ratio && a * p > L) {
      if (L < 0.000001) b.paint_color = c;
      const double r = RandomMix(b.mix_factor, double(v->oil_bristling));
      b.paint_load = float(std::min(a * p, double(b.paint_load) + wetness_ * a * p * r));
    } else if (a < 1.0f && L > 0.0 && a < ratio) {
      const double k = a > 0.1f ? 1.0 / double(a) : 10.0;
      const double rate = ratio < 0.25 ? trail_off_ : viscosity_;
      const double r = RandomMix(b.mix_factor, double(v->oil_bristling));
      b.paint_load = float(std::max(0.0, double(b.paint_load) - k * r * rate));
    }
    b.carried_color = c;
    b.prev_x = b.x;
    b.prev_y = b.y;
  }
}

void CBristleBlendBrush::PaintOneBristle(void* user, bristle_paint_context* ctx, int32_t index,
                                         IntRect* dirty) {
  auto* self = static_cast<CBristleBlendBrush*>(user);
  Bristle& b = self->mutable_set().bristles[size_t(index)];
  const BlendInputs& in = self->inputs_[size_t(index)];
  ctx->result = nullptr;
  ctx->previous_segment = b.has_last_segment ? b.last_segment : nullptr;
  paint_bristle_segment(ctx, b.prev_x, b.prev_y, in.w_from, in.old, b.x, b.y, in.w_to,
                        b.paint_color, dirty, self->painting_sample_ != 0, false, true);
  ctx->previous_segment = nullptr;
  b.last_segment[0] = b.prev_x;
  b.last_segment[1] = b.prev_y;
  b.last_segment[2] = b.x;
  b.last_segment[3] = b.y;
  b.has_last_segment = 1;
}

EnginePixel CBristleBlendBrush::NearestBristleColor(float x, float y) const {
  const BristleSet& s = set();
  if (!s.pattern || !s.bristles || !s.ink_states) return 0;
  const float X = (x - 0.5f) * 2.0f, Y = (y - 0.5f) * 2.0f;
  float best = 10.0f;
  EnginePixel colour = s.bristle_count > 0 ? s.bristles[0].paint_color : 0;
  for (int32_t i = 0; i < s.bristle_count; ++i) {
    const Bristle& b = s.bristles[size_t(i)];
    const float d = (X - b.radial_x) * (X - b.radial_x) + (Y - b.radial_y) * (Y - b.radial_y);
    if (d < best) {
      best = d;
      colour = b.paint_color;
    }
  }
  return colour;
}

void CBristleBlendBrush::EndStroke(IntRect* affected) {
  engine_painting_state& e = engine_state();
  if (dirty_mode_ != 0 && e.callbacks.mixer_store_brush_grid) {
    std::vector<EnginePixel> grid(size_t(kBlendGridSize) * kBlendGridSize);
    for (int x = 0; x < kBlendGridSize; ++x)
      for (int y = 0; y < kBlendGridSize; ++y)
        grid[size_t(x) * kBlendGridSize + size_t(y)] =
            NearestBristleColor(float(x) / 100.0f, float(y) / 100.0f);
    e.callbacks.mixer_store_brush_grid(grid.data());
  }
  CBristleBrush::EndStroke(affected);
}

CBrush* new_bristle_blend_brush(int8_t type_code, engine_context* context) {
  auto* brush = new (std::nothrow) CBristleBlendBrush(type_code, context);
  if (brush == nullptr) return nullptr;
  if (!brush->LoadBristlePattern()) {
    delete brush;
    return nullptr;
  }
  return brush;
}

// The bristle-blend model's brush types (dab-type, type code).
constexpr BrushType kBristleBlendTypes[] = {{kDabBlendCamelHair, 19}, {kDabBlendFlat, 20}};

void register_bristle_blend_brush_model() {
  register_brush_model({"bristle blend", &new_bristle_blend_brush, kBristleBlendTypes});
}
