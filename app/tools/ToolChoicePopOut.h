// The toolbox's pop-out of a tool group: pressing a group's button shows the
// group's tools side by side (neighbours share a one-pixel edge); the item
// under the mouse is highlighted, and releasing over an item makes it the
// group's choice and chooses its tool.
//
// The window, its bevel buttons and the mouse are the toolbox palette's,
// which runs the pop-out and hands them in (ToolGroupPopOut); the geometry
// and the choice are here.
//
// Main thread only.
#pragma once

#include <cstdint>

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

// The pop-out's window as the toolbox palette makes it. The base versions
// are those of a toolbox that shows no pop-out.
class ToolGroupPopOut {
 public:
  virtual ~ToolGroupPopOut() = default;
  // Shows the pop-out of `count` items over the button (moved onto the
  // screen); false when it cannot be shown.
  virtual bool open(const ToolGroupButton& /*button*/, int16_t /*count*/) { return false; }
  // Highlights item (-1: none), redrawing the old and the new item.
  virtual void highlight(int16_t /*item*/) {}
  // The next mouse position in pop-out coordinates; false once released
  // (the release point is written then too).
  virtual bool track_mouse(int32_t* /*h*/, int32_t* /*v*/) { return false; }
  virtual void close() {}
  // The group's selection moves to the item.
  virtual void select_group_item(int16_t /*item*/) {}
};

// Runs the pop-out until the mouse is released; answers the item released
// over (its tool chosen), or -1.
int16_t track_tool_group(ToolGroupPopOut& pop_out, const ToolGroupButton& button,
                         const ToolGroup& group);

}  // namespace Quarn::Brushwerk::Tools
