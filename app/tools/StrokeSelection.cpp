#include "app/tools/StrokeSelection.h"

#include "BrushEngine/EngineHost.h"
#include "BrushEngine/host/BrushVariant.h"
#include "app/brushes/BrushControls.h"
#include "app/document/model/Picture.h"
#include "app/document/model/UpwardCalls.h"
#include "app/document/selection/FrisketOutline.h"
#include "app/document/undo/UndoEntry.h"
#include "app/services/Alerts.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/StrokeChecks.h"
#include "app/tools/ToolAlerts.h"

namespace Quarn::Brushwerk::Tools {

namespace {

constexpr int16_t kCloneBrushMode = 5;

}  // namespace

void stroke_outline_polyline(const LongPoint* points, int32_t count) {
  if (points == nullptr || count <= 0) return;
  auto at = [&](int32_t i) {
    stroke_point p;
    // The outline runs along pixel edges; the dabs go on pixel centres.
    p.x = static_cast<int32_t>(uint32_t(points[i].x) - 0x8000u);
    p.y = static_cast<int32_t>(uint32_t(points[i].y) - 0x8000u);
    p.pressure = 65536;
    p.wheel = 65536;
    return p;
  };
  if (!play_first_point(at(0), true)) return;
  for (int32_t i = 1; i < count; ++i) play_next_point(at(i));
  finish_paint_stroke();
}

bool stroke_selection_command() {
  canvas* document = get_current_picture();
  if (document == nullptr || !has_selected_outline(&document->friskets)) return false;
  if (brush_needs_build()) {
    if (run_caution_alert(kAlertRebuildBrush) == 1) build_brush_if_needed(true);
  }
  const brush_variant* v = engine_current_variant();
  if (v != nullptr && (v->pen_type == kCloneBrushMode || v->clone_sample != 0) &&
      engine_host_store().clone_source == nullptr) {
    show_document_alert(kAlertNoCloneSource);
    return false;
  }
  if (run_stroke_start_checks() != StrokeStart::kStart) return false;
  if (!resolve_stroke_target()) {
    show_document_alert(kAlertPaintTargetLocked);
    return false;
  }
  if (!push_paint_undo(kUndoStrokeSelection)) return false;
  for_each_selected_outline(
      &document->friskets,
      [](const LongPoint* points, int32_t count, void*) { stroke_outline_polyline(points, count); },
      nullptr);
  finish_replay_display();
  finish_paint_undo();
  return true;
}

}  // namespace Quarn::Brushwerk::Tools
