#include "app/tools/BrushStrokeMath.h"

#include <algorithm>
#include <cmath>

#include "app/tools/CatmullRom.h"
#include "platform/toolbox/tablet.h"

namespace Quarn::Brushwerk::Tools {

namespace {

using bw::platform::kModifierCommand;
using bw::platform::kModifierControl;
using bw::platform::kModifierOption;
using bw::platform::kModifierShift;

constexpr double kPi = 3.14159265358979323846;
constexpr int32_t kOne = 65536;

float Unit(int32_t fixed) {
  return static_cast<float>(fixed) / 65536.0f;
}

int32_t Clamp01(double x) {
  return std::clamp(stroke_fixed(x), 0, kOne);
}

// Brought into 0 .. 1.0 turn by whole turns.
int32_t WrapTurn(double x) {
  x -= std::floor(x);
  int32_t v = stroke_fixed(x);
  return v >= kOne ? v - kOne : v;
}

// Linear from a to b along the shorter way round the turn.
double TurnLerp(int32_t a, int32_t b, float t) {
  double d = Unit(b) - Unit(a);
  if (d > 0.5) d -= 1.0;
  if (d < -0.5) d += 1.0;
  return Unit(a) + d * t;
}

float CubicAt(int32_t p0, int32_t p1, int32_t p2, int32_t p3, float t) {
  CatmullRomSegment1D s;
  s.p0 = Unit(p0);
  s.p1 = Unit(p1);
  s.p2 = Unit(p2);
  s.p3 = Unit(p3);
  catmull_rom_segment_1d(&s);
  return evaluate_segment_1d(s, t);
}

}  // namespace

int32_t stroke_fixed(double x) {
  return static_cast<int32_t>(std::trunc(x * 65536.0 + 0.5));
}

bool variant_clones_colour(const brush_variant* v) {
  constexpr int16_t kCloneMethodPenCode = 5;
  return v != nullptr && (v->clone_sample != 0 || v->pen_type == kCloneMethodPenCode);
}

BrushStrokeMode brush_stroke_mode(const StrokeModeInputs& in) {
  const uint32_t m =
      in.modifiers & (kModifierCommand | kModifierShift | kModifierOption | kModifierControl);
  BrushStrokeMode mode = kStrokePaint;
  if (m == (kModifierCommand | kModifierOption)) {
    mode = kStrokeInteractiveSize;
  } else if (m == kModifierCommand || m == (kModifierCommand | kModifierShift) ||
             m == (kModifierCommand | kModifierShift | kModifierOption)) {
    mode = in.event_delegate ? kStrokePaint : kStrokeTemporaryTool;
  } else if (m == kModifierOption) {
    mode = in.variant_clones || in.rubber_stamp ? kStrokeCloneSourcePoint : kStrokeSampleColour;
  } else if (m == (kModifierShift | kModifierOption)) {
    mode = in.variant_clones ? kStrokeCloneDestinationPoint : kStrokePaint;
  }
  if (in.autopaint_presets &&
      (mode == kStrokeCloneSourcePoint || mode == kStrokeCloneDestinationPoint))
    mode = kStrokePaint;
  return mode;
}

int32_t stroke_damping_factor(float damping) {
  return damping < 1.0f ? stroke_fixed(damping) : 0xF800;
}

void damp_stroke_sample(stroke_point* sample, const stroke_point& previous, int32_t factor) {
  auto pull = [factor](int32_t now, int32_t before) {
    const int64_t delta = int64_t(before) - int64_t(now);
    return static_cast<int32_t>(int64_t(now) + delta * factor / 65536);
  };
  sample->x = pull(sample->x, previous.x);
  sample->y = pull(sample->y, previous.y);
}

void subsample_stroke_span(const stroke_point p[4], stroke_point out[4]) {
  CatmullRomSegment2D position;
  position.x0 = Unit(p[0].x);
  position.y0 = Unit(p[0].y);
  position.x1 = Unit(p[1].x);
  position.y1 = Unit(p[1].y);
  position.x2 = Unit(p[2].x);
  position.y2 = Unit(p[2].y);
  position.x3 = Unit(p[3].x);
  position.y3 = Unit(p[3].y);
  catmull_rom_segment_2d(&position);
  for (int i = 0; i < 4; ++i) {
    const float t = 0.25f * static_cast<float>(i);
    stroke_point& q = out[i];
    const CatmullRomPoint at = evaluate_segment_2d(position, t);
    q.x = stroke_fixed(at.x);
    q.y = stroke_fixed(at.y);
    q.time = static_cast<int32_t>(
        std::lround(double(p[1].time) + double(int64_t(p[2].time) - p[1].time) * t));
    q.pressure = Clamp01(CubicAt(p[0].pressure, p[1].pressure, p[2].pressure, p[3].pressure, t));
    q.tilt = Clamp01(CubicAt(p[0].tilt, p[1].tilt, p[2].tilt, p[3].tilt, t));
    q.wheel = Clamp01(CubicAt(p[0].wheel, p[1].wheel, p[2].wheel, p[3].wheel, t));
    q.bearing = WrapTurn(TurnLerp(p[1].bearing, p[2].bearing, t));
    q.rotation = WrapTurn(TurnLerp(p[1].rotation, p[2].rotation, t));
  }
}

double snap_constrain_angle(double a) {
  if (a >= -kPi / 6 && a <= kPi / 6) return 0.0;
  if (a >= kPi / 3 && a <= 2 * kPi / 3) return kPi / 2;
  if ((a >= 5 * kPi / 6 && a <= 7 * kPi / 6) || (a >= -7 * kPi / 6 && a <= -5 * kPi / 6))
    return kPi;
  if (a >= -2 * kPi / 3 && a <= -kPi / 3) return -kPi / 2;
  return std::floor((a + kPi / 8) / (kPi / 4)) * (kPi / 4);
}

void project_onto_constrain_line(stroke_point* point, const stroke_point& start, double angle) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double dx = (double(point->x) - double(start.x)) / 65536.0;
  const double dy = (double(point->y) - double(start.y)) / 65536.0;
  const double t = dx * c - dy * s;
  point->x = stroke_fixed(double(start.x) / 65536.0 + t * c);
  point->y = stroke_fixed(double(start.y) / 65536.0 - t * s);
}

void constrain_line_offset(int32_t* dx, int32_t* dy) {
  if (*dx == 0 || *dy == 0 || std::abs(*dx) == std::abs(*dy)) return;
  const int32_t a = stroke_fixed(std::atan2(-double(*dy), double(*dx)));
  const bool horizontal = (a >= -25557 && a <= 25558) || a >= 180224 || a <= -180223;
  const bool vertical = (a >= 77331 && a < 128451) || (a >= -128449 && a <= -77331);
  if (horizontal) {
    *dy = 0;
  } else if (vertical) {
    *dx = 0;
  } else {
    // A diagonal keeps the signs of the offset: each quadrant's diagonal
    // lies between its own axes.
    const int32_t half = (std::abs(*dx) + std::abs(*dy)) / 2;
    *dx = *dx < 0 ? -half : half;
    *dy = *dy < 0 ? -half : half;
  }
}

int32_t pick_nearest_point(const QDPoint* points, int32_t count, QDPoint where, int32_t limit) {
  int32_t best = -1;
  int32_t best_distance = 0;
  for (int32_t i = 0; i < count; ++i) {
    const double dh = double(points[i].h) - where.h;
    const double dv = double(points[i].v) - where.v;
    const auto d = static_cast<int32_t>(std::sqrt(dh * dh + dv * dv));
    if (d > limit) continue;
    if (best < 0 || d <= best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

}  // namespace Quarn::Brushwerk::Tools
