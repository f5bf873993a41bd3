// The digital-oil pixel deposit: for each pixel of a footprint the bristles
// under its place across the brush are averaged, their state before the
// last pick-up blended with the state after it by the place along the
// sweep; the first and last stamps and a single dab get noisy rounded
// outlines; the deposit weakens as the paint runs out, outside the
// selection, on the paper grain and by the variant's opacity; the colour is
// mixed into a canvas pixel, a layer pixel or a mask byte, and the paint
// height is raised or flattened. Opacities run from 0 to 255 here.
#include <algorithm>
#include <cmath>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/models/digital_oil/DigitalOilTool.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "rip/ChannelBlend.h"

namespace {

constexpr float kOilTiny = 0.000001f;

uint32_t OilByte(float v) {
  return uint32_t(std::clamp(round_half_away(v), 0, 255));
}

uint32_t OilRgb(float R, float G, float B) {
  return (OilByte(R) << 16) | (OilByte(G) << 8) | OilByte(B);
}

// 32-bit wrap-around sums of noise positions.
int32_t OilNoiseSum(int32_t a, int64_t b) {
  return int32_t(uint32_t(a) + uint32_t(uint64_t(b)));
}

}  // namespace

EnginePixel blend_toward_colour(float opacity, float R, float G, float B, EnginePixel p) {
  if (opacity < kOilTiny) return p;
  if (255.0f - opacity < kOilTiny) return (p & 0xFF000000u) | OilRgb(R, G, B);
  const float k = opacity * (1.0f / 255.0f);
  auto mix = [&](float paint, int shift) {
    return OilByte(paint * k + float(channel_blend::channel(p, shift)) * (1.0f - k)) << shift;
  };
  return (p & 0xFF000000u) | mix(R, 16) | mix(G, 8) | mix(B, 0);
}

EnginePixel blend_over_layer_pixel(float opacity, float R, float G, float B, EnginePixel p) {
  if (opacity < kOilTiny) return p;
  if (255.0f - opacity < kOilTiny) return (OilByte(opacity) << 24) | OilRgb(R, G, B);
  const float da = float(p >> 24) * (1.0f / 255.0f), sa = opacity * (1.0f / 255.0f);
  const float wd = da - da * sa, ra = da + sa - da * sa;
  const float inverse = 1.0f / ra;
  auto mix = [&](float paint, int shift) {
    return OilByte((float(channel_blend::channel(p, shift)) * wd + paint * sa) * inverse) << shift;
  };
  return (OilByte(255.0f * ra) << 24) | mix(R, 16) | mix(G, 8) | mix(B, 0);
}

void CDigitalOilTool::PrepareFill() {
  PrepareFillState();
  BuildBristleTerms(0, std::clamp(count_, 1, kOilMaxBristles), terms_.data());
}

void CDigitalOilTool::PrepareFillState() {
  PrepareFillState(&fill_, terms_.data());
}

void CDigitalOilTool::PrepareFillState(FillState* state, const BristleTerms* terms) {
  FillState& f = *state;
  const brush_variant* v = engine_current_variant();
  const dab_state* dab = engine_state().dab;
  f.opacity = v != nullptr ? v->opacity : 0.0f;
  f.depth = v != nullptr ? v->depth : 0.0f;
  f.mask_mode = dab != nullptr ? dab->mask_mode : kMaskNone;
  f.paint_transparent = dab != nullptr && dab->write_layer_transparency != 0;
  f.is_layer = TargetIsLayer();
  f.draws_colour = DrawsColour();
  f.draws_depth = DrawsDepth();
  f.phase = phase_;
  f.noise_position = noise_position_;
  f.stamp_count = stamp_count_;
  f.mirrored = mirrored_ != 0;
  f.check_overlap = check_overlap_ != 0;
  f.paints_mask = mask_plane_ != nullptr;
  f.opacity_factor = opacity_factor_;
  f.pressure = pressure_;
  f.wetness = wetness_;
  f.depth_factor = depth_factor_;
  f.grain_factor = grain_factor_;
  f.capacity = capacity_;
  f.count = count_;
  f.count_f = count_f_;
  f.bristles_per_pixel = bristles_per_pixel_;
  f.edge_length = edge_length_;
  f.clumpiness = clumpiness_;
  f.bristling = bristling_;
  f.trail_off_amount = trail_off_amount_;
  f.load_f = load_f_;
  f.depth_scale = depth_scale_;
  f.depth_scale_inverse = depth_scale_inverse_;
  f.grain_gap = grain_gap_;
  f.grain_strength = grain_strength_;
  f.noise = noise_;
  f.terms = terms;
  f.profile = profile_.data();
  f.bristle_factor = bristle_factor_.data();
  f.edge_fade = edge_fade_.data();
}

// fill_ is taken first (PrepareFillState).
void CDigitalOilTool::BuildBristleTerms(int32_t first, int32_t last, BristleTerms* terms) {
  const bool draws_depth = fill_.draws_depth;
  for (int32_t i = first; i < last; ++i) {
    const size_t k = size_t(i);
    const BristleState state{colour_[k],        colour_before_[k], amount_[k],
                             amount_before_[k], depth_[k],         depth_before_[k]};
    BuildTermsFromStates(&state, 1, draws_depth, &terms[k]);
  }
}

void CDigitalOilTool::BuildTermsFromStates(const BristleState* states, int32_t count,
                                           bool draws_depth, BristleTerms* terms) {
  for (int32_t i = 0; i < count; ++i) {
    const BristleState& s = states[size_t(i)];
    const EnginePixel c = s.colour, cb = s.colour_before;
    const float a = float(c >> 24), ab = float(cb >> 24);
    BristleTerms& t = terms[size_t(i)];
    t.a = a;
    t.r = a * float(channel_blend::channel(c, 16));
    t.g = a * float(channel_blend::channel(c, 8));
    t.b = a * float(channel_blend::channel(c, 0));
    t.a_before = ab;
    t.r_before = ab * float(channel_blend::channel(cb, 16));
    t.g_before = ab * float(channel_blend::channel(cb, 8));
    t.b_before = ab * float(channel_blend::channel(cb, 0));
    t.amount = float(uint32_t(s.amount));
    t.amount_before = float(uint32_t(s.amount_before));
    t.depth = draws_depth ? float(s.depth) : 0.0f;
    t.depth_before = draws_depth ? float(s.depth_before) : 0.0f;
  }
}

bool CDigitalOilTool::DepositPixel(const FillState& fs, EnginePixel* pixel, uint32_t* depth,
                                   int32_t m, int32_t g, const OilPoint& point, float coverage,
                                   int32_t x, int32_t y, bool soft) {
  if (coverage < kOilTiny || fs.opacity < kOilTiny || fs.opacity_factor < kOilTiny) return false;
  if (!fs.paints_mask && fs.is_layer) {
    // A transparent layer pixel keeps its transparency unless the stroke
    // may paint it; a pixel wholly outside the selection is left alone.
    if ((*pixel >> 24) == 255 && !fs.paint_transparent) return false;
    if (m == 255 && fs.mask_mode != kMaskNone) return false;
  }
  BristleSample sample;
  sample.opacity = coverage;
  if (!SampleBristles(fs, &sample, point, depth != nullptr)) return false;
  float opacity = sample.opacity;
  bool shaped = false;
  float result = sample.opacity;
  if (StrokeEndShape(fs, &opacity, sample.profile_sum, point, &shaped))
    result = ApplyPaint(fs, opacity, sample, pixel, depth, float(m), g, shaped, x, y, soft);
  return sample.fade_sum > 0.8f && 0.2f * opacity < result;
}

namespace {

// The bristles under place v across the brush: whole ones first .. last - 1,
// and the partial ones j and last at the window's ends lo .. hi.
struct OilBristleWindow {
  float lo, hi;
  int32_t first, last, j;
};

// (made inline into SampleBristles, as before it was its own code)
[[gnu::always_inline]] inline OilBristleWindow OilWindowAt(const CDigitalOilTool::FillState& fs,
                                                           float v) {
  const int32_t last_index = std::clamp(fs.count, 1, kOilMaxBristles) - 1;
  const float pos = (fs.count_f - 1.0f) * (fs.mirrored ? 1.0f - v : v);
  const float half = 0.5f * fs.bristles_per_pixel;
  OilBristleWindow w;
  w.lo = std::max(0.0f, pos - half);
  w.hi = std::min(fs.count_f - 1.0f, pos + half);
  w.first = std::clamp(round_half_away(w.lo + 0.5f), 0, last_index + 1);
  w.last = std::clamp(round_half_away(w.hi - 0.5f), 0, last_index);
  w.j = std::clamp(w.first - 1, 0, last_index);
  return w;
}

}  // namespace

void CDigitalOilTool::SampledBristles(const FillState& fs, float v0, float v1, int32_t* lo,
                                      int32_t* hi) {
  // (every bound of the window rises with the place, or falls when the
  // brush is mirrored: the window's ends at v0 and v1 hold every other's)
  const OilBristleWindow a = OilWindowAt(fs, v0), b = OilWindowAt(fs, v1);
  *lo = std::min({a.j, a.last, b.j, b.last});
  *hi = std::max({a.j, a.last, b.j, b.last});
}

bool CDigitalOilTool::SampleBristles(const FillState& fs, BristleSample* s, const OilPoint& point,
                                     bool depth_painted) const {
  const float u = point.x, v = point.y;
  const OilBristleWindow window = OilWindowAt(fs, v);
  const float lo = window.lo, hi = window.hi;
  const int32_t first = window.first, last = window.last, j = window.j;
  s->bristle_position = (std::max(0.0f, lo - 0.5f) - 0.5f + hi) * 0.5f;
  const bool wide = fs.bristles_per_pixel > 1.0f;
  const bool draws_depth = fs.draws_depth;

  float profile_sum = 0, bf_sum = 0, fade_sum = 0;
  float amount_sum = 0, amount_before_sum = 0, depth_sum = 0, depth_before_sum = 0;
  float A = 0, CR = 0, CG = 0, CB = 0, Ab = 0, CRb = 0, CGb = 0, CBb = 0;
  // (the shape factors are the stroke's, unchanged while a fill paints)
  const float* profile = fs.profile;
  const float* factor = fs.bristle_factor;
  const float* fade = fs.edge_fade;
  const BristleTerms* terms = fs.terms;
  auto add = [&](int32_t i, float w) {
    const BristleTerms& t = terms[size_t(i)];
    profile_sum += w * profile[i];
    bf_sum += w * factor[i];
    fade_sum += w * fade[i];
    amount_sum += w * t.amount;
    amount_before_sum += w * t.amount_before;
    depth_sum += w * t.depth;
    depth_before_sum += w * t.depth_before;
    A += w * t.a;
    CR += w * t.r;
    CG += w * t.g;
    CB += w * t.b;
    Ab += w * t.a_before;
    CRb += w * t.r_before;
    CGb += w * t.g_before;
    CBb += w * t.b_before;
  };
  if (wide) {
    add(j, 1.0f - lo + float(j));
    add(last, hi - float(last));
  } else {
    add(j, 0.5f);
    add(last, 0.5f);
  }
  for (int32_t i = first; i < last; ++i) add(i, 1.0f);

  float E = 1.0f;
  if (wide) {
    E = 1.0f / fs.bristles_per_pixel;
    profile_sum *= E;
    bf_sum *= E;
    fade_sum *= E;
  }
  s->profile_sum = profile_sum;
  s->fade_sum = fade_sum;
  if (A < kOilTiny || fade_sum < kOilTiny) return false;
  float o = (Ab * (1.0f - u) + A * u) * E * fade_sum * s->opacity;
  if (!(depth_painted && draws_depth)) {
    if (bf_sum < kOilTiny) {
      s->opacity = o;
      return false;
    }
    o = o * bf_sum;
  }
  s->opacity = o;
  if (o < kOilTiny) return false;
  float k;
  // The colour: coverage-weighted means, blended from before to after.
  if (Ab < kOilTiny) {
    const float wa = 1.0f / A;
    s->R = CR * wa;
    s->G = CG * wa;
    s->B = CB * wa;
    k = 0.0f;
  } else {
    const float wb = (1.0f - u) / Ab, wa = u / A;
    s->R = CRb * wb + CR * wa;
    s->G = CGb * wb + CG * wa;
    s->B = CBb * wb + CB * wa;
    k = 1.0f - u;
  }
  s->amount = (amount_before_sum * k + amount_sum * u) * E;
  if (draws_depth) s->depth_sample = (depth_before_sum * k + depth_sum * u) * E;
  if (s->amount < kOilTiny) return false;
  s->opacity = std::min(255.0f, s->opacity);
  return true;
}

bool CDigitalOilTool::StrokeEndShape(const FillState& fs, float* opacity, float profile_sum,
                                     const OilPoint& point, bool* shaped) const {
  *shaped = false;
  const float u = point.x, v = point.y;
  float m0, t, top;
  if (fs.phase == 1 || fs.phase == 3 || fs.phase == 4) {
    m0 = 0.5f - 0.15f * fs.bristling;
    const float s = std::max(0.01f, 1.0f - fs.clumpiness) * 40000.0f * fs.edge_length + 400000.0f;
    float e, G;
    if (fs.phase == 4) {
      e = std::clamp(u - 0.25f * profile_sum + 0.45f, 0.0f, 1.0f);
      G = gaussian_falloff(e);
    } else {
      e = std::clamp(u + 0.25f * profile_sum - 0.45f, 0.0f, 1.0f);
      G = gaussian_falloff(1.0f - e);
    }
    const uint32_t n =
        value_noise_2d(fs.noise, OilNoiseSum(fs.noise_position, round_half_away(s * e * 0.0001f)),
                       round_half_away((2.0f * v - 1.0f) * s));
    t = G + 0.8f * m0 * (0.5f + 0.75f * fs.bristling * (float(n) / 65535.0f - 0.5f));
    top = 0.6f;
  } else if (fs.phase == 0) {
    m0 = 0.3f;
    const float s = 20000.0f * fs.edge_length + 800000.0f;
    const uint32_t n =
        value_noise_2d(fs.noise, OilNoiseSum(fs.noise_position, round_half_away(s * u * 0.5f)),
                       round_half_away(v * s));
    t = gaussian_falloff(u - 0.5f) * gaussian_falloff(v - 0.5f) +
        0.8f * 0.3f * (0.5f + 1.5f * fs.bristling * (float(n) / 65535.0f - 0.5f));
    top = 0.65f;
  } else {
    return *opacity >= kOilTiny;
  }
  if (t <= m0) return false;
  if (t < top) {
    *opacity = *opacity * (t - m0) / (top - m0);
    *shaped = true;
  }
  return *opacity >= kOilTiny;
}

void CDigitalOilTool::ApplyGrain(const FillState& fs, float* opacity, int32_t g, float fill) const {
  if (!(fs.grain_gap < 1.0f)) return;
  const float c = fs.grain_gap > 0.0f
                      ? std::min(255.0f, float(255 - g) * (1.0f / 255.0f) * *opacity *
                                             fs.grain_strength * fs.grain_factor)
                      : 0.0f;
  const float f = 1.0f - fill;
  *opacity = *opacity + (c - *opacity) * (f * f);
}

float CDigitalOilTool::ApplyPaint(const FillState& fs, float o, const BristleSample& s,
                                  EnginePixel* pixel, uint32_t* depth, float m, int32_t g,
                                  bool shaped, int32_t x, int32_t y, bool soft) {
  if (fs.trail_off_amount > s.amount) {
    o = s.amount / fs.trail_off_amount * o;
    if (o < kOilTiny) return o;
  }
  if (fs.mask_mode != kMaskNone) {
    o = o - m;
    if (o < kOilTiny) return o;
  }
  const bool D = depth != nullptr && fs.draws_depth;
  float depth_rel = 0.0f, depth_term = 0.0f, af = 0.0f;
  if (D) {
    depth_rel = float(*depth) - 32768.0f;
    depth_term = 1000000.0f * depth_rel * fs.depth_scale_inverse * 0.000001f;
    af = std::min(1.0f, s.amount * 0.000001f);
  }
  const float fill = fs.load_f > kOilTiny            ? std::min(1.0f, s.amount / fs.load_f)
                     : float(fs.capacity) > kOilTiny ? std::min(1.0f, s.amount / float(fs.capacity))
                                                     : 0.0f;
  if (!D || depth_term < kOilTiny) ApplyGrain(fs, &o, g, fill);
  if (o < kOilTiny) return o;
  const float o_pre = o;
  o = fs.opacity * fs.opacity_factor * o_pre;
  if (fs.draws_colour) {
    if (fs.paints_mask)
      MixIntoPixel(pixel, false, o, s.B, 0.0f, 0.0f);
    else
      MixIntoPixel(pixel, fs.is_layer, o, s.R, s.G, s.B);
  }
  if (D) {
    float dn;
    if (fs.phase == 0) {
      const float sc = 400.0f * fs.edge_length + 20000.0f;
      const uint32_t n =
          value_noise_2d(fs.noise, round_half_away(float(fs.noise_position) + sc * float(x)),
                         round_half_away(float(fs.noise_position) + sc * float(y)));
      dn = 0.5f + 0.5f * float(n) / 65535.0f;
    } else {
      const uint32_t n = value_noise_2d(
          fs.noise, OilNoiseSum(fs.noise_position, int64_t(5000) * fs.stamp_count),
          OilNoiseSum(fs.noise_position,
                      truncate_to_int32(
                          double((60000.0f - 50000.0f * fs.clumpiness) * s.bristle_position))));
      dn = 0.75f + 0.5f * (float(n) / 65535.0f) * (0.75f + 0.25f * fs.bristling);
    }
    ComputeDepth(fs, depth, o_pre * dn, s.profile_sum * s.fade_sum, af, s.depth_sample, depth_rel,
                 depth_term, shaped, soft);
  }
  return o;
}

void CDigitalOilTool::ComputeDepth(const FillState& fs, uint32_t* depth, float o_depth,
                                   float profile_fade, float af, float depth_sample,
                                   float depth_rel, float depth_term, bool shaped,
                                   bool soft) const {
  const int32_t base = depth_rel >= 0.0f ? 32768 : std::max(0, round_half_away(depth_rel) + 32768);
  const float dd = fs.depth * af * o_depth;
  float h;
  if (fs.phase == 0) {
    h = fs.depth_factor * dd;
  } else {
    const float T = std::min(
        depth_rel, std::min(1.0f, af + depth_term) * fs.depth_scale * (1.0f - profile_fade));
    const float h1 = fs.phase == 2 ? depth_sample : depth_rel;
    h = std::max(dd, h1 + (T - h1) * fs.wetness * fs.pressure) * fs.depth_factor;
    if (soft && depth_rel > 0.0f) h = std::min(depth_rel, h);
  }
  if (shaped && depth_rel > 0.0f && h > 0.0f && depth_rel > dd)
    h = std::min(depth_rel, depth_rel + (h - depth_rel) * o_depth * (1.0f / 255.0f));
  const int64_t word = int64_t(base) + truncate_to_int32(double(h));
  *depth = uint32_t(std::clamp<int64_t>(word, 0, UINT32_MAX));
}

void CDigitalOilTool::MixIntoPixel(EnginePixel* pixel, bool is_layer, float opacity, float R,
                                   float G, float B) const {
  if (!is_layer) {
    *pixel = blend_toward_colour(opacity, R, G, B, *pixel);
    return;
  }
  if (opacity < kOilTiny) return;
  if ((*pixel >> 24) == 255) {
    *pixel = flip_top_byte((OilByte(opacity) << 24) | OilRgb(R, G, B));
    return;
  }
  *pixel = flip_top_byte(blend_over_layer_pixel(opacity, R, G, B, flip_top_byte(*pixel)));
}
