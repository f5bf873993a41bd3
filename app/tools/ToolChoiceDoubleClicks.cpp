#include "app/tools/ToolChoiceDoubleClicks.h"

#include <algorithm>
#include <array>

#include "app/document/model/Picture.h"
#include "app/document/model/ViewCoordinates.h"
#include "app/document/selection/SelectionCommands.h"
#include "app/document/selection/SelectionState.h"
#include "app/document/view/EditArea.h"
#include "app/document/view/ViewState.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/PaintBucketOptions.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"

namespace Quarn::Brushwerk::Tools {

namespace {

// The compact toolbox's buttons 0-6 stand for these tool numbers.
constexpr std::array<int16_t, 7> kCompactDoubleClickNumbers = {0, 3, 4, 5, 6, 30, 31};

// The canvas of the front view; null without one.
canvas* front_view_canvas() {
  const EditArea* area = current_edit_area();
  return area != nullptr ? area->document : nullptr;
}

}  // namespace

void onSelectionDoubleClick() {
  EditArea* area = current_edit_area();
  canvas* c = area != nullptr ? area->document : nullptr;
  if (c == nullptr) return;
  if (has_active_selection(c, nullptr)) {
    deselect_document(c);
    return;
  }
  // What the view shows of the canvas becomes the selection.
  QDRect r = canvas_view_rect_to_picture(c, area->visible);
  r.top = std::max<int16_t>(r.top, 0);
  r.left = std::max<int16_t>(r.left, 0);
  r.bottom = std::min(r.bottom, c->height);
  r.right = std::min(r.right, c->width);
  if (r.bottom <= r.top || r.right <= r.left) return;
  select_rect_plain(c, r, true);
}

void onMagnifyDoubleClick() {
  canvas* c = front_view_canvas();
  if (c == nullptr) return;
  if (c->view_scale != 65536) set_canvas_view_scale(c, 65536);
  centre_canvas_view(c);
  canvas_view_changed(c);
}

void onPanDoubleClick() {
  canvas* c = front_view_canvas();
  if (c == nullptr) return;
  set_canvas_view_scale(c, canvas_fit_scale(c));
  centre_canvas_view(c);
  canvas_view_changed(c);
}

void onRotateDoubleClick() {
  canvas* c = front_view_canvas();
  if (c == nullptr || c->rotation == 0) return;
  straighten_canvas_view(c);
  canvas_view_changed(c);
}

void onBucketDoubleClick() {
  run_fill_options_dialog();
}

void onBrushDoubleClick() {
  if (front_view_canvas() == nullptr) return;
  if (compact_toolbox() && has_own_brush_panel()) return;
  brush_selector_wanted();
}

void tool_double_click(int16_t number) {
  if (compact_toolbox()) {
    if (number < 0 || number >= int16_t(kCompactDoubleClickNumbers.size())) return;
    number = kCompactDoubleClickNumbers[size_t(number)];
  }
  // The toolbox numbers its buttons from 0: the tool id less one.
  switch (int16_t(number + 1)) {
    case kBrushTool:
      onBrushDoubleClick();
      break;
    case kSelRectTool:
    case kSelOvalTool:
      onSelectionDoubleClick();
      break;
    case kFillTool:
      onBucketDoubleClick();
      break;
    case kMagnifierTool:
      onMagnifyDoubleClick();
      break;
    case kHandTool:
      onPanDoubleClick();
      break;
    case kRotateTool:
      onRotateDoubleClick();
      break;
    default:
      break;
  }
}

void tool_double_click_by_name(const std::string& name) {
  const int16_t index = tool_index_for_name(name);
  if (index >= 0) tool_double_click(index);
}

}  // namespace Quarn::Brushwerk::Tools
