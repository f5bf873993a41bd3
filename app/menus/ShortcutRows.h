// The rows of the shortcut editor's command list: one table per command bar
// shown (the main menu bar, the palette menus, the toolbox and the other
// commands), ids counted from 1 per bar in build order; and the display
// texts of a shortcut code.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace Quarn::Brushwerk::Menus {

// Bar numbers as the bar pop-up counts them.
enum ShortcutBar : int16_t {
  kMainBar = 1,
  kPaletteBar = 2,
  kToolboxBar = 3,
  kOtherBar = 4,
};
// The command bar of a bar number ("" for any other number).
const char* shortcut_bar_name(int16_t bar);

struct BrowserRow {
  std::string key;  // menu key
  bool container = false;
  uint32_t parent = 0;  // 0: an entry of the bar itself
  int16_t level = 0;
  bool read_only = false;
  bool indented = false;
};
using RowTable = std::map<uint32_t, BrowserRow>;

// The bar's rows: each key with item data, and below a key with a submenu
// its entries, recursively (not those without item data, separators, keys
// the submenu's bar does not let be customised, nor entries whose own
// submenu bar is empty). Rows of the same id are replaced.
void add_bar_rows(const std::string& bar, RowTable* rows);

// Option, Control, Shift, Command symbols present, then the key name,
// joined by single spaces; 20 spaces for a code without a character.
std::wstring format_shortcut_text(uint32_t code);
// The HTML form: the modifier names of table 400 (Command, Shift, Option,
// Control) and the key name; empty for code 0. UTF-8.
std::string html_shortcut_text(uint32_t code);
// The key name alone: the upper-case character, or the name of a special
// key (table 400), empty for a special key without one.
std::wstring shortcut_key_name(uint32_t code);

}  // namespace Quarn::Brushwerk::Menus
