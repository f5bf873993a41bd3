// The menu commands of the path operations: "MenuOther|First_FrameNode",
// "Last_FrameNode", "Next_FrameNode" (the preceding anchor) and
// "Previous_FrameNode" (the following one) step the selected anchor while a
// shape tool is current; "MenuOther|Delete_SelectionNode" severs the paths
// at the selected anchors while the direct selection is current, and while
// the pen or the quick curve is deletes the selected end point, or severs
// when there is none. Main thread only.
#pragma once

#include <cstdint>

// The tools that edit paths: the direct and group selection, the lasso, the
// pen, quick curve, rectangle and oval shapes, the scissors and the point
// tools.
bool is_shape_tool(int16_t tool_id);

// Deletes the selected points as "MenuOther|Delete_SelectionNode" does; with
// `with_lasso` (Clear and the Delete key) the lasso counts as the pen.
void delete_shape_points_for_tool(bool with_lasso);

void register_shape_menu_commands();
