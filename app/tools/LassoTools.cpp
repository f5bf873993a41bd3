#include "app/tools/LassoTools.h"

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/EditCommands.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/selection/RectSelection.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/SelectionToolClasses.h"
#include "app/tools/SelectionToolRules.h"
#include "app/tools/ToolShapeSeams.h"
#include "platform/os/clock.h"

namespace Quarn::Brushwerk::Tools {

namespace {

SelectionClick LassoClick(const DocEventContext& event) {
  const int32_t mode = get_selection_mode();
  const bool scratch = event.document != nullptr && is_scratch_document(event.document);
  return classify_selection_click(mode, event.modifiers, scratch);
}

bool LassoSamePoint(QDPoint a, QDPoint b) {
  return a.h == b.h && a.v == b.v;
}

}  // namespace

bool CLassoTool::ForOtherView(const DocEventContext& event) const {
  return active && event.view != outlineView;
}

void CLassoTool::XorBand() {
  draw_xor_line(outlineView, bandStart, bandEnd);
}

void CLassoTool::MouseDown(const DocEventContext& event) {
  if (ForOtherView(event)) return;
  if (active) {
    if (straightLineMode) tracking = 1;
    const QDPoint p = tool_event_picture_point(event);
    if (LassoSamePoint(p, startPoint)) {
      FinishOutline(&event);
    } else {
      const uint32_t now = bw::platform::TickCount();
      if (polygon_double_click(lastClickTime, now, double_click_interval(), lastClickPoint.h,
                               lastClickPoint.v, event.global_where.h, event.global_where.v)) {
        FinishOutline(&event);
      } else {
        lastClickTime = now;
        lastClickPoint = event.global_where;
        // The band is drawn again where it ends now and stays as a fixed
        // edge; the next band starts at the click.
        if (!LassoSamePoint(bandStart, bandEnd)) XorBand();
        bandEnd = p;
        if (!LassoSamePoint(bandStart, bandEnd)) XorBand();
        bandStart = p;
      }
    }
  } else {
    bool begin = false;
    switch (LassoClick(event)) {
      case SelectionClick::kTemporaryTool:
        temporary = 1;
        HandleTemporaryToolClick(this, event);
        break;
      case SelectionClick::kSampleColour:
        if (auto f = brush_tool_colour_services().sample_colour_at_event) f(&event, false);
        tracking = 1;
        break;
      case SelectionClick::kPlain:
        if (tool_event_in_selection(event)) {
          if (track_selection_click(event, false)) tracking = 1;
        } else {
          combineOp = kCombineReplace;
          begin = true;
        }
        break;
      case SelectionClick::kAdd:
        combineOp = kCombineAdd;
        begin = true;
        break;
      case SelectionClick::kSubtract:
        combineOp = kCombineSubtract;
        begin = true;
        break;
    }
    if (begin) {
      active = true;
      outlineView = event.view;
      startPoint = tool_event_picture_point(event);
      const ToolShapeServices& o = tool_shape_services();
      if (o.set_outline_combine_op != nullptr) o.set_outline_combine_op(combineOp);
      if (o.begin_freehand_outline != nullptr) o.begin_freehand_outline(&event);
      tracking = 1;
      CTool::MouseDown(event);
    }
  }
  Record(event);
}

void CLassoTool::Record(const DocEventContext& event) {
  if (!active || event.view != outlineView) return;
  recording = true;
  DocEventContext last = event;
  if (auto f = tool_shape_services().record_freehand_outline)
    last.where = f(&event, &straightLineMode);
  bandStart = tool_event_picture_point(last);
  recording = false;
  if (active) {
    bandEnd = bandStart;
    bandAnchored = true;
  }
}

void CLassoTool::MouseDrag(const DocEventContext& event) {
  if (!active || event.view != outlineView) return;
  if (!straightLineMode) {
    // A movement reaches a freehand lasso only once the button is up.
    FinishOutline(&event);
    return;
  }
  const QDPoint p = tool_event_picture_point(event);
  if (!bandAnchored) {
    bandStart = p;
    bandEnd = p;
    bandAnchored = true;
  }
  if (!LassoSamePoint(bandStart, bandEnd)) XorBand();
  bandEnd = p;
  if (!LassoSamePoint(bandStart, bandEnd)) XorBand();
}

void CLassoTool::MouseUp(const DocEventContext& event) {
  if (ForOtherView(event)) return;
  lastClickTime = bw::platform::TickCount();
  if (!straightLineMode) FinishOutline(&event);
  tracking = 0;
  if (active && !bandAnchored && event.view == outlineView) {
    bandStart = bandEnd = tool_event_picture_point(event);
    bandAnchored = true;
  }
}

void CLassoTool::FinishOutline(const DocEventContext* event) {
  if (active && (event == nullptr || event->view == outlineView)) {
    if (!LassoSamePoint(bandStart, bandEnd) && outlineView != nullptr) XorBand();
    const ToolShapeServices& o = tool_shape_services();
    if (event != nullptr) {
      if (o.finish_freehand_outline != nullptr) o.finish_freehand_outline(event, straightLineMode);
    } else if (o.abandon_freehand_outline != nullptr) {
      o.abandon_freehand_outline();
    }
    active = false;
    outlineView = nullptr;
    startPoint = bandStart = bandEnd = QDPoint{0, 0};
    bandAnchored = false;
    combineOp = 0;
    lastClickTime = 0;
    lastClickPoint = DocEventPosition{};
    SetStraightLineMode(false);
  }
  update_clipboard_commands();
  tracking = 0;
}

void CLassoTool::SetStraightLineMode(bool on) {
  straightLineMode = on;
}

void CLassoTool::AdjustCursor(const DocEventContext& event) {
  if (ForOtherView(event)) return;
  if (active) {
    set_document_cursor(int16_t(active_outline_cursor(combineOp)));
    return;
  }
  const SelectionClick click = LassoClick(event);
  switch (click) {
    case SelectionClick::kTemporaryTool:
      temporary = 1;
      choose_layer_handle_cursor(this, event);
      return;
    case SelectionClick::kPlain:
      if (tool_event_in_selection(event))
        ChooseToolCursor(this, event, true);
      else
        set_document_cursor(int16_t(kCursorLassoPlain));
      return;
    default:
      set_document_cursor(int16_t(idle_outline_cursor(click)));
      return;
  }
}

void CLassoTool::Deactivate(int16_t) {
  FinishOutline(nullptr);
}

bool CLassoTool::EndInteraction() {
  const bool was_active = active;
  FinishOutline(nullptr);
  return was_active;
}

void CLassoTool::ResetClickState() {}

void CLassoTool::CommitPending() {
  FinishOutline(nullptr);
}

void CLassoTool::Reset() {
  FinishOutline(nullptr);
}

void CLassoTool::KeyDown(const DocEventContext& event) {
  if (ForOtherView(event)) return;
  if (active && (event.modifiers & kModifierOption) != 0) SetStraightLineMode(true);
}

void CLassoTool::KeyUp(const DocEventContext& event) {
  if (ForOtherView(event)) return;
  if (active && (event.modifiers & kModifierOption) == 0 && straightLineMode) {
    SetStraightLineMode(false);
    if (!recording) FinishOutline(&event);
  }
}

}  // namespace Quarn::Brushwerk::Tools
