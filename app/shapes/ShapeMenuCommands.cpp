#include "app/shapes/ShapeMenuCommands.h"

#include <string>
#include <utility>

#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/menus/CommandTable.h"
#include "app/shapes/ShapePaths.h"
#include "app/shapes/ShapePointDelete.h"
#include "app/shapes/ShapeSelection.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"

namespace {

namespace menus = Quarn::Brushwerk::Menus;
namespace tools = Quarn::Brushwerk::Tools;

int16_t current_tool_id() {
  const tools::CTool* tool = tools::get_current_tool_object();
  return tool != nullptr ? tool->tool_id : int16_t(0);
}

void register_step(const char* key, void (*step)()) {
  // With any other tool the keys step a movie's frames, which are not
  // built: the command then does nothing.
  menus::register_command(key, menus::kNoCommandId, [step](const menus::CommandCall&) {
    if (is_shape_tool(current_tool_id())) step();
  });
}

void delete_selection_node(const menus::CommandCall&) {
  delete_shape_points_for_tool(false);
}

}  // namespace

void delete_shape_points_for_tool(bool with_lasso) {
  const int16_t tool = current_tool_id();
  if (is_shape_point_tool(tool, false)) {
    delete_selected_points(true);
    return;
  }
  if (tool != tools::kShapesPenTool && tool != tools::kShapesQuickCurveTool &&
      !(with_lasso && tool == tools::kLassoTool))
    return;
  canvas* document = get_current_picture();
  const cruiser* layer = document != nullptr ? document->current_floater : nullptr;
  if (layer == nullptr || (layer->kind != kFloaterShape && layer->kind != kFloaterText)) return;
  if (!delete_end_point(current_edit_area())) delete_selected_points(true);
}

bool is_shape_tool(int16_t id) {
  return is_shape_point_tool(id, true);
}

void register_shape_menu_commands() {
  register_step("MenuOther|First_FrameNode", &select_first_point);
  register_step("MenuOther|Last_FrameNode", &select_last_point);
  register_step("MenuOther|Next_FrameNode", &select_preceding_point);
  register_step("MenuOther|Previous_FrameNode", &select_following_point);
  menus::register_command("MenuOther|Delete_SelectionNode", menus::kNoCommandId,
                          &delete_selection_node);
}
