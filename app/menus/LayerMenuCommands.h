// The Layers menu's records: the stacking, grouping, dropping and deleting
// commands the document provides (layer_menu_commands, LayerStacking.h),
// New Layer, the new watercolour and liquid-ink layers, Collapse (only on a
// call whose valid flag is set), Deselect, Drop (the selected layers into
// the canvas, then script record 89), Duplicate Layer, Convert to Default
// Layer and Options, each with its enabling rule, and the Lock command and its
// enabler. Options opens the current layer's own options by its kind
// through the named entry points "shape_layer_options",
// "plugin_layer_options" and "liquid_ink_layer_options" (the document and
// the layer are handed over); other kinds have none.
//
// Lock flips the lock of the current layer; on a group it then gives every
// layer and group inside it the group's new state, so a second Lock unlocks
// also what was locked before. The state is published as data source 389.
// Lock makes no undo entry and no script record. Its item reads "Unlock"
// while the current layer is locked, else "Lock" (the "General" texts).
//
// Main thread only.
#pragma once

#include <string_view>

#include "app/menus/CommandEnablers.h"

namespace Quarn::Brushwerk::Menus {

inline constexpr int32_t kSourceFloaterLockState = 389;

// The enabling rule of a Layers record; null for a key without one here.
const EnableRule* layer_menu_rule(std::string_view key);
void toggle_current_layer_lock();
void EnableLayerLock(CommandEnableRecord& record);
// Needs a current layer; the item says whether choosing it shows or hides
// the layer indicators.
void EnableLayerIndicatorsItem(CommandEnableRecord& record);
void register_layer_menu_commands();

}  // namespace Quarn::Brushwerk::Menus
