#include "BrushEngine/dabs/Animators.h"

#include <omp.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <numbers>

#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "foundation/FixedPoint.h"
#include "platform/os/trig.h"
#include "rip/FixedMath.h"
#include "rip/Random.h"

namespace {

// pi and two pi in 16.16 radians.
constexpr double kFixedPi = 205888.0;
constexpr double kFixedTwoPi = 411776.0;
// The host's default velocity power and scale when it gives no slots 67/68.
constexpr int32_t kDefaultVelocityPower = 0x16384;
constexpr int32_t kDefaultVelocityScale = 0x40000;

int32_t g_velocity = kVelocityRest;

int32_t HostValue(int32_t* slot, int32_t fallback) {
  return slot != nullptr ? *slot : fallback;
}

// double -> int32 truncated toward zero, held to the int32 range.
int32_t TruncToInt(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t Velocity(const stroke_segment& segment) {
  const brush_variant* v = engine_current_variant();
  const engine_host_globals& g = engine_state().globals;
  int32_t s = HostValue(g.default_velocity_scale, kDefaultVelocityScale);
  int32_t p = HostValue(g.default_velocity_power, kDefaultVelocityPower);
  int32_t b = 0x10000;
  if (v != nullptr) {
    if (v->use_brush_tracking) {
      s = truncating_float_to_fixed(v->brush_tracking_vscale);
      p = truncating_float_to_fixed(v->brush_tracking_vpower);
    }
    b = truncating_float_to_fixed(v->velocity_bias);
  }
  const int64_t d = int64_t(s) * b / 65536;
  int32_t target = 0x10000;
  // A zero divisor (velocity-bias 0) means no speed can be measured: the
  // value stays at 1.0 rather than dividing by zero.
  if (d != 0) {
    double r = double(segment.length) / double(d) * 65536.0;
    r = std::clamp(r, 0.0, 65536.0);
    target = 0x10000 - fixed_pow(TruncToInt(r), p);
  }
  const int32_t old = g_velocity;
  int32_t next = std::min(target, old + kVelocityStep);
  next = std::max(next, old - kVelocityStep);
  if (omp_get_level() == 0) g_velocity = next;
  return next;
}

int32_t Angle(const stroke_segment& segment, float direction, uint8_t mode) {
  if (mode == kAnimatorModeNormal) {
    // The direction is a control's, the same at every dab of a stroke: its
    // cosine and sine are kept from this thread's last evaluation.
    struct Direction {
      uint32_t bits = 0;
      bool known = false;
      int64_t c = 0, s = 0;
    };
    thread_local Direction last;
    const uint32_t bits = std::bit_cast<uint32_t>(direction);
    if (!last.known || last.bits != bits) {
      last.c = truncating_float_to_fixed(std::cos(double(direction)));
      last.s = truncating_float_to_fixed(std::sin(double(direction)));
      last.bits = bits;
      last.known = true;
    }
    const int64_t c = last.c, s = last.s;
    const int64_t dot = int64_t(segment.dx) * c / 65536 + int64_t(segment.dy) * s / 65536;
    return TruncToInt(double(dot * dot / 65536));
  }
  const double turn = mode == kAnimatorModeHalfTurns ? kFixedPi : kFixedTwoPi;
  const int32_t a = FixATan2(segment.dx, segment.dy);
  const int32_t k = TruncToInt(double(a) / turn * 65536.0);
  // 1 - k in raw 16.16 units (1/65536, not 1.0), wrapped into 0..1.0.
  int64_t v = 1 - int64_t(k);
  for (int i = 0; i < 2 && v < 0; ++i) v += 0x10000;
  for (int i = 0; i < 2 && v > 0x10000; ++i) v -= 0x10000;
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t Turn(int32_t value, uint8_t mode, uint8_t channel) {
  uint32_t v = uint32_t(value);
  if (mode == kAnimatorModeViewTurns) {
    const PaintTarget* c = engine_stroke_canvas();
    if (c != nullptr && c->target_facts().rotation != 0)
      v -= uint32_t(TruncToInt(
          double(c->target_facts().rotation) / 65536.0 / (2.0 * std::numbers::pi) * 65536.0 + 0.5));
  }
  if (mode == kAnimatorModeHalfTurns) v *= 2u;
  v &= 0xFFFFu;  // a whole turn is no turn
  if (channel == kAnimatorChannelSize)
    return TruncToInt((1.0 - std::sin(std::numbers::pi * double(v) / 65536.0)) * 65536.0 + 0.5);
  return int32_t(v);
}

int32_t CloneLuminance(const stroke_point& point) {
  const engine_painting_state& e = engine_state();
  PaintTarget* source = engine_clone_source();
  if (source == nullptr) return 0x10000;
  int32_t h = point.x >> 16, v = point.y >> 16;
  PaintTarget* layer = engine_stroke_layer();
  if (layer != nullptr && layer != engine_stroke_canvas()) {
    h += layer->target_facts().origin_h;
    v += layer->target_facts().origin_v;
  }
  const QDPoint in{clamp_to_int16(v), clamp_to_int16(h)};
  QDPoint at{0, 0};
  sample_source_pixel(&in, &at);
  const int32_t size = e.globals.dab_radius ? *e.globals.dab_radius : 0;
  EnginePixel colour = 0;
  if (source->target_facts().is_document) {
    if (e.callbacks.get_composite_pixel_avg == nullptr) return 0x10000;
    colour = e.callbacks.get_composite_pixel_avg(source, at.h, at.v, size);
  } else {
    if (e.callbacks.get_layer_color_pixel_avg == nullptr) return 0x10000;
    colour = e.callbacks.get_layer_color_pixel_avg(source, at.h, at.v, size);
  }
  const int32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  return ((30 * r + 59 * g + 11 * b + 50) / 100) * 257;
}

// A fresh random value from the program's generator. Inside a parallel
// region the generator is shared by every thread, so it is only read there:
// the value is the one its next draw would give, the same on every thread
// and whatever the team size, and the sequence moves on only outside.
int32_t RandomValue() {
  if (omp_get_level() == 0) return random16();
  const RandomStateA a = random_state_a;
  const int32_t next = park_miller_step(a.seeded ? a.state : kRandomFallbackSeed);
  return (next >> 15) & 0xFFFF;
}

int32_t RawValue(int8_t kind, float direction, uint8_t mode, const stroke_segment* segment,
                 uint8_t channel) {
  const stroke_point* p = segment != nullptr ? segment->point : nullptr;
  switch (static_cast<AnimatorKind>(kind)) {
    case AnimatorKind::Velocity:
      return segment != nullptr ? Velocity(*segment) : 0x10000;
    case AnimatorKind::Angle:
      return segment != nullptr ? Angle(*segment, direction, mode) : 0x10000;
    case AnimatorKind::Pressure:
      return p != nullptr ? p->pressure : 0x10000;
    case AnimatorKind::Wheel:
      return p != nullptr ? p->wheel : 0x10000;
    case AnimatorKind::Tilt:
      return p != nullptr ? p->tilt : 0x10000;
    case AnimatorKind::Bearing:
      return p != nullptr ? Turn(p->bearing,
                                 mode == kAnimatorModeTurns ? kAnimatorModeNormal : mode, channel)
                          : 0x10000;
    case AnimatorKind::Rotation:
      return p != nullptr ? Turn(p->rotation,
                                 mode == kAnimatorModeTurns ? kAnimatorModeNormal : mode, channel)
                          : 0x10000;
    case AnimatorKind::Clone:
      return p != nullptr ? CloneLuminance(*p) : 0x10000;
    case AnimatorKind::Random:
      return RandomValue();
    default:
      return 0x10000;
  }
}

}  // namespace

int32_t evaluate_animator(int8_t kind, uint8_t invert, float direction_angle, uint8_t mode,
                          const stroke_segment* segment, uint8_t channel) {
  const int32_t v =
      std::clamp<int32_t>(RawValue(kind, direction_angle, mode, segment, channel), 0, 0x10000);
  return invert != 0 ? 0x10000 - v : v;
}

bool animator_is_pure(int8_t kind) {
  switch (static_cast<AnimatorKind>(kind)) {
    case AnimatorKind::Velocity:
    case AnimatorKind::Random:
    case AnimatorKind::Clone:
      return false;
    default:
      return true;
  }
}

void reset_velocity_animator() {
  g_velocity = kVelocityRest;
}

int32_t velocity_animator_state() {
  return g_velocity;
}

void reset_animators_for_tests() {
  g_velocity = kVelocityRest;
}
