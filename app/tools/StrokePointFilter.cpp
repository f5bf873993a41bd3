#include "app/tools/StrokePointFilter.h"

#include <algorithm>
#include <cmath>

#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/PathAlignment.h"

namespace Quarn::Brushwerk::Tools {

namespace {

StrokePointFilter& FilterStore() {
  static StrokePointFilter filter;
  return filter;
}

bool Within2Percent(int32_t value, int32_t reference) {
  const float v = static_cast<float>(value);
  const float r = static_cast<float>(reference);
  return v >= 0.98f * r && v <= 1.02f * r;
}

void Paint(const stroke_point& p) {
  play_next_point(p);
}

// Align to path: the point goes onto the path under the stroke.
bool Align(int16_t phase, stroke_point* point, bool align) {
  if (!align) return true;
  LongPoint p{point->x, point->y};
  const bool ok = phase == 0   ? begin_path_alignment(&p, true)
                  : phase == 2 ? end_path_alignment(&p, true)
                               : align_point_to_path(&p, true);
  point->x = p.x;
  point->y = p.y;
  return ok;
}

}  // namespace

StrokePointFilter& point_filter_state() {
  return FilterStore();
}

bool stroke_samples_alike(const stroke_point& p, const stroke_point& r) {
  return Within2Percent(p.pressure, r.pressure) && Within2Percent(p.tilt, r.tilt) &&
         Within2Percent(p.bearing, r.bearing) && Within2Percent(p.wheel, r.wheel) &&
         Within2Percent(p.rotation, r.rotation);
}

bool continues_straight_run(const stroke_point& p0, const stroke_point& p1, const stroke_point& p2,
                            float radius, float boost) {
  const double ux = (double(p1.x) - p0.x) / 65536.0;
  const double uy = (double(p1.y) - p0.y) / 65536.0;
  const double vx = (double(p2.x) - p1.x) / 65536.0;
  const double vy = (double(p2.y) - p1.y) / 65536.0;
  const double turn = std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  if (std::fabs(turn) > 0.031847) return false;
  const double r = std::clamp(double(radius), 25.0, 100.0);
  return vx * vx + vy * vy <= r * r * double(boost);
}

bool point_filter_begin(stroke_point* point, bool align) {
  return Align(0, point, align);
}

bool point_filter_offer(stroke_point* point, bool align) {
  return Align(1, point, align);
}

bool point_filter_end(stroke_point* point, bool align) {
  return Align(2, point, align);
}

bool point_filter_start(const stroke_point& point) {
  StrokePointFilter& f = FilterStore();
  point_filter_flush();
  f.pending = false;
  if (!play_first_point(point)) {
    f.enabled = f.started = false;
    return false;
  }
  f.committed = point;
  f.enabled = true;
  f.started = true;
  return true;
}

void point_filter_add(const stroke_point& p) {
  StrokePointFilter& f = FilterStore();
  if (!f.enabled) {
    Paint(p);
    return;
  }
  if (!f.pending) {
    if (stroke_samples_alike(p, f.committed)) {
      f.run_start = f.run_end = p;
      f.pending = true;
    } else {
      f.committed = p;
      Paint(p);
    }
    return;
  }
  const brush_variant* v = engine_current_variant();
  const float radius = v != nullptr ? v->radius : 0.0f;
  const float boost = v != nullptr ? v->boost : 0.0f;
  if (continues_straight_run(f.committed, f.run_start, p, radius, boost) &&
      continues_straight_run(f.committed, f.run_end, p, radius, boost) &&
      stroke_samples_alike(p, f.committed)) {
    f.run_end = p;
    return;
  }
  f.committed = f.run_end;
  Paint(f.run_end);
  f.run_start = f.run_end = p;
}

void point_filter_flush() {
  StrokePointFilter& f = FilterStore();
  if (!f.pending) return;
  f.committed = f.run_end;
  f.pending = false;
  Paint(f.run_end);
}

void point_filter_clear() {
  StrokePointFilter& f = FilterStore();
  f.pending = false;
  f.enabled = false;
  f.started = false;
}

void reset_point_filter_for_tests() {
  FilterStore() = StrokePointFilter{};
}

}  // namespace Quarn::Brushwerk::Tools
