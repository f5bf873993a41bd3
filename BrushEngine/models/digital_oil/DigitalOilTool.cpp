#include "BrushEngine/models/digital_oil/DigitalOilTool.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/models/bristle/BristleBrush.h"
#include "BrushEngine/stroke/ClassicStroke.h"

namespace {

constexpr uint32_t kOilSizeInvert = 0x8;
constexpr uint32_t kOilOpacityInvert = 0x100;
constexpr uint32_t kOilGrainInvert = 0x200;
constexpr uint32_t kOilAngleInvert = 0x800;
constexpr uint32_t kOilDepthInvert = 0x10000;
constexpr uint8_t kOilChannelPressure = 1;
constexpr uint8_t kOilChannelSize = 2;
constexpr uint8_t kOilChannelAngle = 3;
constexpr uint8_t kOilChannelOpacity = 7;
constexpr uint8_t kOilChannelGrain = 8;
constexpr uint8_t kOilChannelDepth = 12;
constexpr int8_t kOilAnimatorNone = 1;
constexpr int8_t kOilAnimatorPressure = 4;
constexpr int8_t kOilTypeCode = 21;
constexpr float kOilPi = 3.14159265358979323846f;

float OilAnimated(const brush_variant& v, int8_t kind, uint32_t invert, float direction,
                  const stroke_segment* segment, uint8_t channel) {
  return float(bristle_animate(v, kind, invert, direction, segment, channel)) / 65536.0f;
}

OilPoint OilPointOf(const stroke_point* p) {
  int32_t values[kStrokePointValues] = {p->x,    p->y,       p->time,  p->pressure,
                                        p->tilt, p->bearing, p->wheel, p->rotation};
  model_point q{};
  point_to_model_input(values, &q);
  return OilPoint{q.x, q.y, q.pressure, q.tilt, q.bearing};
}

}  // namespace

bw::platform::ZeroedBuffer<CDigitalOilTool::BristleArrays> CDigitalOilTool::MakeBristleArrays() {
  bw::platform::ZeroedBuffer<BristleArrays> arrays;
  if (!arrays.assign_zeroed(1)) throw std::bad_alloc();
  return arrays;
}

CDigitalOilTool::CDigitalOilTool(int8_t type_code, engine_context* context)
    : CBitmapBrush(type_code, context) {
  if (!terms_.assign_zeroed(size_t(kOilMaxBristles))) throw std::bad_alloc();
}

bool CDigitalOilTool::DrawsDepth() const {
  return draws_depth();
}

bool CDigitalOilTool::DrawsColour() const {
  return draws_colour();
}

void CDigitalOilTool::Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) {
  FinishPendingFill();
  StoreAttachment(target, source, settings);
  has_point_ = false;
  stamp_count_ = 0;
  first_point_ = 1;
  path_primed_ = 0;
  straight_started_ = false;
  // Only a stroke into a mask (a channel of kind 2-4) keeps its channel:
  // the brush then paints the mask's bytes instead of the target's colours.
  mask_plane_ = stroke_mask_plane();
  const brush_variant* v = engine_current_variant();
  size_ = v != nullptr ? 2.0f * v->radius : 0.0f;
  half_size_ = size_ / 2.0f;
  dirty_mode_ = v != nullptr ? v->oil_dirty_mode : 0;
  angle_ = 0.0f;
  SetupGrain();
  SetupDepth();
  LoadOilSettings();
  BuildProfiles();
  noise_position_ = int32_t(std::clamp<int64_t>(
      int64_t(noise_position_) + round_half_away(100.0f * half_size_), 0, INT32_MAX));
  ClearFootprintHistory();
  check_overlap_ = v != nullptr && v->radius > 5.0f ? 1 : 0;
  pickup_.active = next_terms_ready_ = pickup_in_run_ = false;
  ForgetKeptTail();
  saved_colour_.Clear();
  saved_depth_.Clear();
}

void CDigitalOilTool::EndStroke(IntRect* affected) {
  FinishPendingFill();
  IntRect painted = empty_brush_rect();
  check_overlap_ = 0;
  // A stroke that never had a point paints nothing.
  if (has_point_) FinishAtPoint(current_point_, &painted);
  has_point_ = false;
  if (affected != nullptr) *affected = painted;
  saved_colour_.Clear();
  saved_depth_.Clear();
  // 2,500,000 moves the next stroke well along the noise; the sum is taken
  // wide so a long session never wraps below 0.
  noise_position_ = int32_t(std::clamp<int64_t>(int64_t(noise_position_) + 2500000, 0, INT32_MAX));
  ClearFootprintHistory();
  CBitmapBrush::EndStroke(affected);
}

EnginePixel CDigitalOilTool::GetPaintColor() {
  return context() != nullptr ? context()->colour : 0;
}

void CDigitalOilTool::SetupRandom() {
  FinishPendingFill();
  LoadOilSettings();
  dirty_saved_ = 0;
  const brush_variant* v = engine_current_variant();
  float r = v != nullptr ? v->radius : 1.0f;
  if (!(r >= 1.0f)) r = 1.0f;
  engine_painting_state& e = engine_state();
  if (e.callbacks.max_brush_radius) {
    const float max_r = e.callbacks.max_brush_radius();
    if (r > max_r && max_r >= 1.0f) r = max_r;
  }
  count_ = r < 50.0f ? 100 : std::min(kOilMaxBristles, 2 * round_half_away(1.1f * r));
  count_f_ = float(count_);
  ForgetKeptTail();
}

float CDigitalOilTool::LimitSizeChange(float previous, float wanted) const {
  if (first_point_ == 0 && previous > 0.0f) {
    if (wanted > previous * 1.03f) return previous * 1.03f;
    if (wanted < previous * 0.97f) return previous * 0.97f;
  }
  return wanted;
}

void CDigitalOilTool::BeginSegment(const stroke_point* from, const stroke_point* to, uint8_t) {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || to == nullptr) return;
  const stroke_segment s = bristle_segment_at(from, to);
  if (v->angle_animator != kOilAnimatorNone)
    angle_ = 2.0f * kOilPi *
                 OilAnimated(*v, v->angle_animator, kOilAngleInvert, v->direction_angle, &s,
                             kOilChannelAngle) +
             kOilPi / 2.0f;
  const float S =
      OilAnimated(*v, v->radius_animator, kOilSizeInvert, v->direction_size, &s, kOilChannelSize);
  const float wanted =
      2.0f * v->radius * (v->min_radius_fraction + (1.0f - v->min_radius_fraction) * S);
  size_ = LimitSizeChange(size_, wanted);
  half_size_ = size_ / 2.0f;
  if (DrawsDepth())
    depth_factor_ = OilAnimated(*v, v->depth_animator, kOilDepthInvert, v->direction_depth, &s,
                                kOilChannelDepth);
  pressure_ = OilAnimated(*v, kOilAnimatorPressure, 0, 0.0f, &s, kOilChannelPressure);
  wetness_ = (0.5f * pressure_ + 0.5f) * v->oil_wetness;
  capacity_ = int32_t(wetness_ * 100.0f * 10000.0f);
  viscosity_ = v->oil_viscosity * 10000.0f;
  opacity_factor_ = OilAnimated(*v, v->opacity_animator, kOilOpacityInvert, v->direction_opacity,
                                &s, kOilChannelOpacity);
  if (v->grain_animator != kOilAnimatorNone)
    grain_factor_ = 0.5f + 0.5f * OilAnimated(*v, v->grain_animator, kOilGrainInvert,
                                              v->direction_grain, &s, kOilChannelGrain);
}

void CDigitalOilTool::PaintFirstPoint(const stroke_point*, const stroke_point* to) {
  FinishPendingFill();
  if (to == nullptr) return;
  current_point_ = stroke_start_point_ = OilPointOf(to);
  has_point_ = true;
}

void CDigitalOilTool::PaintNextPoint(const stroke_point*, const stroke_point* to, uint8_t,
                                     IntRect* affected) {
  if (to == nullptr) return;
  // (only the path's next stamps go on beside a fill)
  if (first_point_ != 0) FinishPendingFill();
  current_point_ = OilPointOf(to);
  IntRect painted = empty_brush_rect();
  const engine_host_callbacks& cb = engine_state().callbacks;
  if (first_point_ == 0)
    StampAlongPath(current_point_, &painted);
  else if (cb.brush_draw_style_flag != nullptr && cb.brush_draw_style_flag() != 0)
    StartStraightStroke(stroke_start_point_, current_point_, &painted);
  else
    first_point_ = StartStroke(stroke_start_point_, current_point_, &painted) ? 1 : 0;
  if (affected != nullptr) union_int_rect(affected, painted);
}

bool CDigitalOilTool::AnglePinned() const {
  const brush_variant* v = engine_current_variant();
  return v != nullptr && v->angle_animator != kOilAnimatorNone;
}

bool CDigitalOilTool::CloneMode() const {
  const brush_variant* v = engine_current_variant();
  return v != nullptr && v->clone_sample != 0 && engine_clone_source() != nullptr;
}

void CDigitalOilTool::SetNoisePosition(int32_t value) {
  FinishPendingFill();
  noise_position_ = value;
  mirrored_ = 0;
}

void CDigitalOilTool::LoadOilSettings() {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return;
  trail_off_ = v->oil_trailoff;
  wetness_ = v->oil_wetness;
  capacity_ = int32_t(wetness_ * 100.0f * 10000.0f);
  float d;
  if (v->oil_load > 0.0f) {
    load_ = int32_t(v->oil_load * 100.0f * 10000.0f + 10000.0f);
    load_f_ = float(load_);
    d = load_f_ * trail_off_ * 0.5f;
  } else {
    load_ = 0;
    load_f_ = 0.0f;
    d = 1000000.0f * trail_off_ * 0.25f;
  }
  trail_off_amount_ = std::max(10000.0f, d);
  viscosity_ = v->oil_viscosity * 10000.0f;
  const float b = v->oil_blend;
  if (!(b > 0.0f)) {
    blend_ = 0.0f;
  } else {
    const float e = b <= 0.25f   ? b + 0.25f
                    : b <= 0.5f  ? 7.0f * b - 1.25f
                    : b <= 0.75f ? 21.0f * b - 8.25f
                                 : 50.0f * b - 30.0f;
    blend_ = e * ((0.5f - v->oil_viscosity) * 0.25f + 1.0f) *
             (1.0f + (v->oil_wetness - 0.5f) * 0.25f) * 0.5f;
  }
  bristling_ = v->oil_bristling;
  clumpiness_ = v->oil_clumpiness;
}

float CDigitalOilTool::BristleJitter(int32_t i) const {
  const float at =
      float(noise_position_ + 250000) + (1250.0f - 10.0f * clumpiness_ * 100.0f) * float(i) * size_;
  const int32_t p = std::isfinite(at) && std::fabs(at) < 2147483520.0f ? int32_t(at) : 0;
  const float n = float(value_noise_1d(noise_, p));
  if (DrawsDepth()) return (n / 65535.0f - 0.5f) * (0.75f + 0.25f * bristling_);
  return (n / 65535.0f - 0.5f) * bristling_ * 0.75f;
}

void CDigitalOilTool::BuildProfiles() {
  // (a fill's rows read the shape factors)
  FinishPendingFill();
  const brush_variant* v = engine_current_variant();
  const int32_t count = std::clamp(count_, 2, kOilMaxBristles);
  const int32_t half = count / 2;
  auto both = [&](std::array<float, kOilMaxBristles>& a, int32_t b, float value) {
    a[size_t(b)] = value;
    a[size_t(count - 1 - b)] = value;
  };
  // Edge dryness: dry outer bristles, 0.05 in the middle two fifths.
  const int32_t a = round_half_away(0.2f * count_f_);
  const int32_t c = std::max(0, half - a);
  float f = 0.7f;
  for (int32_t b = 0; b < std::min(half, c); ++b) {
    both(edge_dryness_, b, f);
    f = f + (0.05f - f) * 0.4f;
  }
  for (int32_t b = c; b < half; ++b) both(edge_dryness_, b, b == c ? f : 0.05f);

  const int32_t kind = v != nullptr ? v->oil_profile : kProfileSoftRound;
  const int32_t m = std::max(0, round_half_away(0.18f * count_f_));
  auto symmetric = [&](auto&& shape) {
    for (int32_t b = 0; b < half; ++b) both(profile_, b, shape(b, float(b) / float(half)));
  };
  switch (kind) {
    case kProfileCusp:
      symmetric([](int32_t, float t) { return 0.35f + 0.65f * t * t; });
      break;
    case kProfileCubic:
      symmetric([](int32_t, float t) { return 0.35f + 0.65f * (3 * t * t - 2 * t * t * t); });
      break;
    case kProfileLinear: {
      float value = 0.35f;
      for (int32_t b = 0; b < half; ++b) {
        both(profile_, b, value);
        value += 0.65f / float(half);
      }
      break;
    }
    case kProfileRounded:
      symmetric([](int32_t, float t) { return 0.35f + 0.65f * (1 - (1 - t) * (1 - t)); });
      break;
    case kProfileWaterColor: {
      const int32_t A = round_half_away(0.12f * count_f_), B = round_half_away(0.06f * count_f_);
      symmetric([&](int32_t b, float) {
        if (b < A) return 0.7f + 0.3f * (float(b) / float(A)) * (float(b) / float(A));
        if (b < A + B) return 1.0f;
        if (b < 2 * A + B) {
          const float r = float(2 * A + B - b) / float(A);
          return 0.7f + 0.3f * r * r;
        }
        return 0.7f;
      });
      break;
    }
    case kProfileTrapezoid:
      symmetric(
          [&](int32_t b, float) { return b < m ? 0.35f + 0.65f * float(b) / float(m) : 1.0f; });
      break;
    case kProfilePointedRake:
      symmetric([](int32_t b, float t) {
        const float x = float((b + 4) % 9 - 4) / 6.0f;
        return std::clamp(0.25f * x * x + 0.4f + 0.5f * (3 * t * t - 2 * t * t * t), 0.35f, 1.0f);
      });
      break;
    case kProfileFlatRake:
      for (int32_t i = 0; i < count; ++i) {
        const float x = float((i + 4) % 9 - 4) / 6.0f;
        profile_[size_t(i)] = std::min(1.0f, 0.3f * x * x + 0.87f);
      }
      break;
    case kProfileFlat:
      for (int32_t i = 0; i < count; ++i) profile_[size_t(i)] = 1.0f;
      break;
    case kProfileChisel: {
      const int32_t mm = int32_t(0.65 * double(count));
      for (int32_t i = 0; i < count; ++i)
        profile_[size_t(i)] = i < mm ? 0.35f + 0.65f * float(i) / float(std::max(1, mm - 1))
                                     : 0.35f + 0.65f * float(count - i) / float(count - mm);
      break;
    }
    case kProfileWedge:
      for (int32_t i = 0; i < count; ++i)
        profile_[size_t(i)] = 0.35f + 0.65f * float(i) / float(count);
      break;
    default:  // "Pencil", "SoftRound" and any other value
      symmetric([&](int32_t b, float) {
        if (b >= m) return 1.0f;
        const float r = 1.0f - float(b) / float(m);
        return 0.35f + 0.65f * (1.0f - r * r);
      });
      break;
  }
  for (int32_t i = 0; i < count; ++i) {
    const float j = BristleJitter(i);
    const float p = profile_[size_t(i)];
    profile_[size_t(i)] = std::clamp(p, 0.0f, 1.0f);
    bristle_factor_[size_t(i)] = std::min(1.0f, 1.0f + j * p);
  }
  for (int32_t b = 0; b < half; ++b)
    both(edge_fade_, b, b < 10 ? gaussian_falloff(1.0f - float(b) / 10.0f) : 1.0f);
}

void CDigitalOilTool::SetupDepth() {
  const brush_variant* v = engine_current_variant();
  if (!DrawsDepth() || v == nullptr) return;
  depth_scale_ = 255.0f * v->depth;
  depth_scale_inverse_ = depth_scale_ > 0.0f ? 1.0f / depth_scale_ : 0.0f;
}

void CDigitalOilTool::SetupGrain() {
  const brush_variant* v = engine_current_variant();
  grain_factor_ = 1.0f;
  grain_gap_ = 1.0f - (v != nullptr ? v->grain : 0.0f);
  const float s = grain_gap_ > 0.0f && grain_gap_ < 0.25f ? std::sqrt(grain_gap_)
                  : grain_gap_ >= 0.25f                   ? 2.0f * grain_gap_
                                                          : 0.0f;
  const engine_host_globals& g = engine_state().globals;
  const float lo = g.grain_range_low != nullptr ? float(*g.grain_range_low) : 0.0f;
  const float hi = g.grain_range_high != nullptr ? float(*g.grain_range_high) : 255.0f;
  grain_strength_ = hi >= lo + (hi - lo) * s ? s : s * s;
}

void CDigitalOilTool::ExpandColourProfile() {
  const int32_t run = int32_t(std::ceil(count_f_ / 100.0f));
  int32_t at = 0;
  for (int32_t i = 0; i < kOilProfileEntries && at < kOilMaxBristles; ++i)
    for (int32_t k = 0; k < run && at < kOilMaxBristles; ++k)
      colour_[size_t(at++)] = colour_before_[size_t(i)];
}

void CDigitalOilTool::ReduceColourProfile() {
  for (int32_t i = 0; i < kOilProfileEntries; ++i) {
    const int32_t k = round_half_away(std::min(count_f_, float(i) * count_f_ / 100.0f));
    mixer_profile_[size_t(i)] = colour_[size_t(std::clamp(k, 0, kOilMaxBristles - 1))];
  }
}

bool CDigitalOilTool::LoadCloneColours(const OilPoint* point, float radius) {
  const brush_variant* v = engine_current_variant();
  engine_painting_state& e = engine_state();
  PaintTarget* source = engine_clone_source();
  PaintTarget* t = target();
  if (point == nullptr || v == nullptr || v->clone_sample == 0 || source == nullptr || t == nullptr)
    return false;
  const float a = 2.0f * kOilPi * point->bearing;
  const float ox = std::sin(a) * radius, oy = std::cos(a) * radius;
  const float x0 = point->x - ox, y0 = point->y - oy;
  const float length = std::sqrt(4.0f * (ox * ox + oy * oy));
  if (!(length > 0.0f)) return false;
  const int32_t h = t != engine_stroke_canvas() && e.callbacks.picture_left_in_canvas
                        ? e.callbacks.picture_left_in_canvas(t)
                        : 0;
  const int32_t vv = t != engine_stroke_canvas() && e.callbacks.picture_top_in_canvas
                         ? e.callbacks.picture_top_in_canvas(t)
                         : 0;
  int32_t previous = 0;
  const float step = 1.0f / length;
  for (float s = step; s <= 1.0f; s += step) {
    const int32_t x = round_half_away(x0 + 2.0f * ox * s), y = round_half_away(y0 + 2.0f * oy * s);
    const int32_t upto = std::min(count_, round_half_away(s * count_f_));
    if (x >= 0 && y >= 0 && x < t->target_facts().width && y < t->target_facts().height &&
        e.callbacks.sample_layer_pixel) {
      const EnginePixel c =
          e.callbacks.sample_layer_pixel(source, (x + h) << 16, (y + vv) << 16) | 0xFF000000u;
      for (int32_t i = previous; i < upto; ++i) colour_[size_t(i)] = c;
    }
    previous = std::max(previous, upto);
  }
  return true;
}

void CDigitalOilTool::LoadPaint(const OilPoint* point) {
  FinishPendingFill();
  engine_painting_state& e = engine_state();
  ForgetKeptTail();
  if (load_ == 0) {
    colour_.fill(0);
    amount_.fill(0);
    colour_before_ = colour_;
    amount_before_ = amount_;
    return;
  }
  if (DrawsDepth()) {
    depth_.fill(0);
    depth_before_ = depth_;
  }
  if (point == nullptr && !(dirty_mode_ != 0 && dirty_saved_ != 0) &&
      e.callbacks.mixer_take_brush_profile &&
      e.callbacks.mixer_take_brush_profile(colour_.data(), colour_before_.data(), &mirrored_)) {
    if (count_ > kOilProfileEntries) ExpandColourProfile();
    amount_.fill(load_);
    amount_before_ = amount_;
    return;
  }
  EnginePixel c;
  bool cloned = false;
  if (point != nullptr) {
    cloned = LoadCloneColours(point, half_size_);
    c = 0xFFFFFFFFu;
  } else {
    c = context() != nullptr ? (context()->colour | 0xFF000000u) : 0xFFFFFFFFu;
  }
  amount_.fill(load_);
  if (dirty_mode_ != 0 && dirty_saved_ != 0)
    colour_ = dirty_colour_;
  else if (!cloned)
    colour_.fill(c);
  colour_before_ = colour_;
  amount_before_ = amount_;
}

void CDigitalOilTool::SaveDirtyColours() {
  if (dirty_mode_ == 0) return;
  dirty_colour_ = colour_;
  dirty_saved_ = 1;
  engine_painting_state& e = engine_state();
  if (!e.callbacks.mixer_store_brush_profile) return;
  if (count_ > kOilProfileEntries) {
    ReduceColourProfile();
    e.callbacks.mixer_store_brush_profile(mixer_profile_.data(), mirrored_);
  } else {
    e.callbacks.mixer_store_brush_profile(colour_.data(), mirrored_);
  }
}

CBrush* new_digital_oil_tool(int8_t type_code, engine_context* context) {
  if (type_code != kOilTypeCode) return nullptr;
  CDigitalOilTool* brush = nullptr;
  try {
    brush = new CDigitalOilTool(type_code, context);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  brush->BuildProfiles();
  return brush;
}

// The digital-oil model's brush type (dab-type, type code).
constexpr BrushType kDigitalOilTypes[] = {{kDabDigitalOilTool, 21}};

void register_digital_oil_tool_model() {
  register_brush_model({"digital oil", &new_digital_oil_tool, kDigitalOilTypes});
}
