#include "app/views/ViewMenuCommands.h"

#include <vector>

#include "app/document/model/Picture.h"
#include "app/document/view/ViewState.h"
#include "app/fileio/DocumentWindows.h"
#include "app/menus/CommandConditions.h"
#include "app/menus/CommandEnablers.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/NamedEntryPoints.h"
#include "app/menus/WindowMenu.h"
#include "app/views/BwrkEditArea.h"
#include "app/views/ViewZoom.h"
#include "platform/toolbox/menus.h"

namespace bw::views {
namespace view_menu_commands_detail {

namespace menus = Quarn::Brushwerk::Menus;

// Scales closer than this to the current one are the same step.
constexpr int32_t kZoomStepSlack = 8;
constexpr int16_t kConditionScreenMode = 96;
constexpr const char* kToggleScreenMode = "toggle_screen_mode";

void zoom_one_step(bool larger) {
  BwrkEditArea* area = AsBwrkEditArea(current_edit_area());
  const int32_t scale = next_zoom_step(area, larger);
  if (scale > 0) set_view_scale(scale, area, true, nullptr, false);
}

void enable_screen_mode_item(menus::CommandEnableRecord& record) {
  if (!menus::enabler_may_act(record, true)) return;
  if (record.menu_id != 0 && record.item > 0 && record.menu_id != menus::kScratchMenuId) {
    if (bw::platform::MenuRef menu = bw::platform::GetMenuHandle(record.menu_id))
      bw::platform::CheckMenuItem(
          menu, uint16_t(record.item),
          menus::IsCommandAvailable(kConditionScreenMode) == menus::kConditionHolds);
  }
  menus::EnableWhenDocumentOpen(record);
}

}  // namespace view_menu_commands_detail

namespace vmc = view_menu_commands_detail;

int32_t next_zoom_step(const BwrkEditArea* area, bool larger) {
  if (area == nullptr || area->document == nullptr) return 0;
  const std::vector<int32_t>& steps = zoom_ladder();
  if (steps.empty()) return 0;
  const int32_t current = area->document->view_scale;
  if (larger) {
    for (int32_t s : steps)
      if (s > current + vmc::kZoomStepSlack) return s;
    return steps.back();
  }
  for (auto it = steps.rbegin(); it != steps.rend(); ++it)
    if (*it < current - vmc::kZoomStepSlack) return *it;
  return steps.front();
}

void set_current_image_item(int16_t menu_id, int16_t item) {
  namespace menus = Quarn::Brushwerk::Menus;
  if (menu_id == 0) return;
  const int32_t index = int32_t(item) - menus::window_menu_state().first_document_item;
  const std::vector<EditArea*>& areas = menus::menu_dispatch_globals().open_edit_areas;
  if (index < 0 || size_t(index) >= areas.size()) return;
  EditArea* area = areas[size_t(index)];
  if (area == nullptr || area == current_edit_area() || area->document == nullptr) return;
  set_current_document(area->document);
}

void register_view_menu_commands() {
  namespace menus = Quarn::Brushwerk::Menus;
  menus::declare_named_entry_points({vmc::kToggleScreenMode});
  menus::register_command_record({"MenuWindow|Zoom_In", 0,
                                  [](const menus::CommandCall&) { vmc::zoom_one_step(true); },
                                  &menus::EnableWhenDocumentOpen});
  menus::register_command_record({"MenuWindow|Zoom_Out", 0,
                                  [](const menus::CommandCall&) { vmc::zoom_one_step(false); },
                                  &menus::EnableWhenDocumentOpen});
  menus::register_command_record({"MenuWindow|Zoom_To_Fit", 0,
                                  [](const menus::CommandCall&) {
                                    // Fitting centres the picture too.
                                    if (current_edit_area() != nullptr)
                                      zoom_current_view_to_fit(true, false);
                                  },
                                  &menus::EnableWhenDocumentOpen});
  menus::register_command_record(
      {"MenuWindow|Screen_Mode_Toggle", 0,
       [](const menus::CommandCall&) { menus::run_named_entry_point(vmc::kToggleScreenMode); },
       &vmc::enable_screen_mode_item});
  menus::register_command_record({menus::kSetCurrentImageKey,
                                  0,
                                  [](const menus::CommandCall& call) {
                                    set_current_image_item(int16_t(call.menu_selection >> 16),
                                                           int16_t(call.menu_selection & 0xFFFF));
                                  },
                                  {}});
}

}  // namespace bw::views
