#include "app/tools/CapturedStroke.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/stroke/BrushSuite.h"
#include "BrushEngine/stroke/ClassicStroke.h"
#include "BrushEngine/stroke/StrokeEnd.h"
#include "app/document/model/DocumentCursor.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeLibrary.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/ToolAlerts.h"
#include "platform/os/clock.h"
#include "platform/os/trig.h"
#include "rip/Random.h"

namespace Quarn::Brushwerk::Tools {

namespace {

CapturedListGeometry& GeometryStore() {
  static CapturedListGeometry geometry;
  return geometry;
}

int32_t Add(int32_t a, int32_t b) {
  return static_cast<int32_t>(uint32_t(a) + uint32_t(b));
}

int16_t RoundToPixel(int32_t v, int32_t grow) {
  const int64_t whole = (int64_t(v) + 0x8000) >> 16;
  return static_cast<int16_t>(std::clamp<int64_t>(whole + grow, INT16_MIN, INT16_MAX));
}

}  // namespace

CapturedListGeometry& captured_list_geometry() {
  return GeometryStore();
}

void clear_point_list() {
  captured_point_list().count = 0;
}

void append_point_list(const StrokePoint& point) {
  CapturedPointList& list = captured_point_list();
  if (list.count < 0 || size_t(list.count) >= list.points.size()) return;
  list.points[size_t(list.count)] = point;
  ++list.count;
}

void centre_point_list() {
  CapturedPointList& list = captured_point_list();
  CapturedListGeometry& g = GeometryStore();
  if (list.count <= 0) return;
  int32_t min_x = std::numeric_limits<int32_t>::max(), min_y = min_x;
  int32_t max_x = std::numeric_limits<int32_t>::min(), max_y = max_x;
  for (int32_t i = 0; i < list.count; ++i) {
    const StrokePoint& p = list.points[size_t(i)];
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  const auto cx = static_cast<int32_t>((int64_t(min_x) + max_x) / 2);
  const auto cy = static_cast<int32_t>((int64_t(min_y) + max_y) / 2);
  for (int32_t i = 0; i < list.count; ++i) {
    StrokePoint& p = list.points[size_t(i)];
    p.x = Add(p.x, -cx);
    p.y = Add(p.y, -cy);
  }
  g.centre_x = cx;
  g.centre_y = cy;
  g.left = Add(min_x, -cx);
  g.top = Add(min_y, -cy);
  g.right = Add(max_x, -cx);
  g.bottom = Add(max_y, -cy);
  g.first_x = -list.points[0].x;
  g.first_y = -list.points[0].y;
}

void offset_point_list(bool forward) {
  CapturedPointList& list = captured_point_list();
  CapturedListGeometry& g = GeometryStore();
  const int32_t dx = forward ? g.first_x : -g.first_x;
  const int32_t dy = forward ? g.first_y : -g.first_y;
  for (int32_t i = 0; i < list.count; ++i) {
    StrokePoint& p = list.points[size_t(i)];
    p.x = Add(p.x, dx);
    p.y = Add(p.y, dy);
  }
  g.left = Add(g.left, dx);
  g.right = Add(g.right, dx);
  g.top = Add(g.top, dy);
  g.bottom = Add(g.bottom, dy);
}

QDRect point_list_bounds() {
  const CapturedListGeometry& g = GeometryStore();
  QDRect r;
  r.top = RoundToPixel(g.top, -1);
  r.left = RoundToPixel(g.left, -1);
  r.bottom = RoundToPixel(g.bottom, 1);
  r.right = RoundToPixel(g.right, 1);
  return r;
}

bool replay_point_list(int32_t x, int32_t y, int32_t dx, int32_t dy, uint32_t colour,
                       bool check_cancel, int16_t initial_step, int32_t duration, int32_t first,
                       int32_t end) {
  PaintStrokeState& s = paint_stroke_state();
  const CapturedPointList& list = captured_point_list();
  const int32_t n = end < 0 ? list.count : std::min<int32_t>(end, list.count);
  first = std::max<int32_t>(first, 0);
  if (n <= first) return false;
  // The list's points are relative to (x, y): they are moved there here,
  // since the engine's classic dabs take the points as they come (only its
  // brush models read the position block's offset).
  stroke_context& position = s.replay_position;
  position.strand_dx = dx;
  position.strand_dy = dy;
  position.strand_colour = colour;
  position.is_strand = (dx != 0 || dy != 0) ? 1 : 0;
  auto at = [&](int32_t i) {
    StrokePoint p = list.points[size_t(i)];
    p.x = Add(p.x, x);
    p.y = Add(p.y, y);
    return p;
  };
  position.undo_prepared = s.run_undo_open ? 1 : 0;
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && v->clone_sample != 0 && engine_host_store().clone_source == nullptr)
    return false;
  s.replay_in_progress = true;
  begin_stroke_playback(at(first));
  bool ok = true;
  const int32_t first_step = std::max<int32_t>(initial_step, 1);
  int32_t step = first_step;
  const uint32_t start = bw::platform::TickCount();
  bool stepped_last = false;
  for (int32_t i = first + 1; i < n - 1;) {
    if (!stroke_step(at(i), check_cancel) && check_cancel && s.aborted) {
      ok = false;
      stepped_last = true;  // nothing more is painted
      break;
    }
    if (duration >= 1) {
      const int64_t elapsed = int64_t(bw::platform::TickCount() - start);
      const double planned = double(i + step) / double(n);
      // The time used as a real fraction of the duration, so the step
      // adapts while the replay runs and not only once it is over.
      const double q = double(elapsed) / double(duration);
      if (q > planned) {
        const auto planned_ticks = static_cast<int64_t>(planned * double(duration));
        step += static_cast<int32_t>((elapsed - planned_ticks) * first_step);
      } else if (step > first_step) {
        --step;
      }
      if (n < 3 * step) {
        // Late: the rest of the list is left out.
        ok = int64_t(i) * 10 >= n;
        if (!ok) stepped_last = true;
        break;
      }
    }
    i += step;
  }
  if (!stepped_last && n - first > 1) stroke_step(at(n - 1), check_cancel);
  s.replay_in_progress = false;
  if (playback_mode_on() && s.live_display) {
    finish_stroke(s.paint);
    finish_replay_display();
  }
  position = stroke_context{};
  return ok && !s.aborted;
}

namespace {

constexpr int16_t kStrokeTypeMulti = 1;

// The colour through the variant's colour variability, when the engine has
// one installed and active.
uint32_t VariedColour(uint32_t colour) {
  colour_proc_t proc = engine_host_store().colour_variability_proc;
  if (proc != nullptr && proc(2, nullptr, &colour) != 0) proc(3, nullptr, &colour);
  return colour;
}

// The colour under the point of the clone source (16.16, the target's
// coordinates).
uint32_t CloneColourAt(int32_t x, int32_t y) {
  const int32_t point[2] = {x, y};
  return sample_clone_colour(point, engine_host_store().current_colour, true, false);
}

}  // namespace

MultiStrand multi_strand_offset(int32_t jitter_fixed) {
  // The angle: a random fraction of a full turn, in 16.16 radians.
  const auto angle = static_cast<int32_t>(double(random16()) * 6.283203125);
  // A random fraction, small values more likely.
  const int32_t a = random16();
  const int32_t b = random16();
  const int32_t c = random16();
  const int64_t r = int64_t(std::abs((a + b + c) / 3 - 32768)) * 2;
  const int64_t distance = int64_t(jitter_fixed) * r / 65536;  // 16.16
  MultiStrand strand;
  strand.dx = static_cast<int32_t>(distance * int64_t(FracCos(angle) >> 14) / 65536);
  strand.dy = static_cast<int32_t>(distance * int64_t(FracSin(angle) >> 14) / 65536);
  return strand;
}

bool replay_multi_stroke(int32_t x, int32_t y, bool show_busy_cursor) {
  PaintStrokeState& s = paint_stroke_state();
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return false;
  if (show_busy_cursor) set_document_cursor(kCursorBusy);
  push_paint_undo(1);
  const bool clone = v->clone_sample != 0;
  const uint32_t base =
      VariedColour(clone ? CloneColourAt(x, y) : engine_host_store().current_colour);
  const auto jitter = static_cast<int32_t>(std::trunc(double(v->jitter) * 65536.0 + 0.5));
  bool ok = true;
  for (int32_t k = 0; k < v->njitter; ++k) {
    const MultiStrand strand = multi_strand_offset(jitter);
    const uint32_t colour = VariedColour(base);
    s.live_display = false;
    if (!replay_point_list(x, y, strand.dx, strand.dy, colour, true, 1, 0)) {
      ok = false;
      if (s.aborted) break;
    }
  }
  finish_replay_display();
  // The strands share the entry pushed above, closed once they are done.
  if (!s.run_undo_open) finish_paint_undo();
  s.live_display = true;
  if (show_busy_cursor) set_document_cursor(-1);
  return ok;
}

bool replay_stroke_at(LongPoint point, bool centred, bool check_cancel, int16_t initial_step,
                      int32_t duration) {
  PaintStrokeState& s = paint_stroke_state();
  if (!resolve_stroke_target()) {
    show_document_alert(kAlertPaintTargetLocked);
    return false;
  }
  if (captured_point_list().count <= 0) return false;
  if (s.target != nullptr && s.target != s.stroke_picture) {
    point.x = Add(point.x, int32_t(uint32_t(-s.target->origin_h) * 65536u));
    point.y = Add(point.y, int32_t(uint32_t(-s.target->origin_v) * 65536u));
  }
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && v->stroke_type == kStrokeTypeMulti && v->clone_sample != 0 &&
      engine_host_store().clone_source == nullptr)
    return false;
  if (!centred) offset_point_list(true);
  bool ok;
  if (v != nullptr && v->stroke_type == kStrokeTypeMulti) {
    ok = replay_multi_stroke(point.x, point.y, false);
  } else {
    s.live_display = true;
    ok = replay_point_list(point.x, point.y, 0, 0, engine_host_store().current_colour, check_cancel,
                           initial_step, duration);
  }
  if (!centred) offset_point_list(false);
  return ok;
}

bool replay_captured_range(int32_t first, int32_t end) {
  PaintStrokeState& s = paint_stroke_state();
  if (first >= end || first >= captured_point_list().count) return false;
  if (!resolve_stroke_target()) return false;
  const CapturedListGeometry& g = captured_list_geometry();
  LongPoint point{g.centre_x, g.centre_y};
  if (s.target != nullptr && s.target != s.stroke_picture) {
    point.x = Add(point.x, int32_t(uint32_t(-s.target->origin_h) * 65536u));
    point.y = Add(point.y, int32_t(uint32_t(-s.target->origin_v) * 65536u));
  }
  s.live_display = true;
  return replay_point_list(point.x, point.y, 0, 0, engine_host_store().current_colour, true, 1, 0,
                           first, end);
}

bool play_planned_stroke(const stroke_point* points, int32_t count, int32_t interval) {
  if (points == nullptr || count <= 0) return false;
  PaintStrokeState& s = paint_stroke_state();
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && v->clone_sample != 0 && v->stroke_type != kStrokeTypeMulti &&
      engine_host_store().clone_source == nullptr)
    return false;
  if (!resolve_stroke_target()) {
    show_document_alert(kAlertPaintTargetLocked);
    return false;
  }
  int32_t dx = 0;
  int32_t dy = 0;
  if (s.target != nullptr && s.target != s.stroke_picture) {
    dx = int32_t(uint32_t(-s.target->origin_h) * 65536u);
    dy = int32_t(uint32_t(-s.target->origin_v) * 65536u);
  }
  auto at = [&](int32_t i) {
    StrokePoint p = points[size_t(i)];
    p.x = Add(p.x, dx);
    p.y = Add(p.y, dy);
    return p;
  };
  interval = std::max<int32_t>(interval, 1);
  stroke_context& position = s.replay_position;
  position = stroke_context{};
  position.undo_prepared = s.run_undo_open ? 1 : 0;
  s.live_display = true;
  s.replay_in_progress = true;
  begin_stroke_playback(at(0));
  bool ok = true;
  for (int32_t k = interval; k <= count - 2; k += interval) {
    if (!stroke_step(at(k), true) && s.aborted) {
      ok = false;
      break;
    }
  }
  if (ok && count > 1) stroke_step(at(count - 1), true);
  s.replay_in_progress = false;
  // The engine's stroke is ended even after a cancel: a half-open stroke
  // would leave its state to the next one.
  if (playback_mode_on() && s.live_display) {
    finish_stroke(s.paint);
    finish_replay_display();
  }
  position = stroke_context{};
  return ok && !s.aborted;
}

void reset_captured_stroke_for_tests() {
  GeometryStore() = CapturedListGeometry{};
}

}  // namespace Quarn::Brushwerk::Tools
