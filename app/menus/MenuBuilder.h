// Menus built from the menu model's command bars.
//
// Every entry of a bar becomes a top-level menu whose items are the entries
// of the bar its item data names as flyout, recursively. Each item carries
// its command (the 'QZPC'/'GUID' property of the command table), its text
// from the menu strings and the shortcut the current shortcut table gives
// its key. A key map remembers, for the key of every top-level menu and
// submenu, the menu and its id; the rest of the application finds menus
// through it.
//
// Menu ids come from a counter that starts at 100 and never goes back, also
// when menus are built again. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/toolbox/menus.h"

namespace Quarn::Brushwerk::Menus {

struct CommandBar;

// The main window's menu bar (CommandBars.xml) and its shortcut table
// (ShortcutKeyTable.xml).
inline constexpr const char* kMainMenuBar = "MainBrushwerkMenuBar";
inline constexpr const char* kMainShortcutTable = "MainShortcutKeyTable";

// The application menu's key: never put into the menu bar.
inline constexpr std::string_view kApplicationMenuKey = "MenuFile|Brushwerk_Menu";

struct MenuEntry {
  bw::platform::MenuRef menu = nullptr;
  int16_t id = 0;
};

// Builds every top-level menu of the bar: into the menu bar when `in_bar`,
// else as hierarchical menus; built but not inserted when `no_insert`.
void build_menu_bar(std::string_view bar, bool in_bar, bool no_insert);
void build_top_menu(const std::string& key, bool in_bar, bool no_insert);
// Appends the bar's entries to the menu; returns how many were added.
uint16_t build_menu_items(bw::platform::MenuRef menu, const CommandBar& bar);

// Take a bar's menus out of the menu bar, put them back at its end, or
// enable or disable each as a whole (item 0). The application menu is never
// moved.
void remove_menu_bar(std::string_view bar);
void insert_menu_bar(std::string_view bar);
void enable_menu_bar(std::string_view bar, bool enable);

// The entry of a key, created empty when absent.
MenuEntry& menu_item_for_key(const std::string& key);
// The entry of a key without creating one; null when absent.
const MenuEntry* find_menu_for_key(std::string_view key);
void set_menu_for_key(const std::string& key, MenuEntry entry);
// The menu of a legacy palette's menu, null when the palette has none.
bw::platform::MenuRef palette_menu_for_id(int16_t palette_id);

// Sets an item's text from wide text (in the system encoding the menus
// keep).
void set_menu_item_wide_text(bw::platform::MenuRef menu, uint16_t item, const std::wstring& text);

// The application's items of the Help menu, once at menu-bar set-up: Tech
// Support, Tutorials, the Guidebook between two separators, the tooltips
// switch and Welcome, each only when the menu strings give its key a text.
// Each item's command id is the number of items added before it, and its
// index is remembered by key (menu_dispatch_globals().help_menu_items).
void build_help_menu();
// The Help item that shows a key; 0 when it has none.
int16_t help_menu_item(std::string_view key);
// The tooltips item's text: what choosing it would do ("Hide_Tooltips"
// while tooltips are on).
std::wstring tooltips_menu_label();

// The submenu listing the document templates.
inline constexpr char kTemplateMenuKey[] = "MenuFile|Open_Template";
// Empties the templates menu and lists templates_list in it, item k for
// record k - 1: each name shortened in the middle to the application
// default "Maximum-Template-Name-Length" (25), then replaced by its entry
// of the "Templates" string table when there is one. Nothing without the
// menu.
void rebuild_template_menu();

// Shutdown: frees every menu of the key map, forgets the map and the
// command menus that named them.
void dispose_menu_model_menus();

// The next menu id the builder hands out.
int16_t next_menu_id();

void reset_menu_builder_for_tests();

}  // namespace Quarn::Brushwerk::Menus
