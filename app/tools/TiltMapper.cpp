#include "app/tools/TiltMapper.h"

#include <cmath>
#include <memory>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"

namespace Quarn::Brushwerk::Tools {

namespace {

// 1 / 1.571: a right angle in radians to about 1.0.
constexpr double kRightAngleScale = 0.636537237;
constexpr double kE = 2.718281828459045;
constexpr double kRebuildTolerance = 0.00001;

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

double CTiltMapper::Lookup(double t, const brush_variant* variant) {
  if (variant != nullptr &&
      (std::fabs(double(variant->transition_start) - transition_start) > kRebuildTolerance ||
       std::fabs(double(variant->transition_finish) - transition_finish) > kRebuildTolerance)) {
    Rebuild(variant->transition_start, variant->transition_finish);
  }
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

double map_tilt(double tilt, double) {
  return tilt_mapper().Lookup(tilt, engine_current_variant());
}

void reset_tilt_mapper_for_tests() {
  MapperStore().reset();
}

}  // namespace Quarn::Brushwerk::Tools
