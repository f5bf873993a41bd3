// The menu commands of the path operations: "MenuOther|First_FrameNode",
// "Last_FrameNode", "Next_FrameNode" (the preceding anchor) and
// "Previous_FrameNode" (the following one) step the selected anchor while a
// shape tool is current; "MenuOther|Delete_SelectionNode" deletes the
// selected end point while the pen or the quick curve is. Main thread only.
#pragma once

#include <cstdint>

// The tools that edit paths: the direct and group selection, the lasso, the
// pen, quick curve, rectangle and oval shapes, the scissors and the point
// tools.
bool is_shape_tool(int16_t tool_id);

void register_shape_menu_commands();
