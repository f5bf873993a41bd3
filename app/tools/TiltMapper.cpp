#include "app/tools/TiltMapper.h"

#include <cmath>
#include <memory>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/services/DataSourceBridge.h"

namespace Quarn::Brushwerk::Tools {

namespace {

// 1 / 1.571: a right angle in radians to about 1.0.
constexpr double kRightAngleScale = 0.636537237;
constexpr double kE = 2.718281828459045;
constexpr double kRebuildTolerance = 0.00001;
// "Hard Media Transition Start" and "... Finish".
constexpr int32_t kSourceTransitionStart = 486;
constexpr int32_t kSourceTransitionFinish = 487;

std::unique_ptr<CTiltMapper>& MapperStore() {
  static std::unique_ptr<CTiltMapper> mapper;
  return mapper;
}

}  // namespace

CTiltMapper::CTiltMapper(double start, double finish) : curve(kPoints, 0.0) {
  Rebuild(start, finish);
}

CTiltMapper::~CTiltMapper() = default;

void CTiltMapper::Rebuild(double a, double b) {
  transition_start = a;
  transition_finish = b;
  double d = a * kRightAngleScale;
  double c = b * kRightAngleScale;
  double e = c - d;
  if (e <= 0) {
    if (c > 0.01) {
      d = c - 0.01;
    } else if (d < 0.99) {
      c = d + 0.01;
    }
    e = c - d;
  }
  width = e;
  const double f = e * 0.2;
  double x = 0.0;
  for (int32_t i = 0; i < count; ++i, x += 1.0 / 90.0) {
    const double g = std::pow(kE, 10.0 * (d - f - x) / (c - d + 2.0 * f) + 5.0);
    const double s = 1.0 / (g + 1.0);
    double value = s;
    if (d < 0.2) {
      const double l = 5.0 * d;
      if (c <= 0.8) {
        value = x < c ? s * l + (1.0 - l) * (0.97 / c * x) : s;
      } else {
        const double h = x < d + e / 2.0 ? l : 5.0 * (1.0 - c);
        value = s * h + (1.0 - h) * x;
      }
    } else if (c > 0.8 && x > d) {
      const double h = 5.0 * (1.0 - c);
      const double k = 0.97 / (1.0 - d);
      value = s * h + (1.0 - h) * (x * k + (1.0 - k));
    }
    curve[static_cast<size_t>(i)] = value;
  }
}

bool CTiltMapper::Follow(double start, double finish) {
  if (std::fabs(start - transition_start) <= kRebuildTolerance &&
      std::fabs(finish - transition_finish) <= kRebuildTolerance)
    return false;
  Rebuild(start, finish);
  return true;
}

double CTiltMapper::Lookup(double t) const {
  // An undefined tilt reads the upright end.
  const double scaled = std::isnan(t) ? 0.0 : std::round(90.0 * t);
  const int32_t i = scaled <= 0.0 ? 0 : scaled >= 90.0 ? 90 : static_cast<int32_t>(scaled);
  return curve[static_cast<size_t>(i)];
}

CTiltMapper& tilt_mapper() {
  std::unique_ptr<CTiltMapper>& m = MapperStore();
  if (!m) {
    const brush_variant* v = engine_current_variant();
    const brush_variant defaults{};
    if (v == nullptr) v = &defaults;
    m = std::make_unique<CTiltMapper>(v->transition_start, v->transition_finish);
  }
  return *m;
}

void follow_tilt_thresholds() {
  if (const brush_variant* v = engine_current_variant())
    tilt_mapper().Follow(v->transition_start, v->transition_finish);
}

double map_tilt(double tilt, double) {
  // Never made here: the engine's threads call this.
  const CTiltMapper* m = MapperStore().get();
  return m != nullptr ? m->Lookup(tilt) : tilt;
}

bool run_tilt_threshold_command(std::string_view name, int32_t value) {
  const bool start = name == "Set Transition Start";
  if (!start && name != "Set Transition Finish") return false;
  brush_variant* v = engine_current_variant();
  if (v == nullptr) return true;
  const float threshold = float(value) / 65536.0f;
  const int32_t own = start ? kSourceTransitionStart : kSourceTransitionFinish;
  const int32_t other = start ? kSourceTransitionFinish : kSourceTransitionStart;
  float& mine = start ? v->transition_start : v->transition_finish;
  float& theirs = start ? v->transition_finish : v->transition_start;
  mine = threshold;
  notify_data_source(own, value, false);
  if (start ? theirs < mine : theirs > mine) {
    theirs = threshold;
    notify_data_source(other, value, true);
  }
  follow_tilt_thresholds();
  return true;
}

void reset_tilt_mapper_for_tests() {
  MapperStore().reset();
}

}  // namespace Quarn::Brushwerk::Tools
