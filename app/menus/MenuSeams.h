// What the command conditions need of areas above the menus, in tables
// those owners install with one bw::seams::install(...) from their
// install_<area>_services(). A member left null means that service is not
// in this process; each caller says what it does then. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/seams.h"

class canvas;

// The plug-in host's answers to the command conditions (owner: pluginhost).
struct PluginConditionServices {
  // The kind of the picture's current channel-list entry: 0 the composite,
  // 1 and 3 bound to a layer, 2 a mask channel, 4 a layer mask; -1 none.
  // Null: no entry.
  int16_t (*current_channel_kind)(canvas* document) = nullptr;
  // The "Plugins" feature is on and the current plug-in floater's plug-in
  // has its first flag bit set. Null: false.
  bool (*plugin_floater_enabled)() = nullptr;
  // The current plug-in floater's plug-in is in the plug-in list. Null: false.
  bool (*plugin_floater_in_list)() = nullptr;
  // The current brush is a plug-in brush with its flag 4 set. Null: false.
  bool (*plugin_brush_flag4_set)() = nullptr;
};
BW_SEAM_TABLE(PluginConditionServices, current_channel_kind, plugin_floater_enabled,
              plugin_floater_in_list, plugin_brush_flag4_set)
inline const PluginConditionServices& plugin_condition_services() {
  return bw::seams::current<PluginConditionServices>();
}
