#include "BrushEngine/dabs/PlaceDab.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "BrushEngine/dabs/Animators.h"
#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/dabs/ColourVariability.h"
#include "BrushEngine/dabs/ColourWell.h"
#include "BrushEngine/dabs/DabPlot.h"
#include "BrushEngine/dabs/DabTransform.h"
#include "BrushEngine/dabs/Nozzles.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/RowProcs.h"
#include "BrushEngine/dabs/StrokeDabState.h"
#include "BrushEngine/dabs/TextureFetch.h"
#include "BrushEngine/host/BrushVariant.h"
#include "foundation/FixedPoint.h"
#include "rip/PackedColour.h"

namespace {

// Stroke types of the variant ("stroke-type").
constexpr int16_t kPdStrokeMulti = 1;
// Behaviour flags: the invert bits of the animated controls.
constexpr uint32_t kPdSizeInvert = 0x8;
constexpr uint32_t kPdOpacityInvert = 0x100;
constexpr uint32_t kPdGrainInvert = 0x200;
constexpr uint32_t kPdAngleInvert = 0x800;
constexpr uint32_t kPdResaturationInvert = 0x1000;
constexpr uint32_t kPdBleedInvert = 0x2000;
constexpr uint32_t kPdDepthInvert = 0x10000;
constexpr uint32_t kPdRankInvert[3] = {0x20000, 0x40000, 0x80000};
// Animator channels.
constexpr uint8_t kPdChannelAngle = 3;
constexpr uint8_t kPdChannelOpacity = 7;
constexpr uint8_t kPdChannelGrain = 8;
constexpr uint8_t kPdChannelBleed = 10;
constexpr uint8_t kPdChannelResaturation = 11;
constexpr uint8_t kPdChannelRank1 = 13;
// A segment of exactly ten pixels places no element with a direction rank
// (the stroke start of the image hose).
constexpr int32_t kPdHoseSkipLength = 0xA0000;
constexpr double kPdTwoPi = 2.0 * std::numbers::pi;

// The paint under the last dab, for the bleed after it.
EnginePixel g_pd_picked_colour = 0;
std::vector<placed_dab>* g_pd_placed = nullptr;

colour_proc_t PdColourProc() {
  colour_proc_t* slot = engine_state().globals.colour_proc;
  return slot ? *slot : nullptr;
}
int16_t PdCount(int16_t* slot) {
  return slot != nullptr && *slot > 0 ? *slot : 1;
}
int32_t PdCurrentDabSize() {
  int32_t* slot = engine_state().globals.dab_radius;
  return slot ? *slot : 0;
}
void PdSetDabSize(int32_t size) {
  if (int32_t* slot = engine_state().globals.dab_radius) *slot = size;
}
bool PdIsImageHose(const brush_variant& v) {
  return v.stroke_type == kStrokeImageHose;
}
int32_t PdAnimated(int8_t kind, uint32_t invert, float direction, uint8_t mode,
                   const stroke_segment* segment, uint8_t channel) {
  return evaluate_animator(kind, invert != 0 ? 1 : 0, direction, mode, segment, channel);
}
// int(v) of a double, held to the int32 range.
int32_t PdTrunc(double v) {
  if (std::isnan(v)) return 0;
  return int32_t(std::clamp(v, -2147483648.0, 2147483647.0));
}
// The grid step of a 16.16 fraction f among `steps` steps.
int16_t PdStepIndex(int32_t f, int16_t steps) {
  if (steps <= 1) return 0;
  const int64_t scaled = PdTrunc(double(f) / 65536.0 * (double(steps) * 65536.0 - 65536.0));
  return int16_t(std::clamp<int64_t>((scaled + 0x8000) >> 16, 0, steps - 1));
}
pen_record* const* PdPenGrid() {
  void*** slot = engine_state().globals.pen_table;
  return slot != nullptr && *slot != nullptr ? reinterpret_cast<pen_record* const*>(*slot)
                                             : nullptr;
}

// The colours a dab may change, given back when it ends.
struct PdSavedColours {
  EnginePixel dab = 0, current = 0;
  uint32_t hls = 0;
};
PdSavedColours PdSaveColours() {
  PdSavedColours s;
  if (engine_state().dab != nullptr) s.dab = engine_state().dab->dab_colour;
  if (engine_state().globals.current_colour) s.current = *engine_state().globals.current_colour;
  if (engine_state().globals.current_colour_hls) s.hls = *engine_state().globals.current_colour_hls;
  return s;
}
void PdRestoreColours(const PdSavedColours& s) {
  set_dab_color(s.dab);
  if (engine_state().globals.current_colour) *engine_state().globals.current_colour = s.current;
  if (engine_state().globals.current_colour_hls) *engine_state().globals.current_colour_hls = s.hls;
}

bool PdVariabilityActive(colour_proc_t proc, const stroke_segment* segment) {
  return proc != nullptr && proc(2, const_cast<stroke_segment*>(segment), nullptr) != 0;
}

// Colour variability on the current colour (or its hue-lightness-saturation
// form); a changed colour becomes the dab colour. `refresh_hls` keeps the
// other form in step when the colour varied in red-green-blue.
void PdVaryColour(const stroke_segment* segment, bool refresh_hls) {
  colour_proc_t proc = PdColourProc();
  EnginePixel* current = engine_state().globals.current_colour;
  uint32_t* hls = engine_state().globals.current_colour_hls;
  if (proc == nullptr || current == nullptr) return;
  void* arg = const_cast<stroke_segment*>(segment);
  if (proc(1, arg, nullptr) != 0) {
    uint32_t h = hls != nullptr ? *hls : rgb_to_hls(*current);
    if (proc(3, arg, &h) != 0) {
      if (hls != nullptr) *hls = h;
      *current = hls_to_rgb(h);
      set_dab_color(*current);
    }
    return;
  }
  if (proc(3, arg, current) != 0) {
    set_dab_color(*current);
    if (refresh_hls && hls != nullptr) *hls = rgb_to_hls(*current);
  }
}

void PdClipPrintable() {
  if (engine_state().callbacks.clip_to_printable_color != nullptr && engine_state().dab != nullptr)
    engine_state().callbacks.clip_to_printable_color(&engine_state().dab->dab_colour);
}

void PdReport(const QDRect& r) {
  if (engine_state().callbacks.accumulate_stroke_rect != nullptr)
    engine_state().callbacks.accumulate_stroke_rect(&r, true, false);
}

// The picture whose wrap settings a dab on the stroke picture follows.
const PaintTarget* PdWrapSettings(const PaintTarget* target) {
  const PaintTarget* c = engine_stroke_canvas();
  if (c != nullptr && c != target) return c;
  return target;
}

// Places the element at the 16.16 point and at every wrap copy; each
// painted rectangle goes to `painted` (united) or, without it, to the host.
// Only the first placement advances the sequential ranks, so the copies
// show the same element.
void PdStampHose(PaintTarget* target, int32_t x, int32_t y, const image_hose_params& p,
                 nozzle_info* nozzle, QDRect* painted) {
  if (target == nullptr || nozzle == nullptr) return;
  const PaintTarget* settings = PdWrapSettings(target);
  float dx = 0.0f, dy = 0.0f;
  int16_t counter = 0;
  bool first = true;
  do {
    const int64_t px = int64_t(x) + (int64_t(dx) << 16), py = int64_t(y) + (int64_t(dy) << 16);
    if (px >= INT32_MIN && px <= INT32_MAX && py >= INT32_MIN && py <= INT32_MAX) {
      QDRect r{};
      if (stamp_nozzle_element(target, int32_t(px), int32_t(py), p.rank[0], p.rank[1], p.rank[2],
                               p.angle, p.scale, &r, first, nozzle) != 0) {
        if (painted != nullptr)
          unite_dab_rect(painted, r);
        else
          PdReport(r);
      }
    }
    first = false;
  } while (next_wrap_copy(&counter, &dx, &dy, settings));
}

// The clone source's colour averaged over the dab at the point (16.16, in
// the coordinates of `layer`, a layer of `document` or the canvas itself);
// false when there is no source or no reader for it.
bool PdCloneSourceColourAt(PaintTarget* layer, const PaintTarget* document, int32_t x, int32_t y,
                           EnginePixel* colour) {
  PaintTarget* source = engine_clone_source();
  if (source == nullptr) return false;
  const engine_host_callbacks& cb = engine_state().callbacks;
  int32_t h = x >> 16, v = y >> 16;
  if (layer != nullptr && layer != document) {
    if (cb.picture_left_in_canvas) h += cb.picture_left_in_canvas(layer);
    if (cb.picture_top_in_canvas) v += cb.picture_top_in_canvas(layer);
  }
  const QDPoint in{clamp_to_int16(v), clamp_to_int16(h)};
  QDPoint at{0, 0};
  sample_source_pixel(&in, &at);
  if (source->target_facts().is_document) {
    if (cb.get_composite_pixel_avg == nullptr) return false;
    *colour = cb.get_composite_pixel_avg(source, at.h, at.v, PdCurrentDabSize());
  } else {
    if (cb.get_layer_color_pixel_avg == nullptr) return false;
    *colour = cb.get_layer_color_pixel_avg(source, at.h, at.v, PdCurrentDabSize());
  }
  return true;
}

// The 16.16 luminance (0..1.0) of the clone source under the point, for
// the "Clone" animators of an effect's dab; 1.0 when it cannot be read.
int32_t PdCloneLuminanceAt(const paint_context& paint, int32_t x, int32_t y) {
  EnginePixel colour = 0;
  if (!PdCloneSourceColourAt(paint.target, paint.document, x, y, &colour)) return 0x10000;
  const int32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  return std::clamp(((30 * r + 59 * g + 11 * b + 50) / 100) * 257, 0, 0x10000);
}

// The clone source's colour under the point becomes the dab colour and the
// host's current colour.
bool PdTakeCloneColour(PaintTarget* layer, const PaintTarget* document, int32_t x, int32_t y) {
  EnginePixel colour = 0;
  if (!PdCloneSourceColourAt(layer, document, x, y, &colour)) return false;
  set_dab_color(colour);
  if (engine_state().globals.current_colour) *engine_state().globals.current_colour = colour;
  return true;
}

bool PdIsClone(int8_t kind) {
  return kind == int8_t(AnimatorKind::Clone);
}

// 16.16 scaling: a x b / 65536, truncated.
int32_t PdScale(int64_t a, int64_t b) {
  return PdTrunc(double(a) * double(b) / 65536.0);
}

// The dab's grain, opacity and depth from the variant and its animators.
void PdSetDabMaterial(const brush_variant& v, const stroke_segment* s) {
  dab_state* dab = engine_state().dab;
  const int32_t g = PdAnimated(v.grain_animator, v.behavior_flags & kPdGrainInvert,
                               v.direction_grain, 0, s, kPdChannelGrain);
  set_dab_opacity_fraction(PdScale(g, truncating_float_to_fixed(v.grain)), v.min_grain,
                           v.max_grain);
  const int32_t o = PdAnimated(v.opacity_animator, v.behavior_flags & kPdOpacityInvert,
                               v.direction_opacity, 0, s, kPdChannelOpacity);
  set_dab_opacity(PdScale(o, truncating_float_to_fixed(v.opacity)));
  const int32_t d = PdAnimated(v.depth_animator, v.behavior_flags & kPdDepthInvert,
                               v.direction_depth, 0, s, kAnimatorChannelDepth);
  if (dab != nullptr) {
    dab->depth = PdScale(d, truncating_float_to_fixed(v.depth));
    dab->depth_8_8 = int16_t(dab->depth >> 8);
  }
}

}  // namespace

const pen_record* choose_pen(const stroke_segment* segment, dab_stroke_state* stroke) {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return nullptr;
  if (PdIsImageHose(*v)) {
    const double f = PdAnimated(v->radius_animator, v->behavior_flags & kPdSizeInvert,
                                v->direction_size, 0, segment, kAnimatorChannelSize) /
                     65536.0;
    const double mrf = v->min_radius_fraction;
    PdSetDabSize(truncating_float_to_fixed(double(v->radius) * (mrf + f * (1.0 - mrf))));
    update_dab_transform();
    if (stroke != nullptr)
      std::copy(dab_transform(), dab_transform() + 4, stroke->stroke_transform);
    return nullptr;
  }
  pen_record* const* grid = PdPenGrid();
  if (grid == nullptr) return nullptr;
  const int16_t sizes = PdCount(engine_state().globals.pen_size_count);
  const int16_t angles = PdCount(engine_state().globals.pen_angle_count);
  const int16_t tilts = PdCount(engine_state().globals.pen_squeeze_count);

  int16_t size = 0, angle = 0, tilt = 0;
  if (sizes > 1)
    size = PdStepIndex(PdAnimated(v->radius_animator, v->behavior_flags & kPdSizeInvert,
                                  v->direction_size, 0, segment, kAnimatorChannelSize),
                       sizes);
  if (angles > 1) {
    // A direction-following pen has no angle while the pen stands still.
    if (v->angle_animator == int8_t(AnimatorKind::Angle) &&
        (segment == nullptr || (segment->dx == 0 && segment->dy == 0)))
      return nullptr;
    angle = PdStepIndex(PdAnimated(v->angle_animator, v->behavior_flags & kPdAngleInvert,
                                   v->direction_angle, 3, segment, kPdChannelAngle),
                        angles);
  }
  if (tilts > 1 && segment != nullptr && segment->point != nullptr) {
    double t = point_smoother().Add(segment->point->tilt / 65536.0);
    if (engine_state().callbacks.map_tilt != nullptr) t = engine_state().callbacks.map_tilt(t, 0.0);
    const double scaled = t * double(tilts - 1);
    const int32_t index = std::isnan(scaled) ? 0 : PdTrunc(scaled);
    tilt = int16_t(std::clamp<int32_t>(int16_t(index), 0, tilts - 1));
  }
  const pen_record* pen = grid[size + sizes * (angle + angles * tilt)];
  if (pen == nullptr) return nullptr;
  PdSetDabSize(pen->radius);
  if (angles >= 2 && stroke != nullptr)
    std::copy(pen->forward, pen->forward + 4, stroke->stroke_transform);
  return pen;
}

uint16_t image_hose_angle(const stroke_segment* segment) {
  const brush_variant* v = engine_current_variant();
  const PaintTarget* c = engine_stroke_canvas();
  // The view rotation (radians x 65536) as a fraction of a turn.
  const int32_t rotation = c != nullptr && c->target_facts().rotation != 0
                               ? PdTrunc(c->target_facts().rotation / kPdTwoPi + 0.5)
                               : 0;
  if (v == nullptr) return uint16_t(-rotation);
  if (v->angle_animator == int8_t(AnimatorKind::None) && v->base_angle == 0.0f)
    return uint16_t(-rotation);
  const int32_t f = PdAnimated(v->angle_animator, v->behavior_flags & kPdAngleInvert,
                               v->direction_angle, 2, segment, kPdChannelAngle);
  int32_t e = PdScale(f, truncating_float_to_fixed(double(v->delta_angle) / kPdTwoPi));
  if (kPdTwoPi * double(v->min_angle) > 0.001) {
    const double step = double(v->min_angle) / kPdTwoPi * 65536.0;
    e = PdTrunc(std::round(e / step) * step);
  }
  e += truncating_float_to_fixed(double(v->base_angle) / kPdTwoPi);
  return uint16_t(e - rotation);
}

bool image_hose_parameters(const stroke_segment* segment, const nozzle_info* nozzle,
                           image_hose_params* out) {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || out == nullptr) return false;
  const int8_t ranks[3] = {v->rank1_animator, v->rank2_animator, v->rank3_animator};
  const bool directional =
      std::any_of(ranks, ranks + 3, [](int8_t k) { return k == int8_t(AnimatorKind::Angle); });
  if (segment != nullptr && segment->length == kPdHoseSkipLength && directional) return false;
  for (int i = 0; i < 3; ++i) {
    if (ranks[i] == int8_t(AnimatorKind::Sequential)) {
      out->rank[i] = kNozzleRankCounter;
      continue;
    }
    const int32_t r = PdAnimated(ranks[i], v->behavior_flags & kPdRankInvert[i], v->direction_rank,
                                 2, segment, uint8_t(kPdChannelRank1 + i));
    out->rank[i] = r == 0x10000 ? 0xFFFF : r;
  }
  out->angle = image_hose_angle(segment);
  out->scale = 0x10000;
  if (nozzle != nullptr) {
    const double l = (nozzle->element_width + nozzle->element_height) / 2.0;
    if (l >= 1.0) {
      const double f = PdAnimated(v->radius_animator, v->behavior_flags & kPdSizeInvert,
                                  v->direction_size, 0, segment, kAnimatorChannelSize) /
                       65536.0;
      const double mrf = v->min_radius_fraction;
      out->scale = truncating_float_to_fixed(double(v->radius) * 2.0 * (mrf + (1.0 - mrf) * f) / l);
    }
  }
  return true;
}

bool clone_colour_at_point(int32_t x, int32_t y) {
  return PdTakeCloneColour(engine_stroke_layer(), engine_stroke_canvas(), x, y);
}

void pen_grid_bounds(QDRect* rect_out) {
  if (rect_out == nullptr) return;
  *rect_out = {0, 0, 0, 0};
  const brush_variant* v = engine_current_variant();
  pen_record* const* grid = PdPenGrid();
  if (v == nullptr || PdIsImageHose(*v) || grid == nullptr) return;
  const int16_t count = engine_state().globals.pen_count ? *engine_state().globals.pen_count : 0;
  bool first = true;
  for (int32_t i = 0; i < count; ++i) {
    const pen_record* pen = grid[i];
    if (pen == nullptr) continue;
    const int32_t phases = pen->phase_count * pen->phase_count;
    for (int32_t k = 0; k < phases && k < kMaxPenPhases * kMaxPenPhases; ++k) {
      const pen_image* image = pen->phases[k];
      if (image == nullptr) continue;
      const QDRect r{int16_t(-image->origin_row), int16_t(-image->origin_column),
                     int16_t(image->rows - image->origin_row),
                     int16_t(image->columns - image->origin_column)};
      if (first) {
        *rect_out = r;
        first = false;
        continue;
      }
      rect_out->top = std::min(rect_out->top, r.top);
      rect_out->left = std::min(rect_out->left, r.left);
      rect_out->bottom = std::max(rect_out->bottom, r.bottom);
      rect_out->right = std::max(rect_out->right, r.right);
    }
  }
}

namespace {

// resaturate_dab for a dab on `layer`.
void PdResaturate(const brush_variant* v, PaintTarget* layer, uint32_t position, int32_t size,
                  EnginePixel carried, float fade, const stroke_segment* segment) {
  dab_state* dab = engine_state().dab;
  if (v == nullptr || dab == nullptr) return;
  if (v->bleed != 0.0f) {
    const auto pick = engine_state().callbacks.sample_stroke_colour;
    if (layer != nullptr && pick != nullptr) {
      int16_t mode = 0;
      if (v->wet != 0)
        mode = 1;
      else if (is_digital_wet_pen_type(v->pen_type) && layer->has_plane(TargetPlane::wet_paint))
        mode = 3;
      g_pd_picked_colour =
          pick(layer, mode, int16_t(position >> 16), int16_t(position & 0xFFFF), size);
    }
  }
  if (fade == 1.0f) return;
  const double r = PdAnimated(v->resat_animator, v->behavior_flags & kPdResaturationInvert,
                              v->direction_resaturation, 0, segment, kPdChannelResaturation);
  const float t = std::clamp(float(r / 65536.0 * fade), 0.0f, 1.0f);
  set_dab_color(lerp_rgb_float(carried, dab->dab_colour, t));
}

}  // namespace

void resaturate_dab(uint32_t position, int32_t size, EnginePixel carried, float fade,
                    const stroke_segment* segment) {
  PdResaturate(engine_current_variant(), engine_stroke_layer(), position, size, carried, fade,
               segment);
}

EnginePixel bleed_dab(const stroke_segment* segment) {
  const brush_variant* v = engine_current_variant();
  dab_state* dab = engine_state().dab;
  if (dab == nullptr) return 0;
  if (v != nullptr && v->bleed != 0.0f) {
    const double b = PdAnimated(v->bleed_animator, v->behavior_flags & kPdBleedInvert,
                                v->direction_bleed, 0, segment, kPdChannelBleed);
    set_dab_color(
        lerp_rgb_float(dab->dab_colour, g_pd_picked_colour, float(b / 65536.0 * v->bleed)));
  }
  return dab->dab_colour;
}

void place_dab(paint_context& paint, const stroke_segment* segment, const stroke_context* context,
               nozzle_info* nozzle) {
  if (g_pd_placed != nullptr && segment != nullptr && segment->point != nullptr)
    g_pd_placed->push_back({*segment->point, segment->length, segment->dx, segment->dy});
  const brush_variant* v = paint.variant;
  if (v == nullptr || paint.engine->dab == nullptr || paint.target == nullptr ||
      segment == nullptr || segment->point == nullptr)
    return;
  // The dab's own copy of the point: the strand offset never reaches the
  // caller's record.
  stroke_point point = *segment->point;
  if (context != nullptr && context->is_strand && context->use_offset) {
    point.x += context->offset_x;
    point.y += context->offset_y;
  }
  const stroke_segment s{&point, segment->length, segment->dx, segment->dy};
  const PdSavedColours saved = PdSaveColours();
  const bool hose = PdIsImageHose(*v);

  const pen_record* pen = choose_pen(&s, &paint.stroke);
  if (pen == nullptr && !hose) return;
  const int32_t size = pen != nullptr && !hose ? pen->radius : PdCurrentDabSize();

  stroke_point at = point;
  colour_proc_t proc = PdColourProc();
  const bool strand_step = context != nullptr && context->is_strand &&
                           (!context->use_offset || v->stroke_type == kPdStrokeMulti);
  if (strand_step) {
    at.x = PdTrunc(double(at.x) + double(size) * context->strand_dx / 65536.0);
    at.y = PdTrunc(double(at.y) + double(size) * context->strand_dy / 65536.0);
    if (PdVariabilityActive(proc, &s) || v->clone_sample) set_dab_color(context->strand_colour);
  } else {
    if (v->clone_sample) {
      if (engine_clone_source() == nullptr) {
        PdRestoreColours(saved);
        return;
      }
      PdTakeCloneColour(paint.target, paint.document, at.x, at.y);
      if (PdVariabilityActive(proc, &s) && proc(1, const_cast<stroke_segment*>(&s), nullptr) != 0 &&
          engine_state().globals.current_colour && engine_state().globals.current_colour_hls)
        *engine_state().globals.current_colour_hls =
            rgb_to_hls(*engine_state().globals.current_colour);
    }
    if (dab_position_callback_t jitter = paint.engine->dab_position_callback) jitter(&at, &s);
    PdVaryColour(&s, false);
  }
  if (!v->clone_sample) PdClipPrintable();
  PdSetDabMaterial(*v, &s);

  if (hose) {
    image_hose_params p;
    if (image_hose_parameters(&s, nozzle, &p))
      PdStampHose(paint.target, at.x, at.y, p, nozzle, nullptr);
    PdRestoreColours(saved);
    return;
  }

  uint32_t position = 0;
  const pen_image* image = nullptr;
  if (pen_phase_at(at.x, at.y, pen, &position, &image)) {
    const bool well = needs_source_rows();
    const bool depth = stroke_uses_depth();
    EnginePixel* carried = paint.engine->globals.carried_colour;
    if (well)
      prepare_colour_well(position, image);
    else
      PdResaturate(v, paint.target, position, size, carried ? *carried : saved.dab,
                   paint.stroke.resaturation_fade, &s);
    if (depth) plow_depth_step(position, image);
    dab_plot_options options;
    options.target = paint.target;
    options.document = paint.document;
    options.x = at.x;
    options.y = at.y;
    plot_dab_with(image, position, options);
    if (well) {
      bleed_colour_well(position, image);
    } else {
      const EnginePixel after = bleed_dab(&s);
      if (carried != nullptr) *carried = after;
    }
    if (depth) blend_plowed_depth(position, image);
  }
  PdRestoreColours(saved);
}

bool dabs_may_share_a_team(const paint_context& paint) {
  const brush_variant* v = paint.variant;
  if (v == nullptr || PdIsImageHose(*v) || v->bleed != 0.0f || v->clone_sample) return false;
  if (needs_source_rows() || stroke_uses_depth()) return false;
  const dab_position_callback_t moves = paint.engine->dab_position_callback;
  return moves == nullptr || moves == &jitter_dab_position;
}

void plot_dab(const paint_context& paint, int32_t x, int32_t y, QDRect* rect_out,
              const plot_dab_values& values, nozzle_info* nozzle) {
  const brush_variant* v = paint.variant;
  dab_state* dab = paint.engine->dab;
  PaintTarget* target = paint.target;
  const QDRect empty{clamp_to_int16(y >> 16), clamp_to_int16(x >> 16), clamp_to_int16(y >> 16),
                     clamp_to_int16(x >> 16)};
  if (rect_out != nullptr) *rect_out = empty;
  if (v == nullptr || dab == nullptr || target == nullptr) return;
  const PdSavedColours saved = PdSaveColours();
  const int16_t sizes = PdCount(engine_state().globals.pen_size_count);
  const int16_t angles = PdCount(engine_state().globals.pen_angle_count);

  // The clone source's luminance drives the "Clone" animators.
  int32_t c = 0x10000;
  const bool clone_driven = (PdIsClone(v->radius_animator) && sizes > 1) ||
                            (PdIsClone(v->angle_animator) && angles > 1) ||
                            PdIsClone(v->grain_animator) || PdIsClone(v->opacity_animator);
  if (engine_clone_source() != nullptr && clone_driven) c = PdCloneLuminanceAt(paint, x, y);
  int32_t size_value = values.size, angle_value = values.angle;
  if (PdIsClone(v->radius_animator)) size_value = c;
  if (PdIsClone(v->angle_animator) && !values.keep_angle) angle_value = c;

  const pen_record* pen = nullptr;
  pen_record* const* grid = PdPenGrid();
  if (grid != nullptr) {
    pen = grid[PdStepIndex(size_value, sizes) + sizes * PdStepIndex(angle_value, angles)];
    if (pen != nullptr) PdSetDabSize(pen->radius);
  } else {
    const double mrf = v->min_radius_fraction;
    PdSetDabSize(
        truncating_float_to_fixed(double(v->radius) * (mrf + (1.0 - mrf) * size_value / 65536.0)));
  }

  if (v->clone_sample) {
    if (!PdTakeCloneColour(paint.target, paint.document, x, y)) {
      PdRestoreColours(saved);
      return;
    }
    colour_proc_t proc = PdColourProc();
    if (PdVariabilityActive(proc, nullptr) && proc(1, nullptr, nullptr) != 0 &&
        engine_state().globals.current_colour && engine_state().globals.current_colour_hls)
      *engine_state().globals.current_colour_hls =
          rgb_to_hls(*engine_state().globals.current_colour);
  }
  PdVaryColour(nullptr, true);
  if (!v->clone_sample) PdClipPrintable();

  // The dab state a stroke would start from, on the picture painted now.
  refill_stroke_dab_state(paint);

  const int32_t grain = PdScale(truncating_float_to_fixed(v->grain), values.grain);
  store_dab_grain(dab, PdIsClone(v->grain_animator) ? PdScale(grain, c) : grain);
  const int32_t opacity = PdScale(truncating_float_to_fixed(v->opacity), values.opacity);
  store_dab_opacity(dab, PdIsClone(v->opacity_animator) ? PdScale(opacity, c) : opacity);
  int32_t depth = truncating_float_to_fixed(v->depth);
  if (PdIsClone(v->depth_animator)) depth = PdScale(depth, c);
  dab->depth = depth;
  dab->depth_8_8 = int16_t(depth >> 8);

  if (PdIsImageHose(*v)) {
    const int8_t kinds[3] = {v->rank1_animator, v->rank2_animator, v->rank3_animator};
    image_hose_params p;
    for (int i = 0; i < 3; ++i) {
      int32_t r = values.rank[i];
      if (kinds[i] == int8_t(AnimatorKind::Sequential))
        r = kNozzleRankCounter;
      else if (PdIsClone(kinds[i]))
        r = PdScale(r, c);
      if (r == 0x10000) r = 0xFFFF;
      p.rank[i] = r;
    }
    p.angle = uint16_t(std::min(angle_value, 0xFFFF));
    p.scale = size_value;
    QDRect painted = empty;
    PdStampHose(target, x, y, p, nozzle, &painted);
    if (rect_out != nullptr) *rect_out = painted;
    PdRestoreColours(saved);
    return;
  }

  uint32_t position = (uint32_t(uint16_t(clamp_to_int16(x >> 16))) << 16) |
                      uint32_t(uint16_t(clamp_to_int16(y >> 16)));
  const pen_image* image = nullptr;
  if (pen != nullptr && pen_phase_at(x, y, pen, &position, &image)) {
    const bool well = needs_source_rows();
    const bool uses_depth = stroke_uses_depth();
    uint8_t* painting = engine_state().globals.painting_dab;
    if (painting != nullptr) *painting = 1;
    if (well) read_pixels_under_dab(position);
    if (uses_depth) read_depth_under_dab(position);
    if (well) prepare_colour_well(position, image);
    if (uses_depth) plow_depth_step(position, image);
    QDRect painted = dab_rect_at(image, position);
    dab_plot_options options;
    options.target = target;
    options.document = paint.document;
    options.x = x;
    options.y = y;
    options.painted = &painted;
    options.wet_watercolour = true;
    plot_dab_with(image, position, options);
    if (rect_out != nullptr) *rect_out = painted;
    if (well) bleed_colour_well(position, image);
    if (uses_depth) blend_plowed_depth(position, image);
    if (painting != nullptr) *painting = 0;
  }
  PdRestoreColours(saved);
}

void record_placed_dabs(std::vector<placed_dab>* into) {
  g_pd_placed = into;
}

void reset_place_dab_for_tests() {
  g_pd_picked_colour = 0;
  g_pd_placed = nullptr;
}

void PointSmoother::Reset() {
  std::fill(values_, values_ + kWindow, 0.0);
  count_ = 0;
}

double PointSmoother::Add(double x) {
  if (count_ < kWindow) {
    values_[count_++] = x;
    return x;
  }
  std::copy(values_ + 1, values_ + kWindow, values_);
  values_[kWindow - 1] = x;
  double sum = 0.0;
  for (double v : values_) sum += v;
  return sum / double(kWindow);
}

PointSmoother& point_smoother() {
  static PointSmoother smoother;
  return smoother;
}
