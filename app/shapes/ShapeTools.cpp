#include "app/shapes/ShapeTools.h"

#include "app/document/model/DocumentCursor.h"
#include "app/document/model/FloaterKinds.h"
#include "app/document/seams/ShapeSeams.h"
#include "app/document/selection/ShapeCreation.h"
#include "app/document/selectionops/PathAdjusterTracking.h"
#include "app/selection/ShapeDrag.h"
#include "app/shapes/ShapeCurveEdit.h"
#include "app/shapes/ShapePen.h"
#include "app/shapes/ShapePointAdd.h"
#include "app/shapes/ShapePointDelete.h"
#include "app/shapes/ShapeQuickCurve.h"
#include "app/shapes/ShapeScissors.h"
#include "app/shapes/ShapeSelection.h"
#include "app/tools/ModifierClicks.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"
#include "app/tools/ToolRegistry.h"

namespace {

namespace tools = Quarn::Brushwerk::Tools;

constexpr uint32_t kShapeToolModifierMask = 0x1B00;
constexpr int16_t kCursorAddPoint = 161;
constexpr int16_t kCursorRemovePoint = 162;

void ShowShapeCursor(const DocEventContext& event) {
  set_document_cursor(shape_pen_cursor(&event));
}

uint32_t ShapeCombination(const DocEventContext& event) {
  return event.modifiers & kShapeToolModifierMask;
}

bool CommandHeld(const DocEventContext& event) {
  return (event.modifiers & kModifierCommand) != 0;
}

// Add and remove point: option samples, command shows the shape cursor.
void PointToolCursor(const DocEventContext& event, int16_t own) {
  if (ShapeCombination(event) == kModifierOption)
    set_document_cursor(tools::kCursorSampleColour);
  else if (CommandHeld(event))
    ShowShapeCursor(event);
  else
    set_document_cursor(own);
}

}  // namespace

void CShapeEditingTool::AdjustCursor(const DocEventContext& event) {
  if (ShapeCombination(event) == kModifierOption)
    set_document_cursor(tools::kCursorSampleColour);
  else
    ShowShapeCursor(event);
}

void CShapesPenTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (tools::option_click_samples_colour(this, event)) return;
  pen_tool_click(&event);
}

void CShapesQuickCurveTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (CommandHeld(event)) {
    direct_selection_click(&event);
    return;
  }
  if (tools::option_click_samples_colour(this, event)) return;
  quick_curve_begin(&event);
}

void CShapeRectTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (tools::option_click_samples_colour(this, event)) return;
  if (CommandHeld(event)) {
    direct_selection_click(&event);
    return;
  }
  if (event.view == nullptr) return;
  AdjusterPress press;
  press.view_point = {event.where.h, event.where.v};
  press.global_point = {event.global_where.h, event.global_where.v};
  press.modifiers = event.modifiers;
  const int16_t kind = ShapeKind() == kShapeOvalToolId ? kShapeKindOval : kShapeKindRectangle;
  if (drag_shape_layer(event.view, press, kind, (event.modifiers & kModifierShift) != 0))
    tracking = 1;
}

void CTextTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (tools::option_click_samples_colour(this, event)) return;
  text_kind().tool_click(&event);
}

void CScissorsTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (tools::option_click_samples_colour(this, event)) return;
  scissors_click(&event);
}

void CCornerPointTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (tools::option_click_samples_colour(this, event)) return;
  corner_point_click(&event);
}

void CAddPointTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (tools::option_click_samples_colour(this, event)) return;
  add_point_click(&event);
}

void CAddPointTool::AdjustCursor(const DocEventContext& event) {
  PointToolCursor(event, kCursorAddPoint);
}

void CRemovePointTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  if (tools::option_click_samples_colour(this, event)) return;
  remove_point_click(&event);
}

void CRemovePointTool::AdjustCursor(const DocEventContext& event) {
  PointToolCursor(event, kCursorRemovePoint);
}

// Both handlers read the id before switching: the switch destroys this
// object.
void CDirectSelectionTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  const int16_t id = tool_id;
  if (ShapeCombination(event) == kModifierCommand) {
    if (id != kGroupSelectionToolId) tools::apply_tool_switch(kGroupSelectionToolId);
    group_selection_click(&event);
    return;
  }
  if (id != kDirectSelectionToolId) tools::apply_tool_switch(kDirectSelectionToolId);
  direct_selection_click(&event);
}

void CDirectSelectionTool::AdjustCursor(const DocEventContext& event) {
  const int16_t id = tool_id;
  const uint32_t mods = ShapeCombination(event);
  if (mods == kModifierCommand) {
    if (id != kGroupSelectionToolId) tools::apply_tool_switch(kGroupSelectionToolId);
    DocEventContext plain = event;
    plain.modifiers &=
        ~uint32_t(kModifierCommand | kModifierShift | kModifierOption | kModifierControl);
    ShowShapeCursor(plain);
    return;
  }
  if (id != kDirectSelectionToolId) tools::apply_tool_switch(kDirectSelectionToolId);
  if (mods == kModifierOption)
    set_document_cursor(tools::kCursorSampleColour);
  else
    ShowShapeCursor(event);
}

void register_shape_tools() {
  using tools::register_tool_class;
  register_tool_class<CShapesPenTool>(tools::kShapesPenTool);
  register_tool_class<CShapesQuickCurveTool>(tools::kShapesQuickCurveTool);
  register_tool_class<CShapeRectTool>(tools::kShapeRectTool);
  register_tool_class<CShapeOvalTool>(tools::kShapeOvalTool);
  register_tool_class<CTextTool>(tools::kTextTool);
  register_tool_class<CDirectSelectionTool>(tools::kDirectSelectionTool);
  register_tool_class<CScissorsTool>(tools::kScissorsTool);
  register_tool_class<CAddPointTool>(tools::kAddPointTool);
  register_tool_class<CRemovePointTool>(tools::kRemovePointTool);
  register_tool_class<CCornerPointTool>(tools::kCornerPointTool);
  // The direct-selection tool's class in its group-selection role.
  register_tool_class<CDirectSelectionTool>(tools::kGroupSelectionTool);
}
