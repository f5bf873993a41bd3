// Command conditions and their states.
//
// A condition (0..184) is a question about the application's state: is a
// document open, is the current layer a text layer, are the rulers shown.
// Its value is three-valued: 1 holds, 0 does not, 2 leave the bound
// elements as they are (no answer now, or other code sets them). A caller
// that needs yes or no treats 2 as yes.
//
// IsCommandAvailable answers one question; UpdateCommandControls pushes one
// answer to every element bound under the condition (CommandBindings.h),
// and only disables and checks: update_all_command_states enables every
// element first and then applies all 185 answers, so an element ends up
// enabled only when none of its conditions disables it.
//
// The conditions about the document, its layers, the selection, undo, the
// rulers and guides, the current tool and the palettes flag are answered
// here. The others belong to areas above the menus: their owners register
// a provider (set_condition_provider); without one the condition answers 2.
// Label providers (set_label_provider) give the texts of label bindings.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/os/signals.h"
#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {

inline constexpr int16_t kConditionHolds = 1;
inline constexpr int16_t kConditionFails = 0;
inline constexpr int16_t kConditionLeave = 2;

// The application menu (menu resource 1).
inline constexpr int16_t kAppMenuId = 1;

int16_t IsCommandAvailable(int16_t condition);
void UpdateCommandControls(int16_t condition, int16_t value);
void update_all_command_states();

// The menu update: recomputes every state, then the "Last Effect" and "2nd
// Last Effect" items, and marks the menu bar dirty. Nothing at all happens
// while a script plays, under the modal lock, while a command is picked for
// a palette menu or a custom palette, or while a quiet layer change runs
// inside the script-list dialog.
void update_menus();
// The modal lock, which nests: the outermost true switches the command
// menus and bars off (the application menu stays, its items 1, 3 and 4
// off), sets menus_disabled and announces "show-modal"; the matching
// outermost false switches them on, updates the menus and announces
// "close-modal". An inner pair only counts, and a false without a lock only
// updates the menus.
void disable_menus(bool off);
// Announces "show-modal" and "close-modal" to the interface objects.
inline bw::signals::Signal<const std::string&> modal_state_broadcast{"modal_state_broadcast"};

// The effects run last and before it: by menu item (menu id -1 is none),
// or by menu key (empty when the effect was remembered by its item).
struct MenuItemPair {
  int16_t menu_id = 0;
  int16_t item = 0;
};
struct LastEffects {
  MenuItemPair last;
  MenuItemPair second_last;
  std::string last_key;
  std::string second_last_key;
};
inline constexpr std::string_view kLastEffectText = "Last Effect";
inline constexpr std::string_view kSecondLastEffectText = "2nd Last Effect";
inline constexpr int16_t kLastEffectCondition = 115;
inline constexpr int16_t kSecondLastEffectCondition = 116;
LastEffects& last_effects();
// Records the item of an effect that has just run (menu and item 0: found
// from the command name among the items bound to its condition); the old
// last effect becomes the second last unless the item is the same.
void set_last_effect(int16_t menu_id, int16_t item, std::string_view name);
// Remembers the menu key of an effect that has just run, applied or
// cancelled; the same key again changes nothing, and an empty key is
// ignored.
void RecordMenuCommand(std::string_view key);
// Enables conditions 115 and 116 for the recorded effects and updates the
// menus.
void refresh_last_effect_states();

void set_menu_item_enabled_by_text(std::string_view name, bool enable);
void set_menu_items_enabled_by_text(std::string_view name, bw::platform::MenuRef menu, bool enable);
// The menu item bound under the condition whose command name is `name`;
// both outputs 0 when there is none.
void find_bound_menu_item(int16_t condition, std::string_view name, int16_t* menu_id,
                          int16_t* item);
void set_command_menus_enabled(bool enable);
void enable_all_bound_controls();

// The answer of a condition owned above the menus (null removes it).
using ConditionProvider = std::function<int16_t()>;
void set_condition_provider(int16_t condition, ConditionProvider provider);
// The label of a label binding for the condition's value; an empty text
// leaves the element's label as it is.
using LabelProvider = std::function<std::string(int16_t value)>;
void set_label_provider(int16_t condition, LabelProvider provider);
// Condition 11's menu items are disabled after their label is set while no
// clone source is usable (clone_source_usable_now, CanvasCommands.h).

void reset_command_conditions_for_tests();

}  // namespace Quarn::Brushwerk::Menus
