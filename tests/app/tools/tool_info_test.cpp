// The Info palette's rectangle read-outs follow the current tool: the shape
// and floater tools report theirs, the selection tools theirs, any other
// tool nothing.
#include "app/tools/ToolInfo.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/services/DataSourceBridge.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/tools/tools_wiring.h"
#include "platform/os/seams.h"
#include "support/data_source_log.h"

namespace {

namespace tools = Quarn::Brushwerk::Tools;

TEST(ToolInfo, ReadOutsOnlyForTheirTools) {
  install_tools_services();
  tools::reset_tool_manager_for_tests(std::make_unique<tools::ToolManager>(
      nullptr, [](int16_t) { return std::make_unique<tools::CTool>(); }));
  bwtest::DataSourceLog sources;
  struct Case {
    int16_t tool;
    bool shape, selection;
  } cases[] = {
      {tools::kNoTool, false, false},
      {tools::kBrushTool, false, false},
      {tools::kFloaterAdjusterTool, true, false},
      {tools::kShapeOvalTool, true, false},
      {tools::kSelRectTool, false, true},
      {tools::kPathAdjusterTool, false, true},
  };
  for (const Case& c : cases) {
    if (c.tool != tools::kNoTool) tools::GetToolManager().SelectTool(c.tool);
    for (bool selection : {false, true}) {
      publish_info_rectangle(InfoRect{}, false);  // nothing stored
      sources.clear();
      if (selection)
        update_info_for_selection_tools(InfoRect{1, 2, 3, 4}, true);
      else
        update_info_for_shape_tools(InfoRect{1, 2, 3, 4}, true);
      const bool applies = selection ? c.selection : c.shape;
      EXPECT_EQ(info_rectangle().right, applies ? 4 : 0) << c.tool << " " << selection;
      EXPECT_EQ(sources.ids('f'),
                applies ? (std::vector<int32_t>{357, 358, 359, 360}) : std::vector<int32_t>{})
          << c.tool << " " << selection;
    }
  }
}

}  // namespace
