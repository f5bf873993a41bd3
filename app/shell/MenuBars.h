// The menu bars, built once at start-up: the application menu, the older
// menus of the legacy palettes and pop-ups from the application's 'MENU'
// resources, the menu bars of the menu model, the shortcut table, the Help
// and update items, the system's Quit item, and the menus and item positions
// that other code extends at run time. The feature switches "NoMenuBar" and
// "Scriblo-UI" cut parts of it away: with "NoMenuBar" the application menu is
// empty.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>

#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Shell {

// The 'MENU' resources kept for the legacy palettes and pop-ups, in the
// order they are loaded.
inline constexpr int16_t kLegacyMenuIds[] = {24,  28,  29,  30,  33,  25,  31, 165, 26,
                                             34,  36,  205, 206, 207, 542, 23, 541, 167,
                                             166, 187, 9,   7,   208, 212, 213};

struct MenuBarGlobals {
  bw::platform::MenuRef app_menu = nullptr;
  std::map<int16_t, bw::platform::MenuRef> legacy_menus;
  bw::platform::MenuRef file_menu = nullptr;
  bw::platform::MenuRef custom_palette_menu = nullptr;
  int16_t custom_palette_first_item = 0;
  bw::platform::MenuRef arrange_palettes_menu = nullptr;
  int16_t arrange_palettes_first_item = 0;
  int16_t dynamic_plugins_item = -1;
};
MenuBarGlobals& menu_bar_globals();

void BuildMenuBars();

// Start-up: reads the menu data (load_workspace_menu_data) and builds the
// menu bars; false when the menu data could not be read completely.
bool build_menus_at_startup();

// Reads the menu data files again and makes the current workspace's own
// shortcut set current, the data files' set kept as the workspace's factory
// set; false when the data could not be read completely. Start-up and every
// workspace switch.
bool load_workspace_menu_data();
// The menu model as the data files give it: their shortcuts current and
// kept as the workspace's factory set (a workspace that never kept its
// own).
void reset_workspace_menu_model();

// Shutdown: the application menu, the legacy menus and the menu model's
// menus are freed and the globals that pointed at them forgotten.
void dispose_menu_bars();

void reset_menu_bars_for_tests();

}  // namespace Quarn::Brushwerk::Shell
