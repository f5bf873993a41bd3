#include "app/brushes/BrushControlGroups.h"

#include <initializer_list>

#include "BrushEngine/EngineHost.h"
#include "app/services/DataSourceBridge.h"
#include "app/services/DataSourceIds.h"
#include "platform/toolbox/menus.h"

namespace {

constexpr int16_t kFourPointClone = 4;

}  // namespace

void enable_clone_controls(bool enable, bool now) {
  for (int16_t id : {99, 98, 101, 100, 102, 242, 114}) enable_data_source(enable, id, now);
  enable_data_source(enable && engine_host_store().clone_mode == kFourPointClone,
                     ds_name_to_id("4-Point Tiling"), now);
}

void enable_menu_item(int16_t menu, int16_t item, bool enabled) {
  bw::platform::MenuRef m = bw::platform::GetMenuHandle(menu);
  if (m == nullptr || item < 0) return;
  if (enabled)
    bw::platform::EnableMenuItem(m, uint16_t(item));
  else
    bw::platform::DisableMenuItem(m, uint16_t(item));
}

bool menu_exists(int16_t menu) {
  return bw::platform::GetMenuHandle(menu) != nullptr;
}
