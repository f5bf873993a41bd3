// What the document, and the brush library above it, read of the tools'
// modes. The tools set them when the modes change; until a tool does, each
// holds its default.
//
// Main thread only.
#pragma once

#include <cstdint>

struct ToolModes {
  // The brush tool's straight-line drawing style.
  bool brush_draw_style = false;
  // The 16-bit state the vector tools' cursor reads while the command key
  // is held: 0 shows the command cursor, any other value leaves it.
  int16_t command_state = 0;
  // The clone tool's clone type, and whether the first and third values of
  // its clone point record are zero: the tracing paper shows the clone
  // source only for type 0, or for type 1 with zero points.
  int16_t clone_type = 0;
  bool clone_points_zero = false;
};
ToolModes& tool_modes();
void reset_tool_modes_for_tests();
