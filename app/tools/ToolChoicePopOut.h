// The toolbox's pop-out of a tool group: pressing a group's button shows the
// group's tools side by side (neighbours share a one-pixel edge); the item
// under the mouse is highlighted, and releasing over an item makes it the
// group's choice and chooses its tool.
//
// The window, its bevel buttons and the mouse come from the palettes
// through ToolGroupPopOutServices; the geometry and the choice are here.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/seams.h"
#include "rip/GeometryTypes.h"

namespace Quarn::Brushwerk::Tools {

// The pressed button: its size, its tool-index offset and its base item.
struct ToolGroupButton {
  int16_t width = 0;
  int16_t height = 0;
  int16_t tool_index_offset = 0;
  int16_t base = 0;
};
// The group: its first item and how many it holds.
struct ToolGroup {
  int16_t first_item = 0;
  int16_t item_count = 0;
};

// Item i of the pop-out: {2, i w + 2 - i, h + 2, (i + 1) w + 2 - i}.
QDRect tool_group_item_rect(int16_t item, int16_t width, int16_t height);
// The item under a point of the pop-out (h, v), -1 for none.
int16_t tool_group_item_at(int32_t h, int32_t v, int16_t width, int16_t height, int16_t count);

// What the pop-out needs of the palettes (owner: palettes). Null members:
// no pop-out is shown.
struct ToolGroupPopOutServices {
  // Shows the pop-out of `count` items over the button (moved onto the
  // screen); false when it cannot be shown.
  bool (*open)(const ToolGroupButton& button, int16_t count) = nullptr;
  // Highlights item (-1: none), redrawing the old and the new item.
  void (*highlight)(int16_t item) = nullptr;
  // The next mouse position in pop-out coordinates; false once released
  // (the release point is written then too).
  bool (*track_mouse)(int32_t* h, int32_t* v) = nullptr;
  void (*close)() = nullptr;
  // The group's selection moves to the item.
  void (*select_group_item)(int16_t item) = nullptr;
};
BW_SEAM_TABLE(ToolGroupPopOutServices, open, highlight, track_mouse, close, select_group_item)
inline const ToolGroupPopOutServices& tool_group_pop_out_services() {
  return bw::seams::current<ToolGroupPopOutServices>();
}

// Runs the pop-out until the mouse is released; answers the item released
// over (its tool chosen), or -1.
int16_t track_tool_group(const ToolGroupButton& button, const ToolGroup& group);

}  // namespace Quarn::Brushwerk::Tools
