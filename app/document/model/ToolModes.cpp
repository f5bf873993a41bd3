#include "app/document/model/ToolModes.h"

ToolModes& tool_modes() {
  static ToolModes modes;
  return modes;
}

void reset_tool_modes_for_tests() {
  tool_modes() = ToolModes{};
}
