#include "BrushEngine/stroke/ClassicStroke.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <numbers>

#include "BrushEngine/DeformableMedia/DeformableDabBrush.h"
#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/StrokeDabState.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/MaskModes.h"
#include "BrushEngine/stroke/BrushSuite.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/RakeStrokes.h"
#include "BrushEngine/stroke/VariantPredicates.h"
#include "foundation/FixedPoint.h"
#include "platform/os/clock.h"
#include "platform/os/trig.h"
#include "rip/FixedMath.h"

namespace {

// Stroke types of the variant ("stroke-type").
constexpr int16_t kStrokeMulti = 1;
constexpr int16_t kStrokeRake = 2;
// Behaviour flags read here.
constexpr uint32_t kDepthInvertFlag = 0x10000;
// The current dab size when the host gives no slot 46 (its start value).
constexpr int32_t kDefaultDabSize = 0x140000;
// Ticks (1/60 s) between display updates of a pen held still.
constexpr uint32_t kStillPenUpdateTicks = 5;
// A spacing of nothing would never leave the spot: one pixel instead.
constexpr int32_t kSmallestSpacing = 0x10000;

CBrush* CurrentModel(const paint_context& paint) {
  engine_context* context = paint.engine->globals.engine_context_holder;
  return context != nullptr ? context->current_brush : nullptr;
}

int32_t CurrentDabSize(const paint_context& paint) {
  int32_t* slot = paint.engine->globals.dab_radius;
  return slot ? *slot : kDefaultDabSize;
}

int16_t PenCount(int16_t* slot) {
  return slot ? *slot : 1;
}

void SetStrokeAngleSlot(const paint_context& paint, int32_t angle) {
  if (int32_t* slot = paint.engine->globals.stroke_angle) *slot = angle;
}

// int(x) of a double, held to the int32 range.
int32_t Trunc(double x) {
  if (std::isnan(x)) return 0;
  return static_cast<int32_t>(std::clamp(x, -2147483648.0, 2147483647.0));
}

// a / 65536 x b, truncated.
int32_t ScaleBy(int32_t a, int32_t b) {
  return Trunc(double(a) / 65536.0 * double(b));
}

// The spacing ratio I (16.16) of a unit step (dxu, dyu) under the stroke
// transform: the step's length there times the advance.
int32_t SpacingRatio(const paint_context& paint, int32_t dxu, int32_t dyu) {
  const brush_variant& v = *paint.variant;
  const int32_t* m = paint.stroke.stroke_transform;
  const int32_t step = int_distance(ScaleBy(m[0], dxu) + ScaleBy(m[2], dyu),
                                    ScaleBy(m[1], dxu) + ScaleBy(m[3], dyu));
  return ScaleBy(step, truncating_float_to_fixed(v.advance));
}

int32_t SpacingFor(const paint_context& paint, int32_t ratio) {
  int32_t s = ScaleBy(CurrentDabSize(paint), ratio);
  s = std::max(s, truncating_float_to_fixed(paint.variant->min_advance));
  return s > 0 ? s : kSmallestSpacing;
}

// The brush model's part of the stroke start.
void BeginModelStroke(paint_context& paint, const stroke_point* first, stroke_context* position,
                      const stroke_segment& first_segment, uint8_t model_flag) {
  const brush_variant& v = *paint.variant;
  dab_stroke_state& stroke = paint.stroke;
  PaintTarget* target = paint.target;
  dab_state* dab = paint.engine->dab;
  const uint16_t zmask = dab != nullptr ? dab->z_drawing_mask : v.z_drawing_mask;
  const bool draws_depth =
      target != nullptr && target->has_plane(TargetPlane::depth) && (zmask & 2);
  const bool draws_colour = !draws_depth || (zmask & 1);
  if (dab != nullptr) {
    const int32_t f =
        evaluate_animator(v.depth_animator, (v.behavior_flags & kDepthInvertFlag) != 0,
                          v.direction_depth, 0, &first_segment, kAnimatorChannelDepth);
    dab->depth = Trunc(double(truncating_float_to_fixed(v.depth)) / 65536.0 * f);
    dab->depth_8_8 = int16_t(dab->depth >> 8);
  }
  CBrush* model = CurrentModel(paint);
  if (model == nullptr) return;  // no model of this type: nothing is painted
  model->set_planes_drawn(draws_depth, draws_colour);
  void** channel = paint.engine->globals.stroke_channel;
  model->Attach(target, paint.document,
                static_cast<stroke_settings*>(channel ? *channel : nullptr));
  stroke.model_segment_point = *first;
  if (position != nullptr && position->use_offset) {
    stroke.model_segment_point.x += position->offset_x;
    stroke.model_segment_point.y += position->offset_y;
  }
  model->PaintSegment(nullptr, &stroke.model_segment_point, 1, 0, model_flag);
}

// Per-distance increments of one segment (16.16 per 16.16 pixel).
struct Increments {
  int32_t pressure = 0, tilt = 0, bearing = 0, wheel = 0, rotation = 0;
  int32_t dxu = 0, dyu = 0, length = 0;
};

int32_t PerUnit(int64_t change, int32_t t) {
  return Trunc(double(change) / double(t) * 65536.0);
}

// Bearing and rotation go the short way round: the last value is moved by a
// whole turn when the change is more than half a turn.
void ShortWayRound(int32_t to, int32_t* from) {
  const int64_t d = int64_t(to) - *from;
  int64_t moved = *from;
  if (d > 0x8000)
    moved += 0x10000;
  else if (d < -0x8000)
    moved -= 0x10000;
  // Values out of any sensible range (a corrupt sample) stay within int32.
  *from = int32_t(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
}

Increments SegmentIncrements(const stroke_point& sample, dab_stroke_state& stroke, int32_t dx,
                             int32_t dy, int32_t t) {
  stroke_point* last = &stroke.last_point;
  Increments u;
  if (t == 0) return u;
  u.pressure = PerUnit(int64_t(sample.pressure) - last->pressure, t);
  u.tilt = PerUnit(int64_t(sample.tilt) - last->tilt, t);
  u.wheel = PerUnit(int64_t(sample.wheel) - last->wheel, t);
  ShortWayRound(sample.bearing, &last->bearing);
  u.bearing = PerUnit(int64_t(sample.bearing) - last->bearing, t);
  ShortWayRound(sample.rotation, &last->rotation);
  u.rotation = PerUnit(int64_t(sample.rotation) - last->rotation, t);
  u.dxu = PerUnit(dx, t);
  u.dyu = PerUnit(dy, t);
  u.length = PerUnit(int64_t(t) - stroke.segment_length, t);
  return u;
}

void AdvanceLastPoint(dab_stroke_state& stroke, const Increments& u, int32_t c) {
  stroke_point& p = stroke.last_point;
  p.x += ScaleBy(u.dxu, c);
  p.y += ScaleBy(u.dyu, c);
  p.pressure += ScaleBy(u.pressure, c);
  p.tilt += ScaleBy(u.tilt, c);
  p.bearing += ScaleBy(u.bearing, c);
  p.wheel += ScaleBy(u.wheel, c);
  p.rotation += ScaleBy(u.rotation, c);
  // The interpolated speed runs from the previous segment's length to this
  // one's along the segment, whatever the number of dabs.
  stroke.segment_length += ScaleBy(u.length, c);
}

// The dabs of one segment share one team of painting threads (a dab run,
// PaintTargets.h) when the variant reads no pixels between dabs; the run is
// painted when the walk leaves.
class SegmentRun {
 public:
  explicit SegmentRun(const paint_context& paint) : open_(dabs_may_share_a_team(paint)) {
    if (open_) begin_dab_run();
  }
  ~SegmentRun() {
    if (open_) end_dab_run();
  }
  SegmentRun(const SegmentRun&) = delete;
  SegmentRun& operator=(const SegmentRun&) = delete;

 private:
  bool open_;
};

// The classic dabs along one segment of length t; returns what is left of
// the segment after the last dab.
int32_t SpacingWalk(paint_context& paint, const Increments& u, int32_t t, stroke_context* position,
                    nozzle_info* nozzle) {
  dab_stroke_state& stroke = paint.stroke;
  const engine_host_globals& g = paint.engine->globals;
  // A still pen has no direction of its own: it keeps the last one, so the
  // next dab is one full spacing away rather than at once.
  if (t != 0) {
    stroke.moving_dx = u.dxu;
    stroke.moving_dy = u.dyu;
  }
  int32_t ratio = SpacingRatio(paint, stroke.moving_dx, stroke.moving_dy);
  const int32_t s = SpacingFor(paint, ratio);
  if (!stroke.spacing_started) stroke.distance_to_next_dab = s;
  stroke.spacing_started = true;
  if (t == 0) {  // continuous deposition with the pen held still
    const stroke_segment here{&stroke.last_point, stroke.segment_length, 0, 0};
    place_dab(paint, &here, position, nozzle);
    stroke.distance_to_next_dab = s;
    return 0;
  }
  if (t < stroke.distance_to_next_dab) return t;
  int32_t c = stroke.distance_to_next_dab;
  const SegmentRun run(paint);
  for (;;) {
    AdvanceLastPoint(stroke, u, c);
    const stroke_segment here{&stroke.last_point, stroke.segment_length, u.dxu, u.dyu};
    place_dab(paint, &here, position, nozzle);
    // The dab just placed may have chosen another pen: its angle brings its
    // own transform, its size its own spacing.
    int32_t next = s;
    if (PenCount(g.pen_angle_count) > 1) {
      ratio = SpacingRatio(paint, u.dxu, u.dyu);
      next = SpacingFor(paint, ratio);
    } else if (PenCount(g.pen_size_count) > 1) {
      next = SpacingFor(paint, ratio);
    }
    t -= stroke.distance_to_next_dab;
    stroke.distance_to_next_dab = next;
    if (t < next) return t;
    c = next;
  }
}

}  // namespace

void variant_dab_transform(const brush_variant& v, int32_t out[4]) {
  const float c = std::cos(v.base_angle), s = std::sin(v.base_angle), h = v.thinness;
  out[0] = truncating_float_to_fixed(c);
  out[1] = truncating_float_to_fixed(h * s);
  out[2] = truncating_float_to_fixed(-s);
  out[3] = truncating_float_to_fixed(h * c);
}

bool uses_deformable_dab_brush(const paint_context& paint) {
  const brush_variant* v = paint.variant;
  const engine_painting_state& e = *paint.engine;
  if (v == nullptr) return false;
  if (e.begin_stroke_callback || e.segment_callback || e.end_stroke_callback) return false;
  if (v->dab_type > kDabEraser || (v->behavior_flags & kDeformableBrushFlag) == 0) return false;
  const auto straight_lines = e.callbacks.brush_draw_style_flag;
  return straight_lines == nullptr || straight_lines() == 0;
}

void begin_dab_stroke(paint_context& paint, stroke_point* first, stroke_context* position,
                      nozzle_info* nozzle, uint8_t model_flag) {
  const brush_variant* v = paint.variant;
  if (v == nullptr || first == nullptr) return;
  engine_painting_state& e = *paint.engine;
  dab_stroke_state& stroke = paint.stroke;
  // The dabs follow the simulated tip: the brush moves `first` onto it.
  if (uses_deformable_dab_brush(paint)) create_deformable_dab_brush(first);
  PaintTarget* target = paint.target;
  const int8_t channel_kind = stroke_channel_kind();

  if (position != nullptr && position->direction_out != nullptr)
    *position->direction_out = kNoDirection;
  stroke.stroke_direction = 100.0f;
  SetStrokeAngleSlot(paint, kNoDirection);
  stroke.stroke_pressure = first->pressure;

  fill_stroke_dab_state(paint, channel_kind);
  // Brush plug-ins read and replace the view-update hook through the suite.
  copy_update_rect_hook_from_host();

  if (v->stroke_type == kStrokeRake) {
    begin_rake_stroke(first, position);
    stroke.last_point = *first;
    return;
  }
  if (v->stroke_type != kStrokeMulti && !(position != nullptr && position->undo_prepared)) {
    if (e.callbacks.stroke_start_notify) e.callbacks.stroke_start_notify();
  }

  // The well starts every stroke loaded with the fresh colour. Left alone it
  // held what the last stroke's bleed left in it (black before the first),
  // and a variant that does not resaturate fully laid that down instead of
  // the current colour.
  if (EnginePixel* carried = e.globals.carried_colour) {
    const EnginePixel* fresh = e.globals.current_colour;
    const dab_state* dab = e.dab;
    if (fresh != nullptr)
      *carried = *fresh;
    else if (dab != nullptr)
      *carried = dab->dab_colour;
  }
  stroke.resaturation_fade = v->resat;
  if (v->tapering_resat) stroke.taper_distance = 0;
  reset_velocity_animator();
  stroke.segment_length = 0;
  const stroke_segment first_segment{first, 0, 0, 0};

  if (e.begin_stroke_callback != nullptr) {
    e.begin_stroke_callback(target, &first_segment);
  } else if (v->dab_type > kDabEraser) {
    BeginModelStroke(paint, first, position, first_segment, model_flag);
  } else {
    // The first dab joins the run of the dabs after it, as theirs do.
    const SegmentRun run(paint);
    place_dab(paint, &first_segment, position, nozzle);
  }

  stroke.last_point = *first;
  stroke.model_point = *first;
  variant_dab_transform(*v, stroke.stroke_transform);
  stroke.spacing_started = false;
  stroke.distance_to_next_dab = 0;
  stroke.moving_dx = 0x10000;
  stroke.moving_dy = 0;
}

void stroke_to_point(paint_context& paint, stroke_point* sample, stroke_context* position,
                     nozzle_info* nozzle, uint8_t model_flag) {
  const brush_variant* v = paint.variant;
  if (v == nullptr || sample == nullptr) return;
  if (uses_deformable_dab_brush(paint)) feed_deformable_dab_brush(sample);
  engine_painting_state& e = *paint.engine;
  dab_stroke_state& stroke = paint.stroke;
  const int32_t dx = Trunc(double(sample->x) - stroke.last_point.x);
  const int32_t dy = Trunc(double(sample->y) - stroke.last_point.y);
  int32_t t = int_distance(dx, dy);

  if (t == 0 && !v->continuous_time_deposition) {
    // A pen held still: only keep the display current.
    const uint32_t last =
        e.globals.last_display_update_tick ? *e.globals.last_display_update_tick : 0;
    if (TickCount() - last > kStillPenUpdateTicks && e.callbacks.stroke_display_update)
      e.callbacks.stroke_display_update();
    return;
  }

  const int32_t angle = FixATan2(dx, dy);
  if (position != nullptr && position->direction_out != nullptr) *position->direction_out = angle;
  float direction = float(angle) / 65536.0f;
  if (direction < 0.0f) direction += 6.2831855f;
  stroke.stroke_direction = direction;
  SetStrokeAngleSlot(paint, truncating_float_to_fixed(direction));

  stroke.stroke_pressure = sample->pressure;
  if (e.globals.clone_follows_stroke != nullptr && *e.globals.clone_follows_stroke)
    e.stroke_pressure_x10 = Trunc(double(sample->pressure) * 10.0);

  if (v->stroke_type == kStrokeRake) {
    stroke.last_point = *sample;
    rake_to_point(sample, position);
    return;
  }

  if (v->tapering_resat) {
    stroke.taper_distance += t;
    const double d = v->resat_taper_dist;
    if (stroke.taper_distance >= truncating_float_to_fixed(d))
      stroke.resaturation_fade = 0.0f;
    else
      stroke.resaturation_fade = float((d - stroke.taper_distance / 65536.0) / d) * v->resat;
  }

  const Increments u = SegmentIncrements(*sample, stroke, dx, dy, t);
  int32_t left = t;
  if (e.segment_callback != nullptr) {
    const stroke_segment segment{sample, t, u.dxu, u.dyu};
    e.segment_callback(&segment);
  } else if (v->dab_type > kDabEraser) {
    stroke_point p = *sample;
    if (position != nullptr && position->use_offset) {
      p.x += position->offset_x;
      p.y += position->offset_y;
    }
    const int32_t m = int_distance(Trunc(double(sample->x) - stroke.model_point.x),
                                   Trunc(double(sample->y) - stroke.model_point.y));
    // A model only receives segments longer than a quarter of its boosted
    // radius (single precision, as the models measure themselves).
    if (float(m) / 65536.0f > v->radius * 0.25f * v->boost || v->continuous_time_deposition) {
      if (CBrush* model = CurrentModel(paint))
        model->PaintSegment(&stroke.model_segment_point, &p, 0, 0, model_flag);
      stroke.model_point = *sample;
    }
    stroke.model_segment_point = p;
  } else {
    left = SpacingWalk(paint, u, t, position, nozzle);
  }
  stroke.distance_to_next_dab -= left;
  stroke.last_point = *sample;
  stroke.segment_length = t;
}
