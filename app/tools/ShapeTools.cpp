#include "app/tools/ShapeTools.h"

#include "app/document/seams/ShapeSeams.h"
#include "app/document/seams/ShellSeams.h"
#include "app/tools/ToolChoice.h"

namespace {

constexpr uint32_t kShapeToolModifierMask = 0x1B00;
constexpr int16_t kCursorSampleColour = 204;

void ShowShapeCursor(const DocEventContext& event) {
  if (auto cursor = document_shape_services().shape_pen_cursor) set_document_cursor(cursor(&event));
}

}  // namespace

// Both handlers read the id before switching: the switch destroys this
// object.
void CDirectSelectionTool::MouseDown(const DocEventContext& event) {
  CTool::MouseDown(event);
  const int16_t id = tool_id;
  if ((event.modifiers & kShapeToolModifierMask) == kModifierCommand) {
    if (id != kGroupSelectionToolId)
      Quarn::Brushwerk::Tools::apply_tool_switch(kGroupSelectionToolId);
    if (auto click = shape_tool_services().group_selection_click) click(&event);
    return;
  }
  if (id != kDirectSelectionToolId)
    Quarn::Brushwerk::Tools::apply_tool_switch(kDirectSelectionToolId);
  if (auto click = shape_tool_services().direct_selection_click) click(&event);
}

void CDirectSelectionTool::AdjustCursor(const DocEventContext& event) {
  const int16_t id = tool_id;
  const uint32_t mods = event.modifiers & kShapeToolModifierMask;
  if (mods == kModifierCommand) {
    if (id != kGroupSelectionToolId)
      Quarn::Brushwerk::Tools::apply_tool_switch(kGroupSelectionToolId);
    DocEventContext plain = event;
    plain.modifiers &=
        ~uint32_t(kModifierCommand | kModifierShift | kModifierOption | kModifierControl);
    ShowShapeCursor(plain);
    return;
  }
  if (id != kDirectSelectionToolId)
    Quarn::Brushwerk::Tools::apply_tool_switch(kDirectSelectionToolId);
  if (mods == kModifierOption)
    set_document_cursor(kCursorSampleColour);
  else
    ShowShapeCursor(event);
}
