#include "app/tools/ToolInfo.h"

#include <initializer_list>

#include "app/document/model/CurrentFloater.h"
#include "app/tools/ToolManager.h"

namespace {

namespace t = Quarn::Brushwerk::Tools;

void update_info(InfoRect rect, bool now, std::initializer_list<int16_t> tools) {
  const int16_t tool = get_current_tool_id();
  for (int16_t id : tools)
    if (id == tool) {
      publish_info_rectangle(rect, now);
      return;
    }
}

}  // namespace

void update_info_for_shape_tools(InfoRect rect, bool now) {
  update_info(rect, now, {t::kFloaterAdjusterTool, t::kShapeRectTool, t::kShapeOvalTool});
}

void update_info_for_selection_tools(InfoRect rect, bool now) {
  update_info(rect, now, {t::kSelRectTool, t::kSelOvalTool, t::kCropTool, t::kPathAdjusterTool});
}
