#include "BrushEngine/models/rendered/RenderedBrush.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "BrushEngine/dabs/CloneSource.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/models/BrushModelRegistry.h"
#include "BrushEngine/models/TexturedTriangles.h"
#include "BrushEngine/models/bristle/BristleBrush.h"
#include "foundation/FixedPoint.h"
#include "foundation/Saturate.h"
#include "rip/PackedColour.h"

namespace {

constexpr uint32_t kRenderedSizeInvert = 0x8;
constexpr uint32_t kRenderedOpacityInvert = 0x100;
constexpr uint32_t kRenderedResatInvert = 0x1000;
constexpr uint8_t kRenderedChannelSize = 2;
constexpr uint8_t kRenderedChannelOpacity = 7;
constexpr uint8_t kRenderedChannelResat = 11;

}  // namespace

CRenderedBrush::CRenderedBrush(int8_t type_code, engine_context* context)
    : CBitmapBrush(type_code, context) {}

CRenderedBrush::~CRenderedBrush() {
  DeleteRibbon();
}

void CRenderedBrush::DeleteRibbon() {
  destroy_rendered_ribbon(ribbon_);
  ribbon_ = nullptr;
}

void CRenderedBrush::Attach(PaintTarget* target, PaintTarget* source, stroke_settings* settings) {
  StoreAttachment(target, source, settings);
  const EnginePixel c = apply_colour_variability(context()->colour);
  paint_color_ = loaded_color_ = c;
  DeleteRibbon();
  ribbon_ = create_rendered_ribbon(target, source, settings, c);
  if (const brush_variant* v = engine_current_variant()) {
    set_dab_opacity(truncating_float_to_fixed(v->opacity));
    set_dab_opacity_fraction(truncating_float_to_fixed(v->grain), v->min_grain, v->max_grain);
  }
}

void CRenderedBrush::EndStroke(IntRect* affected) {
  IntRect out = empty_brush_rect();
  if (ribbon_ != nullptr) {
    IntRect r{0, 0, 0, 0};
    finish_rendered_ribbon(ribbon_, &r, false);
    if (r.right > r.left && r.bottom > r.top) union_int_rect(&out, r);
    DeleteRibbon();
  }
  if (affected != nullptr) *affected = out;
  CBitmapBrush::EndStroke(affected);
}

EnginePixel CRenderedBrush::GetPaintColor() {
  return context() != nullptr ? context()->colour : 0;
}

void CRenderedBrush::SetupRandom() {
  if (context() == nullptr) return;
  loaded_color_ = paint_color_ = apply_colour_variability(context()->colour);
}

float CRenderedBrush::SizeAt(const stroke_point* from, const stroke_point* to) const {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr) return 0.0f;
  const stroke_segment segment = bristle_segment_at(from, to);
  const int32_t e = bristle_animate(*v, v->radius_animator, kRenderedSizeInvert, v->direction_size,
                                    &segment, kRenderedChannelSize);
  return bristle_size_scale(*v, e) * v->radius;
}

void CRenderedBrush::PaintFirstPoint(const stroke_point* from, const stroke_point* to) {
  const brush_variant* v = engine_current_variant();
  if (to == nullptr || v == nullptr) return;
  int32_t point[kStrokePointValues];
  std::memcpy(point, to, sizeof(point));
  carried_color_ = sample_bristle_colour(this, point, loaded_color_, v->clone_sample != 0, false);
  paint_color_ = carried_color_;
  // The ribbon wants the size at the segment's start: the stroke begins at
  // the size of its first point, not where the last stroke ended.
  previous_size_ = SizeAt(from, to);
}

void CRenderedBrush::PaintNextPoint(const stroke_point* from, const stroke_point* to, uint8_t,
                                    IntRect* affected) {
  const brush_variant* v = engine_current_variant();
  if (ribbon_ == nullptr || from == nullptr || to == nullptr || v == nullptr) return;
  engine_painting_state& e = engine_state();
  IntRect local{0, 0, 0, 0};
  const stroke_segment at_to = bristle_segment_at(from, to);
  stroke_segment at_from = at_to;
  at_from.point = from;
  const float size = SizeAt(from, to);
  const FloatPoint p0{float(double(from->x) / 65536.0), float(double(from->y) / 65536.0)};
  const FloatPoint p1{float(double(to->x) / 65536.0), float(double(to->y) / 65536.0)};
  const float w_from =
      float(bristle_animate(*v, v->opacity_animator, kRenderedOpacityInvert, v->direction_opacity,
                            &at_from, kRenderedChannelOpacity)) /
      65536.0f * v->opacity;
  const float w_to = float(bristle_animate(*v, v->opacity_animator, kRenderedOpacityInvert,
                                           v->direction_opacity, &at_to, kRenderedChannelOpacity)) /
                     65536.0f * v->opacity;
  const EnginePixel old = paint_color_;
  // The pickup (when it bleeds in) and the clone colour are read from
  // pictures the triangles the ribbon keeps may cover: those are painted
  // first.
  if (v->bleed != 0.0f || v->clone_sample != 0) paint_kept_triangles();
  // Only a bleed reads the pickup: without one the picture is left alone,
  // its kept triangles may still be painting behind.
  EnginePixel pickup = 0;
  if (v->bleed != 0.0f && e.callbacks.sample_layer_bilinear && target() != nullptr)
    pickup = e.callbacks.sample_layer_bilinear(target(), to->x, to->y);

  EnginePixel base = loaded_color_;
  PaintTarget* clone_source = v->clone_sample != 0 ? engine_clone_source() : nullptr;
  if (clone_source != nullptr) {
    LongPoint p{to->x, to->y};
    if (target() != nullptr && target() != engine_stroke_canvas()) {
      const int64_t left =
          e.callbacks.picture_left_in_canvas ? e.callbacks.picture_left_in_canvas(target()) : 0;
      const int64_t top =
          e.callbacks.picture_top_in_canvas ? e.callbacks.picture_top_in_canvas(target()) : 0;
      p.x = truncate_saturated_to_int32(double(int64_t(p.x) + left * 65536));
      p.y = truncate_saturated_to_int32(double(int64_t(p.y) + top * 65536));
    }
    LongPoint mapped{0, 0};
    map_clone_point(&p, &mapped);
    if (e.callbacks.sample_layer_bilinear)
      base = e.callbacks.sample_layer_bilinear(clone_source, mapped.x, mapped.y);
  }
  // Resaturation: toward the fresh (or clone) colour; 1 takes it as it is.
  if (v->resat == 1.0f) {
    paint_color_ = base;
  } else {
    const float t = std::clamp(
        float(bristle_animate(*v, v->resat_animator, kRenderedResatInvert,
                              v->direction_resaturation, &at_to, kRenderedChannelResat)) /
            65536.0f * v->resat,
        0.0f, 1.0f);
    paint_color_ = lerp_rgb_float(carried_color_, base, t);
  }
  extend_rendered_ribbon(ribbon_, p0, p1, previous_size_, size, w_from, w_to, old, paint_color_,
                         &local, false);
  carried_color_ = apply_bleed(paint_color_, pickup, &at_to);
  if (affected != nullptr && local.right > local.left && local.bottom > local.top)
    union_int_rect(affected, local);
  previous_size_ = size;
}

CBrush* new_rendered_brush(int8_t type_code, engine_context* context) {
  return new (std::nothrow) CRenderedBrush(type_code, context);
}

// The rendered model's brush type (dab-type, type code).
constexpr BrushType kRenderedTypes[] = {{kDabRendered, 5}};

void register_rendered_brush_model() {
  register_brush_model({"rendered", &new_rendered_brush, kRenderedTypes});
}
