#include "app/tools/SelectionToolPalette.h"

#include "app/document/selection/SelectionCommands.h"
#include "app/services/DataSourceBridge.h"
#include "app/tools/ToolManager.h"

namespace Quarn::Brushwerk::Tools {

int16_t selection_tool_palette_button(int16_t tool_id) {
  switch (tool_id) {
    case kPolygonSelectionTool:
      return 0;
    case kLassoTool:
      return 1;
    case kSelOvalTool:
      return 2;
    case kSelRectTool:
      return 3;
    default:
      return 0;
  }
}

// The palette window's own part (its redraw and the tool's button) is the
// legacy palettes' to do once that palette is built.
void update_selection_tool_palette(int16_t) {
  set_data_source_value(kSourceSelectionModeUpdate, get_selection_mode(), false);
  notify_data_source_state(kSourceSelectionAntialias, selection_antialias_enabled(), false);
}

}  // namespace Quarn::Brushwerk::Tools
