#include "app/tools/StrokeInput.h"

#include <algorithm>
#include <memory>

#include "BrushEngine/host/BrushVariant.h"
#include "app/tools/ToolHostSeams.h"
#include "app/tools/VariantSwap.h"
#include "foundation/FixedPoint.h"
#include "rip/FixedMath.h"

namespace Quarn::Brushwerk::Tools {

namespace {

std::unique_ptr<StrokeInput>& InputStore() {
  static std::unique_ptr<StrokeInput> input;
  return input;
}

// The tablet handed over before the object existed, or since.
TVXTablet*& InputTablet() {
  static TVXTablet* tablet = nullptr;
  return tablet;
}

// The whole powers of a pressure curve, 16.16.
constexpr int32_t kFirstPower = 65536, kSquare = 2 * 65536, kCube = 3 * 65536;

// fixed_pow(u, power) for a level's 16.16 value u, 0 to 65536. Under the
// whole powers 1, 2 and 3, u to that power has at most 49 bits, so pow (well
// within an ulp) gives it exactly and fixed_pow's rounding of it is the
// integer rounding here: the same entries without 4096 calls of pow at every
// start (the settings' power is 2 until they are read).
int32_t LevelPower(int32_t u, int32_t power) {
  if (u <= 20) return 0;  // fixed_pow's floor
  const auto w = static_cast<uint64_t>(u);
  switch (power) {
    case kFirstPower:
      return u;
    case kSquare:
      return static_cast<int32_t>((w * w + 0x8000) >> 16);
    case kCube:
      return static_cast<int32_t>((w * w * w + 0x80000000) >> 32);
    default:
      return fixed_pow(u, power);
  }
}

int32_t PressureAt(const StrokeInput& input, uint16_t level) {
  if (input.pressure_table.empty()) return input.mouse_pressure;
  const size_t last = input.pressure_table.size() - 1;
  return input.pressure_table[std::min<size_t>(level, last)];
}

}  // namespace

StrokeInput& get_stroke_input() {
  std::unique_ptr<StrokeInput>& s = InputStore();
  if (!s) {
    s = std::make_unique<StrokeInput>();
    s->tablet = InputTablet();
  }
  return *s;
}

void destroy_stroke_input() {
  InputStore().reset();
}

void set_stroke_input_tablet(TVXTablet* tablet) {
  InputTablet() = tablet;
  if (InputStore()) InputStore()->tablet = tablet;
}

void build_pressure_table(StrokeInput& input, bool force, int32_t scale, int32_t power) {
  if (input.tablet == nullptr) return;
  const int32_t levels = input.tablet->PressureLevels();
  const int32_t n = levels - 1;
  if (n == input.pressure_last && !force) return;
  if (n == input.pressure_last && scale == input.pressure_built_scale &&
      power == input.pressure_built_power &&
      input.pressure_table.size() == static_cast<size_t>(std::max(levels, 2)))
    return;
  if (n != input.pressure_last) {
    input.pressure_table.assign(static_cast<size_t>(std::max(levels, 2)), 0);
  }
  input.pressure_last = static_cast<int16_t>(n);
  input.pressure_built_scale = scale;
  input.pressure_built_power = power;
  if (n <= 1) {
    input.pressure_table[0] = input.pressure_table[1] = 65536;
    return;
  }
  // A zero or negative scale would divide by zero: every level then gives
  // full pressure, as the smallest scale does.
  // Under the unit scale the quotient is the ratio itself: no 64-bit
  // division for each of the 4096 levels of a start.
  for (int32_t i = 0; i <= n; ++i) {
    const int32_t r = fix_ratio(static_cast<int16_t>(i), static_cast<int16_t>(n));
    int64_t u = 65536;
    if (scale == 65536)
      u = std::min<int64_t>(r, 65536);
    else if (scale > 0)
      u = std::min<int64_t>(int64_t(r) * 65536 / scale, 65536);
    input.pressure_table[static_cast<size_t>(i)] = LevelPower(static_cast<int32_t>(u), power);
  }
}

void rebuild_pressure_table(StrokeInput& input) {
  build_pressure_table(input, true, input.pressure_scale, input.pressure_power);
}

void set_brush_tracking_pressure(int32_t scale, int32_t power) {
  StrokeInput& input = get_stroke_input();
  input.pressure_scale = scale;
  input.pressure_power = power;
  rebuild_pressure_table(input);
}

void take_variant_pressure_curve(bool own, int32_t scale, int32_t power) {
  if (own)
    build_pressure_table(get_stroke_input(), true, scale, power);
  else
    rebuild_pressure_table(get_stroke_input());
}

void stroke_input_sample(StrokeInput& input, int32_t global_h, int32_t global_v,
                         uint32_t event_time) {
  if (input.tablet != nullptr) {
    build_pressure_table(input, false, input.pressure_scale, input.pressure_power);
    input.pen_up = !input.tablet->SyncToMouseDown(event_time, global_h, global_v);
    input.has_current = false;
  }
  input.sampled = true;
}

bool stroke_input_button_down(const StrokeInput& input) {
  return !input.pen_up;
}

StrokePoint decode_tablet_sample(const StrokeInput& input, const TVXTabletSample& sample,
                                 const brush_variant* variant) {
  StrokePoint p;
  p.x = double_to_fixed(sample.normX);
  p.y = double_to_fixed(sample.normY);
  p.time = static_cast<int32_t>(sample.eventTicks);
  p.pressure = sample.pressureValid ? PressureAt(input, sample.pressure) : input.mouse_pressure;
  if (sample.tiltValid) {
    p.tilt = truncating_float_to_fixed(sample.tiltMagnitude);
    p.bearing = truncating_float_to_fixed(sample.azimuth);
  } else if (variant != nullptr) {
    p.tilt = truncating_float_to_fixed(variant->mouse_tilt);
    p.bearing = truncating_float_to_fixed(variant->mouse_bearing);
  }
  p.wheel =
      sample.tangentialValid ? truncating_float_to_fixed(sample.normTangential) : input.mouse_wheel;
  p.rotation = sample.rotationValid ? truncating_float_to_fixed(sample.normRotation) : 0;
  return p;
}

bool stroke_input_tablet_sample(StrokeInput& input, StrokePoint* point) {
  if (input.tablet == nullptr || input.pen_up) return false;
  TVXTabletSample sample;
  if (!GetNextSample(input.tablet, &sample)) return false;
  input.current = sample;
  input.has_current = true;
  if (point != nullptr) *point = decode_tablet_sample(input, sample, engine_current_variant());
  input.pen_up = !sample.buttonDown;
  return sample.buttonDown;
}

bool peek_tablet_sample(const StrokeInput& input, StrokePoint* point) {
  if (input.tablet == nullptr || !input.has_current) return false;
  if (point != nullptr)
    *point = decode_tablet_sample(input, input.current, engine_current_variant());
  return true;
}

void stroke_input_finish(StrokeInput&) {}

void restore_swapped_variant() {
  end_variant_swap(get_variant_swap());
}

void reset_stroke_input_for_tests() {
  InputStore().reset();
  InputTablet() = nullptr;
}

}  // namespace Quarn::Brushwerk::Tools
