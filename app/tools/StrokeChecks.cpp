#include "app/tools/StrokeChecks.h"

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/dabs/DabMethodTable.h"
#include "BrushEngine/dabs/PenMaker.h"
#include "BrushEngine/host/BrushVariant.h"
#include "BrushEngine/host/EngineState.h"
#include "app/brushes/BrushControls.h"
#include "app/brushes/BrushPluginRegistry.h"
#include "app/document/model/CurrentFloater.h"
#include "app/document/model/Floater.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/MaskChannels.h"
#include "app/services/Alerts.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/Status.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeModes.h"
#include "app/tools/TiltMapper.h"
#include "app/tools/ToolAlerts.h"
#include "app/tools/ToolMaterialSeams.h"
#include "app/wetmedia/LiquidInkLayer.h"
#include "app/wetmedia/WaterColorNewLayer.h"

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr int16_t kCloneMethodCode = 5;
constexpr int32_t kSourceBrushDab = 19;
constexpr int16_t kAnswerStopPlayback = 2;

int16_t Caution(int16_t id) {
  return run_caution_alert(id);
}

int16_t CurrentLayerKind(canvas* document) {
  const cruiser* f = document != nullptr ? document->current_floater : nullptr;
  return f != nullptr ? f->kind : int16_t(kFloaterPixel);
}

bool OnChannel(int16_t kind) {
  return kind >= 1 && kind <= 4;
}

}  // namespace

bool prepare_wet_media_layer(const brush_variant* v, bool refuse_other_kinds) {
  if (v == nullptr) return true;
  canvas* document = get_current_picture();
  const int16_t channel = current_channel_entry_kind(nullptr);
  const int16_t kind = CurrentLayerKind(document);
  if (needs_watercolor_layer(*v)) {
    if (OnChannel(channel)) {
      show_document_alert(kAlertWatercolourOnChannel);
      return false;
    }
    if (kind != kFloaterWaterColour && document != nullptr) {
      if (const Status made = new_watercolor_layer(true, true).status(); !made.ok()) {
        report_unless_cancelled(made);
        return false;
      }
    }
  } else if (refuse_other_kinds && kind == kFloaterWaterColour) {
    show_document_alert(kAlertNotWatercolourOnChannel);
    return false;
  }
  if (is_eraser_dab_type(*v)) return true;
  if (is_liquid_ink_dab_type(*v)) {
    if (OnChannel(channel)) {
      show_document_alert(kAlertLiquidInkOnChannel);
      return false;
    }
    if (CurrentLayerKind(document) != kFloaterLiquidInk && document != nullptr) {
      if (const Status made = new_liquid_ink_layer(true, true).status(); !made.ok()) {
        report_unless_cancelled(made);
        return false;
      }
    }
  } else if (refuse_other_kinds && CurrentLayerKind(document) == kFloaterLiquidInk) {
    show_document_alert(kAlertNotLiquidInkOnLayer);
    return false;
  }
  return true;
}

bool ensure_nozzle_loaded() {
  const brush_variant* v = engine_current_variant();
  if (v == nullptr || v->stroke_type != kStrokeImageHose) return true;
  const ToolMaterialServices& nozzle = tool_material_services();
  if (nozzle.nozzle_loaded != nullptr && nozzle.nozzle_loaded()) return true;
  if (Caution(kAlertNoNozzle) != 1) return false;
  if (nozzle.load_nozzle != nullptr) nozzle.load_nozzle();
  return nozzle.nozzle_loaded != nullptr && nozzle.nozzle_loaded();
}

StrokeStart run_stroke_start_checks() {
  // Without a document there is nothing to paint on (the target's alert).
  if (get_current_picture() == nullptr) {
    show_document_alert(kAlertPaintTargetLocked);
    return StrokeStart::kStop;
  }
  // The engine's threads read the tilt table: it follows the variant now.
  follow_tilt_thresholds();
  // 1. An out-of-date dab is built first.
  if (brush_needs_build()) {
    build_brush_if_needed(false);
    enable_data_source(false, kSourceBrushDab, false);
    if (brush_needs_build()) return StrokeStart::kSkip;
  }
  const brush_variant* v = engine_current_variant();
  // 2. Cloning needs a source.
  if (v != nullptr && (v->clone_sample != 0 || v->pen_type == kCloneMethodCode) &&
      engine_host_store().clone_source == nullptr) {
    return Caution(kAlertNoCloneSourceStop) == kAnswerStopPlayback ? StrokeStart::kStop
                                                                   : StrokeStart::kSkip;
  }
  // 3, 4. Wet media paint on layers of their own kind.
  if (!prepare_wet_media_layer(v, true)) return StrokeStart::kStop;
  bool hidden = false;
  const int16_t channel = current_channel_entry_kind(&hidden);
  // 5. Digital watercolour and markers paint no channel.
  if (v != nullptr && is_digital_wet_or_marker_pen_type(*v) && OnChannel(channel)) {
    show_document_alert(kAlertDigitalWetOnChannel);
    return StrokeStart::kStop;
  }
  // 6. A hidden channel entry.
  if (hidden && channel != 0 && channel != 1) {
    show_document_alert(kAlertHiddenChannel);
    return StrokeStart::kStop;
  }
  // 7. The image hose needs a nozzle.
  if (!ensure_nozzle_loaded()) return StrokeStart::kStop;
  // 8. A group takes no paint.
  canvas* document = get_current_picture();
  if (CurrentLayerKind(document) == kFloaterGroup) {
    show_document_alert(kAlertPaintOnGroup);
    return StrokeStart::kStop;
  }
  // 9. The target.
  if (!resolve_stroke_target()) {
    show_document_alert(kAlertPaintTargetLocked);
    return StrokeStart::kStop;
  }
  // 10. Shapes and text take paint only once they are pixels, which the
  // plug-in host's commit of the dynamic layers makes them (not built yet).
  const PaintStrokeState& s = paint_stroke_state();
  if (s.target != nullptr && s.target != s.stroke_picture) {
    const auto* floater = static_cast<const cruiser*>(s.target);
    if (floater->kind == kFloaterShape || floater->kind == kFloaterText) {
      if (!resolve_stroke_target()) return StrokeStart::kSkip;
      const PaintStrokeState& again = paint_stroke_state();
      if (again.target == nullptr ||
          (again.target != again.stroke_picture &&
           static_cast<const cruiser*>(again.target)->kind != kFloaterPixel))
        return StrokeStart::kSkip;
    }
  }
  // 11. The engine's dab method.
  SelectDabMethod();
  // 13. A plug-in brush paints no layer-bound channel of an image or
  // wet-media target. (12, the plug-in layer's lock, needs plug-in layers.)
  if (!current_plugin_method_name().empty()) {
    const PaintStrokeState& t = paint_stroke_state();
    const int16_t kind = t.target == nullptr || t.target == t.stroke_picture
                             ? int16_t(kFloaterPixel)
                             : static_cast<const cruiser*>(t.target)->kind;
    const bool paints_pixels =
        kind == kFloaterPixel || kind == kFloaterWaterColour || kind == kFloaterLiquidInk;
    if (paints_pixels && (channel == 1 || channel == 3)) {
      show_document_alert(kAlertPluginBrushOnChannel);
      return StrokeStart::kStop;
    }
  }
  return StrokeStart::kStart;
}

}  // namespace Quarn::Brushwerk::Tools
