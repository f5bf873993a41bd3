// The menu command table, the shortcut tables and the flags of the menu
// update.
//
// A command record joins a menu key ("MenuFile|Open": a menu group name, a
// vertical bar and an item name) to its command id, the handler that runs
// the command and the enabler that says whether it can run now. The table
// holds its 572 records from the start, in table order, each with a handler
// and an enabler: until the area that owns a command registers its record,
// the handler only logs "command not available" and the enabler is the
// default one. A registration for a key of the table fills the handler and
// enabler of that record (and of the keys that share its handler); other
// keys are added after the table. A menu item or a script reaches a command
// by its name (CommandIds.h) or by its key; a lookup by id takes the first
// record in table order.
//
// Key equivalents of bound menu items take 16-bit shortcut codes: bit 0x100
// the key has a key equivalent, in the low byte; bit 0x200 the low byte is
// used as it is (otherwise in upper case).
//
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>

#include "app/databinding/PaletteServices.h"
#include "platform/toolbox/menus.h"

// A legacy palette control, by the face it shows the commands.
using palette_obj = Quarn::Brushwerk::DataBinding::PaletteValueObject;

namespace Quarn::Brushwerk::Menus {

inline constexpr uint16_t kShortcutHasKey = 0x100;
inline constexpr uint16_t kShortcutKeyAsIs = 0x200;

struct CommandCall {
  std::string_view name;  // the name the command was asked by (may be a key)
  int32_t command = -1;   // its command id, -1 when it has none
  palette_obj* object = nullptr;
  int32_t menu_selection = 0;  // menu id << 16 | item, 0 when not from a menu
  int16_t value = 0;
  // Clear for a shortcut typed while the Brush Creator has the keyboard:
  // handlers that act only on a real choice then do nothing.
  uint8_t valid = 1;
  // The key that typed the command's shortcut (character in bits 0-7, key
  // code in bits 8-15; 0 when no key did), and whether it came from a held
  // key's auto-repeat: a repeatable command then adds to the undo step its
  // first press opened instead of opening one per repeat.
  uint32_t key_message = 0;
  uint8_t key_repeat = 0;
};

// What an enabler is asked about: the item of a menu (either may be 0 when
// no menu shows the command) and its key; it answers by setting `enable`.
struct CommandEnableRecord {
  bool enable = true;
  int16_t menu_id = 0;
  int16_t item = 0;
  std::string key;
  // 0 when the record addresses no item the enabler may act on (a shortcut
  // typed while the Brush Creator has the keyboard): the default enabler
  // then leaves the menus alone.
  uint8_t valid = 1;
  // Set by an enabler whose item stays usable under the modal lock (the
  // proofing switch, the marquee): the default enabler then keeps its
  // answer instead of disabling the item.
  bool usable_under_lock = false;
};

using CommandHandler = std::function<void(const CommandCall&)>;
using CommandEnabler = std::function<void(CommandEnableRecord&)>;

struct CommandRecord {
  // A registered record's key views text that stays as long as the table:
  // the table's own rows their static keys (no string made for each of
  // them at every start), the others the copy the table keeps. A record
  // handed to register_command_record need only view its key for the call.
  std::string_view key;
  int32_t command = -1;
  CommandHandler handler;
  CommandEnabler enabler;
  // 1 to 572 for the table's records in table order, then 573, ... in
  // registration order. Menu items carry it as their 4-byte command
  // property.
  uint32_t number = 0;
  // The table's enabler class (kDefaultEnabler, kOwnEnabler or a shared
  // class 1..28) and handler slot; kNoHandlerSlot off the table and for a
  // table key that shares no handler.
  int8_t enabler_class = 0;
  uint16_t handler_slot = 0xFFFF;
  // Whether an owner has given the command its handler.
  bool available = false;
};

// A record of the table that holds no command id.
inline constexpr int32_t kNoCommandId = 7777;
inline constexpr size_t kCommandTableSize = 572;
inline constexpr int8_t kDefaultEnabler = 0;
inline constexpr int8_t kOwnEnabler = -1;
inline constexpr uint16_t kNoHandlerSlot = 0xFFFF;

// The records in table order, the table's 572 first.
std::span<const CommandRecord* const> command_records();

// The creator and tag of the item property that names an item's command
// record (its number, 4 bytes big-endian): 'QZPC' and 'GUID'.
inline constexpr uint32_t kCommandPropertyCreator = bw::platform::kItemCommandCreator;
inline constexpr uint32_t kCommandPropertyTag = bw::platform::kItemCommandTag;

// Fills the handler and enabler of the record of `record.key` (a null one
// keeps the record's); a key off the table gets a new record. The id and
// number of a table key stay the table's.
void register_command_record(CommandRecord record);
// The same for a record of just a key, an id (used only for a key off the
// table) and its handler and enabler; without an id, for a key of the
// table.
void register_command(std::string_view key, int32_t command, CommandHandler handler,
                      CommandEnabler enabler = {});
void register_command(std::string_view key, CommandHandler handler, CommandEnabler enabler = {});
const CommandRecord* find_command_record(std::string_view key);
const CommandRecord* find_command_record_by_number(uint32_t number);
// Marks a menu item as showing the command of `key`; false for an unknown
// key.
bool tag_menu_item_with_command(bw::platform::Menu* menu, uint16_t item, std::string_view key);
// The first record in table order that holds the id; null for none (and
// for kNoCommandId).
const CommandRecord* find_command_record_by_id(int32_t command);
// The key of the first record (in table order) that holds the id; empty
// when none does.
std::string command_key_for_id(int32_t command);

// Runs a command given by name, the named command of an older palette's
// control (PaletteControlCommands.h): a menu key through ExecuteCommandByKey,
// else the case of its command id or the id's record. `value` is the
// modifier word of the triggering event (a menu or script gives its short
// value). False when nothing that its owner gave ran (an unavailable
// command's handler only logs that).
bool execute_command_by_name(std::string_view name, palette_obj* object, int32_t menu_selection,
                             int16_t value);
// The record road of a command id asked by `name`: the first record that
// holds the id, without the enabling test, else the record whose key is
// the name (with it). False when no record answers or its command is not
// available yet.
bool run_command_record_for_name(std::string_view name, int32_t command, palette_obj* object,
                                 int32_t menu_selection, int16_t value);
// Whether the command of a menu key can run now: true for a key the table
// does not hold, else the enabling test's answer.
bool IsCommandKeyEnabled(std::string_view key);
// The enabling test: the record's enabler runs on item 1 of the scratch
// menu, and the answer is whether that item ends enabled. True, without
// running the enabler, for a record without one and for a key no menu item
// of the menu data shows.
bool is_command_enabled_by_handler(const CommandRecord& record);
// Runs the enabler of `record.key` on the record, then the default enabler
// (UpdateMenuItemState). False for an unknown key.
bool run_command_enabler(CommandEnableRecord& record);
// The default enabler, the last step of every enabler: the modal lock
// clears `enable`; then, for a valid record whose menu is in the bar (or is
// the scratch menu), the item takes its key's shortcut from the current
// table and is enabled or disabled by `enable`.
void UpdateMenuItemState(CommandEnableRecord& record);

// The menu the enabling test runs enablers against: id 4565, titled " ",
// one item " ". Made on first use, inserted only as a hierarchical menu, so
// no drawn menu bar ever shows it.
inline constexpr int16_t kScratchMenuId = 4565;
bw::platform::Menu* scratch_menu();

// Runs the command of a menu key: nothing for an unknown key or, unless the
// command picker is waiting for a choice, for a command its enabling test
// disables. The handler runs only when the current tool lets the command
// through (the tool is suspended around it). True when a handler that its
// owner gave the record ran.
bool ExecuteCommandByKey(std::string_view key, int32_t menu_selection = 0, int16_t value = 0,
                         palette_obj* object = nullptr);
// The same for a call another command hands on (a repeat item): the
// handler sees the origin's selection, value, object, valid flag and key.
bool ExecuteCommandByKey(std::string_view key, const CommandCall& origin);
// Runs the first record in table order that holds the id, without the
// enabling test, under the same tool suspension; nothing for an id no
// record holds (kNoCommandId included). True as for ExecuteCommandByKey.
bool RunCommandById(int32_t command, int32_t menu_selection = 0, int16_t value = 0,
                    palette_obj* object = nullptr);

// Lookups. The id of a key, 0 when the key is unknown; the key of the first
// record in table order that holds the id (kNoCommandId gives the first
// record without one), empty when none does; the handler of a key, or of
// the key a shortcut code of the current table stands for, null when there
// is none or no owner has given the record one.
int32_t get_command_id_for_key(std::string_view key);
inline int32_t get_command_id_for_shortcut_key(std::string_view key) {
  return get_command_id_for_key(key);
}
std::string get_key_for_command_id(int32_t command);
const CommandHandler* get_do_handler_for_key(std::string_view key);
const CommandHandler* get_do_handler_for_shortcut(uint32_t code);

// The shortcut tables live in the menu model (MenuModel.h).

// ---- Flags of the menu update ----

struct MenuFlags {
  bool menus_current = false;  // the states were recomputed since the last change
  bool palettes_hidden = false;
  bool menus_disabled = false;          // a modal operation switched the menus off
  bool command_pick_mode = false;       // the custom-palette picker takes menu choices
  bool palette_menu_pick_mode = false;  // a palette menu is assembled from menu choices
  // A layer is made current without refreshing the interface, and the
  // script-list dialog runs its modal loop: together they hold the update.
  bool quiet_layer_change = false;
  bool script_list_dialog = false;
  // The menu bar must be redrawn (draw_menu_bar_if_dirty).
  bool menu_bar_dirty = false;
  // Nested modal locks (disable_menus): menus_disabled holds while above 0.
  int32_t modal_depth = 0;
};
MenuFlags& menu_flags();
// Draws the menu bar once when menu_bar_dirty asks for it and clears the
// flag; the main loop and the menu dispatch call it.
void draw_menu_bar_if_dirty();

// A command capture takes menu choices instead of running them (the
// custom-palette command picker, the function-key assignment); null
// releases it.
using CommandCapture = void (*)(int16_t menu_id, int16_t item);
void set_command_capture(CommandCapture capture);
CommandCapture command_capture();

void reset_command_table_for_tests();

}  // namespace Quarn::Brushwerk::Menus
