#include "app/menus/ToolboxCommands.h"

#include <string_view>
#include <utility>

#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/BrushTool.h"
#include "app/tools/ToolChoice.h"
#include "app/tools/ToolManager.h"

namespace Quarn::Brushwerk::Menus {
namespace {

namespace tools = Quarn::Brushwerk::Tools;
using enum ToolboxLineStyle;

constexpr ToolboxCommand kToolboxCommands[] = {
    {"Toolbox|Brush", tools::kBrushTool, false, kOff},
    {"Toolbox|Brush_Line", tools::kBrushTool, false, kOn},
    {"Toolbox|Dodge", tools::kDodgeTool, false, kOffAndShown},
    {"Toolbox|Burn", tools::kBurnTool, false, kOffAndShown},
    {"Toolbox|Rubber_Stamp", tools::kRubberStampTool, false, kOffAndShown},
    {"Toolbox|Cloner", tools::kClonerTool, false, kOffAndShown},
    {"Toolbox|Eraser", tools::kEraserTool, false},
    {"Toolbox|Grabber", tools::kHandTool, false},
    {"Toolbox|Lasso", tools::kLassoTool, false},
    {"Toolbox|PolySel", tools::kPolygonSelectionTool, false},
    {"Toolbox|Magnifier", tools::kMagnifierTool, false},
    {"Toolbox|Oval_Selection", tools::kSelOvalTool, false},
    {"Toolbox|Rectangular_Selection", tools::kSelRectTool, false},
    {"Toolbox|Layer_Adjuster", tools::kFloaterAdjusterTool, true},
    {"Toolbox|Layer_Transform", tools::kTransformTool, true},
    {"Toolbox|Magic_Wand", tools::kMagicWandTool, true},
    {"Toolbox|Crop", tools::kCropTool, true},
    {"Toolbox|Selection_Adjuster", tools::kPathAdjusterTool, true},
    {"Toolbox|Pen", tools::kShapesPenTool, true},
    {"Toolbox|Quick_Curve", tools::kShapesQuickCurveTool, true},
    {"Toolbox|Rectangular_Shape", tools::kShapeRectTool, true},
    {"Toolbox|Oval_Shape", tools::kShapeOvalTool, true},
    {"Toolbox|Text", tools::kTextTool, true},
    {"Toolbox|Shape_Selection", tools::kDirectSelectionTool, true},
    {"Toolbox|Scissors", tools::kScissorsTool, true},
    {"Toolbox|Add_Point", tools::kAddPointTool, true},
    {"Toolbox|Remove_Point", tools::kRemovePointTool, true},
    {"Toolbox|Convert_Point", tools::kCornerPointTool, true},
    {"Toolbox|Divine_Proportion", tools::kGoldenTool, true},
    {"Toolbox|Layout_Grid", tools::kProportionalGridTool, true},
    {"Toolbox|Perspective_Grid", tools::kPerspectiveGridTool, true},
    {"Toolbox|Dropper", tools::kDropperTool, true},
    {"Toolbox|Paint_Bucket", tools::kFillTool, true},
    {"Toolbox|Rotate_Page", tools::kRotateTool, true},
};

constexpr std::string_view kTextCommandKey = "Toolbox|Text";

}  // namespace

void run_toolbox_command(const ToolboxCommand& c, const CommandCall& call) {
  if (c.needs_valid && call.valid == 0) return;
  // choose_tool does nothing for the current tool; the style still changes.
  tools::choose_tool(c.tool);
  switch (c.line) {
    case kLeave:
      break;
    case kOff:
      tools::set_brush_draw_style(false);
      break;
    case kOn:
      tools::set_brush_draw_style(true);
      if (EditArea* area = current_edit_area()) tools::erase_anchor_marker(area);
      break;
    case kOffAndShown:
      tools::set_brush_draw_style(false);
      set_data_source_value(tools::kSourceBrushDrawStyleValue,
                            tools::brush_draw_style_flag() ? 0 : 1, false);
      break;
  }
}

std::span<const ToolboxCommand> toolbox_commands() {
  return kToolboxCommands;
}

const ToolboxCommand* find_toolbox_command(std::string_view key) {
  for (const ToolboxCommand& c : kToolboxCommands)
    if (c.key == key) return &c;
  return nullptr;
}

void register_toolbox_commands() {
  for (const ToolboxCommand& c : kToolboxCommands) {
    if (c.key == kTextCommandKey) continue;
    register_command(c.key, kNoCommandId,
                     [&c](const CommandCall& call) { run_toolbox_command(c, call); });
  }
}

}  // namespace Quarn::Brushwerk::Menus
