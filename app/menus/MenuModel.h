// The menu model: the application's menus, their order, their submenus and
// the default keyboard shortcuts, read from three XML files among the
// bundle's resources.
//
//   "ItemData.xml"          one "itemData" element per menu item: its key
//                           ("guid") and the command bar that forms its
//                           submenu ("flyoutBarRef")
//   "CommandBars.xml"       "commandBarData" elements: menu bars, menus and
//                           toolbars as ordered lists of "item" keys
//   "ShortcutKeyTable.xml"  "table" elements of "keySequence"/"key" shortcuts
//
// The three files share one element vocabulary, so an element is understood
// in whichever file it stands. A shortcut code is 32 bits: bits 0-7 the
// character, 8-15 the virtual key (0 for an ordinary character), bit 24
// Command, 25 Shift, 27 Option, 28 Control; 0 means no shortcut.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/TVXStringUTF8.h"
#include "platform/toolbox/menus.h"

class StringTables;
struct Status;

namespace Quarn::Brushwerk::Menus {

inline constexpr uint32_t kShortcutCommandBit = 1u << 24;
inline constexpr uint32_t kShortcutShiftBit = 1u << 25;
inline constexpr uint32_t kShortcutOptionBit = 1u << 27;
inline constexpr uint32_t kShortcutControlBit = 1u << 28;

// Menu keys are at most this long; longer references are cut.
inline constexpr size_t kMenuKeyMaxLength = 36;
// The key that stands for a separator in a command bar.
inline constexpr std::string_view kSeparatorKey = "MenuFile|(-";

struct ItemData {
  std::string guid;          // the item's menu key
  std::string flyoutBarRef;  // the bar forming its submenu; empty for a plain item
};

struct CommandBar {
  std::string guid;
  std::vector<std::string> items;
  std::set<std::string> not_customizable;
  std::set<std::string> indented;
  std::set<std::string> read_only;
};

// Code → menu key, ordered by code.
using ShortcutTable = std::map<uint32_t, std::string>;

struct MenuModel {
  std::map<std::string, std::unique_ptr<ShortcutTable>> tables;
  ShortcutTable* current_table = nullptr;
  std::vector<std::unique_ptr<CommandBar>> command_bars;
  std::vector<std::unique_ptr<ItemData>> item_data;
};

// The model, created on first use.
MenuModel& GetMenuModel();
// Frees the model and everything it owns; the next GetMenuModel makes a new
// one.
void delete_menu_model();

// Reads the three files in order (each is attempted even when one fails);
// true when all three were read. With the feature switch "Hashing" on, the
// digest check first asks whether "ItemData.xml" has its stored digest
// (app/workspace/ContentDigests.h); when it has not, the alert
// "Error Messages|Hashing Mismatch" is shown, nothing is read and the
// answer is false.
bool LoadMenuData();
// delete_menu_model, then LoadMenuData.
bool reload_menu_data();
// Finds `name` among the bundle resources and parses it into the model.
// False when it is missing, unreadable or not well-formed; what was read
// before an XML error stays in the model.
bool parse_menu_data_file(const char* name);
// The same on the file at `path`, once found.
bool parse_menu_data_at(const TVXStringUTF8& path);
// The same over a text in memory, fed to the parser in 8192-byte chunks.
bool parse_menu_data_text(std::string_view xml);

const ItemData* find_item_data(std::string_view key);
const CommandBar* find_command_bar(std::string_view name);
void add_item_data(std::unique_ptr<ItemData> item);
void add_command_bar(std::unique_ptr<CommandBar> bar);

// ---- Shortcut tables ----

// Creates an empty table of that name (replacing one of the same name) and
// makes it current.
void add_shortcut_table(const std::string& name);
// The named table becomes current (none when there is no such table); true
// when it exists.
bool select_shortcut_table(std::string_view name);

// On the current table (no current table: nothing changes, queries answer
// 0 or the empty key).
void register_shortcut(uint32_t code, const char* key);  // a code present keeps its key
void assign_shortcut(uint32_t code, const std::string& key);
void remove_shortcut(uint32_t code);
uint32_t get_shortcut_for_key(std::string_view key);  // lowest code, 0 when none
const std::string& get_key_for_shortcut(uint32_t code);

// The 16-bit form of a key's shortcut that key equivalents of bound menu
// items take: 0 when the key has none; otherwise kShortcutHasKey with the
// character in the low byte, plus kShortcutKeyAsIs for a special key (a
// virtual key), whose character is used as it is.
uint16_t shortcut_code_for_key(std::string_view key);

// Puts a shortcut's key on a menu item: an ordinary character becomes the
// item's command key (upper case; 0 clears it) and clears its glyph; a
// special key sets the item's key glyph from the glyph table, or changes
// nothing when the key has no glyph. Only the low 16 bits are looked at.
void set_menu_item_key(bw::platform::MenuRef menu, uint16_t item, uint32_t code);
// The item's shortcut from the current table: its modifiers (no-Command
// when bit 24 is clear) and key; a key without shortcut clears the key and
// leaves the modifiers.
void apply_menu_item_shortcut(bw::platform::MenuRef menu, uint16_t item, std::string_view key);

// The named keys of the data files ("VK_F1" ... "VK_SPACE"): the 16-bit
// value (virtual key << 8 | character), 0 for a name not in the table.
uint16_t key_name_code(std::string_view name);

// Text form of the current table: one "key,code" line per entry in code
// order, each ended by a carriage return, in a file of type 'QBKS' and
// creator 'QZPC'. Export of an empty table writes an empty file. False when
// the file cannot be written.
bool export_shortcut_set(const std::string& path);
// Empties the current table and registers every line that parses (key of
// at most 36 characters, a comma, a decimal code); the first line for a
// code wins. False when the path is empty or the file cannot be read, and
// false with the table unchanged when no line parses or a key holds a NUL
// (which no export can write back): `status`, when given, then names the
// file (and the line of the NUL).
bool import_shortcut_text(const std::string& path, Status* status = nullptr);

// The menu strings: "MenuStrings.xml" among the bundle resources (the
// localisation folders first), read on first use; empty when the file is
// missing. It lives as long as the menu model's state.
StringTables& GetMenuStrings();

// The display text of a menu key from the menu strings ("MenuStrings.xml"
// among the bundle resources, read on first use): true when a text other
// than the key itself was found; `out` always receives the text (the key
// when there is none).
bool get_menu_text(const std::string& key, std::wstring& out);

void reset_menu_model_for_tests();

}  // namespace Quarn::Brushwerk::Menus
