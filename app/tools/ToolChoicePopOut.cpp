#include "app/tools/ToolChoicePopOut.h"

#include "app/tools/ToolChoice.h"

namespace Quarn::Brushwerk::Tools {

QDRect tool_group_item_rect(int16_t item, int16_t width, int16_t height) {
  return QDRect{2, int16_t(item * width + 2 - item), int16_t(height + 2),
                int16_t((item + 1) * width + 2 - item)};
}

int16_t tool_group_item_at(int32_t h, int32_t v, int16_t width, int16_t height, int16_t count) {
  for (int16_t i = 0; i < count; ++i) {
    const QDRect r = tool_group_item_rect(i, width, height);
    if (h >= r.left && h < r.right && v >= r.top && v < r.bottom) return i;
  }
  return -1;
}

int16_t track_tool_group(ToolGroupPopOut& pop_out, const ToolGroupButton& button,
                         const ToolGroup& group) {
  if (group.item_count <= 0) return -1;
  if (!pop_out.open(button, group.item_count)) return -1;
  int16_t shown = -1;
  int32_t h = 0, v = 0;
  while (pop_out.track_mouse(&h, &v)) {
    const int16_t under = tool_group_item_at(h, v, button.width, button.height, group.item_count);
    if (under != shown) {
      shown = under;
      pop_out.highlight(shown);
    }
  }
  // The release point decides.
  const int16_t chosen = tool_group_item_at(h, v, button.width, button.height, group.item_count);
  pop_out.close();
  if (chosen < 0) return -1;
  pop_out.select_group_item(chosen);
  select_indexed_tool(
      static_cast<int16_t>(chosen + button.tool_index_offset + group.first_item - button.base));
  return chosen;
}

}  // namespace Quarn::Brushwerk::Tools
