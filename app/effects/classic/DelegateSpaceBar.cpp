#include "app/effects/classic/DelegateSpaceBar.h"

#include <algorithm>

#include "app/document/model/Picture.h"
#include "app/services/CursorManager.h"
#include "app/tools/DocEventContext.h"
#include "app/tools/Tool.h"
#include "app/tools/ToolManager.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/DocEventContexts.h"
#include "app/views/ViewZoom.h"
#include "platform/toolbox/window.h"

namespace bw::effectsclassic {
namespace delegate_space_bar_detail {

constexpr int32_t kSmallestScale = 65536 / 100;  // 1/100 in 16.16
constexpr int32_t kLargestScale = 16 * 65536;

}  // namespace delegate_space_bar_detail

namespace dsb = delegate_space_bar_detail;

bool space_bar_view_press(canvas* document, const DocEventContext& e) {
  namespace bp = bw::platform;
  namespace tools = Quarn::Brushwerk::Tools;
  if (document == nullptr || !bp::KeyIsDown(bp::kSpaceBarKeyCode)) return false;
  BwrkEditArea* area = AsBwrkEditArea(e.view != nullptr ? e.view : document->edit_area);
  if ((e.modifiers & bp::kModifierCommand) == 0) {
    tools::ToolManager& manager = tools::GetToolManager();
    if (!manager.push_temporary_tool(tools::kHandTool)) return true;
    if (tools::CTool* tool = tools::get_current_tool_object()) tool->MouseDown(e);
    manager.pop_temporary_tool();
    return true;
  }
  if (area == nullptr) return true;
  const int32_t s = document->view_scale;
  int32_t next = s;
  if ((e.modifiers & bp::kModifierOption) != 0) {
    if (s > dsb::kSmallestScale)
      next = std::max<int32_t>(int32_t(int64_t(s) * 9 / 10), dsb::kSmallestScale);
  } else if (s < dsb::kLargestScale) {
    next = std::min<int32_t>(int32_t(int64_t(s) * 10 / 9), dsb::kLargestScale);
  }
  if (next == s) return true;
  bw::views::set_view_scale(next, area, true, nullptr, false);
  area->Invalidate();
  return true;
}

int16_t space_bar_cursor(uint16_t modifiers, int16_t otherwise) {
  namespace bp = bw::platform;
  if (!bp::KeyIsDown(bp::kSpaceBarKeyCode)) return otherwise;
  if ((modifiers & bp::kModifierCommand) == 0) return kGrabberCursor;
  return (modifiers & bp::kModifierOption) != 0 ? kZoomOutCursor : kZoomInCursor;
}

bool set_delegate_cursor(canvas* document, const bw::platform::EventRecord& event,
                         int16_t otherwise) {
  namespace bp = bw::platform;
  if (event.what != bp::kNullEvent || document == nullptr || document->edit_area == nullptr)
    return false;
  BwrkEditArea* area = AsBwrkEditArea(document->edit_area);
  bp::WindowRef window = nullptr;
  if (area == nullptr || bp::FindWindow(event.h, event.v, &window) != bp::kInContent ||
      window == nullptr || window != GetViewWindow(*area))
    return false;
  SetCursorById(space_bar_cursor(event.modifiers, otherwise), false, nullptr);
  return true;
}

}  // namespace bw::effectsclassic
