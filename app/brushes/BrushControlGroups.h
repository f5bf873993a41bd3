// The brush controls the older palette layer holds as groups of numbered
// data sources, and the menu items they enable, as the brush library sets
// them: every call reaches the data-source bridge or the menu manager at
// once. Main thread only.
#pragma once

#include <cstdint>

// The clone source controls, and "4-Point Tiling", which is enabled only
// with the four-point clone source.
void enable_clone_controls(bool enable, bool now);

// Enables or disables item `item` of menu `menu`; nothing for a menu that
// does not exist or a negative item.
void enable_menu_item(int16_t menu, int16_t item, bool enabled);
// True once the menu is in the menu bar or the list of hierarchical menus.
bool menu_exists(int16_t menu);
