#include "BrushEngine/stroke/RakeStrokes.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/ColourWell.h"
#include "BrushEngine/dabs/DabPlot.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/dabs/TextureFetch.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/StrokeRecords.h"
#include "platform/os/trig.h"
#include "rip/FixedMath.h"
#include "rip/PackedColour.h"
#include "rip/PlaneCodes.h"

namespace {

struct RakeState {
  std::unique_ptr<rake_bristle[]> table;
  int32_t previous_direction = 0;
  int32_t turn = 0;
  int32_t count = 0;             // bristles of the stroke in progress
  stroke_point previous_point;   // the point before this one
  int32_t spacing_transform[4];  // 16.16 rows: steps are measured under it
};

RakeState& R() {
  static RakeState state;
  return state;
}

int32_t wrap_pi(int64_t d) {
  while (d > kRakePi) d -= kRakeTwoPi;
  while (d < -kRakePi) d += kRakeTwoPi;
  return static_cast<int32_t>(d);
}

int32_t fixed(float v) {
  return static_cast<int32_t>(std::trunc(static_cast<double>(v) * 65536.0 + 0.5));
}

}  // namespace

bool alloc_rake_table() {
  RakeState& s = R();
  if (!s.table) s.table.reset(new (std::nothrow) rake_bristle[kRakeBristleCount]);
  return s.table != nullptr;
}

rake_bristle* get_rake_bristles() {
  return R().table.get();
}
int32_t get_rake_turn() {
  return R().turn;
}

bool place_rake_bristles(int32_t n) {
  rake_bristle* t = get_rake_bristles();
  if (t == nullptr || n < 1 || n > kRakeBristleCount) return false;
  for (int32_t i = 0; i < n; ++i) {
    const double step = std::trunc(static_cast<double>(i) / n * 1073741824.0);
    double angle = std::trunc(step * 0.0003834962844848633);
    while (angle >= kRakeTwoPi) angle -= kRakeTwoPi;
    while (angle < 0) angle += kRakeTwoPi;
    t[i].angle = static_cast<float>(angle);
    t[i].next = &t[(i + 1) % n];
    t[i].previous = &t[(i + n - 1) % n];
  }
  return true;
}

void reset_rake_turn() {
  R().previous_direction = 0;
  R().turn = 0;
}

void rake_turn_step(int32_t a, float turn) {
  if (turn == 0.0f) return;
  RakeState& s = R();
  int64_t unwrapped = a;
  if (unwrapped < static_cast<int64_t>(s.previous_direction) - kRakePi)
    unwrapped += kRakeTwoPi;
  else if (unwrapped > static_cast<int64_t>(s.previous_direction) + kRakePi)
    unwrapped -= kRakeTwoPi;
  const double t = static_cast<int32_t>(std::trunc(turn * 65536.0 + 0.5)) / 65536.0;
  s.turn = wrap_pi(
      static_cast<int64_t>(s.turn) +
      static_cast<int64_t>(std::trunc(t * static_cast<double>(unwrapped - s.previous_direction))));
  s.previous_direction = a;
}

rake_contact rake_bristle_contact(const rake_bristle& b, const rake_settings& s, int32_t x,
                                  int32_t y, int32_t a, int32_t pressure) {
  rake_contact out;
  const int64_t g = static_cast<int64_t>(
      std::trunc(static_cast<double>(s.bristle_scale) * s.radius * 65536.0 + 0.5));
  const int64_t h = fixed(s.contact_angle);
  int64_t m = g, width = h;
  if (s.pressure_radius)
    m = g * pressure / 65536;
  else
    width = h * pressure / 65536;  // pressure narrows the contact angle
  // A contact width of 0 touches nothing (it used to divide by zero).
  if (width <= 0) {
    out.x = x;
    out.y = y;
    return out;
  }
  const int64_t k = (static_cast<int64_t>(kRakeHalfPi) << 30) / width;
  const int32_t d = wrap_pi(static_cast<int64_t>(b.angle) - R().turn);
  const int64_t c = (static_cast<int64_t>(d) * k) >> 30;
  out.contact = static_cast<int32_t>(c);
  out.in_contact = c <= kRakeHalfPi && c >= -kRakeHalfPi;
  if (out.in_contact) {
    out.grain = fixed(s.grain);
    out.opacity = fixed(s.opacity);
    if (s.soft_edges) {
      const int64_t fc = FracCos(static_cast<int32_t>(c));
      out.grain = static_cast<int32_t>((out.grain * fc) >> 30);
      out.opacity = static_cast<int32_t>((out.opacity * fc) >> 30);
    }
  }
  const int64_t v = s.pressure_radius ? c : d;
  const int64_t u = m * v / 65536;
  out.x = x - static_cast<int32_t>((static_cast<int64_t>(FracSin(a)) * u) >> 30);
  out.y = y + static_cast<int32_t>((static_cast<int64_t>(FracCos(a)) * u) >> 30);
  return out;
}

namespace {

constexpr int32_t kTouchDownSpacing = 0xA0000;  // 10.0
constexpr int32_t kHalfTurn = 0x8000;           // bearing and rotation: 0x10000 a turn

bool PaintsLayer() {
  PaintTarget* layer = engine_stroke_layer();
  return layer != nullptr && layer != engine_stroke_canvas();
}

int16_t Whole(int32_t v) {
  return int16_t((int64_t(v) + 0x8000) >> 16);
}

uint16_t Clamp16(int32_t v) {
  return v <= 0 ? 0 : v >= 0x10000 ? 0xFFFF : uint16_t(v);
}

// The clone source's colour at a bristle's rounded place (moved by the
// layer's origin when the stroke paints a layer): the composite for a
// canvas, the layer's colour otherwise.
EnginePixel CloneColourAt(PaintTarget* source, int32_t x, int32_t y) {
  int32_t h = Whole(x), v = Whole(y);
  if (PaintsLayer()) {
    h += engine_stroke_layer()->target_facts().origin_h;
    v += engine_stroke_layer()->target_facts().origin_v;
  }
  const engine_host_callbacks& cb = engine_state().callbacks;
  const int16_t h16 = clamp_to_int16(h), v16 = clamp_to_int16(v);
  if (source->target_facts().is_document && cb.get_composite_pixel)
    return cb.get_composite_pixel(source, h16, v16);
  if (cb.get_layer_color_pixel) return cb.get_layer_color_pixel(source, h16, v16);
  return engine_state().dab->dab_colour;
}

stroke_point PointOf(const rake_bristle_state& s) {
  stroke_point p;
  p.x = s.x;
  p.y = s.y;
  p.time = s.point_values[0];
  p.pressure = s.point_values[1];
  p.tilt = s.point_values[2];
  p.bearing = s.point_values[3];
  p.wheel = s.point_values[4];
  p.rotation = s.point_values[5];
  return p;
}

void CopyPointValues(const stroke_point& p, rake_bristle_state* s) {
  const int32_t values[6] = {p.time, p.pressure, p.tilt, p.bearing, p.wheel, p.rotation};
  std::copy(values, values + 6, s->point_values);
}

// The animator factor of a control at a dab.
int64_t Factor(int8_t animator, uint32_t invert_bit, float direction, const stroke_segment& segment,
               uint8_t channel) {
  return evaluate_animator(animator, invert_bit != 0 ? 1 : 0, direction, 0, &segment, channel);
}

// One dab of one bristle at `at` through the classic dab steps; the
// bristle's grain and opacity wait in the dab state's x16447 words. `speed`,
// `dx` and `dy` are the speed of the bristle's move and its unit direction
// (16.16): with the dab's own point they make the segment that the pen
// choice, the colour steps and the animators see.
void RakeDabPlot(rake_bristle* b, const stroke_point& at, const stroke_context* context,
                 int32_t speed, int32_t dx, int32_t dy) {
  const brush_variant* v = engine_current_variant();
  dab_state* dab = engine_state().dab;
  if (v == nullptr || dab == nullptr) return;
  stroke_point q = at;
  // The segment the animators see; `q` may still move by the strand offset.
  const stroke_segment segment{&q, speed, dx, dy};
  const pen_record* pen = choose_pen(&segment, nullptr);
  if (pen == nullptr) return;
  b->current.size = pen->radius;
  const PenTable* table = current_pen_table();
  if (table != nullptr && table->angle_count >= 2)
    std::copy(pen->forward, pen->forward + 4, R().spacing_transform);
  const int16_t grain_word = dab->grain_x16447, opacity_word = dab->opacity_x16447;

  bool colour_steps = true;
  if (context != nullptr && context->is_strand) {
    if (!context->use_offset) {
      colour_steps = false;
    } else {
      q.x += context->offset_x;
      q.y += context->offset_y;
    }
  }
  if (colour_steps) {
    EnginePixel* current = engine_state().globals.current_colour;
    // Each dab graduates the current colour afresh: the colour it changed is
    // given back at once, so the graduation does not compound from dab to dab.
    if (current != nullptr) {
      const EnginePixel before = *current;
      stroke_segment here = segment;
      if (apply_graduation(3, &here, current) != 0) set_dab_color(*current);
      *current = before;
    }
    if (engine_state().callbacks.clip_to_printable_color)
      engine_state().callbacks.clip_to_printable_color(&dab->dab_colour);
  }

  const int64_t g = uint16_t(grain_word), o = uint16_t(opacity_word);
  const int64_t gf =
      Factor(v->grain_animator, v->behavior_flags & 0x200u, v->direction_grain, segment, 8);
  const int64_t of =
      Factor(v->opacity_animator, v->behavior_flags & 0x100u, v->direction_opacity, segment, 7);
  const int64_t df =
      Factor(v->depth_animator, v->behavior_flags & 0x10000u, v->direction_depth, segment, 12);
  set_dab_opacity_fraction(int32_t(std::min<int64_t>(g * gf / 65536, 0x10000)), v->min_grain,
                           v->max_grain);
  set_dab_opacity(int32_t(std::min<int64_t>(o * of / 65536, 0x10000)));
  const int64_t depth = df * int64_t(std::trunc(double(v->depth) * 65536.0 + 0.5)) / 65536;
  dab->depth = int32_t(depth);
  dab->depth_8_8 = int16_t(depth >> 8);

  uint32_t position = 0;
  const pen_image* image = nullptr;
  if (pen_phase_at(q.x, q.y, pen, &position, &image)) {
    const bool well = needs_source_rows();
    const bool depth_stroke = stroke_uses_depth();
    if (well)
      prepare_colour_well(position, image);
    else
      resaturate_dab(position, pen->radius, b->current.colour, v->resat, &segment);
    if (depth_stroke) plow_depth_step(position, image);
    dab_plot_options options;
    options.x = q.x;
    options.y = q.y;
    plot_dab_with(image, position, options);
    if (well)
      bleed_colour_well(position, image);
    else
      b->current.colour = bleed_dab(&segment);
    if (depth_stroke) blend_plowed_depth(position, image);
  }
  dab->grain_x16447 = grain_word;
  dab->opacity_x16447 = opacity_word;
}

// The spacing of a bristle's dabs along a unit step (ux, uy) at size `size`.
int32_t Spacing(const brush_variant& v, int32_t size, double ux, double uy) {
  const int32_t* m = R().spacing_transform;
  const double sx = m[0] / 65536.0 * ux + m[2] / 65536.0 * uy;
  const double sy = m[1] / 65536.0 * ux + m[3] / 65536.0 * uy;
  const double f = double(v.advance) * std::hypot(sx, sy);
  const int32_t s = std::max(int32_t(std::trunc(double(v.min_advance) * 65536.0 + 0.5)),
                             int32_t(std::trunc(double(size) * f)));
  // A spacing of nothing would never leave the spot: one pixel instead.
  return s > 0 ? s : 0x10000;
}

// The first dab of a bristle that starts to paint, at `at`.
void TouchDown(rake_bristle* b, const rake_bristle_state& at, const stroke_context* context) {
  const brush_variant* v = engine_current_variant();
  dab_state* dab = engine_state().dab;
  engine_host_globals& g = engine_state().globals;
  const EnginePixel saved_dab = dab->dab_colour;
  const EnginePixel saved_current = g.current_colour ? *g.current_colour : 0;
  const uint32_t saved_hls = g.current_colour_hls ? *g.current_colour_hls : 0;
  auto restore = [&] {
    set_dab_color(saved_dab);
    if (g.current_colour) *g.current_colour = saved_current;
    if (g.current_colour_hls) *g.current_colour_hls = saved_hls;
  };
  set_dab_color(b->base_colour);
  EnginePixel colour = dab->dab_colour;
  if (v->clone_sample) {
    PaintTarget* source = engine_clone_source();
    if (source == nullptr) {
      restore();
      return;
    }
    colour = CloneColourAt(source, at.x, at.y);
  } else if (v->resat != 1.0f) {
    const stroke_point p = PointOf(at);
    colour = rake_canvas_colour(&p);
    if (v->resat != 0.0f) colour = lerp_rgb_float(colour, dab->dab_colour, v->resat);
  }
  b->current.colour = colour;
  set_dab_color(colour);
  dab->grain_x16447 = int16_t(Clamp16(at.grain));
  dab->opacity_x16447 = int16_t(Clamp16(at.opacity));
  b->current.spacing = kTouchDownSpacing;
  RakeDabPlot(b, PointOf(at), context, kTouchDownSpacing, 0, 0);
  restore();
  b->carry_valid = 0;
  b->carry = 0.0f;
}

// The dabs of a bristle's sub-stroke from its previous to its current state.
void SubStroke(rake_bristle* b, const stroke_context* context) {
  const brush_variant* v = engine_current_variant();
  dab_state* dab = engine_state().dab;
  rake_bristle_state p = b->previous_state;
  const rake_bristle_state c = b->current;
  const int32_t distance = int_distance(c.x - p.x, c.y - p.y);
  if (distance <= 0) return;
  const bool clone = v->clone_sample != 0;
  if (clone) {
    PaintTarget* source = engine_clone_source();
    if (source == nullptr) return;
    b->current.colour = CloneColourAt(source, c.x, c.y);
    set_dab_color(b->current.colour);
  }
  // Bearing and rotation go the short way round.
  for (int k : {3, 5}) {
    const int32_t d = c.point_values[k] - p.point_values[k];
    if (d >= kHalfTurn)
      p.point_values[k] += 0x10000;
    else if (d <= -kHalfTurn)
      p.point_values[k] -= 0x10000;
  }
  // The speed of every dab of the sub-stroke is the move's length D, in
  // 16.16 pixels between two input points as on the classic path; D over the
  // points' time difference would divide by zero for samples of equal time
  // and turn negative for times that run back, and its scale would depend
  // on the tablet's clock.
  auto lerp = [distance](int32_t from, int32_t to, int64_t t) {
    return int32_t(from + int64_t(std::trunc(double(int64_t(to) - from) * double(t) / distance)));
  };
  const double ux = double(c.x - p.x) / distance, uy = double(c.y - p.y) / distance;
  const PenTable* table = current_pen_table();
  const bool varying = table != nullptr && (table->size_count > 1 || table->angle_count > 1);
  int32_t s = Spacing(*v, c.size, ux, uy);
  int64_t step = b->carry_valid ? int64_t(b->carry) : s;
  if (step <= 0) step = s;
  b->carry_valid = 1;
  int64_t travelled = 0, remaining = distance;
  while (step <= remaining) {
    travelled += step;
    remaining -= step;
    rake_bristle_state at = c;
    at.x = lerp(p.x, c.x, travelled);
    at.y = lerp(p.y, c.y, travelled);
    for (int k = 0; k < 6; ++k)
      at.point_values[k] = lerp(p.point_values[k], c.point_values[k], travelled);
    at.size = lerp(p.size, c.size, travelled);
    at.grain = lerp(p.grain, c.grain, travelled);
    at.opacity = lerp(p.opacity, c.opacity, travelled);
    if (!clone) set_dab_color(b->base_colour);
    dab->grain_x16447 = int16_t(Clamp16(at.grain));
    dab->opacity_x16447 = int16_t(Clamp16(at.opacity));
    b->current.spacing = distance;
    RakeDabPlot(b, PointOf(at), context, distance, int32_t(ux * 65536.0), int32_t(uy * 65536.0));
    if (varying) s = Spacing(*v, b->current.size, ux, uy);
    step = s;
  }
  b->carry = float(step - remaining);
}

}  // namespace

rake_settings rake_settings_of(const brush_variant& v) {
  rake_settings s;
  s.bristle_scale = v.bristle_scale;
  s.radius = v.radius;
  s.contact_angle = v.contact_angle;
  s.pressure_radius = v.pressure_radius;
  s.soft_edges = (v.behavior_flags & 0x20u) != 0;
  s.grain = v.grain;
  s.opacity = v.opacity;
  return s;
}

int32_t rake_bristle_count() {
  return R().count;
}

EnginePixel rake_canvas_colour(const stroke_point* point) {
  const brush_variant* v = engine_current_variant();
  PaintTarget* layer = engine_stroke_layer();
  const auto get = engine_state().callbacks.get_layer_pixel;
  const EnginePixel fallback = engine_state().dab ? engine_state().dab->dab_colour : 0;
  if (v == nullptr || point == nullptr || layer == nullptr || get == nullptr) return fallback;
  const int16_t plane = v->wet                                   ? kPlaneWetLayer
                        : is_wet_or_marker_pen_type(v->pen_type) ? kPlaneWetPaint
                                                                 : kPlaneColour;
  EnginePixel pixel = get(layer, plane, Whole(point->x), Whole(point->y));
  if (plane == kPlaneWetPaint && pixel == 0) pixel = 0xFFFFFFFFu;
  if (PaintsLayer() && (pixel >> 24) > 254) {
    if (const PaintTarget* c = engine_stroke_canvas()) return c->target_facts().paper_colour;
  }
  return pixel;
}

void begin_rake_stroke(const stroke_point* point, const stroke_context* context) {
  RakeState& state = R();
  const brush_variant* v = engine_current_variant();
  dab_state* dab = engine_state().dab;
  state.count = 0;
  if (point == nullptr || v == nullptr || dab == nullptr || state.table == nullptr) return;
  reset_rake_turn();
  if ((context == nullptr || !context->undo_prepared) &&
      engine_state().callbacks.stroke_start_notify)
    engine_state().callbacks.stroke_start_notify();
  int32_t w = int32_t(std::trunc(double(v->bristle_scale) * double(v->radius) * 65536.0 + 0.5));
  if (v->pressure_radius) w = int32_t(int64_t(w) * point->pressure / 65536);
  // The variant editor keeps njitter within the table; a record that does
  // not paints with as many bristles as the table holds.
  const int32_t n = std::min<int32_t>(v->njitter, kRakeBristleCount);
  if (!place_rake_bristles(n)) return;
  state.count = n;

  // Steps are measured under the dab transform until a pen of several angles
  // brings its own.
  PenShape shape = pen_shape_of(*v);
  PenSteps steps = compute_pen_steps(shape);
  steps.squeeze_flag = false;
  const PenTransform t = pen_angle_transform(
      steps, int32_t(std::trunc(double(v->base_angle) * 65536.0 + 0.5)), 0x10000, 0x10000);
  std::copy(t.forward, t.forward + 4, state.spacing_transform);

  EnginePixel colour = dab->dab_colour;
  PaintTarget* source = engine_clone_source();
  if (v->clone_sample && source != nullptr && engine_state().callbacks.get_layer_color_pixel_avg) {
    colour = engine_state().callbacks.get_layer_color_pixel_avg(source, Whole(point->x),
                                                                Whole(point->y), w);
  } else if (v->resat != 1.0f) {
    colour = rake_canvas_colour(point);
    if (v->resat != 0.0f) colour = lerp_rgb_float(colour, dab->dab_colour, v->resat);
  }
  rake_bristle* table = state.table.get();
  for (int32_t i = 0; i < n; ++i) {
    rake_bristle& b = table[i];
    b.started = 0;
    b.carry_valid = 0;
    b.carry = 0.0f;
    b.current = rake_bristle_state{};
    b.current.x = point->x;
    b.current.y = point->y;
    b.current.size = w;
    CopyPointValues(*point, &b.current);
    b.base_colour = apply_colour_variability(colour);
    b.current.colour = b.base_colour;
    b.previous_state = b.current;
  }
  state.previous_point = *point;
}

void rake_to_point(const stroke_point* point, const stroke_context* context) {
  RakeState& state = R();
  const brush_variant* v = engine_current_variant();
  if (point == nullptr || v == nullptr || engine_state().dab == nullptr || state.count == 0) return;
  const stroke_point& last = state.previous_point;
  const int32_t* slot = engine_state().globals.stroke_angle;
  const int32_t a = (slot != nullptr && *slot != kNoDirection)
                        ? *slot
                        : FixATan2(point->x - last.x, point->y - last.y);
  const int32_t e = int_distance(point->x - last.x, point->y - last.y);
  rake_turn_step(a, v->turn);
  const rake_settings settings = rake_settings_of(*v);
  // The dabs' colour steps change the dab colour and the host's current
  // colour; the stroke gives both back, so that neither the next stroke's
  // colour nor the user's colour drifts with the painting.
  engine_host_globals& g = engine_state().globals;
  const EnginePixel saved_dab = engine_state().dab->dab_colour;
  const EnginePixel saved_current = g.current_colour ? *g.current_colour : 0;
  const uint32_t saved_hls = g.current_colour_hls ? *g.current_colour_hls : 0;
  rake_bristle* table = state.table.get();
  for (int32_t i = 0; i < state.count; ++i) {
    rake_bristle& b = table[i];
    const rake_contact c =
        rake_bristle_contact(b, settings, point->x, point->y, a, point->pressure);
    b.current.in_contact = c.in_contact;
    b.current.grain = c.grain;
    b.current.opacity = c.opacity;
    b.current.x = c.x;
    b.current.y = c.y;
    if (c.in_contact && !b.previous_state.in_contact)
      b.previous_state.grain = b.previous_state.opacity = 0;
    if (int64_t(int_distance(c.x - b.previous_state.x, c.y - b.previous_state.y)) >
        2 * int64_t(e)) {
      b.current.in_contact = 0;
      b.current.grain = b.current.opacity = 0;
    }
    CopyPointValues(*point, &b.current);
    if (b.current.in_contact || b.previous_state.in_contact) {
      if (!b.started) TouchDown(&b, b.previous_state, context);
      SubStroke(&b, context);
      b.started = 1;
    } else {
      b.started = 0;
    }
    b.previous_state = b.current;
  }
  set_dab_color(saved_dab);
  if (g.current_colour) *g.current_colour = saved_current;
  if (g.current_colour_hls) *g.current_colour_hls = saved_hls;
  state.previous_point = *point;
}

void reset_rake_for_tests() {
  R() = RakeState{};
}
