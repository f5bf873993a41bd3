#include "app/menus/MenuBuilder.h"

#include "app/menus/MoviePrefsCommands.h"

#include <map>

#include "app/menus/CommandBindings.h"
#include "app/menus/CommandTable.h"
#include "app/menus/MenuDispatch.h"
#include "app/menus/MenuModel.h"
#include "app/menus/TemplateList.h"
#include "app/services/ApplicationDefaults.h"
#include "app/services/GeneralPreferencesRecord.h"
#include "app/services/StringTables.h"
#include "foundation/TVXStringUTF8.h"

namespace Quarn::Brushwerk::Menus {
namespace {

struct MenuBuilderState {
  std::map<std::string, MenuEntry, std::less<>> key_map;
  int32_t next_id = 100;
};

MenuBuilderState& builder_state() {
  static MenuBuilderState s;
  return s;
}

// A key's display text in the system encoding.
std::string menu_text_bytes(const std::string& key) {
  std::wstring wide;
  get_menu_text(key, wide);
  unsigned char pascal[256];
  wide_to_pascal_string(pascal, wide);
  return std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]);
}

struct PaletteMenuKey {
  int16_t palette_id;
  const char* key;
};

constexpr PaletteMenuKey kPaletteMenuKeys[] = {
    {0x11, "MenuPalettes|Colors"},
    {0x23, "MenuPalettes|Mixer"},
    {0x26, "MenuPalettes|Color_Sets"},
    {0x25, "MenuPalettes|Color_Info"},
    {0x1C, "MenuPalettes|Layers"},
    {0xB0, "MenuPalettes|Channels"},
    {0x13, "MenuPalettes|Gradients"},
    {0x12, "MenuPalettes|Papers"},
    {0xB5, "MenuPalettes|Patterns"},
    {0x16, "MenuPalettes|Weaves"},
    {0xE2, "MenuPalettes|Selection_Portfolio"},
    {0xE3, "MenuPalettes|Image_Portfolio"},
    {0x1F, "MenuPalettes|Scripts"},
    {0x35, "MenuPalettes|Info"},
    {0xE4, "MenuPalettes|Tracker"},
};

}  // namespace

int16_t next_menu_id() {
  return int16_t(builder_state().next_id++);
}

uint16_t build_menu_items(bw::platform::MenuRef menu, const CommandBar& bar) {
  using namespace bw::platform;
  uint16_t n = 0;
  for (const std::string& key : bar.items) {
    const std::string text = menu_text_bytes(key);
    InsertMenuItemText(menu, key == kSeparatorKey ? std::string_view("(-") : text, n);
    ++n;
    const ItemData* data = find_item_data(key);
    if (data == nullptr) continue;
    // The item names its command through the command table's property, so
    // the menu handler can run its enabler.
    tag_menu_item_with_command(menu, n, key);
    apply_menu_item_shortcut(menu, n, key);
    if (data->flyoutBarRef.empty()) continue;
    const int16_t id = next_menu_id();
    MenuRef sub = NewMenu(id, text);
    SetMenuItemHierarchicalID(menu, n, id);
    if (const CommandBar* flyout = find_command_bar(data->flyoutBarRef)) {
      build_menu_items(sub, *flyout);
      InsertMenu(sub, kInsertHierarchicalMenu);
      builder_state().key_map.insert_or_assign(key, MenuEntry{sub, id});
    }
  }
  return n;
}

void build_top_menu(const std::string& key, bool in_bar, bool no_insert) {
  using namespace bw::platform;
  const std::string text = menu_text_bytes(key);
  const int16_t id = next_menu_id();
  MenuRef menu = NewMenu(id, text);
  const bool hierarchical = key == kApplicationMenuKey || !in_bar;
  const ItemData* data = find_item_data(key);
  const CommandBar* bar = data != nullptr && !data->flyoutBarRef.empty()
                              ? find_command_bar(data->flyoutBarRef)
                              : nullptr;
  if (bar == nullptr) return;
  build_menu_items(menu, *bar);
  if (!no_insert) InsertMenu(menu, hierarchical ? kInsertHierarchicalMenu : 0);
  builder_state().key_map.insert_or_assign(key, MenuEntry{menu, id});
}

void build_menu_bar(std::string_view bar_name, bool in_bar, bool no_insert) {
  const CommandBar* bar = find_command_bar(bar_name);
  if (bar == nullptr) return;
  // The bar's list is copied: building reads the model but never changes it.
  const std::vector<std::string> keys = bar->items;
  for (const std::string& key : keys) build_top_menu(key, in_bar, no_insert);
}

void remove_menu_bar(std::string_view bar_name) {
  const CommandBar* bar = find_command_bar(bar_name);
  if (bar == nullptr) return;
  for (const std::string& key : bar->items) {
    if (key == kApplicationMenuKey) continue;
    if (const MenuEntry* e = find_menu_for_key(key); e != nullptr && e->menu != nullptr)
      bw::platform::DeleteMenu(e->id);
  }
}

void insert_menu_bar(std::string_view bar_name) {
  const CommandBar* bar = find_command_bar(bar_name);
  if (bar == nullptr) return;
  for (const std::string& key : bar->items) {
    if (key == kApplicationMenuKey) continue;
    if (const MenuEntry* e = find_menu_for_key(key); e != nullptr && e->menu != nullptr)
      bw::platform::InsertMenu(e->menu, 0);
  }
}

void enable_menu_bar(std::string_view bar_name, bool enable) {
  const CommandBar* bar = find_command_bar(bar_name);
  if (bar == nullptr) return;
  for (const std::string& key : bar->items) {
    const MenuEntry* e = find_menu_for_key(key);
    if (e == nullptr || e->menu == nullptr) continue;
    if (enable)
      bw::platform::EnableMenuItem(e->menu, 0);
    else
      bw::platform::DisableMenuItem(e->menu, 0);
  }
}

MenuEntry& menu_item_for_key(const std::string& key) {
  return builder_state().key_map[key];
}

const MenuEntry* find_menu_for_key(std::string_view key) {
  const auto& map = builder_state().key_map;
  const auto it = map.find(key);
  return it != map.end() ? &it->second : nullptr;
}

void set_menu_for_key(const std::string& key, MenuEntry entry) {
  builder_state().key_map.insert_or_assign(key, entry);
}

bw::platform::MenuRef palette_menu_for_id(int16_t palette_id) {
  for (const PaletteMenuKey& p : kPaletteMenuKeys)
    if (p.palette_id == palette_id) {
      const MenuEntry* e = find_menu_for_key(p.key);
      return e != nullptr ? e->menu : nullptr;
    }
  return nullptr;
}

void set_menu_item_wide_text(bw::platform::MenuRef menu, uint16_t item, const std::wstring& text) {
  unsigned char pascal[256];
  wide_to_pascal_string(pascal, text);
  bw::platform::SetMenuItemText(menu, item,
                                std::string(reinterpret_cast<const char*>(pascal + 1), pascal[0]));
}

std::wstring tooltips_menu_label() {
  std::wstring label;
  get_menu_text(tooltips_enabled() ? "MenuHelp|Hide_Tooltips" : "MenuHelp|Show_Tooltips", label);
  return label;
}

void build_help_menu() {
  using namespace bw::platform;
  MenuRef help = HelpMenu();
  if (help == nullptr) return;
  auto& items = menu_dispatch_globals().help_menu_items;
  // Command ids count the items added, separators left out.
  uint32_t added = 0;
  for (const std::string key : {"MenuHelp|Tech_Support", "MenuHelp|Tutorials", "MenuHelp|Guidebook",
                                "MenuHelp|Show_Tooltips", "MenuHelp|Welcome"}) {
    std::wstring text;
    if (!get_menu_text(key, text)) continue;
    const bool guidebook = key == "MenuHelp|Guidebook";
    if (guidebook) AppendMenuItemText(help, "(-");
    // Placeholder first: the text itself may hold the metacharacters of an
    // item's text.
    AppendMenuItemText(help, "x");
    const uint16_t item = CountMenuItems(help);
    set_menu_item_wide_text(help, item,
                            key == "MenuHelp|Show_Tooltips" ? tooltips_menu_label() : text);
    SetMenuItemCommandID(help, item, added++);
    if (key == "MenuHelp|Welcome" && !welcome_dialog_available()) DisableMenuItem(help, item);
    items.insert_or_assign(std::wstring(key.begin(), key.end()), int16_t(item));
    if (guidebook) AppendMenuItemText(help, "(-");
  }
}

int16_t help_menu_item(std::string_view key) {
  const auto& items = menu_dispatch_globals().help_menu_items;
  const auto it = items.find(std::wstring(key.begin(), key.end()));
  return it != items.end() ? it->second : 0;
}

void rebuild_template_menu() {
  using namespace bw::platform;
  const MenuEntry* entry = find_menu_for_key(kTemplateMenuKey);
  if (entry == nullptr || entry->menu == nullptr) return;
  MenuRef menu = entry->menu;
  for (uint16_t n = CountMenuItems(menu); n > 0; --n) DeleteMenuItem(menu, 1);
  const int32_t longest = get_application_default_int("Maximum-Template-Name-Length", 25);
  const StringTables& strings = GetStringTables();
  for (const TemplateRecord& record : menu_dispatch_globals().templates_list) {
    // Names are UTF-8 (they are file names) and are shortened by characters,
    // so a name is never cut inside a character.
    TVXStringUTF8 name;
    name.AssignUTF8(record.display_name.c_str());
    if (longest > 0) name = TruncateTextMiddle(name, longest);
    const std::wstring shown = name.ToWString();
    const std::wstring text =
        strings.Contains(L"Templates", shown) ? strings.Lookup(L"Templates", shown) : shown;
    AppendMenuItemText(menu, "XX");
    set_menu_item_wide_text(menu, CountMenuItems(menu), text);
  }
}

void dispose_menu_model_menus() {
  auto& s = builder_state();
  for (auto& [key, entry] : s.key_map)
    if (entry.menu != nullptr) bw::platform::DisposeMenu(entry.menu);
  s.key_map.clear();
  menu_dispatch_globals().help_menu_items.clear();
  init_command_menus();
}

void reset_menu_builder_for_tests() {
  builder_state() = MenuBuilderState{};
}

}  // namespace Quarn::Brushwerk::Menus
