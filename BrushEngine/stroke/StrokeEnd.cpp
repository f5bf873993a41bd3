#include "BrushEngine/stroke/StrokeEnd.h"

#include <algorithm>

#include "BrushEngine/DeformableMedia/DeformableDabBrush.h"
#include "BrushEngine/dabs/PaintTargets.h"
#include "BrushEngine/dabs/PlaceDab.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineContext.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/host/PenTypes.h"
#include "BrushEngine/stroke/CBrush.h"
#include "BrushEngine/stroke/ClassicStroke.h"

namespace {

// The first dab-type painted by a brush model.
constexpr int32_t kFirstModelDabType = 5;

CBrush* EndingStrokeModel(const paint_context& paint) {
  engine_context* context = paint.engine->globals.engine_context_holder;
  return context != nullptr ? context->current_brush : nullptr;
}

}  // namespace

void finish_stroke(paint_context& paint) {
  // Whatever ends the stroke reads what it painted.
  finish_painting_behind();
  // The deformable dab brush goes first. It is released whenever one is held,
  // even if the variant or draw style changed during the stroke, so none
  // outlives its stroke.
  release_deformable_dab_brush();
  point_smoother().Reset();
  if (const end_stroke_callback_t end = paint.engine->end_stroke_callback) {
    end();
    return;
  }
  const brush_variant* v = paint.variant;
  if (v == nullptr) return;
  if (v->dab_type >= kFirstModelDabType) {
    CBrush* model = EndingStrokeModel(paint);
    if (model == nullptr) return;
    IntRect changed{0, 0, 0, 0};
    model->EndStroke(&changed);
    report_brush_rect(model, &changed, true);
    return;
  }
  finish_marker_stroke(paint);
}

void finish_marker_stroke(const paint_context& paint) {
  const brush_variant* v = paint.variant;
  PaintTarget* target = paint.target;
  if (v == nullptr || target == nullptr || target->wet_paint_record() == nullptr) return;
  if (!is_marker_pen_type(v->pen_type)) return;
  dry_marker_paint(target->wet_paint_record(), target);
}

void reset_stroke_end_for_tests() {
  point_smoother().Reset();
}
