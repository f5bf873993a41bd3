#include "BrushEngine/dabs/StrokeDabState.h"

#include <new>

#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/dabs/WetPaint.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "BrushEngine/merge/MaskModes.h"
#include "foundation/FixedPoint.h"

namespace {

// The behaviour flag of a random clone lookup.
constexpr uint32_t kRandomCloneLookupFlag = 0x10;
// The tag of a wet-area record made at stroke start.
constexpr int16_t kStrokeWetAreaTag = 0x99;

bool IsMaskChannelKind(int8_t kind) {
  return kind >= 2 && kind <= 4;
}

// The wet-area record and the wet plane of the digital-wet and marker
// methods, made when the stroke picture has none. A failed allocation
// leaves the record null and the stroke goes on without it.
void PrepareWetPlanes(PaintTarget* target) {
  if (target->wet_paint_record() == nullptr) {
    WetPaintRecord* record = new (std::nothrow) WetPaintRecord;
    if (record == nullptr) return;
    target->set_wet_paint_record(record);
    compute_wet_area(record, target, kStrokeWetAreaTag, false);
    return;
  }
  const TargetPlane plane =
      current_variant_is_marker() ? TargetPlane::marker_paint : TargetPlane::wet_paint;
  if (!target->has_plane(plane)) create_wet_planes(target->wet_paint_record(), target, false);
}

// The dab-state fields a classic stroke takes from the variant and canvas.
void FillDabState(const paint_context& paint, int8_t channel_kind) {
  const brush_variant& v = *paint.variant;
  PaintTarget* c = paint.document;
  PaintTarget* target = paint.target;
  dab_state* dab = paint.engine->dab;
  if (dab == nullptr) return;
  // The canvas mask byte is 0 where selected, so the inside is the engine's
  // inverted weight.
  uint8_t mode = kMaskNone;
  switch (c != nullptr ? c->target_selection(nullptr).side : TargetPaintSide::anywhere) {
    case TargetPaintSide::anywhere:
      break;
    case TargetPaintSide::outside:
      mode = kMaskSelection;
      break;
    case TargetPaintSide::inside:
      mode = kMaskInverted;
      break;
  }
  dab->mask_mode = mode;
  const bool paints_canvas_pixels = target == c && !IsMaskChannelKind(channel_kind);
  dab->uses_mask_buffer = mode != kMaskNone && !paints_canvas_pixels ? 1 : 0;
  dab->z_drawing_type = uint8_t(v.z_drawing_type);
  dab->z_drawing_mask = uint8_t(v.z_drawing_mask);
  if (IsMaskChannelKind(channel_kind)) dab->z_drawing_mask = 1;
  if (c != nullptr) dab->paper_colour = c->target_facts().paper_colour;
  dab->clone_sample = v.clone_sample != 0 ? 1 : 0;
  dab->behavior_bit4 = (v.behavior_flags & kRandomCloneLookupFlag) != 0 ? 1 : 0;
  dab->smoothing = truncating_float_to_fixed(v.smoothing);
  dab->smoothing_8_8 = int16_t(dab->smoothing >> 8);
  // Set here rather than per effect dab, so a stroke's first dab on a layer
  // does not inherit the rule of whatever painted before it.
  const bool on_layer = target != nullptr && target != c;
  const uint8_t* keep_mask = paint.engine->globals.keep_mask_byte;
  const uint8_t* below = paint.engine->globals.sample_below_pref;
  dab->write_layer_transparency = on_layer && !(keep_mask != nullptr && *keep_mask != 0);
  dab->sample_layers_below = on_layer && below != nullptr && *below != 0;
}

}  // namespace

void fill_stroke_dab_state(const paint_context& paint, int8_t channel_kind) {
  const brush_variant* v = paint.variant;
  if (v == nullptr) return;
  FillDabState(paint, channel_kind);
  if (paint.target != nullptr && is_wet_or_marker_pen_type(v->pen_type))
    PrepareWetPlanes(paint.target);
}

void refill_stroke_dab_state(const paint_context& paint) {
  fill_stroke_dab_state(paint, stroke_channel_kind());
}
