#include "app/shapes/ShapeQuickCurve.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "app/document/layers/LayerControls.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/seams/ScriptSeams.h"
#include "app/document/selection/FloatingSelection.h"
#include "app/document/selection/Frisket.h"
#include "app/document/selection/FrisketDisplay.h"
#include "app/document/selection/LayerSelection.h"
#include "app/document/selection/MaskChannels.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/selectionops/FreehandOutline.h"
#include "app/document/undo/UndoEntry.h"
#include "app/document/undo/UndoStack.h"
#include "app/document/view/EditArea.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/InterfaceState.h"
#include "app/services/Status.h"
#include "app/shapes/ShapeDefaults.h"
#include "app/shapes/ShapeGeometry.h"
#include "app/shapes/ShapeLassoOutline.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePreferences.h"
#include "app/shapes/ShapeQuickCurveScript.h"
#include "app/shapes/ShapeSelection.h"
#include "app/shapes/ShapeViewSeams.h"
#include "platform/os/clock.h"
#include "platform/toolbox/events.h"

namespace shape_quick_curve {
namespace {

using Quarn::Brushwerk::Tools::StrokePoint;

constexpr int kRingSize = 4;
constexpr int32_t kDuplicateSpread = 4096;       // 1/16 pixel
constexpr int32_t kSmoothingDistance = 0x50000;  // 5 pixels, 16.16
constexpr double kBreakSpacing = 20.0;
constexpr double kMostPieceError = 327680.0;
constexpr double kCandidateLimit = 1000000.0;
constexpr double kHalfPi = 1.57079632679489661923;
// Ticks the capture waits for the next pointer event before it looks again.
constexpr uint32_t kTrackWaitTicks = 600;

struct CaptureState {
  StrokePoint ring[kRingSize];
  int write = 0;
  int32_t accepted = 0;
  int32_t last_time = 0;
  int32_t last_h = 0;  // whole view pixels
  int32_t last_v = 0;
  EditArea* view = nullptr;
  canvas* document = nullptr;
  int32_t origin_h = 0;  // global minus view pixels
  int32_t origin_v = 0;
  bool lasso = false;
  int16_t tally = 0;
  int16_t mode = 0;
  // The position last shown on the Info palette (whole picture pixels).
  bool position_shown = false;
  QDPoint shown_position{0, 0};
};

CaptureState& capture() {
  static CaptureState s;
  return s;
}

// Hands the modifiers-changed events that wait at the front of the posted
// events to the window (ShapeViewServices), without waiting for any.
void pass_modifier_changes() {
  const auto handler = shape_view_services().quick_curve_modifiers_changed;
  if (handler == nullptr) return;
  constexpr uint16_t kOSEventMask = uint16_t(1u << bw::platform::kOSEvent);
  bw::platform::EventRecord event;
  while (bw::platform::take_posted_event(kOSEventMask, &bw::platform::is_modifiers_changed_event,
                                         &event))
    handler(event);
}

struct FitSample {
  double x = 0, y = 0, value = 0;
  double spacing = 0;  // then the straightness
  double turn = 0;
  double in_x = 0, in_y = 0, out_x = 0, out_y = 0;
  uint8_t corner = 0;
};

double cross(double ax, double ay, double bx, double by) {
  return ax * by - ay * bx;
}

void unit(double* x, double* y) {
  const double l = std::sqrt(*x * *x + *y * *y);
  if (l > 0) {
    *x /= l;
    *y /= l;
  }
}

int32_t to_fixed(double v) {
  const double f = std::floor(v * 65536.0 + 0.5);
  return int32_t(std::clamp(f, -2147483648.0, 2147483647.0));
}

LongPoint fixed_point(double x, double y) {
  return LongPoint{to_fixed(x), to_fixed(y)};
}

int sign_of(double v) {
  return (v > 0) - (v < 0);
}

// Appends one record; false when the block cannot grow (the pieces so far
// stay).
bool append_record(shape* s, int32_t flags, LongPoint anchor, LongPoint c1, LongPoint c2) {
  const int16_t n = s->point_count;
  if (n >= INT16_MAX - 1 || !resize_shape_points(s, int16_t(n + 1))) return false;
  ShapeUpdateLock lock(s);
  ShapeOutlinePoint& r = shape_points(s)[n];
  r = ShapeOutlinePoint{};
  r.flags = flags;
  r.x = anchor.x;
  r.y = anchor.y;
  r.c1x = c1.x;
  r.c1y = c1.y;
  r.c2x = c2.x;
  r.c2y = c2.y;
  s->point_count = int16_t(n + 1);
  rewrite_closing_copy(s);
  return true;
}

bool fit_curve_piece(shape* s, const std::vector<FitSample>& f, int32_t a, int32_t b);

bool fit_halves(shape* s, const std::vector<FitSample>& f, int32_t a, int32_t m, int32_t b) {
  return fit_curve_piece(s, f, a, m) && fit_curve_piece(s, f, m, b);
}

bool fit_curve_piece(shape* s, const std::vector<FitSample>& f, int32_t a, int32_t b) {
  const FitSample& p0 = f[size_t(a)];
  const FitSample& p3 = f[size_t(b)];
  if (b == a + 1 && p3.corner != 0)
    return append_record(s, 0x110000, fixed_point(p0.x, p0.y), fixed_point(p0.x, p0.y),
                         fixed_point(p3.x, p3.y));
  for (int32_t k = a + 1; k < b; ++k) {
    if (f[size_t(k)].corner == 0) continue;
    return fit_halves(s, f, a, k == a + 1 ? k : k - 1, b);
  }
  double total_turn = 0;
  for (int32_t k = a + 1; k < b; ++k) total_turn += std::fabs(f[size_t(k)].turn);
  if (total_turn > kHalfPi) return fit_halves(s, f, a, (a + b) / 2, b);

  const double t0x = p0.out_x, t0y = p0.out_y;
  const double t3x = p3.in_x, t3y = p3.in_y;
  const double chord_x = p3.x - p0.x, chord_y = p3.y - p0.y;
  const double d = std::sqrt(chord_x * chord_x + chord_y * chord_y);
  double alpha = d / 3, beta = d / 3, error = kMostPieceError;
  double best = kCandidateLimit;
  for (int32_t k = a + 1; k < b; ++k) {
    const FitSample& q = f[size_t(k)];
    const double tx = q.in_x, ty = q.in_y;
    double ak = cross(p0.x - q.x, p0.y - q.y, tx, ty);
    const double da = cross(t0x, t0y, tx, ty);
    if (da != 0) ak /= da;
    ak *= 4.0 / 3.0;
    double bk = cross(p3.x - q.x, p3.y - q.y, tx, ty);
    const double db = cross(t3x, t3y, tx, ty);
    if (db != 0) bk /= db;
    bk *= 4.0 / 3.0;
    if (ak < 0 || bk < 0) continue;
    const double mx = (p0.x + p3.x) / 2 + 0.375 * (ak * t0x - bk * t3x);
    const double my = (p0.y + p3.y) / 2 + 0.375 * (ak * t0y - bk * t3y);
    double vx = chord_x - 0.5 * (ak * t0x + bk * t3x);
    double vy = chord_y - 0.5 * (ak * t0y + bk * t3y);
    unit(&vx, &vy);
    const double dx = q.x - mx, dy = q.y - my;
    const double z = std::fabs(cross(vx, vy, dx, dy));
    const double w = std::fabs(vx * dx + vy * dy);
    if (w + z < best) {
      best = w + z;
      alpha = ak;
      beta = bk;
      error = z;
    }
  }
  double ux = chord_x, uy = chord_y;
  if (d > 0) {
    ux /= d;
    uy /= d;
  }
  const bool fits = error <= kMostPieceError && alpha * (t0x * ux + t0y * uy) <= d &&
                    beta * (t3x * ux + t3y * uy) <= d;
  // A piece of one interval has no middle to split at: it is taken as it is.
  if (fits || b - a < 2)
    return append_record(s, 0x10000, fixed_point(p0.x, p0.y),
                         fixed_point(p0.x + alpha * t0x, p0.y + alpha * t0y),
                         fixed_point(p3.x - beta * t3x, p3.y - beta * t3y));
  return fit_halves(s, f, a, (a + b) / 2, b);
}

void append_end_point(shape* s, const FitSample& e) {
  const LongPoint p = fixed_point(e.x, e.y);
  append_record(s, 0, p, p, p);
}

// Directions, tangents, turn and straightness, smoothed; `f` holds n
// samples and, when closed, the copy of sample 0 at n.
void prepare_samples(std::vector<FitSample>& f, int32_t n, bool closed) {
  const auto at = [&](int32_t i) -> FitSample& { return f[size_t((i + n) % n)]; };
  for (int32_t i = closed ? 0 : 1; i < n; ++i) {
    FitSample& here = at(i);
    FitSample& before = at(i - 1);
    double x = here.x - before.x, y = here.y - before.y;
    unit(&x, &y);
    here.in_x = before.out_x = x;
    here.in_y = before.out_y = y;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!closed && (i == 0 || i == n - 1)) continue;
    FitSample& s = f[size_t(i)];
    double x = 0.5 * (s.in_x + s.out_x), y = 0.5 * (s.in_y + s.out_y);
    unit(&x, &y);
    s.in_x = s.out_x = x;
    s.in_y = s.out_y = y;
  }
  for (int32_t i = 0; i < n; ++i) {
    if (!closed && i == n - 1) continue;
    FitSample& s = f[size_t(i)];
    const FitSample& next = at(i + 1);
    s.turn = cross(s.out_x, s.out_y, next.in_x, next.in_y);
    double c = s.out_x * next.in_x + s.out_y * next.in_y;
    if (c < 0) {
      c = 0;
    } else {
      for (int k = 0; k < 5; ++k) c *= c;
    }
    s.spacing = c;
  }
  if (closed || n > 4) {
    std::vector<double> turn(size_t(n), 0.0), straight(size_t(n), 0.0);
    for (int32_t i = 0; i < n; ++i) {
      turn[size_t(i)] = f[size_t(i)].turn;
      straight[size_t(i)] = f[size_t(i)].spacing;
    }
    const int32_t first = closed ? 0 : 2, last = closed ? n - 1 : n - 3;
    for (int32_t i = first; i <= last; ++i) {
      const size_t p = size_t((i - 1 + n) % n), q = size_t((i + 1) % n), k = size_t(i);
      f[k].turn = (turn[p] + turn[q] + 2 * turn[k]) / 4;
      f[k].spacing = (straight[p] + straight[q] + 2 * straight[k]) / 4;
    }
  }
  if (closed) f[size_t(n)] = f[0];
}

bool strictly_monotonic(double a, double b, double c) {
  return (a < b && b < c) || (a > b && b > c);
}

bool is_break(const std::vector<FitSample>& f, int32_t i, int32_t n, bool closed) {
  const auto at = [&](int32_t k) -> const FitSample& { return f[size_t((k + n) % n)]; };
  const FitSample& s = at(i);
  const FitSample& p = at(i - 1);
  const FitSample& q = at(i + 1);
  if (closed || (i > 1 && i < n - 2)) {
    if (s.spacing > p.spacing && s.spacing > q.spacing &&
        (sign_of(s.turn) * sign_of(p.turn) < 0 || sign_of(s.turn) * sign_of(q.turn) < 0))
      return true;
  }
  if (i > 0 && i < n - 1) {
    const bool mx = strictly_monotonic(p.x, s.x, q.x);
    const bool my = strictly_monotonic(p.y, s.y, q.y);
    if (mx != my) return true;
  }
  return false;
}

shape* build_curve_shape(canvas* document, std::vector<FitSample>& f, int32_t n, bool closed) {
  shape* s = make_shape_object(document, QDRect{0, 0, 0, 0}, kShapeKindGeneric, 0, -1);
  if (s == nullptr) return nullptr;
  s->point_count = 0;
  append_child(document, s);
  prepare_samples(f, n, closed);
  int32_t b = 0;
  bool complete = true;
  for (int32_t i = 1; i < n && complete; ++i) {
    const bool last = i == n - 1;
    const double dx = f[size_t(i)].x - f[size_t(b)].x, dy = f[size_t(i)].y - f[size_t(b)].y;
    if (!last && std::sqrt(dx * dx + dy * dy) < kBreakSpacing) continue;
    if (!last) {
      if (is_break(f, i, n, closed)) {
        complete = fit_curve_piece(s, f, b, i);
        b = i;
      }
      continue;
    }
    if (closed) {
      complete = fit_curve_piece(s, f, b, n);
    } else {
      complete = fit_curve_piece(s, f, b, n - 1);
      if (complete) append_end_point(s, f[size_t(n - 1)]);
    }
  }
  if (n == 1) append_end_point(s, f[0]);
  if (closed) {
    s->flags &= ~kShapeOpen;
    set_shape_orientation(s, 1);
  } else {
    s->flags |= kShapeOpen;
  }
  if (shape_has_points(s)) rewrite_closing_copy(s);
  compute_shape_bounds(s);
  invalidate_shape_layer(s);
  rebuild_channel_list(document);
  if (!feature_enabled("Scriblo-UI")) update_layer_commands(true);
  return s;
}

// Both within four screen pixels of each other in x and in y.
bool ends_meet(int32_t inverse_zoom, LongPoint a, LongPoint b) {
  const int64_t d = 4 * int64_t(inverse_zoom);
  return std::llabs(int64_t(a.x) - b.x) < d && std::llabs(int64_t(a.y) - b.y) < d;
}

int32_t view_inverse_zoom(const EditArea* view) {
  return view != nullptr ? view->inverse_zoom : 0x10000;
}

void drop_document_selection(canvas* c, bool keep_layer) {
  ScriptRecordingHold hold;
  if (!keep_layer && c->current_floater != nullptr) deselect_layer(c, false);
  if (has_active_selection(c, nullptr)) deselect_document(c);
  deselect_picture_shape_points(c);
}

// Where the capture stands in view pixels, and the sample for it.
StrokePoint mouse_sample(const CaptureState& s, int32_t global_h, int32_t global_v) {
  StrokePoint p;
  const Quarn::Brushwerk::Tools::StrokeInput& input = Quarn::Brushwerk::Tools::get_stroke_input();
  p.x = int32_t((int64_t(global_h) - s.origin_h) * 65536);
  p.y = int32_t((int64_t(global_v) - s.origin_v) * 65536);
  p.time = int32_t(bw::platform::TickCount());
  p.pressure = input.mouse_pressure;
  p.wheel = input.mouse_wheel;
  return p;
}

int32_t whole_pixel(int32_t v) {
  return int32_t((int64_t(v) + 0x8000) >> 16);
}

// The Info palette follows the curve: a sample's view point (16.16) shown
// as whole picture pixels when they changed.
void show_curve_position(CaptureState& s, LongPoint view_point) {
  if (s.view == nullptr) return;
  const LongPoint p = edit_area_view_to_picture_fx(
      *s.view, LongPoint{whole_pixel(view_point.x), whole_pixel(view_point.y)});
  const QDPoint at{
      int16_t(std::clamp<int64_t>((int64_t(p.y) + 0x8000) >> 16, INT16_MIN, INT16_MAX)),
      int16_t(std::clamp<int64_t>((int64_t(p.x) + 0x8000) >> 16, INT16_MIN, INT16_MAX))};
  if (s.position_shown && at == s.shown_position) return;
  s.position_shown = true;
  s.shown_position = at;
  set_info_cursor_position(at);
}

// One sample of the drag through acceptance, the ring and the outline.
void take_sample(CaptureState& s, StrokePoint p, bool straight) {
  const int32_t h = whole_pixel(p.x), v = whole_pixel(p.y);
  const int64_t dh = int64_t(h) - s.last_h, dv = int64_t(v) - s.last_v;
  const int64_t d2 = dh * dh + dv * dv;
  const int32_t dt = int32_t(uint32_t(p.time) - uint32_t(s.last_time));
  if (!quick_curve_accepts(dt, int32_t(std::min<int64_t>(d2, INT32_MAX)), straight)) return;
  p.x = h * 65536;
  p.y = v * 65536;
  s.ring[s.write] = p;
  s.write = (s.write + 1) % kRingSize;
  s.last_time = p.time;
  s.last_h = h;
  s.last_v = v;
  ++s.accepted;
  if (s.accepted == 2) {
    StrokePoint& first = s.ring[(s.write + kRingSize - 2) % kRingSize];
    first.time = int32_t(bw::platform::TickCount());
    begin_freehand_outline(s.view, LongPoint{first.x, first.y}, first.pressure);
    show_curve_position(s, LongPoint{first.x, first.y});
    return;
  }
  const StrokePoint& s0 = s.ring[(s.write + kRingSize - 3) % kRingSize];
  StrokePoint& s1 = s.ring[(s.write + kRingSize - 2) % kRingSize];
  const StrokePoint& s2 = s.ring[(s.write + kRingSize - 1) % kRingSize];
  s1 = smooth_capture_sample(s0, s1, s2, straight);
  const frisket* outline = freehand_outline();
  const bool early = outline != nullptr && outline->point_count <= 3;
  add_freehand_point(s.view, LongPoint{s1.x, s1.y}, s1.pressure,
                     uint8_t(straight && early ? 1 : 0));
  show_curve_position(s, LongPoint{s1.x, s1.y});
}

}  // namespace
}  // namespace shape_quick_curve

bool quick_curve_accepts(int32_t dt, int32_t d2, bool straight) {
  using namespace shape_quick_curve;
  if (dt >= 3) return d2 >= 2;
  return d2 >= 10 || (straight && d2 >= 2);
}

Quarn::Brushwerk::Tools::StrokePoint smooth_capture_sample(
    const Quarn::Brushwerk::Tools::StrokePoint& s0, const Quarn::Brushwerk::Tools::StrokePoint& s1,
    const Quarn::Brushwerk::Tools::StrokePoint& s2, bool straight) {
  using namespace shape_quick_curve;
  Quarn::Brushwerk::Tools::StrokePoint out = s1;
  out.pressure = int32_t((int64_t(s0.pressure) + 2 * int64_t(s1.pressure) + s2.pressure) >> 2);
  out.time = int32_t(bw::platform::TickCount());
  const double ex = double(s2.x) - s0.x, ey = double(s2.y) - s0.y;
  const double length = std::sqrt(ex * ex + ey * ey);
  // A pointer back on s0's pixel gives no line to measure against: s1 stays
  // where it is rather than divide by a zero length.
  if (straight || length == 0) return out;
  const int32_t ux = int32_t(ex / length * 65536), uy = int32_t(ey / length * 65536);
  const int64_t e =
      int64_t(ux / 65536.0 * (double(s1.y) - s0.y)) - int64_t(uy / 65536.0 * (double(s1.x) - s0.x));
  if (std::llabs(e) < kSmoothingDistance) {
    out.x = int32_t((int64_t(s0.x) + 2 * int64_t(s1.x) + s2.x) >> 2);
    out.y = int32_t((int64_t(s0.y) + 2 * int64_t(s1.y) + s2.y) >> 2);
  }
  return out;
}

void set_lasso_selection_mode(int16_t mode) {
  using namespace shape_quick_curve;
  if (mode >= 0 && mode <= 2) capture().mode = mode;
}

int16_t lasso_selection_mode() {
  using namespace shape_quick_curve;
  return capture().mode;
}

int32_t quick_curve_sample_count() {
  using namespace shape_quick_curve;
  return capture().accepted;
}

void quick_curve_start(const DocEventContext* event, bool lasso) {
  using namespace shape_quick_curve;
  namespace tools = Quarn::Brushwerk::Tools;
  CaptureState& s = capture();
  const int16_t mode = s.mode;
  s = CaptureState{};
  s.mode = mode;
  if (event == nullptr || event->view == nullptr || event->view->document == nullptr) return;
  s.view = event->view;
  s.document = event->view->document;
  // A floating piece in the current pixel layer is merged before the
  // drag: the new shape goes above it, and the piece would otherwise stay
  // floating under a layer it no longer belongs to.
  if (cruiser* current = s.document->current_floater;
      current != nullptr && current->kind == kFloaterPixel) {
    ListLinks* children = child_list(current);
    cruiser* piece =
        children != nullptr && !list_is_empty(children) ? floater_of(children->previous) : current;
    report_failure(drop_layer(s.document, piece, false).status());
  }
  s.lasso = lasso;
  s.origin_h = event->global_where.h - event->where.h;
  s.origin_v = event->global_where.v - event->where.v;
  tools::StrokeInput& input = tools::get_stroke_input();
  tools::stroke_input_sample(input, event->global_where.h, event->global_where.v, event->when);
  StrokePoint first;
  if (tools::stroke_input_tablet_sample(input, &first)) {
    first.x = int32_t(int64_t(first.x) - int64_t(s.origin_h) * 65536);
    first.y = int32_t(int64_t(first.y) - int64_t(s.origin_v) * 65536);
  } else {
    first = mouse_sample(s, event->global_where.h, event->global_where.v);
    first.time = int32_t(event->when);
  }
  s.ring[0] = first;
  s.write = 1;
  s.last_time = first.time;
  s.last_h = whole_pixel(first.x);
  s.last_v = whole_pixel(first.y);
  reset_freehand_outline();
  s.accepted = 1;
}

DocEventPosition quick_curve_track(const DocEventContext* event, const bool* straight) {
  using namespace shape_quick_curve;
  namespace tools = Quarn::Brushwerk::Tools;
  CaptureState& s = capture();
  if (s.document == nullptr) return event != nullptr ? event->where : DocEventPosition{};
  s.tally = collect_selected_points(s.document).count;
  tools::StrokeInput& input = tools::get_stroke_input();
  const auto mode = [&] { return straight != nullptr && *straight; };
  const bool tablet = input.tablet != nullptr && !input.pen_up;
  const auto drain_tablet = [&] {
    StrokePoint p;
    while (tools::stroke_input_tablet_sample(input, &p)) {
      p.x = int32_t(int64_t(p.x) - int64_t(s.origin_h) * 65536);
      p.y = int32_t(int64_t(p.y) - int64_t(s.origin_v) * 65536);
      take_sample(s, p, mode());
    }
  };
  // The pointer events tell when the button goes up (the headless driver
  // releases when its input runs out); while the pen is down its samples,
  // not the pointer's, make the curve.
  for (;;) {
    if (tablet) {
      drain_tablet();
      if (input.pen_up) break;
    }
    int32_t h = 0, v = 0;
    uint16_t modifiers = 0;
    const int16_t r =
        bw::platform::TrackMouseLocationWithTimeout(&h, &v, &modifiers, kTrackWaitTicks);
    const bool released = r == bw::platform::kMouseTrackReleased;
    if (!tablet && (r == bw::platform::kMouseTrackDragged || released))
      take_sample(s, mouse_sample(s, h, v), mode());
    if (released) {
      if (tablet) drain_tablet();
      break;
    }
    pass_modifier_changes();
  }
  if (mode()) mark_freehand_corner();
  return DocEventPosition{s.last_v, s.last_h};
}

void quick_curve_abort() {
  using namespace shape_quick_curve;
  CaptureState& s = capture();
  Quarn::Brushwerk::Tools::restore_swapped_variant();
  reset_freehand_outline();
  const int16_t mode = s.mode;
  s = CaptureState{};
  s.mode = mode;
}

void quick_curve_end(const DocEventContext*, bool straight) {
  using namespace shape_quick_curve;
  CaptureState& s = capture();
  canvas* c = s.document;
  if (c == nullptr) {
    quick_curve_abort();
    return;
  }
  if (s.accepted > 1) {
    const StrokePoint& newest = s.ring[(s.write + kRingSize - 1) % kRingSize];
    add_freehand_point(s.view, LongPoint{newest.x, newest.y}, newest.pressure, 1);
  }
  frisket* outline = freehand_outline();
  const int32_t count = outline != nullptr ? outline->point_count : 0;
  if (count < (straight ? 3 : 4)) {
    if (outline != nullptr && count > 0) invalidate_frisket_area(outline);
    if (!s.lasso && c->current_floater != nullptr) deselect_layer(c, false);
    if (has_active_selection(c, nullptr)) {
      save_selection_for_undo(c, kUndoQuickCurveDeselect);
      deselect_document(c);
    }
    if (s.tally != 0) deselect_picture_shape_points(c);
  } else {
    std::vector<int32_t> values(freehand_samples(), freehand_samples() + count);
    std::vector<uint8_t> corners(freehand_flags(), freehand_flags() + count);
    std::vector<LongPoint> points(outline->points.begin(), outline->points.begin() + count);
    shape* made = fit_quick_curve(c, view_inverse_zoom(s.view), points.data(), values.data(),
                                  corners.data(), count, straight);
    if (made != nullptr) {
      if (!s.lasso) record_quick_curve_data(made);
      shape* result =
          finish_quick_curve_shape(c, s.view, made, nullptr, false, LongPoint{0, 0}, s.lasso);
      if (s.lasso) lasso_outline_to_selection(c, result, s.mode);
    }
  }
  const bool lasso = s.lasso;
  quick_curve_abort();
  if (!lasso) sync_layer_selection_from_points();
  update_document_menus();
}

void quick_curve_begin(const DocEventContext* event) {
  using namespace shape_quick_curve;
  set_lasso_selection_mode(0);
  quick_curve_start(event, false);
  const bool straight = false;
  quick_curve_track(event, &straight);
  quick_curve_end(event, false);
}

int32_t thin_stroke_points(LongPoint* points, int32_t* values, uint8_t* corners, int32_t count) {
  using namespace shape_quick_curve;
  int32_t n = count;
  const auto remove = [&](int32_t i) {
    std::copy(points + i + 1, points + n, points + i);
    std::copy(values + i + 1, values + n, values + i);
    std::copy(corners + i + 1, corners + n, corners + i);
    --n;
  };
  for (int32_t i = 0; i + 1 < n;) {
    if (std::llabs(int64_t(points[i + 1].x) - points[i].x) <= kDuplicateSpread &&
        std::llabs(int64_t(points[i + 1].y) - points[i].y) <= kDuplicateSpread) {
      if (corners[i] != 0) corners[i + 1] = 1;
      remove(i);
    } else {
      ++i;
    }
  }
  for (int32_t i = 0; i < n - 2;) {
    const double a = double(int64_t(points[i + 1].x) - points[i].x) / 65536.0 *
                     double(int64_t(points[i + 2].y) - points[i + 1].y);
    const double b = double(int64_t(points[i + 2].x) - points[i + 1].x) / 65536.0 *
                     double(int64_t(points[i + 1].y) - points[i].y);
    if (std::trunc(a) == std::trunc(b)) {
      remove(i + 1);
    } else {
      ++i;
    }
  }
  return n;
}

shape* fit_quick_curve(canvas* document, int32_t inverse_zoom, LongPoint* points, int32_t* values,
                       uint8_t* corners, int32_t count, bool straight) {
  using namespace shape_quick_curve;
  if (document == nullptr || points == nullptr || count <= 0) return nullptr;
  int32_t n = thin_stroke_points(points, values, corners, std::min(count, kQuickCurveMostPoints));
  std::vector<FitSample> f;
  try {
    f.resize(size_t(n) + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  for (int32_t i = 0; i < n; ++i) {
    FitSample& s = f[size_t(i)];
    s.x = points[i].x / 65536.0;
    s.y = points[i].y / 65536.0;
    s.value = values[i] / 65536.0;
    s.corner = corners[i];
    if (i > 0) {
      const double dx = s.x - f[size_t(i - 1)].x, dy = s.y - f[size_t(i - 1)].y;
      f[size_t(i - 1)].spacing = std::sqrt(dx * dx + dy * dy);
    }
  }
  bool closed = false;
  if (!straight && n > 2 && ends_meet(inverse_zoom, points[0], points[n - 1])) {
    closed = true;
    --n;
    f[size_t(n)] = f[0];
  }
  return build_curve_shape(document, f, n, closed);
}

shape* finish_quick_curve_shape(canvas* c, EditArea* view, shape* s, shape* join, bool from_start,
                                LongPoint join_point, bool lasso) {
  using namespace shape_quick_curve;
  if (c == nullptr || s == nullptr || !shape_has_points(s)) return s;
  shape* result = s;
  // The join needs room for both paths; without it the curve stays a layer
  // of its own rather than be lost.
  const bool joining = join != nullptr && join != s && shape_has_points(join) && shape_is_open(s) &&
                       point_near(view, anchor_of(shape_points(s)[0]), join_point) &&
                       int32_t(join->point_count) + s->point_count - 1 < INT16_MAX &&
                       resize_shape_points(join, int16_t(join->point_count + s->point_count - 1));
  if (joining) {
    if (prepare_undo(kUndoQuickCurveJoin, c) != nullptr) save_shape_outline(join);
    drop_document_selection(c, false);
    if (from_start) reverse_shape_path(join);
    const int16_t nj = join->point_count, ns = s->point_count;
    {
      ShapeUpdateLock lock(join);
      std::copy(shape_points(s), shape_points(s) + ns, shape_points(join) + (nj - 1));
      join->point_count = int16_t(nj + ns - 1);
      rewrite_closing_copy(join);
    }
    compute_shape_bounds(join);
    invalidate_shape_layer(s);
    unlink_floater(s);
    release_cruiser(s);
    invalidate_shape_layer(join);
    result = join;
  } else if (!lasso) {
    if (prepare_undo(kUndoQuickCurveNew, c) != nullptr) new_undo_change_record(s, nullptr, c);
    drop_document_selection(c, false);
  } else {
    // The lasso's own entry (234 or 345) takes the selection and the shape;
    // the current selection stays, for the outline combines with it.
    ScriptRecordingHold hold;
    deselect_picture_shape_points(c);
  }
  {
    ShapeUpdateLock lock(result);
    shape_points(result)[result->point_count - 1].flags |= kPointSelected;
    rewrite_closing_copy(result);
  }
  if (joining) {
    const int16_t n = result->point_count;
    ShapeOutlinePoint* p = shape_points(result);
    if (n > 1 && ends_meet(view_inverse_zoom(view), anchor_of(p[0]), anchor_of(p[n - 1]))) {
      {
        ShapeUpdateLock lock(result);
        result->point_count = int16_t(n - 1);
        result->flags &= ~kShapeOpen;
        rewrite_closing_copy(result);
      }
      resize_shape_points(result, int16_t(n - 1));
    }
  } else {
    apply_shape_preferences(result, kShapePrefsPenFills, kShapePrefsPenStrokes);
  }
  mark_document_changed(c);
  if (!shape_is_open(result) && !lasso)
    apply_shape_preferences(result, kShapePrefsClosedFills, kShapePrefsClosedStrokes);
  compute_shape_bounds(result);
  return result;
}

void reset_quick_curve_for_tests() {
  using namespace shape_quick_curve;
  capture() = CaptureState{};
  bw::seams::clear<ShapeViewServices>();
}
