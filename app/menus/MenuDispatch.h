// The dispatch of a chosen menu item, the globals of the menu dispatch, and
// the openers of templates and Help pages it uses.
//
// handle_menu_selection tries, in this order and runs exactly one:
//   1. a menu whose items are bound to command names (CommandBindings.h);
//   2. an item carrying the command property ('QZPC'/'GUID', exactly 4
//      bytes: the number of a command record);
//   3. the application menu (id 1): item 1 the welcome page, item 3 the
//      preferences, item 4 the check for updates, and the item whose
//      command id is kQuitApplicationCommand (the system's Quit) sends the
//      application the quit event, as closing its window does;
//   4. menu 133: item 1 plays a script by key, items 2 and 3 zoom in, item
//      4 zooms out;
//   5. the Help menu (kHelpMenuId), by the Help key of the item;
//   6. the recorded-strokes menu and the templates menu, by their keys.
// Every selection ends the same way: the menu title is unhighlighted, the
// menu bar is redrawn when menu_bar_dirty asks for it, and the tile store
// keeps its memory reserve.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/menus/CommandTable.h"

struct EditArea;

namespace Quarn::Brushwerk::Menus {

// The menu bound to the script-key and zoom items.
inline constexpr int16_t kZoomMenuId = 133;
// The command id of the application menu's Quit item.
inline constexpr uint32_t kQuitApplicationCommand = 0x71756974;  // 'quit

// A template the templates menu shows: its file's full path and the name
// shown (the file name without ".RIF" or ".RIFF"), both UTF-8
// (app/menus/TemplateList.h).
struct TemplateRecord {
  std::string path;
  std::string display_name;
};

struct MenuDispatchGlobals {
  // The open edit areas in window order; the document windows keep it.
  std::vector<EditArea*> open_edit_areas;
  // Help key ("MenuHelp|Welcome") to the Help-menu item showing it.
  std::map<std::wstring, int16_t> help_menu_items;
  std::vector<TemplateRecord> templates_list;
};
MenuDispatchGlobals& menu_dispatch_globals();

void handle_menu_selection(int32_t choice, uint16_t modifiers, palette_obj* palette = nullptr);

// The zoom steps of menu 133 on a 16.16 scale: 10/9 up to 16.0, 9/10 down
// to 0.01 (fix_ratio(1, 100)); 0 when the scale is at its limit already.
int32_t zoomed_in_scale(int32_t scale);
int32_t zoomed_out_scale(int32_t scale);

// Opens template `item` (1-based) of templates_list; nothing out of range.
void open_template_item(int16_t item);
// Opens a template file as a new, unchanged document named like a new one,
// whose path lies in the documents folder (content kind 3).
void open_template_file(const std::string& path);

// Each blank becomes "%20"; true when the system took the URL.
bool open_url(const std::string& url);
// Online: the URL text itself. Otherwise a page of the application bundle,
// opened as a file URL. False when there was nothing to open or the system
// refused.
bool open_url_or_resource(const std::string& text, bool online);
bool open_indexed_url(int16_t table, int16_t index, bool online);
bool open_string_table_url(const std::wstring& section, const std::wstring& key, bool online);
bool open_classroom_page();

void reset_menu_dispatch_for_tests();

}  // namespace Quarn::Brushwerk::Menus
