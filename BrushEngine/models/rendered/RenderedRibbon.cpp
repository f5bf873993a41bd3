#include "BrushEngine/models/rendered/RenderedRibbon.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/merge/MergeProcs.h"
#include "BrushEngine/models/bristle/BristleRenderers.h"
#include "rip/FixedMath.h"
#include "rip/PackedColour.h"
#include "rip/Random.h"

namespace {

constexpr int16_t kSourceColour = 0;
constexpr int16_t kSourceGradient = 1;
constexpr int16_t kSourceGradientRepeat = 2;
constexpr int16_t kSourcePattern = 3;
constexpr int16_t kSourcePatternWithMask = 4;
constexpr int16_t kSourcePatternOpacity = 5;

FloatPoint Add(FloatPoint a, FloatPoint b, float s) {
  return {a.x + b.x * s, a.y + b.y * s};
}
FloatPoint LeftNormal(FloatPoint d) {
  return {-d.y, d.x};
}
float Length(FloatPoint d) {
  return std::hypot(d.x, d.y);
}

float DetailLevel(float screen, float texture, float n) {
  if (screen < 0.00001f) return 0.0f;
  return std::max(0.0f, std::log2(texture * n / screen));
}

struct SideCorners {
  FloatPoint end_left, end_right;      // where the piece before the joint ends
  FloatPoint start_left, start_right;  // where the piece after it starts
  bool fan_left = false, fan_right = false;
};

void SetPiece(rendered_ribbon* r) {
  const rendered_ribbon_state& s = r->state;
  rendered_ribbon_shade& shade = r->shade;
  shade.piece_half_width[0] = s.previous_half_width;
  shade.piece_half_width[1] = s.current_half_width;
  shade.piece_opacity[0] = s.previous_opacity;
  shade.piece_opacity[1] = s.current_opacity;
  shade.piece_colour[0] = s.previous_colour;
  shade.piece_colour[1] = s.current_colour;
  shade.piece_v[0] = s.previous_v;
  shade.piece_v[1] = s.current_v;
  shade.use_detail_levels = s.use_detail_levels;
  shade.target = r->rasteriser.target;
  // A plain colour without a selection to weigh by reads nothing but the
  // pixel it shades: the piece's triangles may be kept.
  const brush_variant* v = engine_current_variant();
  const dab_state* dab = engine_state().dab;
  const bool local = (v == nullptr || v->brush_source == kSourceColour) &&
                     (dab == nullptr || dab->mask_mode == kMaskNone);
  r->rasteriser.kept_shade_bytes = local ? uint32_t(sizeof(rendered_ribbon_shade)) : 0;
}

// The half-quads of the piece from the kept corners to the corners at Z.
void DrawPiece(rendered_ribbon* r, FloatPoint z, FloatPoint end_left, FloatPoint end_right,
               IntRect* out) {
  rendered_ribbon_state& s = r->state;
  const float width_n = r->source ? float(r->source->target_facts().width) : 1.0f;
  const float height_n = r->source ? float(r->source->target_facts().height) : 1.0f;
  const float along_t = std::fabs(r->shade.piece_v[1] - r->shade.piece_v[0]);
  s.detail_levels[0] = DetailLevel(Length({end_left.x - s.kept_left.x, end_left.y - s.kept_left.y}),
                                   along_t, width_n);
  s.detail_levels[1] = DetailLevel(
      Length({end_right.x - s.kept_right.x, end_right.y - s.kept_right.y}), along_t, width_n);
  s.detail_levels[2] = DetailLevel(
      Length({s.kept_left.x - s.kept_centre.x, s.kept_left.y - s.kept_centre.y}), 0.5f, height_n);
  s.detail_levels[3] = DetailLevel(Length({end_left.x - z.x, end_left.y - z.y}), 0.5f, height_n);
  // The level at a = 0 is the across edge at the piece's first point.
  r->shade.piece_level[0] = s.use_detail_levels ? s.detail_levels[2] : 0.0f;
  r->shade.piece_level[1] = s.use_detail_levels ? s.detail_levels[3] : 0.0f;
  const FloatPoint left[4] = {s.kept_left, s.kept_centre, z, end_left};
  const FloatPoint left_uv[4] = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}};
  const FloatPoint right[4] = {s.kept_centre, s.kept_right, end_right, z};
  const FloatPoint right_uv[4] = {{0.5f, 0}, {1, 0}, {1, 1}, {0.5f, 1}};
  draw_textured_quad(&r->rasteriser, left, left_uv, out, r->depth_pass);
  draw_textured_quad(&r->rasteriser, right, right_uv, out, r->depth_pass);
}

// A fan around z from rim point p to rim point q, u = edge at the rim.
void DrawFan(rendered_ribbon* r, FloatPoint z, FloatPoint p, FloatPoint q, float edge_u,
             IntRect* out) {
  const FloatPoint a{p.x - z.x, p.y - z.y}, b{q.x - z.x, q.y - z.y};
  const float radius = Length(a);
  const float phi = std::atan2(std::fabs(a.x * b.y - a.y * b.x), a.x * b.x + a.y * b.y);
  if (!(phi > 0.0f) || !(radius > 0.0f)) return;
  const float arg = std::clamp(1.0f - r->state.flatness / radius, -1.0f, 1.0f);
  const float per_step = 2.0f * std::acos(arg);
  int steps = per_step > 0.0f ? int(std::lround(phi / per_step)) : 100;
  steps = std::clamp(steps, 1, 100);
  const float sign = (a.x * b.y - a.y * b.x) >= 0.0f ? 1.0f : -1.0f;
  const float step = sign * phi / float(steps);
  const float c = std::cos(step), s = std::sin(step);
  FloatPoint rim = a;
  for (int i = 0; i < steps; ++i) {
    const FloatPoint next =
        i + 1 == steps ? b : FloatPoint{rim.x * c - rim.y * s, rim.x * s + rim.y * c};
    const FloatPoint tri[3] = {z, {z.x + rim.x, z.y + rim.y}, {z.x + next.x, z.y + next.y}};
    const FloatPoint uv[3] = {{0.5f, 1}, {edge_u, 1}, {edge_u, 1}};
    draw_textured_triangle(&r->rasteriser, tri, uv, out, r->depth_pass);
    rim = next;
  }
}

}  // namespace

rendered_ribbon* create_rendered_ribbon(PaintTarget* target, PaintTarget* source,
                                        stroke_settings* settings, EnginePixel colour) {
  rendered_ribbon* r = new (std::nothrow) rendered_ribbon();
  if (r == nullptr) return nullptr;
  r->state.colour = colour;
  r->state.flatness = 0.1f;
  r->state.first = true;
  r->state.use_detail_levels = 1;
  r->source = source;
  init_triangle_rasteriser(&r->rasteriser);
  set_rasteriser_pictures(&r->rasteriser, target, source, settings, r->state.flatness);
  r->shade.target = target;
  set_rasteriser_shaders(&r->rasteriser, &r->shade, shade_rendered_pixel, shade_rendered_byte);
  return r;
}

void destroy_rendered_ribbon(rendered_ribbon* ribbon) {
  // What it kept is painted while its picture is surely there.
  if (ribbon != nullptr) paint_kept_triangles();
  delete ribbon;
}

void save_ribbon_state(const rendered_ribbon* ribbon, rendered_ribbon_state* snapshot) {
  if (ribbon && snapshot) *snapshot = ribbon->state;
}

void restore_ribbon_state(rendered_ribbon* ribbon, const rendered_ribbon_state* snapshot) {
  if (ribbon && snapshot) ribbon->state = *snapshot;
}

void extend_rendered_ribbon(rendered_ribbon* r, FloatPoint A, FloatPoint B, float pw, float nw,
                            float po, float no, EnginePixel pc, EnginePixel nc, IntRect* out,
                            bool depth_pass) {
  if (r == nullptr) return;
  const FloatPoint d{B.x - A.x, B.y - A.y};
  const float L = Length(d);
  if (!(L > 0.0f) || !std::isfinite(L)) return;
  r->depth_pass = depth_pass;
  rendered_ribbon_state& s = r->state;
  const FloatPoint dh{d.x / L, d.y / L};
  const brush_variant* v = engine_current_variant();
  const int32_t profile = v ? v->profile : 0;
  const int16_t source = v ? v->brush_source : kSourceColour;
  float w0 = pw, w1 = nw;
  if (profile == 6) {
    w0 += 0.5f;
    w1 += 0.5f;
  }
  w0 = std::max(w0, 0.5f);
  w1 = std::max(w1, 0.5f);
  float sigma = 1.0f / (w0 + w1);
  if (source >= kSourcePattern && source <= kSourcePatternOpacity && r->source != nullptr &&
      r->source->target_facts().width > 0)
    sigma = float(r->source->target_facts().height) /
            (float(r->source->target_facts().width) * (w0 + w1));
  const FloatPoint n = LeftNormal(dh);
  float vA;
  SideCorners c;
  float theta = 0.0f;
  if (s.first) {
    vA = source == kSourcePatternOpacity ? random_unit() : 0.0f;
    s.kept_left = Add(A, n, w0);
    s.kept_right = Add(A, n, -w0);
    s.kept_centre = A;
    c.start_left = s.kept_left;
    c.start_right = s.kept_right;
    s.first = false;
  } else {
    vA = s.current_v;
    const FloatPoint dp = s.current_direction;
    const float dot = std::min(1.0f, dp.x * dh.x + dp.y * dh.y);
    theta = std::fabs(std::acos(std::max(-1.0f, dot)));
    const float cross = dp.x * dh.y - dp.y * dh.x;
    c.end_left = c.start_left = Add(A, n, w0);
    c.end_right = c.start_right = Add(A, n, -w0);
    if (theta != 0.0f && cross != 0.0f) {
      const float N = 1.0f / std::fabs(std::cos(theta / 2.0f));
      float M = w0 * N;
      if (N > 2.0f) M = std::min({M, L, s.previous_length});
      const bool sharp = std::fabs(w1 - w0) > 0.25f * L && theta < 1.0f;
      FloatPoint bis{dp.x + dh.x, dp.y + dh.y};
      const float bl = Length(bis);
      bis = bl > 0.0f ? FloatPoint{bis.x / bl, bis.y / bl} : dh;
      const FloatPoint nb = LeftNormal(bis);
      const FloatPoint np = LeftNormal(dp);
      const bool inner_left = cross > 0.0f;
      const FloatPoint inner = Add(A, nb, inner_left ? M : -M);
      const float out_sign = inner_left ? -1.0f : 1.0f;  // outer side along the left normal
      FloatPoint outer_end = Add(A, np, out_sign * w0), outer_start = Add(A, n, out_sign * w0);
      if (sharp) outer_end = outer_start;
      if (inner_left) {
        c.end_left = c.start_left = inner;
        c.end_right = outer_end;
        c.start_right = outer_start;
        c.fan_right = !sharp;
      } else {
        c.end_right = c.start_right = inner;
        c.end_left = outer_end;
        c.start_left = outer_start;
        c.fan_left = !sharp;
      }
    }
    s.fan_pending_left = c.fan_left;
    s.fan_pending_right = c.fan_right;
    SetPiece(r);
    if (s.fan_pending_left) DrawFan(r, A, c.end_left, c.start_left, 0.0f, out);
    if (s.fan_pending_right) DrawFan(r, A, c.end_right, c.start_right, 1.0f, out);
    s.fan_pending_left = s.fan_pending_right = 0;
    DrawPiece(r, A, c.end_left, c.end_right, out);
  }
  s.previous_point = A;
  s.current_point = B;
  s.previous_half_width = w0;
  s.current_half_width = w1;
  s.previous_opacity = po;
  s.current_opacity = no;
  s.previous_colour = pc;
  s.current_colour = nc;
  s.previous_v = vA;
  s.current_v = vA + sigma * L;
  s.previous_direction = s.current_direction;
  s.current_direction = dh;
  s.previous_length = L;
  s.turn = theta;
  s.kept_left = c.start_left;
  s.kept_right = c.start_right;
  s.kept_centre = A;
}

void finish_rendered_ribbon(rendered_ribbon* r, IntRect* out, bool depth_pass) {
  if (r == nullptr) return;
  if (r->state.first) {
    paint_kept_triangles();
    return;
  }
  r->depth_pass = depth_pass;
  rendered_ribbon_state& s = r->state;
  const FloatPoint B = s.current_point;
  const FloatPoint n = LeftNormal(s.current_direction);
  SetPiece(r);
  DrawPiece(r, B, Add(B, n, s.current_half_width), Add(B, n, -s.current_half_width), out);
  s.fan_pending_left = s.fan_pending_right = 0;
  s.first = true;
  paint_kept_triangles();
}

float ribbon_profile(int32_t profile, float q, float k) {
  switch (profile) {
    case kProfileCusp:
      return q * q;
    case kProfileCubic:
      return 3.0f * q * q - 2.0f * q * q * q;
    case kProfileRounded:
      return 1.0f - (1.0f - q) * (1.0f - q);
    case kProfileWaterColor:
      return (k > 0.0f && q < 1.0f / k) ? q * k : (1.0f - q) * (1.0f - q);
    case kProfileTrapezoid:
      return (k > 0.0f && q < 1.0f / k) ? q * k : 1.0f;
    default:
      return q;
  }
}

namespace {

struct ShadeResult {
  bool write = false;  // sources 0-4: blend with the colour and coverage
  EnginePixel colour = 0;
  int32_t coverage = 0;  // 16.16
  bool merge = false;    // pattern opacity: a one-pixel merge run
  uint8_t merge_coverage = 0;
  EnginePixel sample = 0;
};

int32_t MaskScale(int32_t e, PaintTarget* mask, int32_t x, int32_t y, int mode) {
  engine_painting_state& es = engine_state();
  if (mask == nullptr || es.callbacks.get_layer_color_pixel == nullptr) return e;
  int32_t t = int32_t(es.callbacks.get_layer_color_pixel(mask, int16_t(x), int16_t(y)) >> 24);
  if (mode == kMaskInverted) t = 255 - t;
  return int32_t((int64_t(e) * t + ((int64_t(e) * t) >> 8)) >> 8);
}

PaintTarget* MaskPicture(const rendered_ribbon_shade* r) {
  PaintTarget* c = engine_stroke_canvas();
  return (c != nullptr && r->target != c) ? c : nullptr;
}

ShadeResult Shade(const rendered_ribbon_shade* r, float u, float a, int32_t x, int32_t y) {
  ShadeResult res;
  const brush_variant* v = engine_current_variant();
  const int16_t source = v ? v->brush_source : kSourceColour;
  a = std::clamp(a, 0.0f, 1.0f);
  auto at = [a](const float p[2]) { return p[0] + (p[1] - p[0]) * a; };
  const float t = std::clamp(u, 0.0f, 1.0f);
  const float q = 1.0f - std::fabs(2.0f * t - 1.0f);
  const float shaped = ribbon_profile(v ? v->profile : 0, q, at(r->piece_half_width));
  int32_t e = int32_t(std::lround(double(shaped) * at(r->piece_opacity) * 65536.0));
  e = std::clamp<int32_t>(e, 0, 0x10000);
  const EnginePixel mixed =
      lerp_rgb(r->piece_colour[0], r->piece_colour[1], uint16_t(std::min(65535.0f, a * 65536.0f)));
  const float tex_v = at(r->piece_v);
  auto pattern = [&]() {
    return r->use_detail_levels ? sample_source_uv_level(t, tex_v, at(r->piece_level))
                                : sample_source_uv(t, tex_v);
  };
  EnginePixel colour = mixed;
  switch (source) {
    case kSourceGradient:
      colour = gradient_colour_at(t);
      break;
    case kSourceGradientRepeat:
      colour = gradient_colour_at(tex_v - float(floor_float_to_short(tex_v)));
      break;
    case kSourcePattern:
      colour = pattern();
      break;
    case kSourcePatternWithMask: {
      colour = sample_source_uv(t, tex_v);
      e = (e * int32_t(255 - (colour >> 24))) / 256;
      break;
    }
    case kSourcePatternOpacity: {
      res.sample = pattern();
      const int32_t b = int32_t(res.sample & 0xFF);
      res.merge = true;
      res.merge_coverage = uint8_t(std::min<int32_t>(255, (int64_t(e) * (255 - b)) >> 16));
      res.colour = mixed;
      return res;
    }
    default:
      break;
  }
  const dab_state* dab = engine_state().dab;
  const int mode = dab ? dab->mask_mode : kMaskNone;
  if (mode != kMaskNone) e = MaskScale(e, MaskPicture(r), x, y, mode);
  res.write = true;
  res.colour = colour;
  res.coverage = e;
  return res;
}

}  // namespace

void stamp_rendered_depth(uint32_t* word, int32_t c, int32_t mask_mode, uint8_t mask_top) {
  const dab_state* dab = engine_state().dab;
  if (word == nullptr || dab == nullptr) return;
  const int64_t H = dab->depth_8_8;
  int64_t g;
  if (is_masked_mode(mask_mode)) {
    const int64_t t = mask_mode == kMaskSelection ? mask_top : 255 - mask_top;
    g = (H * ((t * 257 * c + 128) >> 8)) >> 15;
  } else {
    g = (H * 257 * c) >> 15;
  }
  int64_t d = int64_t(*word & 0xFFFF);
  d = (dab->z_drawing_mask & 0x8) ? d - g : d + g;
  *word = (*word & 0xFFFF0000u) | uint32_t(std::clamp<int64_t>(d, 0, 0xFFFF));
}

void shade_rendered_pixel(void* user, EnginePixel* pixel, float u, float a, int32_t x, int32_t y,
                          bool depth) {
  const auto* r = static_cast<const rendered_ribbon_shade*>(user);
  const ShadeResult s = Shade(r, u, a, x, y);
  if (s.write) {
    *pixel = blend_bristle_pixel(s.colour, *pixel, s.coverage, depth);
    return;
  }
  if (!s.merge) return;
  engine_painting_state& e = engine_state();
  dab_state* dab = e.dab;
  if (dab == nullptr) return;
  uint8_t grain = 0;
  if (e.callbacks.get_grain_row) e.callbacks.get_grain_row(int16_t(y), int16_t(x), 1, &grain);
  EnginePixel mask_pixel = *pixel;
  if (PaintTarget* mask = MaskPicture(r);
      mask != nullptr && e.callbacks.get_layer_color_pixel &&
      (dab->uses_mask_buffer || (depth && dab->mask_mode != kMaskNone)))
    mask_pixel = e.callbacks.get_layer_color_pixel(mask, int16_t(x), int16_t(y));
  if (!depth) {
    if (!e.colour_pass || e.merge_proc == nullptr) return;
    merge_run run;
    run.mode = dab->mask_mode;
    run.count = 1;
    run.destination = reinterpret_cast<uint8_t*>(pixel);
    run.coverage = &s.merge_coverage;
    run.grain = &grain;
    run.source_words = &s.sample;
    run.mask_pixels = &mask_pixel;
    run.column = int16_t(x);
    run.row = int16_t(y);
    e.merge_proc(&run, dab);
  } else if (e.depth_pass) {
    stamp_rendered_depth(pixel, s.merge_coverage, dab->mask_mode, uint8_t(mask_pixel >> 24));
  }
}

void shade_rendered_byte(void* user, uint8_t* byte, float u, float a, int32_t x, int32_t y, bool) {
  const auto* r = static_cast<const rendered_ribbon_shade*>(user);
  const ShadeResult s = Shade(r, u, a, x, y);
  if (s.write) *byte = lerp_byte(uint8_t(s.colour), *byte, s.coverage);
}
