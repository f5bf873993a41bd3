// Command bindings: which menu items and palette controls each command
// condition acts on.
//
// Every menu item or legacy palette control that carries a command name is
// bound once to the conditions of that command (CommandConditionTable.h):
// for each condition, whether the element is disabled while it holds or
// while it does not, check-marked, or relabelled. The bindings sit in one
// slot list per condition, so one call reaches every element that depends
// on a condition (CommandConditions.h applies the states).
//
// Command menus are menus whose items name their commands in their text
// ("Open…|Open File" shows "Open…" and runs "Open File"); at most
// kCommandMenuCount are registered at once. Registering a menu id that is
// already registered reuses its record and drops the bindings of its earlier
// build, so menus rebuilt at run time (the Window menu) never exhaust the
// records nor leave stale bindings behind. Inserting or removing an item
// renumbers the bindings of the items after it.
//
// An element is identified by (owner, item, palette object). Main thread
// only.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/databinding/PaletteServices.h"
#include "platform/toolbox/menus.h"

// A legacy palette control, by the face it shows the commands.
using palette_obj = Quarn::Brushwerk::DataBinding::PaletteValueObject;

namespace Quarn::Brushwerk::Menus {

inline constexpr int kCommandMenuCount = 100;
// The longest command name an item entry holds.
inline constexpr size_t kCommandNameLimit = 63;

struct CommandMenuRecord;

// check_kind: 0 none, 1 check mark while the condition holds, 2 while it
// does not. disable_kind: 0 never, 1 disabled while the condition holds, 2
// while it does not. Both 0: a label binding.
struct CommandBinding {
  CommandMenuRecord* owner = nullptr;  // null for a palette control
  int16_t item = 0;                    // 1-based menu item, 0 for a control
  int16_t check_kind = 0;
  int16_t disable_kind = 0;
  palette_obj* object = nullptr;

  bool is_label() const { return check_kind == 0 && disable_kind == 0; }
};

struct CommandItemEntry {
  std::string name;  // at most kCommandNameLimit bytes
  int32_t value = 0;
};

struct CommandMenuRecord {
  int16_t menu_id = -1;  // -1: free
  bw::platform::MenuRef menu = nullptr;
  // Entries 1..item_count() belong to the menu's items; entry 0 is unused.
  std::vector<CommandItemEntry> entries;

  int16_t item_count() const { return entries.empty() ? 0 : int16_t(entries.size() - 1); }
  bool is_free() const { return menu_id == -1; }
};

// ---- Condition lists ----

// The slots of a condition's list (null slots are free); empty for a list
// never used or an id outside 0..184.
std::span<CommandBinding* const> condition_bindings(int16_t condition);

// A new binding record (owned by the binding store until the reset).
CommandBinding* new_command_binding(CommandMenuRecord* owner, int16_t item, int16_t check_kind,
                                    int16_t disable_kind, palette_obj* object);
// Takes the first free slot, doubling the list when it has none.
void add_binding_to_condition(int16_t condition, CommandBinding* binding);
// Frees the slot of the first binding of that element.
void unbind_from_condition(int16_t condition, const CommandMenuRecord* owner, int16_t item,
                           const palette_obj* object);

// ---- Binding by command name ----

inline constexpr int16_t kUnbind = 0;
inline constexpr int16_t kBind = 1;
inline constexpr int16_t kQueryCondition = 2;

// Mode kUnbind, kBind or kQueryCondition. `condition` (may be null) is set
// to -1 first and, in query mode, to the command's query condition. Names
// that are empty, longer than kCommandNameLimit, not commands or outside
// ids 2..846 change nothing.
void bind_command_by_name(int16_t mode, CommandMenuRecord* owner, int16_t item, palette_obj* object,
                          std::string_view name, int16_t* condition);
// The same for a length-prefixed name.
void bind_command_by_pname(int16_t mode, CommandMenuRecord* owner, int16_t item,
                           palette_obj* object, const unsigned char* name, int16_t* condition);

// ---- Command menus ----

// Frees every record and drops the bindings of menu items.
void init_command_menus();
// The record for the menu (reused when its id is registered already); null
// when all records are taken.
CommandMenuRecord* register_command_menu(bw::platform::MenuRef menu, int16_t item_count);
// Registers the menu and binds each item from its text.
void bind_menu_commands(bw::platform::MenuRef menu);
// Registers a plug-in menu: item n is the plug-in of `plugin_flags[n - 1]`;
// bit 0 of the flags marks plug-ins that need a layer or a selection.
void bind_plugin_menu(bw::platform::MenuRef menu, std::span<const uint32_t> plugin_flags);
void set_menu_item_command(int16_t menu_id, int16_t item, std::string_view name);
// Inserts an entry at `position` (1..new count) and binds it; false when
// the menu is not registered or the position is outside.
bool append_command_menu_item(int16_t menu_id, int16_t position, std::string_view name);
void remove_command_menu_item(int16_t menu_id, int16_t position);
CommandMenuRecord* find_command_menu(int16_t menu_id);
// Every record, free ones included.
std::span<CommandMenuRecord> command_menu_records();
// The command name of a menu item, empty when it has none.
std::string_view command_menu_item_name(const CommandMenuRecord* record, int16_t item);

// Splits "display|command" at the first vertical bar; false (nothing
// split) when there is none or the text is one character long.
bool split_command_text(std::string_view text, std::string* display, std::string* command);

// Runs the item's command through execute_command_by_name (CommandTable.h)
// with the menu selection (menu id << 16 | item); a command capture (the
// custom-palette picker or the function-key assignment) takes the choice
// instead. False when nothing ran.
bool run_command_menu_item(const CommandMenuRecord* record, int16_t item, int16_t value,
                           palette_obj* object);

// The menu dispatch is in MenuDispatch.h.

void reset_command_bindings_for_tests();

}  // namespace Quarn::Brushwerk::Menus
