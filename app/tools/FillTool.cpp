#include "app/tools/FillTool.h"

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/UpwardCalls.h"
#include "app/tools/BrushToolSeams.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/PaintBucketFill.h"
#include "app/tools/PaintStroke.h"
#include "app/tools/ToolAlerts.h"

namespace {

// The cursor over a locked layer.
constexpr int16_t kCursorFillLocked = 160;

bool fill_tool_temporary_combination(const DocEventContext& event) {
  const uint32_t m = event.modifiers & kToolModifierMask;
  return m == kModifierCommand || m == (kModifierCommand | kModifierShift) ||
         m == (kModifierCommand | kModifierOption);
}

bool fill_tool_option_alone(const DocEventContext& event) {
  return (event.modifiers & kToolModifierMask) == kModifierOption;
}

}  // namespace

void CFillTool::MouseDown(const DocEventContext& event) {
  namespace tools = Quarn::Brushwerk::Tools;
  CTool::MouseDown(event);
  sampling_ = false;
  if (fill_tool_temporary_combination(event)) {
    temporary = 1;
    tools::HandleTemporaryToolClick(this, event);
    return;
  }
  if (tools::option_click_samples_colour(this, event)) {
    sampling_ = true;
    return;
  }
  if (tools::paint_target_locked()) {
    show_document_alert(kAlertPaintTargetLocked);
    return;
  }
  const bool playback = (event.flags & kToolEventPlayback) != 0;
  tracking = tools::fill_tool_click(event, playback) ? 1 : 0;
}

void CFillTool::MouseDrag(const DocEventContext& event) {
  if (tracking == 0) return;
  if (sampling_) {
    // The colour follows the pointer while the button is held.
    if (auto f = brush_tool_colour_services().sample_colour_at_event) f(&event, false);
    return;
  }
  Quarn::Brushwerk::Tools::fill_tool_drag(event);
}

void CFillTool::MouseUp(const DocEventContext& event) {
  if (tracking != 0) {
    if (sampling_) {
      sampling_ = false;
    } else {
      tracking = 0;
      Quarn::Brushwerk::Tools::fill_tool_release(event);
    }
  }
  CTool::MouseUp(event);
}

void CFillTool::AdjustCursor(const DocEventContext& event) {
  namespace tools = Quarn::Brushwerk::Tools;
  if (fill_tool_option_alone(event)) {
    set_document_cursor(tools::kCursorSampleColour);
  } else if (fill_tool_temporary_combination(event)) {
    temporary = 1;
    tools::choose_layer_handle_cursor(this, event);
  } else if (tools::paint_target_locked()) {
    set_document_cursor(kCursorFillLocked);
  } else {
    set_document_cursor(tools::kCursorFillBusy);
  }
}
